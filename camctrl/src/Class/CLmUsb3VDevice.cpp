/*
 * Exposes a USB3 camera through the class interface the same way as the GigE class: each call
 * forwards to the flat camera-control function on the member record's handle, and a missing record
 * answers LM_E_CALLORDER. It differs in that Close also clears the grabbing flag and the device
 * record cannot be read back; the network calls are not defined here.
 */
#include "LmDeviceMembers.h"

namespace LmCamCtrl {

// A record that could not be made leaves every forwarded call answering LM_E_CALLORDER.
CLmUsb3VDevice::CLmUsb3VDevice(const _LM_CC_DEVICE_INFO_& stDevInfo) : m_pMembers(DeviceMembers::Make(stDevInfo)) {}
CLmUsb3VDevice::~CLmUsb3VDevice() { DeviceMembers::Free(m_pMembers); }
// Nonzero (LM_E_CALLORDER) when the destroy is refused on the handle's own threads; the handle and
// this device must then be kept.
int CLmUsb3VDevice::ReleaseHandle() { return DeviceMembers::ReleaseHandle(m_pMembers); }

int CLmUsb3VDevice::Open(unsigned int nAccessMode, unsigned short nSwitchoverKey) {
    return DeviceMembers::Open(m_pMembers, nAccessMode, nSwitchoverKey);
}
// True clears the grabbing flag together with the opened flag, whether or not the flat close
// succeeded.
int CLmUsb3VDevice::Close() { return DeviceMembers::Close(m_pMembers, true); }
bool CLmUsb3VDevice::IsOpen() { return DeviceMembers::IsOpen(m_pMembers); }
int CLmUsb3VDevice::StartGrabbing() { return DeviceMembers::StartGrabbing(m_pMembers); }
int CLmUsb3VDevice::StopGrabbing() { return DeviceMembers::StopGrabbing(m_pMembers); }
int CLmUsb3VDevice::GetGenICamXML(unsigned char* pData, unsigned int nDataSize, unsigned int* pnDataLen) {
    return DeviceMembers::Pass(m_pMembers, LM_XML_GetGenICamXML, pData, nDataSize, pnDataLen);
}
int CLmUsb3VDevice::GetOneFrame(unsigned char* pData, unsigned int nDataSize, _LM_FRAME_OUT_INFO_* pInfo) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_GetOneFrame, pData, nDataSize, pInfo);
}
// The device's own port, made on first use; null while the handle is missing.
CTransportLayer* CLmUsb3VDevice::GetTlProxy() { return DeviceMembers::GetTlProxy(m_pMembers); }

int CLmUsb3VDevice::Display(void* hWnd) { return DeviceMembers::Pass(m_pMembers, LM_CC_Display, hWnd); }
int CLmUsb3VDevice::GetAllMatchInfo(_LM_ALL_MATCH_INFO_* pInfo) {
    // A null output record is rejected before the flat call.
    if (!pInfo) return static_cast<int>(LM_E_PARAMETER);
    return DeviceMembers::Pass(m_pMembers, LM_CC_GetAllMatchInfo, pInfo);
}
int CLmUsb3VDevice::RegisterExceptionCallBack(LM_CC_ExceptionCallBack cbException, void* pUser) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_RegisterExceptionCallBack, cbException, pUser);
}
// Not offered for USB3 either; both arguments are ignored.
int CLmUsb3VDevice::SetSingleShot(LmSingleShotCallBack, void*) { return static_cast<int>(LM_E_SUPPORT); }
int CLmUsb3VDevice::SetAcquisitionMode(_LM_CAM_ACQUISITION_MODE_ enMode) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_SetAcquisitionMode, enMode);
}
int CLmUsb3VDevice::LocalUpgrade(const void* pFilePathName) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_LocalUpgrade, pFilePathName);
}
int CLmUsb3VDevice::GetUpgradeProcess(unsigned int* pnProcess) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_GetUpgradeProcess, pnProcess);
}
int CLmUsb3VDevice::ReadMemory(void* pBuffer, long long nAddress, long long nLength) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_ReadMemory, pBuffer, nAddress, nLength);
}
int CLmUsb3VDevice::WriteMemory(const void* pBuffer, long long nAddress, long long nLength) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_WriteMemory, pBuffer, nAddress, nLength);
}
int CLmUsb3VDevice::SetImageNodeNum(unsigned int nNum) { return DeviceMembers::Pass(m_pMembers, LM_CC_SetImageNodeNum, nNum); }
int CLmUsb3VDevice::RegisterImageCallBack(LM_CC_ImageCallBack cbOutput, void* pUser) {
    return DeviceMembers::Pass(m_pMembers, LM_CC_RegisterImageCallBack, cbOutput, pUser);
}

// The device record of a USB3 camera is not re-read from the camera.
int CLmUsb3VDevice::GetDeviceInfo(_LM_CC_DEVICE_INFO_&) { return static_cast<int>(LM_E_SUPPORT); }

}  // namespace LmCamCtrl
