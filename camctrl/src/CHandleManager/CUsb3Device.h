// The camera handle's link to the USB3 library: one LM_U3V_ handle while the device is open,
// the opened and grabbing state that decides which calls are allowed, and the frame record
// mapping between the two libraries. No lock of its own: the camera handle calls it under its
// handle mutex, except the frame wait; the USB3 library guards each of its handles itself.
#ifndef CUSB3DEVICE_H
#define CUSB3DEVICE_H

#include <cstdint>

#include "CRetiredTransports.h"
#include "LmDeviceApi.h"
#include "LmU3vLink.h"

class CUsb3Device {
public:
    CUsb3Device();
    ~CUsb3Device();
    CUsb3Device(const CUsb3Device&) = delete;
    CUsb3Device& operator=(const CUsb3Device&) = delete;

    uint32_t OpenDevice(const _LM_CC_DEVICE_INFO_* device, int withLog);
    uint32_t OpenDeviceForUpgrade(const _LM_CC_DEVICE_INFO_* device);
    // Closes the device; its transport handle goes to `retired`, to be destroyed by a caller
    // that holds no lock the transport's exception callback may be waiting for.
    uint32_t CloseDevice(CRetiredTransports& retired);
    // Closes the device and destroys its transport handle at once.
    uint32_t CloseDevice();
    uint32_t StartGrabbing();
    uint32_t StopGrabbing();
    uint32_t GetOneFrameTimeout(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info, int timeoutMs);
    uint32_t SetImageNodeNum(uint32_t count);

    uint32_t ReadMemory(void* buffer, int64_t address, int64_t length);
    uint32_t WriteMemory(const void* buffer, int64_t address, int64_t length);
    uint32_t ReadDebugInfo(int request, char* buffer, uint32_t length);
    uint32_t WriteDebugInfo(int request, char* buffer, uint32_t length);
    uint32_t GetGenICamXML(unsigned char* data, uint32_t size, uint32_t* length);
    uint32_t GetGenICamZIP(unsigned char* data, uint32_t size, uint32_t* length);
    uint32_t RegisterExceptionCallBack(void (*callback)(unsigned int, void*), void* user);
    // USB3 cameras have no event channel.
    uint32_t RegisterEventCallBack() { return LM_E_SUPPORT; }
    uint32_t GetAllMatchInfo(_LM_ALL_MATCH_INFO_* info);
    uint32_t LocalUpgrade(const void* filePath);
    uint32_t GetUpgradeProcess(uint32_t* percent);
    // Packet sizes belong to GigE streams.
    uint32_t GetOptimalPacketSize() const { return LM_E_CALLORDER; }

    // The USB3 frame record as the camera-control frame information; the frame length and
    // the chunk fields are left to the caller.
    static void MapFrameInfo(const U3V_FRAME_INFO_T& frame, _LM_FRAME_OUT_INFO_EX_* info);

    bool IsOpened() const { return m_bOpened; }
    bool IsGrabbing() const { return m_bGrabbing; }

private:
    void ResetMember();
    uint32_t Connect(const _LM_CC_DEVICE_INFO_* device, int withLog, bool forUpgrade);

    void* m_hU3v;
    bool m_bOpened;
    bool m_bGrabbing;
};

#endif
