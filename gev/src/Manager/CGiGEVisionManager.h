// One GigE camera behind one handle: its control socket and GVCP channel, its
// GenApi port and its firmware sender. Connection is the control half here;
// the description, node map, events and stream join it at connect.
#ifndef LM_GEV_CGIGEVISIONMANAGER_H
#define LM_GEV_CGIGEVISIONMANAGER_H

#include <cstdint>
#include <memory>
#include <mutex>

#include "LmGevLink.h"

class CNetUdp;
class CGigEVisionGVCP;
class CGigEVisionTranslayer;
class CUpgradeProc;

class CGiGEVisionManager {
public:
    CGiGEVisionManager();
    ~CGiGEVisionManager();
    CGiGEVisionManager(const CGiGEVisionManager&) = delete;
    CGiGEVisionManager& operator=(const CGiGEVisionManager&) = delete;

    uint32_t Init(int32_t withLog);
    uint32_t DeInit();

    uint32_t GiGEVision_ConnectDevice(const _LM_IP_INFO_* info, uint32_t accessMode, uint16_t key);
    uint32_t GiGEVision_DisConnectDevice();
    uint32_t GiGEVision_ForceIp(uint16_t macHigh, uint32_t macLow, uint32_t ip, uint32_t mask, uint32_t gateway,
                                uint32_t hostIp);

    uint32_t ReadReg(void* buffer, int64_t address, int64_t length);
    uint32_t WriteReg(const void* buffer, int64_t address, int64_t length);
    uint32_t ReadMem(void* buffer, int64_t address, int64_t length);
    uint32_t WriteMem(const void* buffer, int64_t address, int64_t length);
    uint32_t SetGvcpTimeout(uint32_t ms);
    uint32_t CustomSendGVCPCommand(void* command, uint32_t length, void* ack, uint32_t ackSize, uint32_t* ackLength);
    uint32_t RegisterExceptionCallBack(void (*callback)(uint32_t, void*), void* user);
    uint32_t LocalUpgrade(const void* path);
    uint32_t GetUpgradeProcess(uint32_t* percent);

    // The port's access callbacks; user is the manager.
    static void VirtualReadMemCB(uint64_t address, uint32_t length, uint8_t* buffer, void* user);
    static void VirtualWriteMemCB(uint64_t address, uint32_t length, uint8_t* buffer, void* user);

    CGigEVisionTranslayer* GetPort() const { return m_pPort.get(); }
    bool IsConnected() const { return m_bConnected; }

private:
    uint32_t GiGEVision_SetNetModule(const _LM_IP_INFO_* info);
    void Release();

    _LM_IP_INFO_ m_stIpInfo;
    uint32_t m_nHostIp;
    uint32_t m_nDevIp;
    std::unique_ptr<CNetUdp> m_pControlNet;
    std::unique_ptr<CGigEVisionGVCP> m_pGvcp;
    std::unique_ptr<CUpgradeProc> m_pUpgrade;
    std::unique_ptr<CGigEVisionTranslayer> m_pPort;
    uint32_t m_nAccessMode;
    uint32_t m_nHeartbeatTimeout;
    uint32_t m_nGvcpCapability;
    bool m_bConnected;
    bool m_bLogReference;
    std::recursive_mutex m_xInit;
};

#endif
