/*
 * Turns one transport library's discovery results into _LM_CC_DEVICE_INFO_ records that this
 * object owns. EnumDevices picks the GigE or USB3 path by the transport given at construction.
 * Each path frees the previous records, asks the library into a buffer allocated by the
 * constructor, makes one record per camera through FillFromGigE or FillFromUsb3, and copies the
 * count and pointers to the caller with Publish. The caller's list shares those pointers, so the
 * next enumeration of this transport invalidates them. GetGigEDeviceInfo stands apart and reads
 * one camera into a caller's record.
 */
#include "CEnumDevices.h"

#include <cstring>
#include <memory>
#include <new>

// The USB3 area of a device record is handed back to the USB3 library as its own record.
static_assert(sizeof(_LM_CC_USB3_DEVICE_INFO_) == sizeof(U3V_DEV_INFO_T), "USB3 area and U3V_DEV_INFO_T differ");
static_assert(offsetof(_LM_CC_USB3_DEVICE_INFO_, nDeviceNumber) == offsetof(U3V_DEV_INFO_T, nDeviceNumber),
              "USB3 area layout");
static_assert(offsetof(_LM_CC_USB3_DEVICE_INFO_, chSerialNumber) == offsetof(U3V_DEV_INFO_T, chSerialNumber),
              "USB3 area layout");
static_assert(offsetof(_LM_CC_USB3_DEVICE_INFO_, nbcdUSB) == offsetof(U3V_DEV_INFO_T, nCtrlLinkInfo),
              "USB3 area layout");
static_assert(offsetof(_LM_CC_USB3_DEVICE_INFO_, nReserved) == 528, "USB3 area: 528 bytes copied");

namespace {

// Discovery object from the GigE library, made for each call. Its destructor gives it back on
// every return path, and a failed create leaves object null for the callers to check.
struct NetObject {
    void* object = LM_GEV_CreateNetObject();
    ~NetObject() {
        if (object) LM_GEV_DestroyNetObject(object);
    }
};

}  // namespace

// Both discovery buffers are allocated without throwing. A null buffer is reported as
// LM_E_RESOURCE by the enumeration that needs it, not here.
CEnumDevices::CEnumDevices(uint32_t transport)
    : m_nTransport(transport),
      m_pGigEFound(new (std::nothrow) _LM_DEVICE_INFO_[kMaxGigE]),
      m_pUsb3Found(new (std::nothrow) U3V_DEV_INFO_LIST_T) {
    // Zeroes the count and every slot, so a FreeRecords before the first enumeration deletes only
    // null pointers, which does nothing.
    std::memset(&m_stRecords, 0, sizeof m_stRecords);
}

CEnumDevices::~CEnumDevices() {
    FreeRecords();
    delete[] m_pGigEFound;
    delete m_pUsb3Found;
}

// Walks every slot of the pointer array, not only the first nDeviceNum, then sets the count back
// to 0.
void CEnumDevices::FreeRecords() {
    for (auto*& record : m_stRecords.pDeviceInfo) {
        delete record;
        record = nullptr;
    }
    m_stRecords.nDeviceNum = 0;
}

uint32_t CEnumDevices::Publish(_LM_CC_DEVICE_INFO_LIST_& list) const {
    std::memcpy(&list, &m_stRecords, sizeof list);
    return LM_OK;
}

// 1394 and Camera Link are known transports without an enumerator and give LM_E_SUPPORT; any other
// value gives LM_E_PARAMETER.
uint32_t CEnumDevices::EnumDevices(_LM_CC_DEVICE_INFO_LIST_& list) {
    switch (m_nTransport) {
        case LM_CC_GIGE_DEVICE:
            return EnumGigEDevices(list);
        case LM_CC_USB3_DEVICE:
            return EnumUsb3VDevices(list);
        case LM_CC_1394_DEVICE:
        case LM_CC_CL_DEVICE:
            return LM_E_SUPPORT;
        default:
            return LM_E_PARAMETER;
    }
}

void CEnumDevices::FillFromGigE(const _LM_DEVICE_INFO_& found, _LM_CC_DEVICE_INFO_& device) {
    device.nMajorVer = found.nSpecVersionMajor;
    device.nMinorVer = found.nSpecVersionMinor;
    device.nMacAddrHigh = found.nMacAddrHigh;
    device.nMacAddrLow = found.nMacAddrLow;
    device.nTLayerType = LM_CC_GIGE_DEVICE;
    _LM_CC_GIGE_DEVICE_INFO_& g = device.SpecialInfo.stGigEInfo;
    g.nIpCfgOption = found.nIpConfigOptions;
    g.nIpCfgCurrent = found.nIpConfigCurrent;
    g.nCurrentIp = found.nCurrentIp;
    g.nCurrentSubNetMask = found.nCurrentSubnetMask;
    g.nDefultGateWay = found.nDefaultGateway;
    std::memcpy(g.chManufacturerName, found.chManufacturerName, sizeof g.chManufacturerName);
    std::memcpy(g.chModelName, found.chModelName, sizeof g.chModelName);
    std::memcpy(g.chDeviceVersion, found.chDeviceVersion, sizeof g.chDeviceVersion);
    std::memcpy(g.chManufacturerSpecificInfo, found.chManufacturerSpecificInfo, sizeof g.chManufacturerSpecificInfo);
    std::memcpy(g.chSerialNumber, found.chSerialNumber, sizeof g.chSerialNumber);
    std::memcpy(g.chUserDefinedName, found.chUserDefinedName, sizeof g.chUserDefinedName);
    // The host interface address the answer came in on. The open connects through it, and the
    // IP-conflict test compares it.
    g.nNetExport = found.nHostIp;
}

