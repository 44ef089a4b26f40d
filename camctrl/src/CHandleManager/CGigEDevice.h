// The camera handle's link to the GigE library: one LM_GEV_ handle while the device is open,
// the opened and grabbing state that decides which calls are allowed, and the record and
// byte-order conversions between the two libraries. No lock of its own: the camera handle
// calls it under its handle mutex.
#ifndef CGIGEDEVICE_H
#define CGIGEDEVICE_H

#include <atomic>
#include <cstdint>

#include "CRetiredTransports.h"
#include "LmDeviceApi.h"

class CGigEDevice {
public:
    CGigEDevice();
    ~CGigEDevice();
    CGigEDevice(const CGigEDevice&) = delete;
    CGigEDevice& operator=(const CGigEDevice&) = delete;

    uint32_t OpenDevice(const _LM_CC_DEVICE_INFO_* device, uint32_t accessMode, uint16_t switchoverKey, int withLog);
    // Closes the device; its transport handle goes to `retired`, to be destroyed by a caller
    // that holds no lock the transport's exception callback may be waiting for.
    uint32_t CloseDevice(CRetiredTransports& retired);
    // Closes the device and destroys its transport handle at once.
    uint32_t CloseDevice();
    uint32_t StartGrabbing();
    uint32_t StopGrabbing();
    uint32_t GetOneFrameTimeout(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info, int timeoutMs);
    uint32_t SetImageNodeNum(uint32_t count);
    uint32_t SetThrowAbnormalImage(int on);
    uint32_t SetResendEnable(int enable, uint32_t maxPercent, uint32_t timeoutMs);
    bool IsDriverWorking();
    uint32_t GetOptimalPacketSize();
    uint32_t RegisterEventCallBack(void (*callback)(unsigned int, void*), void* user);
    uint32_t GetAllMatchInfo(_LM_ALL_MATCH_INFO_* info);
    uint32_t GetNetTransInfo(_LM_NETTRANS_INFO_* info);
    uint32_t GetGenICamXML(unsigned char* data, uint32_t size, uint32_t* length);
    uint32_t GetGenICamZip(unsigned char* data, uint32_t size, uint32_t* length);

    uint32_t ReadMemory(void* buffer, int64_t address, int64_t length);
    uint32_t WriteMemory(const void* buffer, int64_t address, int64_t length);
    uint32_t SetGvcpTimeout(uint32_t milliseconds);
    uint32_t RegisterExceptionCallBack(void (*callback)(unsigned int, void*), void* user);
    uint32_t LocalUpgrade(const void* filePath);
    uint32_t GetUpgradeProcess(uint32_t* percent);
    uint32_t SetIpConfig(uint32_t type);
    uint32_t SetDeviceInfo(const _LM_CC_DEVICE_INFO_* device);
    uint32_t ForceIp(uint32_t ip);
    uint32_t ForceIpEx(uint32_t ip, uint32_t mask, uint32_t gateway);

    static bool IsDeviceAccessible(const _LM_CC_DEVICE_INFO_* device, uint32_t accessMode);

    bool IsOpened() const { return m_bOpened; }
    bool IsGrabbing() const { return m_bGrabbing; }

    static constexpr uint32_t kGvcpPort = 3956;
    static constexpr uint32_t kMaxGvcpTimeoutMs = 10000;

private:
    void ResetMember();
    uint32_t ForceIpWith(uint32_t ip, uint32_t mask, uint32_t gateway);

    void* m_hGev;
    bool m_bOpened;
    std::atomic<bool> m_bGrabbing;
    _LM_CC_DEVICE_INFO_ m_stDevInfo;
};

#endif
