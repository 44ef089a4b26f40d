/*
 * Wraps one LM_GEV_ handle for a camera handle. OpenDevice creates the handle and connects with
 * the address from a device record. CloseDevice stops grabbing and passes the handle on to be
 * destroyed. m_bOpened and m_bGrabbing decide, method by method, whether a call goes to the
 * library or is refused with LM_E_CALLORDER. The frame, register and statistics calls convert
 * between the GigE library's records and the camera-control ones, and ForceIp works without an
 * open, on the record stored by SetDeviceInfo and a handle made for that call alone.
 */
#include "CGigEDevice.h"

#include <cstring>

#include "LmGevLink.h"

namespace {

// GigE Vision bootstrap register of the network-interface configuration.
constexpr int64_t kNetworkInterfaceConfigReg = 0x14;
constexpr uint32_t kIpConfigLla = 0x04000000;
constexpr uint32_t kIpConfigPersistent = 0x05000000;
constexpr uint32_t kIpConfigDhcp = 0x06000000;

// A GigE handle for a single operation, destroyed on every path.
struct TemporaryGevHandle {
    // handle is declared before result, so it is null before LM_GEV_CreateHandle writes it. The
    // destructor destroys only a handle that was made.
    void* handle = nullptr;
    uint32_t result = LM_GEV_CreateHandle(&handle);
    ~TemporaryGevHandle() {
        if (handle) LM_GEV_DestroyHandle(handle);
    }
};

}  // namespace

// Every member starts cleared, so the destructor and CloseDevice see a closed device.
CGigEDevice::CGigEDevice() { ResetMember(); }

CGigEDevice::~CGigEDevice() {
    // Closes with the immediate form, so an open handle is destroyed here.
    if (m_bOpened) CloseDevice();
}

void CGigEDevice::ResetMember() {
    m_hGev = nullptr;
    m_bOpened = false;
    m_bGrabbing = false;
    std::memset(&m_stDevInfo, 0, sizeof m_stDevInfo);
}

uint32_t CGigEDevice::OpenDevice(const _LM_CC_DEVICE_INFO_* device, uint32_t accessMode, uint16_t switchoverKey,
                                 int withLog) {
    if (m_bOpened) return LM_E_CALLORDER;
    if (!device) return LM_E_PARAMETER;
    // A handle left from before is reused. Otherwise a new one is made, with or without the
    // library's log as withLog asks.
    if (!m_hGev) {
        uint32_t made = withLog ? LM_GEV_CreateHandle(&m_hGev) : LM_GEV_CreateHandleWithoutLog(&m_hGev);
        if (made != LM_OK || !m_hGev) {
            m_hGev = nullptr;
            return LM_E_RESOURCE;
        }
    }
    const _LM_CC_GIGE_DEVICE_INFO_& g = device->SpecialInfo.stGigEInfo;
    _LM_IP_INFO_ address;
    // Connects by the record's current IP and MAC, on GVCP port kGvcpPort, through the host
    // interface nNetExport that the camera answered on.
    address.nDevIp = g.nCurrentIp;
    address.nMacHigh = device->nMacAddrHigh;
    address.nMacLow = device->nMacAddrLow;
    address.nDevPort = kGvcpPort;
    address.nHostIp = g.nNetExport;
    uint32_t result = LM_GEV_ConnectDevice(m_hGev, &address, accessMode, switchoverKey);
    // A failed connect destroys the handle at once, so the next open starts with a fresh one and
    // m_bOpened stays false.
    if (result != LM_OK) {
        LM_GEV_DestroyHandle(m_hGev);
        m_hGev = nullptr;
        return result;
    }
    m_bOpened = true;
    return LM_OK;
}

uint32_t CGigEDevice::CloseDevice(CRetiredTransports& retired) {
    if (!m_bOpened) return LM_E_CALLORDER;
    // Acquisition stops before the handle leaves, so no stream runs on a handle that is waiting to
    // be destroyed.
    if (m_bGrabbing) StopGrabbing();
    // The handle goes to retired together with the function that destroys it, and this object
    // forgets it.
    retired.Add(m_hGev, &LM_GEV_DestroyHandle);
    m_hGev = nullptr;
    m_bOpened = false;
    m_bGrabbing = false;
    return LM_OK;
}

