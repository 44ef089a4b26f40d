// Exported enumeration calls and the GigE device re-read.
#include "CCamCtrlGuard.h"
#include "CDeviceEnumeration.h"
#include "LmDeviceApi.h"

extern "C" {

// The plain enumeration passes a null manufacturer name. EnumDevicesEx refuses null, so its name
// argument never equals the plain call's nullptr.
LM_CC_API int LM_CC_EnumDevices(unsigned int nTLayerType, _LM_CC_DEVICE_INFO_LIST_* pstDevList) {
    return static_cast<int>(CDeviceEnumeration::EnumDevices(nTLayerType, pstDevList, nullptr));
}

LM_CC_API int LM_CC_EnumDevicesEx(unsigned int nTLayerType, _LM_CC_DEVICE_INFO_LIST_* pstDevList,
                                  const char* strManufacturerName) {
    if (!strManufacturerName) return static_cast<int>(LM_E_PARAMETER);
    return static_cast<int>(CDeviceEnumeration::EnumDevices(nTLayerType, pstDevList, strManufacturerName));
}

// The null-record check runs inside the guard, so a handle the guard refuses gets the guard's code
// even when pstDevInfo is also null.
LM_CC_API int LM_CC_GetDeviceInfo(void* handle, _LM_CC_DEVICE_INFO_* pstDevInfo) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) -> uint32_t {
        if (!pstDevInfo) return LM_E_PARAMETER;
        const _LM_CC_DEVICE_INFO_& mine = m->DeviceInfo();
        if (mine.nTLayerType != LM_CC_GIGE_DEVICE) return LM_E_SUPPORT;
        // The fresh record is looked up by the current IP stored in the handle's own device info.
        // Only GigE handles get here; other transports were answered LM_E_SUPPORT above.
        return CDeviceEnumeration::GetGigEDeviceInfo(mine.SpecialInfo.stGigEInfo.nCurrentIp, pstDevInfo);
    });
}

}  // extern "C"

#include <mutex>

#include "CGigEDevice.h"
#include "CUsb3Device.h"

extern "C" {

// Answers 1 or 0 rather than a status code: a null record, an unknown transport and a failed check
// all read as 0.
LM_CC_API int LM_CC_IsDeviceAccessible(_LM_CC_DEVICE_INFO_* pstDevInfo, unsigned int nAccessMode) {
    if (!pstDevInfo) return 0;
    // The check runs while holding CDeviceEnumeration::Mutex(), so it never overlaps another
    // holder of that same lock.
    std::lock_guard<CLMMutex> lock(CDeviceEnumeration::Mutex());
    switch (pstDevInfo->nTLayerType) {
        case LM_CC_GIGE_DEVICE:
            return CGigEDevice::IsDeviceAccessible(pstDevInfo, nAccessMode) ? 1 : 0;
        case LM_CC_USB3_DEVICE: {
            // A USB3 camera is accessible exactly when it can be opened now.
            CUsb3Device probe;
            return probe.OpenDevice(pstDevInfo, 1) == LM_OK ? 1 : 0;  // the probe closes it
        }
        default:
            return 0;
    }
}

// The GigE calls in this file leave the non-GigE case to WithGigE; their lambdas make no transport
// check of their own.
LM_CC_API int LM_GIGE_SetGvcpTimeout(void* handle, unsigned int nMillisec) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) {
        return m->WithGigE([&](CGigEDevice* g) { return g->SetGvcpTimeout(nMillisec); });
    });
}

LM_CC_API int LM_GIGE_SetIpConfig(void* handle, unsigned int nType) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) {
        return m->WithGigE([&](CGigEDevice* g) { return g->SetIpConfig(nType); });
    });
}

// SetDeviceInfo first hands the handle's current device record to the GigE object. If that fails,
// its code is returned and ForceIp is never sent.
LM_CC_API int LM_GIGE_ForceIp(void* handle, unsigned int nIP) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) {
        return m->WithGigE([&](CGigEDevice* g) {
            uint32_t result = g->SetDeviceInfo(&m->DeviceInfo());
            return result != LM_OK ? result : g->ForceIp(nIP);
        });
    });
}

// Same order as ForceIp, with the mask and gateway passed alongside the address.
LM_CC_API int LM_GIGE_ForceIpEx(void* handle, unsigned int nIP, unsigned int nSubNetMask, unsigned int nDefaultGateWay) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) {
        return m->WithGigE([&](CGigEDevice* g) {
            uint32_t result = g->SetDeviceInfo(&m->DeviceInfo());
            return result != LM_OK ? result : g->ForceIpEx(nIP, nSubNetMask, nDefaultGateWay);
        });
    });
}

LM_CC_API int LM_CC_RegisterExceptionCallBack(void* handle, LM_CC_ExceptionCallBack cbException, void* pUser) {
    return CCamCtrlGuard::Guarded(handle,
                                  [&](CInterfaceManager* m) { return m->RegisterExceptionCallBack(cbException, pUser); });
}

LM_CC_API int LM_CC_LocalUpgrade(void* handle, const void* pFilePathName) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) -> uint32_t {
        if (!pFilePathName) return LM_E_PARAMETER;
        // The lambda is generic (auto*), so WithAdapter can pass whichever adapter type the handle
        // has and the same call compiles for each.
        return m->WithAdapter([&](auto* adapter) { return adapter->LocalUpgrade(pFilePathName); });
    });
}

LM_CC_API int LM_CC_GetUpgradeProcess(void* handle, unsigned int* pnProcess) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) -> uint32_t {
        if (!pnProcess) return LM_E_PARAMETER;
        return m->WithAdapter([&](auto* adapter) { return adapter->GetUpgradeProcess(pnProcess); });
    });
}

}  // extern "C"
