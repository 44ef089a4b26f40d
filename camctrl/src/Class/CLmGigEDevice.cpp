/*
 * Exposes a GigE camera through the class interface by forwarding each call to the flat
 * camera-control function on the member record's handle, with the arguments unchanged. The record
 * is built in the constructor and freed in the destructor. Without a record every forwarded call
 * answers LM_E_CALLORDER, and without a handle the flat call receives a null handle. Open, Close
 * and the grabbing calls also keep the record's state flags.
 */
#include "LmDeviceMembers.h"

namespace LmCamCtrl {

// Make returns null when the record or its lock cannot be allocated; the device object still
// exists then, but it cannot reach a camera.
CLmGigEDevice::CLmGigEDevice(const _LM_CC_DEVICE_INFO_& stDevInfo) : m_pMembers(DeviceMembers::Make(stDevInfo)) {}
CLmGigEDevice::~CLmGigEDevice() { DeviceMembers::Free(m_pMembers); }
// Nonzero only when the flat interface refuses the destroy (LM_E_CALLORDER); the handle is then
// kept, and the factory keeps this device in its table.
int CLmGigEDevice::ReleaseHandle() { return DeviceMembers::ReleaseHandle(m_pMembers); }

int CLmGigEDevice::Open(unsigned int nAccessMode, unsigned short nSwitchoverKey) {
    return DeviceMembers::Open(m_pMembers, nAccessMode, nSwitchoverKey);
}
// The false argument leaves the record's grabbing flag as it was; only the opened flag is cleared,
// even when the flat close fails.
int CLmGigEDevice::Close() { return DeviceMembers::Close(m_pMembers, false); }
bool CLmGigEDevice::IsOpen() { return DeviceMembers::IsOpen(m_pMembers); }
int CLmGigEDevice::StartGrabbing() { return DeviceMembers::StartGrabbing(m_pMembers); }
int CLmGigEDevice::StopGrabbing() { return DeviceMembers::StopGrabbing(m_pMembers); }
int CLmGigEDevice::GetGenICamXML(unsigned char* pData, unsigned int nDataSize, unsigned int* pnDataLen) {
    return DeviceMembers::Pass(m_pMembers, LM_XML_GetGenICamXML, pData, nDataSize, pnDataLen);
}
int CLmGigEDevice::GetOneFrame(unsigned char* pData, unsigned int nDataSize, _LM_FRAME_OUT_INFO_* pInfo) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_GetOneFrame, pData, nDataSize, pInfo);
}
// Returns the device's own port, made on first use, not the one the flat interface hands out for
// the handle; the result is null while the handle is missing.
CTransportLayer* CLmGigEDevice::GetTlProxy() { return DeviceMembers::GetTlProxy(m_pMembers); }

int CLmGigEDevice::Display(void* hWnd) { return DeviceMembers::Pass(m_pMembers, LM_CC_Display, hWnd); }
int CLmGigEDevice::GetAllMatchInfo(_LM_ALL_MATCH_INFO_* pInfo) {
    // A null output record is rejected here, before the flat call is made.
    if (!pInfo) return static_cast<int>(LM_E_PARAMETER);
    return DeviceMembers::Pass(m_pMembers, LM_CC_GetAllMatchInfo, pInfo);
}
int CLmGigEDevice::RegisterExceptionCallBack(LM_CC_ExceptionCallBack cbException, void* pUser) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_RegisterExceptionCallBack, cbException, pUser);
}
// Single-shot acquisition is not offered; the callback and the user pointer are ignored.
int CLmGigEDevice::SetSingleShot(LmSingleShotCallBack, void*) { return static_cast<int>(LM_E_SUPPORT); }
int CLmGigEDevice::SetAcquisitionMode(_LM_CAM_ACQUISITION_MODE_ enMode) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_SetAcquisitionMode, enMode);
}
int CLmGigEDevice::LocalUpgrade(const void* pFilePathName) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_LocalUpgrade, pFilePathName);
}
int CLmGigEDevice::GetUpgradeProcess(unsigned int* pnProcess) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_GetUpgradeProcess, pnProcess);
}
int CLmGigEDevice::ReadMemory(void* pBuffer, long long nAddress, long long nLength) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_ReadMemory, pBuffer, nAddress, nLength);
}
int CLmGigEDevice::WriteMemory(const void* pBuffer, long long nAddress, long long nLength) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_WriteMemory, pBuffer, nAddress, nLength);
}
int CLmGigEDevice::SetImageNodeNum(unsigned int nNum) { return DeviceMembers::Pass(m_pMembers, LM_CC_SetImageNodeNum, nNum); }
int CLmGigEDevice::RegisterImageCallBack(LM_CC_ImageCallBack cbOutput, void* pUser) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_RegisterImageCallBack, cbOutput, pUser);
}