uint32_t CGigEDevice::CloseDevice() {
    // Collects the handle in a local list that ends with this call.
    CRetiredTransports now;
    return CloseDevice(now);
}

uint32_t CGigEDevice::StartGrabbing() {
    // Refused when closed or already grabbing. m_bGrabbing turns true only if the library started
    // acquisition.
    if (!m_bOpened || m_bGrabbing || !m_hGev) return LM_E_CALLORDER;
    uint32_t result = LM_GEV_StartAcquisition(m_hGev);
    if (result == LM_OK) m_bGrabbing = true;
    return result;
}

// The flag goes whatever the GigE library answers: a failed stop leaves no stream to wait on.
uint32_t CGigEDevice::StopGrabbing() {
    if (!m_bGrabbing || !m_hGev) return LM_E_CALLORDER;
    m_bGrabbing = false;
    return LM_GEV_StopAcquisition(m_hGev);
}

uint32_t CGigEDevice::GetOneFrameTimeout(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info,
                                         int timeoutMs) {
    // Needs only the handle, not m_bOpened. A null data pointer is passed on to the library.
    if (!m_hGev) return LM_E_RESOURCE;
    if (!info) return LM_E_PARAMETER;
    _LM_IMAGE_INFO_ image;
    std::memset(&image, 0, sizeof image);
    // The camera handle waits in slices, so that the end of grabbing ends its wait.
    const uint32_t result = LM_GEV_GetOneFrameTimeout(m_hGev, data, size, &image, timeoutMs < 0 ? 0 : timeoutMs);
    // Filled also on failure, so a timed-out wait leaves width, height and frame number at 0.
    info->nWidth = static_cast<uint16_t>(image.nWidth);
    info->nHeight = static_cast<uint16_t>(image.nHeight);
    info->enPixelType = static_cast<LmGvspPixelType>(image.nPixelType);
    info->nFrameNum = image.nFrameNum;
    info->nDevTimeStampHigh = image.nTimeStampHigh;
    info->nDevTimeStampLow = image.nTimeStampLow;
    info->nTransWord[0] = image.nTransport1;
    info->nTransWord[1] = image.nTransport2;
    // Never more than the caller's buffer, whatever the transport reports.
    info->nFrameLen = image.nFrameLen <= size ? image.nFrameLen : size;
    static_assert(sizeof info->nChunkWord == 13 * sizeof(uint32_t), "thirteen chunk words");
    // Copies the 13 words that lie from nGain onward in the image record, so those fields must
    // stay consecutive 32-bit words in that order.
    std::memcpy(info->nChunkWord, &image.nGain, sizeof info->nChunkWord);
    info->nChunkValue16[0] = image.nChunk9A;
    info->nChunkValue16[1] = image.nChunk9B;
    return result;
}

uint32_t CGigEDevice::SetImageNodeNum(uint32_t count) {
    if (!m_bOpened) return LM_E_CALLORDER;
    // Gives LM_E_CALLORDER when closed and LM_E_SUPPORT when open without a handle. The next two
    // setters keep the same order of checks.
    if (!m_hGev) return LM_E_SUPPORT;
    return LM_GEV_SetImageNodeNum(m_hGev, count);
}

uint32_t CGigEDevice::SetThrowAbnormalImage(int on) {
    if (!m_bOpened) return LM_E_CALLORDER;
    if (!m_hGev) return LM_E_SUPPORT;
    return LM_GEV_SetThrowAbnormalImage(m_hGev, on);
}

uint32_t CGigEDevice::SetResendEnable(int enable, uint32_t maxPercent, uint32_t timeoutMs) {
    // Resend settings are refused while grabbing as well as when closed.
    if (!m_bOpened || m_bGrabbing) return LM_E_CALLORDER;
    if (!m_hGev) return LM_E_SUPPORT;
    return LM_GEV_SetResendEnable(m_hGev, enable, maxPercent, timeoutMs);
}

bool CGigEDevice::IsDriverWorking() {
    // Reports false, not an error, when the device is closed, grabbing or has no handle.
    if (!m_bOpened || m_bGrabbing || !m_hGev) return false;
    return LM_GEV_IsDriverWorking(m_hGev) != 0;
}

uint32_t CGigEDevice::GetOptimalPacketSize() {
    // The packet size and the error code share the return value; it is LM_E_CALLORDER when closed
    // or grabbing.
    if (!m_bOpened || m_bGrabbing || !m_hGev) return LM_E_CALLORDER;
    return LM_GEV_GetOptimalPacketSize(m_hGev);
}

