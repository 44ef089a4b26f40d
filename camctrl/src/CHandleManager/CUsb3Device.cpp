/*
 * Wraps one USB3 library handle for a camera and tracks whether it is opened and grabbing. Connect
 * makes the handle if none is held and connects it to the record's USB3 area; a failed connect
 * destroys the handle again. Close stops a running grab and passes the handle to a retired list,
 * which destroys it later. The parameterless overload, used by the destructor, destroys it at
 * once. Most other calls pass straight through to the library once a handle exists.
 */
#include "CUsb3Device.h"

#include <cstring>

// The USB3 area of a device record is the USB3 library's own device record.
static_assert(sizeof(_LM_CC_USB3_DEVICE_INFO_) == sizeof(U3V_DEV_INFO_T), "USB3 area and U3V_DEV_INFO_T differ");

namespace {
// The size callers of the match-info query were always asked for, above the record's own 16.
constexpr uint32_t kTransferInfoSize = 24;
}  // namespace

CUsb3Device::CUsb3Device() { ResetMember(); }

CUsb3Device::~CUsb3Device() {
    if (m_bOpened) CloseDevice();
}

void CUsb3Device::ResetMember() {
    m_hU3v = nullptr;
    m_bOpened = false;
    m_bGrabbing = false;
}

uint32_t CUsb3Device::OpenDevice(const _LM_CC_DEVICE_INFO_* device, int withLog) {
    return Connect(device, withLog, false);
}

// An upgrade open always asks the library for logging.
uint32_t CUsb3Device::OpenDeviceForUpgrade(const _LM_CC_DEVICE_INFO_* device) { return Connect(device, 1, true); }

uint32_t CUsb3Device::Connect(const _LM_CC_DEVICE_INFO_* device, int withLog, bool forUpgrade) {
    if (m_bOpened) return LM_E_CALLORDER;
    if (!device) return LM_E_PARAMETER;
    // A handle left from an earlier attempt would be reused. After a close or a failed connect it
    // is null, so a new one is made.
    if (!m_hU3v) {
        if (LM_U3V_CreateHandleEx(&m_hU3v, withLog) != LM_OK || !m_hU3v) {
            m_hU3v = nullptr;
            return LM_E_RESOURCE;
        }
    }
    U3V_DEV_INFO_T record;
    std::memset(&record, 0, sizeof record);
    // The static_assert above keeps this copy exactly one library record long.
    std::memcpy(&record, &device->SpecialInfo.stUsb3Info, sizeof record);
    uint32_t result = forUpgrade ? LM_U3V_ConnectDeviceForUpgrade(m_hU3v, &record)
                                 : LM_U3V_ConnectDevice(m_hU3v, &record);
    if (result != LM_OK) {
        // Dropping the handle here leaves the object closed with no handle, so the next Connect
        // starts fresh and the destructor has nothing to close.
        LM_U3V_DestroyHandle(m_hU3v);
        m_hU3v = nullptr;
        return result;
    }
    m_bOpened = true;
    return LM_OK;
}

uint32_t CUsb3Device::CloseDevice(CRetiredTransports& retired) {
    if (!m_bOpened) return LM_E_CALLORDER;
    // The stop's result is not checked: the close goes on, and both flags are cleared below either
    // way.
    if (m_bGrabbing) StopGrabbing();
    // The handle is not destroyed here; if it cannot be listed, Add destroys it at once.
    retired.Add(m_hU3v, &LM_U3V_DestroyHandle);
    m_hU3v = nullptr;
    m_bOpened = false;
    m_bGrabbing = false;
    return LM_OK;
}

uint32_t CUsb3Device::CloseDevice() {
    // The local list is destroyed on return, and its destructor then destroys the handle.
    CRetiredTransports now;
    return CloseDevice(now);
}

uint32_t CUsb3Device::StartGrabbing() {
    if (!m_bOpened || m_bGrabbing || !m_hU3v) return LM_E_CALLORDER;
    uint32_t result = LM_U3V_StartAcquisition(m_hU3v);
    if (result == LM_OK) m_bGrabbing = true;
    return result;
}

// A stop that fails keeps the grabbing flag, so the next stop or the close tries again.
uint32_t CUsb3Device::StopGrabbing() {
    if (!m_bGrabbing || !m_hU3v) return LM_E_CALLORDER;
    uint32_t result = LM_U3V_StopAcquisition(m_hU3v);
    if (result == LM_OK) m_bGrabbing = false;
    return result;
}