void CEnumDevices::FillFromUsb3(const U3V_DEV_INFO_T& found, _LM_CC_DEVICE_INFO_& device) {
    // USB3 records carry 0 in the version and MAC fields.
    device.nMajorVer = 0;
    device.nMinorVer = 0;
    device.nMacAddrHigh = 0;
    device.nMacAddrLow = 0;
    device.nTLayerType = LM_CC_USB3_DEVICE;
    // Endpoints, ids, device number, the eight texts and the word after them; the last 12
    // bytes of the area stay zero.
    std::memcpy(&device.SpecialInfo.stUsb3Info, &found, offsetof(_LM_CC_USB3_DEVICE_INFO_, nReserved));
}

uint32_t CEnumDevices::EnumGigEDevices(_LM_CC_DEVICE_INFO_LIST_& list) {
    if (!m_pGigEFound) return LM_E_RESOURCE;
    NetObject net;
    if (!net.object) return LM_E_RESOURCE;
    // The old records go only once the discovery object exists. From here on, any failure leaves
    // this enumerator with no records.
    FreeRecords();
    int32_t count = 0;
    uint32_t result = LM_GEV_EnumDevice(net.object, &count, m_pGigEFound, static_cast<int32_t>(kMaxGigE));
    if (result != LM_OK) return result;
    // The GigE library counts every answer, also those it had no room to store.
    uint32_t stored = count < 0 ? 0 : static_cast<uint32_t>(count);
    // Example: a negative count gives no records, and a count above kMaxGigE yields only kMaxGigE
    // records.
    if (stored > kMaxGigE) stored = kMaxGigE;
    for (uint32_t i = 0; i < stored; ++i) {
        auto* record = new (std::nothrow) _LM_CC_DEVICE_INFO_;
        // One failed allocation frees the records made so far and returns before Publish, so the
        // caller's list is not touched.
        if (!record) {
            FreeRecords();
            return LM_E_RESOURCE;
        }
        std::memset(record, 0, sizeof *record);
        FillFromGigE(m_pGigEFound[i], *record);
        m_stRecords.pDeviceInfo[m_stRecords.nDeviceNum++] = record;
    }
    return Publish(list);
}

uint32_t CEnumDevices::EnumUsb3VDevices(_LM_CC_DEVICE_INFO_LIST_& list) {
    if (!m_pUsb3Found) return LM_E_RESOURCE;
    // Cleared before each call, so entries the library does not write stay zero.
    std::memset(m_pUsb3Found, 0, sizeof *m_pUsb3Found);
    FreeRecords();
    uint32_t result = LM_U3V_EnumDevice(m_pUsb3Found);
    if (result != LM_OK) return result;
    // The library's count is cut to kMaxUsb3 entries before any record is made.
    uint32_t count = m_pUsb3Found->nDeviceNum > kMaxUsb3 ? kMaxUsb3 : m_pUsb3Found->nDeviceNum;
    for (uint32_t i = 0; i < count; ++i) {
        auto* record = new (std::nothrow) _LM_CC_DEVICE_INFO_;
        if (!record) {
            FreeRecords();
            return LM_E_RESOURCE;
        }
        std::memset(record, 0, sizeof *record);
        FillFromUsb3(m_pUsb3Found->stDeviceInfo[i], *record);
        m_stRecords.pDeviceInfo[m_stRecords.nDeviceNum++] = record;
    }
    return Publish(list);
}

// Needs no enumerator object: a discovery object of its own asks for the one IP address. The
// caller's record is written only on success, and only in the fields FillFromGigE sets; all other
// fields keep their values.
uint32_t CEnumDevices::GetGigEDeviceInfo(uint32_t ip, _LM_CC_DEVICE_INFO_* device) {
    if (!device) return LM_E_PARAMETER;
    NetObject net;
    if (!net.object) return LM_E_RESOURCE;
    _LM_DEVICE_INFO_ found;
    std::memset(&found, 0, sizeof found);
    uint32_t result = LM_GEV_GetDeviceInfo(net.object, ip, &found);
    if (result == LM_OK) FillFromGigE(found, *device);
    return result;
}