uint32_t CGigEDevice::RegisterEventCallBack(void (*callback)(unsigned int, void*), void* user) {
    if (!m_hGev) return LM_E_CALLORDER;
    return LM_GEV_RegisterEventCallBack(m_hGev, callback, user);
}

uint32_t CGigEDevice::GetAllMatchInfo(_LM_ALL_MATCH_INFO_* info) {
    // nType must ask for network statistics, and pInfo must hold at least a whole
    // _LM_GIGE_NETTRANS_INFO_. Parameters are checked before state.
    if (!info || info->nType != LM_CC_MATCH_TYPE_NET_DETECT || !info->pInfo ||
        info->nInfoSize < sizeof(_LM_GIGE_NETTRANS_INFO_))
        return LM_E_PARAMETER;
    // Statistics are read only while grabbing.
    if (!m_bGrabbing || !m_hGev) return LM_E_CALLORDER;
    return LM_GEV_GetNetTransInfo(m_hGev, static_cast<_LM_GIGE_NETTRANS_INFO_*>(info->pInfo));
}

uint32_t CGigEDevice::GetNetTransInfo(_LM_NETTRANS_INFO_* info) {
    if (!info) return LM_E_PARAMETER;
    if (!m_bGrabbing || !m_hGev) return LM_E_CALLORDER;
    _LM_GIGE_NETTRANS_INFO_ stats;
    // Zeroed first, so a failed read reports 0 received bytes and 0 lost frames. Only those two
    // values are passed on.
    std::memset(&stats, 0, sizeof stats);
    uint32_t result = LM_GEV_GetNetTransInfo(m_hGev, &stats);
    info->nReviceDataSize = static_cast<int64_t>(stats.nReceiveDataSize);
    info->nNetRecvFrameCount_Lost = stats.nNetLostFrame;
    return result;
}

uint32_t CGigEDevice::GetGenICamXML(unsigned char* data, uint32_t size, uint32_t* length) {
    if (!m_hGev) return LM_E_CALLORDER;
    return LM_GEV_GetGenICamXML(m_hGev, data, size, length);
}

uint32_t CGigEDevice::GetGenICamZip(unsigned char* data, uint32_t size, uint32_t* length) {
    if (!m_hGev) return LM_E_CALLORDER;
    return LM_GEV_GetGenICamZip(m_hGev, data, size, length);
}