void CUsb3Device::MapFrameInfo(const U3V_FRAME_INFO_T& frame, _LM_FRAME_OUT_INFO_EX_* info) {
    info->nWidth = static_cast<uint16_t>(frame.nWidth);
    info->nHeight = static_cast<uint16_t>(frame.nHeight);
    info->enPixelType = static_cast<LmGvspPixelType>(frame.nPixelFormat);
    info->nFrameNum = frame.nFrameNum;
    info->nDevTimeStampHigh = frame.nTimeStampHigh;
    info->nDevTimeStampLow = frame.nTimeStampLow;
    // The library's two reserved words are passed on unchanged as the transfer words.
    info->nTransWord[0] = frame.nReserved[0];
    info->nTransWord[1] = frame.nReserved[1];
}

uint32_t CUsb3Device::GetOneFrameTimeout(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info,
                                         int timeoutMs) {
    if (!m_hU3v) return LM_E_RESOURCE;
    if (!info) return LM_E_PARAMETER;
    U3V_FRAME_INFO_T frame;
    std::memset(&frame, 0, sizeof frame);
    uint32_t result = LM_U3V_GetOneFrameTimeout(m_hU3v, data, size, &frame, timeoutMs);
    MapFrameInfo(frame, info);  // also on failure: the caller sees a zeroed frame
    return result;
}

uint32_t CUsb3Device::SetImageNodeNum(uint32_t count) {
    if (!m_bOpened) return LM_E_CALLORDER;
    // Not opened reports a call-order error, while an opened object without a handle reports no
    // support.
    if (!m_hU3v) return LM_E_SUPPORT;
    return LM_U3V_SetImageNodeNum(m_hU3v, count);
}

uint32_t CUsb3Device::ReadMemory(void* buffer, int64_t address, int64_t length) {
    if (!m_hU3v) return LM_E_CALLORDER;
    return LM_U3V_ReadMem(m_hU3v, buffer, address, length);
}

uint32_t CUsb3Device::WriteMemory(const void* buffer, int64_t address, int64_t length) {
    if (!m_hU3v) return LM_E_CALLORDER;
    return LM_U3V_WriteMem(m_hU3v, buffer, address, length);
}

uint32_t CUsb3Device::ReadDebugInfo(int request, char* buffer, uint32_t length) {
    if (!m_hU3v) return LM_E_CALLORDER;
    // The library's result is returned as an unsigned code.
    return static_cast<uint32_t>(LM_U3V_ReadEP0Info(m_hU3v, request, buffer, length));
}

uint32_t CUsb3Device::WriteDebugInfo(int request, char* buffer, uint32_t length) {
    if (!m_hU3v) return LM_E_CALLORDER;
    return static_cast<uint32_t>(LM_U3V_WriteEP0Info(m_hU3v, request, buffer, length));
}

uint32_t CUsb3Device::GetGenICamXML(unsigned char* data, uint32_t size, uint32_t* length) {
    if (!m_hU3v) return LM_E_CALLORDER;
    return LM_U3V_GetGenICamXML(m_hU3v, data, size, length);
}

uint32_t CUsb3Device::GetGenICamZIP(unsigned char* data, uint32_t size, uint32_t* length) {
    if (!m_hU3v) return LM_E_CALLORDER;
    return LM_U3V_GetGenICamZIP(m_hU3v, data, size, length);
}

uint32_t CUsb3Device::RegisterExceptionCallBack(void (*callback)(unsigned int, void*), void* user) {
    if (!m_hU3v) return LM_E_CALLORDER;
    return LM_U3V_RegisterExceptionCallBack(m_hU3v, callback, user);
}

uint32_t CUsb3Device::GetAllMatchInfo(_LM_ALL_MATCH_INFO_* info) {
    // Parameters are checked before the handle, so a bad request fails with a parameter error even
    // when closed. A 16-byte info buffer is rejected, since 24 bytes are required.
    if (!info || info->nType != LM_CC_MATCH_TYPE_USB_DETECT || !info->pInfo || info->nInfoSize < kTransferInfoSize)
        return LM_E_PARAMETER;
    if (!m_hU3v) return LM_E_CALLORDER;
    return LM_U3V_GetU3VTranferInfo(m_hU3v, static_cast<_LM_U3V_TRANSFER_INFO_T*>(info->pInfo));
}

uint32_t CUsb3Device::LocalUpgrade(const void* filePath) {
    // Upgrade calls need an opened device that is not grabbing.
    if (!m_bOpened || m_bGrabbing || !m_hU3v) return LM_E_CALLORDER;
    return LM_U3V_LocalUpgrade(m_hU3v, static_cast<const char*>(filePath));
}

uint32_t CUsb3Device::GetUpgradeProcess(uint32_t* percent) {
    if (!m_bOpened || m_bGrabbing || !m_hU3v) return LM_E_CALLORDER;
    return LM_U3V_GetUpgradeProcess(m_hU3v, percent);
}
