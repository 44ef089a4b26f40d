// One opened (or openable) USB3 Vision camera: the object behind a handle. It
// owns the driver layer, the control channel, the stream receiver and the
// upgrader, and runs the start, stop and upgrade sequences over them.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "CFrameWaitGate.h"
#include "CLMMutex.h"
#include "LmU3vLink.h"

namespace u3v {

class CDriverLayer;
class CDeviceControl;
class CStreamProcess;
class CUpgradeProc;

class CManager {
public:
    CManager();
    ~CManager();
    CManager(const CManager&) = delete;
    CManager& operator=(const CManager&) = delete;

    uint32_t Init();
    uint32_t InitEx(int withLog);
    uint32_t DeInit() { return Release(); }
    uint32_t Release();

    static uint32_t EnumDevice(U3V_DEV_INFO_LIST_T* list);
    static uint32_t GetDriverVersion();

    uint32_t ConnectDevice(const U3V_DEV_INFO_T* info);
    uint32_t ConnectDeviceForUpgrade(const U3V_DEV_INFO_T* info);
    uint32_t DisConnectDevice();
    uint32_t ReadMem(void* buffer, int64_t address, int64_t length);
    uint32_t WriteMem(const void* buffer, int64_t address, int64_t length);
    uint32_t GetGenICamXML(uint8_t* buffer, uint32_t size, uint32_t* length);
    uint32_t GetGenICamZIP(uint8_t* buffer, uint32_t size, uint32_t* length);
    uint32_t StartAcquisition();
    uint32_t StopAcquisition();
    uint32_t SetImageNodeNum(uint32_t count);
    uint32_t GetOneFrameTimeout(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info,
                                uint32_t timeoutMs);
    uint32_t GetOneFrameCopy(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info);
    uint32_t RegisterExceptionCallBack(LM_U3V_EXCEPTION_CB callback, void* user);
    uint32_t RegisterImageCallBack(LM_U3V_IMAGE_CB callback, void* user);
    uint32_t RegisterImageCompleteCallback(LM_U3V_USER_CB callback, void* user);
    uint32_t RegisterCopyCompleteCallback(LM_U3V_USER_CB callback, void* user);
    uint32_t RegisterRecieveBuffer(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info);
    uint32_t RegisterCopyBuffer(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info);
    uint32_t SetDataCopyEnable(uint32_t enable);
    uint32_t GetU3VTransferInfo(_LM_U3V_TRANSFER_INFO_T* info);
    int ReadEP0Info(int request, char* buffer, uint32_t length);
    int WriteEP0Info(int request, const char* buffer, uint32_t length);
    uint32_t LocalUpgrade(const char* path);
    uint32_t GetUpgradeProcess(uint32_t* progress);

    // Frame waits run without the handle mutex; they pass this gate so that stop,
    // disconnect and release can wake them and wait for them to leave.
    CFrameWaitGate& FrameWaitGate() { return m_frameWaitGate; }

    // For tests: the working objects.
    CStreamProcess* StreamProcess() const { return m_pcStreamProc.get(); }
    CDeviceControl* DeviceControl() const { return m_pcDevCtrl.get(); }
    CUpgradeProc* UpgradeProc() const { return m_pcUpgradeProc.get(); }
    bool UpgradeThreadRunning() const { return m_upgradeThreadRunning.load(); }

private:
    uint32_t MakeObjects();
    template <class Op>
    uint32_t WithFrameWaitsOut(Op&& op);
    void UpgradeProcess();

    std::unique_ptr<CDriverLayer> m_pcDriverLayer;
    std::unique_ptr<CDeviceControl> m_pcDevCtrl;
    std::unique_ptr<CStreamProcess> m_pcStreamProc;
    std::unique_ptr<CUpgradeProc> m_pcUpgradeProc;
    std::thread m_hUpgradeThread;
    std::atomic<bool> m_upgradeThreadRunning{false};
    CLMMutex m_csUpgrade;
    CFrameWaitGate m_frameWaitGate;
    bool m_withLog = false;
};

}  // namespace u3v