// The flat call fills the caller's record through its address.
int CLmGigEDevice::GetDeviceInfo(_LM_CC_DEVICE_INFO_& stDevInfo) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_GetDeviceInfo, &stDevInfo);
}
int CLmGigEDevice::GetNetTransInfo(_LM_NETTRANS_INFO_* pInfo) {
    if (!pInfo) return static_cast<int>(LM_E_PARAMETER);
    return DeviceMembers::Pass(m_pMembers, LM_GIGE_GetNetTransInfo, pInfo);
}
int CLmGigEDevice::ForceIp(unsigned int nIP) {
    // A record whose handle creation failed is refused here, before any forced IP reaches the flat
    // call; a missing record gets the same code from Forward.
    if (m_pMembers && !m_pMembers->handle) return static_cast<int>(LM_E_CALLORDER);
    return DeviceMembers::Pass(m_pMembers, LM_GIGE_ForceIp, nIP);
}
int CLmGigEDevice::SetIpConfig(unsigned int nType) { return DeviceMembers::Pass(m_pMembers, LM_GIGE_SetIpConfig, nType); }
int CLmGigEDevice::GetOptimalPacketSize() { return DeviceMembers::Pass(m_pMembers, LM_CC_GetOptimalPacketSize); }
int CLmGigEDevice::SetNetTransMode(unsigned int nMode) {
    return DeviceMembers::Pass(m_pMembers, LM_GIGE_SetNetTransMode, nMode);
}
bool CLmGigEDevice::IsDriverWorking() {
    // Without a record the answer is false and no flat call is made; otherwise any nonzero result
    // of the flat call counts as working.
    return m_pMembers && DeviceMembers::Pass(m_pMembers, LM_CC_IsDriverWorking) != 0;
}
int CLmGigEDevice::SetThrowAbnormalImage(int bOn) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_SetThrowAbnormalImage, bOn);
}
int CLmGigEDevice::SetGvcpTimeout(unsigned int nMillisec) {
    return DeviceMembers::Pass(m_pMembers, LM_GIGE_SetGvcpTimeout, nMillisec);
}
int CLmGigEDevice::RegisterEventCallBack(LM_CC_EventCallBack cbEvent, void* pUser) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_RegisterEventCallBack, cbEvent, pUser);
}
int CLmGigEDevice::RegisterImageCallBackEx(LM_CC_ImageCallBackEx cbOutput, void* pUser) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_RegisterImageCallBackEx, cbOutput, pUser);
}
int CLmGigEDevice::RegisterImageCallBackForRGB(LM_CC_ImageCallBackEx cbOutput, void* pUser) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_RegisterImageCallBackForRGB, cbOutput, pUser);
}
int CLmGigEDevice::RegisterImageCallBackForBGR(LM_CC_ImageCallBackEx cbOutput, void* pUser) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_RegisterImageCallBackForBGR, cbOutput, pUser);
}
int CLmGigEDevice::GetOneFrameEx(unsigned char* pData, unsigned int nDataSize, _LM_FRAME_OUT_INFO_EX_* pInfo) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_GetOneFrameEx, pData, nDataSize, pInfo);
}
int CLmGigEDevice::GetImageForRGB(unsigned char* pData, unsigned int nDataSize, _LM_FRAME_OUT_INFO_EX_* pInfo,
                                  int nMsec) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_GetImageForRGB, pData, nDataSize, pInfo, nMsec);
}
int CLmGigEDevice::GetImageForBGR(unsigned char* pData, unsigned int nDataSize, _LM_FRAME_OUT_INFO_EX_* pInfo,
                                  int nMsec) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_GetImageForBGR, pData, nDataSize, pInfo, nMsec);
}
int CLmGigEDevice::GetOneFrameTimeout(unsigned char* pData, unsigned int nDataSize, _LM_FRAME_OUT_INFO_EX_* pInfo,
                                      int nMsec) {
    // The signed timeout is converted to unsigned for the flat call, so -1 arrives there as
    // 0xFFFFFFFF.
    return DeviceMembers::Pass(m_pMembers, LM_CC_GetOneFrameTimeout, pData, nDataSize, pInfo,
                               static_cast<unsigned int>(nMsec));
}

}  // namespace LmCamCtrl
