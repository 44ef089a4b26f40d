// Exported enumeration calls and the GigE device re-read.
#include "CCamCtrlGuard.h"
#include "CDeviceEnumeration.h"
#include "LmDeviceApi.h"

extern "C" {

LM_CC_API int LM_CC_EnumDevices(unsigned int nTLayerType, _LM_CC_DEVICE_INFO_LIST_* pstDevList) {
    return static_cast<int>(CDeviceEnumeration::EnumDevices(nTLayerType, pstDevList, nullptr));
}

LM_CC_API int LM_CC_EnumDevicesEx(unsigned int nTLayerType, _LM_CC_DEVICE_INFO_LIST_* pstDevList,
                                  const char* strManufacturerName) {
    if (!strManufacturerName) return static_cast<int>(LM_E_PARAMETER);
    return static_cast<int>(CDeviceEnumeration::EnumDevices(nTLayerType, pstDevList, strManufacturerName));
}

LM_CC_API int LM_CC_GetDeviceInfo(void* handle, _LM_CC_DEVICE_INFO_* pstDevInfo) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) -> uint32_t {
        if (!pstDevInfo) return LM_E_PARAMETER;
        const _LM_CC_DEVICE_INFO_& mine = m->DeviceInfo();
        if (mine.nTLayerType != LM_CC_GIGE_DEVICE) return LM_E_SUPPORT;
        return CDeviceEnumeration::GetGigEDeviceInfo(mine.SpecialInfo.stGigEInfo.nCurrentIp, pstDevInfo);
    });
}

}  // extern "C"
