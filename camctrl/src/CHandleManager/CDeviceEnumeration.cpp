/*
 * Enumerates GigE and USB3 cameras into the caller's list while holding one process-wide mutex,
 * creating one enumerator per transport on first use. GigE results are sorted by serial,
 * optionally filtered by manufacturer, copied into the list and kept in a saved copy; USB3 results
 * get the same treatment and are appended after them. HasIpConflict checks a device against that
 * saved copy under the same mutex, which Mutex() also hands out to other callers.
 */
#include "CDeviceEnumeration.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "CDeviceList.h"
#include "CEnumDevices.h"
#include "LmRuntime.h"

namespace {

CLMMutex g_enumMutex;  // made at load, before any caller can enumerate
// Each enumerator is created on the first enumeration that asks for its transport and is kept for
// later calls.
std::unique_ptr<CEnumDevices> g_gigeEnumerator;
std::unique_ptr<CEnumDevices> g_usb3Enumerator;
_LM_CC_DEVICE_INFO_LIST_ g_savedGigE;  // zero-initialised; guarded by g_enumMutex

CEnumDevices* Enumerator(std::unique_ptr<CEnumDevices>& slot, uint32_t transport) {
    // With nothrow new, an allocation failure leaves the slot null, so the caller returns
    // LM_E_RESOURCE and the next call tries again.
    if (!slot) slot.reset(new (std::nothrow) CEnumDevices(transport));
    return slot.get();
}

}  // namespace

CLMMutex& CDeviceEnumeration::Mutex() { return g_enumMutex; }

uint32_t CDeviceEnumeration::EnumDevices(uint32_t mask, _LM_CC_DEVICE_INFO_LIST_* list, const char* manufacturer) {
    if (!list) return LM_E_PARAMETER;
    // The list is zeroed first, so every early return leaves the caller with an empty list.
    std::memset(list, 0, sizeof *list);
    const bool gige = mask & LM_CC_GIGE_DEVICE;
    const bool usb3 = mask & LM_CC_USB3_DEVICE;
    if (!gige && !usb3) return LM_E_SUPPORT;

    // Held for the whole enumeration; it also guards the first-use creation of the enumerators and
    // the saved GigE copy.
    std::lock_guard<CLMMutex> lock(g_enumMutex);
    uint32_t result = LM_OK;
    if (gige) {
        CEnumDevices* enumerator = Enumerator(g_gigeEnumerator, LM_CC_GIGE_DEVICE);
        if (!enumerator) return LM_E_RESOURCE;
        _LM_CC_DEVICE_INFO_LIST_ found;
        std::memset(&found, 0, sizeof found);
        // The previous records are gone from here on, so the saved list must not point at them.
        std::memset(&g_savedGigE, 0, sizeof g_savedGigE);
        result = enumerator->EnumDevices(found);
        if (result != LM_OK) {
            LM_LOG(LM_TRACE_ERROR, "GigE EnumDevices fail [%x]\r\n", result);
            // A GigE failure returns before any USB3 enumeration and leaves the saved copy zeroed.
            return result;
        }
        CDeviceList::SortBySerial(found);
        if (manufacturer) CDeviceList::KeepManufacturer(found, manufacturer);
        // GigE entries fill the list from the start; USB3 entries go after them.
        std::memcpy(list, &found, sizeof found);
        std::memcpy(&g_savedGigE, &found, sizeof found);
    }
    if (usb3) {
        CEnumDevices* enumerator = Enumerator(g_usb3Enumerator, LM_CC_USB3_DEVICE);
        if (!enumerator) return LM_E_RESOURCE;
        _LM_CC_DEVICE_INFO_LIST_ found;
        std::memset(&found, 0, sizeof found);
        result = enumerator->EnumDevices(found);
        // A USB3 failure keeps the GigE entries in the list, but its error code is still what the
        // call returns.
        if (result == LM_OK) {
            CDeviceList::SortBySerial(found);
            if (manufacturer) CDeviceList::KeepManufacturer(found, manufacturer);
            CDeviceList::Append(*list, found);
        }
    }
    // This is the result of the last transport enumerated: USB3 when its bit is set, otherwise
    // GigE.
    return result;
}

uint32_t CDeviceEnumeration::GetGigEDeviceInfo(uint32_t ip, _LM_CC_DEVICE_INFO_* device) {
    return CEnumDevices::GetGigEDeviceInfo(ip, device);
}

bool CDeviceEnumeration::HasIpConflict(const _LM_CC_DEVICE_INFO_& device) {
    std::lock_guard<CLMMutex> lock(g_enumMutex);
    return CDeviceList::HasIpConflict(g_savedGigE, device);
}