uint32_t CGigEDevice::ReadMemory(void* buffer, int64_t address, int64_t length) {
    if (!m_hGev) return LM_E_CALLORDER;
    if (!buffer || length <= 0) return LM_E_PARAMETER;
    // Reads longer than 4 bytes go to the memory read unchanged. A read of 1 to 4 bytes reads a
    // whole 4-byte register.
    if (length > 4) return LM_GEV_ReadMem(m_hGev, buffer, address, length);
    // A register comes back as a host integer; GenApi wants the device's bytes, most
    // significant first.
    uint32_t value = 0;
    uint32_t result = LM_GEV_ReadReg(m_hGev, &value, address, 4);
    if (result != LM_OK) return result;
    // Example: register value 0x12345678 read with length 2 gives the bytes 0x12 0x34.
    const unsigned char bytes[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    std::memcpy(buffer, bytes, static_cast<size_t>(length));
    return LM_OK;
}

uint32_t CGigEDevice::WriteMemory(const void* buffer, int64_t address, int64_t length) {
    if (!m_hGev) return LM_E_CALLORDER;
    if (!buffer || length <= 0) return LM_E_PARAMETER;
    // Writes of up to 4 bytes go through the register write, longer ones through the memory write.
    // In both cases the bytes go as the caller gives them.
    if (length <= 4) return LM_GEV_WriteReg(m_hGev, buffer, address, length);
    return LM_GEV_WriteMem(m_hGev, buffer, address, length);
}

uint32_t CGigEDevice::SetGvcpTimeout(uint32_t milliseconds) {
    if (!m_hGev) return LM_E_CALLORDER;
    // Accepts 0 to kMaxGvcpTimeoutMs: 10000 is allowed, and 10001 gives LM_E_PARAMETER.
    if (milliseconds > kMaxGvcpTimeoutMs) return LM_E_PARAMETER;
    return LM_GEV_SetGvcpTimeout(m_hGev, milliseconds);
}

uint32_t CGigEDevice::RegisterExceptionCallBack(void (*callback)(unsigned int, void*), void* user) {
    if (!m_hGev) return LM_E_CALLORDER;
    return LM_GEV_RegisterExceptionCallBack(m_hGev, callback, user);
}

uint32_t CGigEDevice::LocalUpgrade(const void* filePath) {
    // Upgrade calls need an open device that is not grabbing.
    if (!m_bOpened || m_bGrabbing || !m_hGev) return LM_E_CALLORDER;
    return LM_GEV_LocalUpgrade(m_hGev, filePath);
}

uint32_t CGigEDevice::GetUpgradeProcess(uint32_t* percent) {
    if (!m_bOpened || m_bGrabbing || !m_hGev) return LM_E_CALLORDER;
    return LM_GEV_GetUpgradeProcess(m_hGev, percent);
}

uint32_t CGigEDevice::SetIpConfig(uint32_t type) {
    if (!m_bOpened || !m_hGev) return LM_E_CALLORDER;
    // Only the three named configuration values pass, and any other gives LM_E_PARAMETER. The call
    // is allowed while grabbing.
    if (type != kIpConfigLla && type != kIpConfigPersistent && type != kIpConfigDhcp) return LM_E_PARAMETER;
    // The value's bytes as they lie in memory: 0x05000000 writes the register value 5.
    return LM_GEV_WriteReg(m_hGev, &type, kNetworkInterfaceConfigReg, 4);
}

uint32_t CGigEDevice::SetDeviceInfo(const _LM_CC_DEVICE_INFO_* device) {
    if (!device) return LM_E_PARAMETER;
    // A plain copy of the caller's record. ForceIp and ForceIpEx read the MAC, addresses and host
    // interface from it, and it needs no open device.
    std::memcpy(&m_stDevInfo, device, sizeof m_stDevInfo);
    return LM_OK;
}

uint32_t CGigEDevice::ForceIp(uint32_t ip) {
    const _LM_CC_GIGE_DEVICE_INFO_& g = m_stDevInfo.SpecialInfo.stGigEInfo;
    // Keeps the stored mask and gateway and changes only the address.
    return ForceIpWith(ip, g.nCurrentSubNetMask, g.nDefultGateWay);
}

uint32_t CGigEDevice::ForceIpEx(uint32_t ip, uint32_t mask, uint32_t gateway) { return ForceIpWith(ip, mask, gateway); }

uint32_t CGigEDevice::ForceIpWith(uint32_t ip, uint32_t mask, uint32_t gateway) {
    // Only for a closed device. The force goes through a handle made for this call and reaches the
    // camera by MAC, not through a connection.
    if (m_bOpened) return LM_E_CALLORDER;
    TemporaryGevHandle temporary;
    if (temporary.result != LM_OK || !temporary.handle) return LM_E_RESOURCE;
    _LM_CC_GIGE_DEVICE_INFO_& g = m_stDevInfo.SpecialInfo.stGigEInfo;
    // The high MAC word is cut to 16 bits. The camera is reached through host interface nNetExport
    // at its old address nCurrentIp.
    uint32_t result = LM_GEV_ForceIp(temporary.handle, static_cast<uint16_t>(m_stDevInfo.nMacAddrHigh),
                                     m_stDevInfo.nMacAddrLow, ip, mask, gateway, g.nNetExport, g.nCurrentIp);
    // On success the stored record takes the new address, mask and gateway, so a following ForceIp
    // starts from the new values.
    if (result == LM_OK) {
        g.nCurrentIp = ip;
        g.nCurrentSubNetMask = mask;
        g.nDefultGateWay = gateway;
    }
    return result;
}

// Static: asks the library using the record's host interface and current IP, and needs no handle.
// Any answer other than LM_OK counts as not accessible.
bool CGigEDevice::IsDeviceAccessible(const _LM_CC_DEVICE_INFO_* device, uint32_t accessMode) {
    if (!device) return false;
    const _LM_CC_GIGE_DEVICE_INFO_& g = device->SpecialInfo.stGigEInfo;
    return LM_GEV_IsDeviceAccessible(g.nNetExport, g.nCurrentIp, accessMode) == LM_OK;
}
