/*
 * Builds a camera handle's working objects in dependency order, routes each handle call to the
 * object that serves it, and tears the objects down in reverse. The driver layer comes first
 * because the control channel, stream receiver and upgrader are all initialised with its pointer,
 * and the stream receiver also gets the control channel. Stop, disconnect and release run inside
 * WithFrameWaitsOut, which shuts the frame-wait gate and interrupts waits before changing state.
 * Local upgrades run on one background thread that holds m_csUpgrade for the whole upgrade, the
 * lock Release takes before freeing the upgrader.
 */
#include "CManager.h"

#include <cstring>
#include <new>

#include "../BasicComponent/U3vLog.h"
#include "../BasicComponent/U3vResult.h"
#include "../BasicComponent/Upgrade/CUpgradeProc.h"
#include "../DeviceControl/CDeviceControl.h"
#include "../DriverLayer/CDriverLayer.h"
#include "../StreamProcess/CStreamProcess.h"

namespace u3v {

CManager::CManager() = default;

// Runs op once no frame wait is inside: the waits are told to quit and woken until they
// have left, and are let in again afterwards.
template <class Op>
uint32_t CManager::WithFrameWaitsOut(Op&& op) {
    // The wake callback rechecks m_pcStreamProc on every round, because Close calls it repeatedly
    // until the count of waits inside reaches zero.
    m_frameWaitGate.Close([this] {
        if (m_pcStreamProc)
            m_pcStreamProc->InterruptFrameWaits(true);
    });
    // The quit flag is lowered before the gate opens, so a wait let in afterwards does not find it
    // still raised; when op has freed the stream receiver, as Release does, the null check skips
    // this.
    const uint32_t rc = op();
    if (m_pcStreamProc)
        m_pcStreamProc->InterruptFrameWaits(false);
    m_frameWaitGate.Open();
    return rc;
}

// Release may run twice, after an explicit DeInit and again here; the second pass finds every
// pointer null and m_withLog false, so it frees nothing twice.
CManager::~CManager() { Release(); }

uint32_t CManager::Init() {
    // Unlike InitEx, a log that cannot be created fails the whole init, before any object is made.
    const uint32_t rc = CreateAsyncLog(nullptr);
    if (rc != LM_OK)
        return rc;
    m_withLog = true;
    LmLog_SetLevel(LM_TRACE_DEBUG);
    return MakeObjects();
}

uint32_t CManager::InitEx(int withLog) {
    if (withLog) {
        if (CreateAsyncLog(nullptr) != LM_OK) {
            DestroyAsyncLog();  // carry on without log
        } else {
            m_withLog = true;
            LmLog_SetLevel(LM_TRACE_DEBUG);
        }
    }
    return MakeObjects();
}

// Each object is made only if every earlier step succeeded. On the first failure, Release frees
// whatever was made and also destroys the log, so a failed init leaves neither objects nor log
// behind.
uint32_t CManager::MakeObjects() {
    uint32_t rc = LM_OK;
    m_pcDriverLayer.reset(new (std::nothrow) CDriverLayer);
    if (!m_pcDriverLayer)
        rc = LM_E_RESOURCE;
    if (rc == LM_OK)
        rc = m_pcDriverLayer->Init();
    if (rc == LM_OK) {
        m_pcDevCtrl.reset(new (std::nothrow) CDeviceControl);
        rc = m_pcDevCtrl ? m_pcDevCtrl->Init(m_pcDriverLayer.get()) : LM_E_RESOURCE;
    }
    if (rc == LM_OK) {
        m_pcStreamProc.reset(new (std::nothrow) CStreamProcess);
        rc = m_pcStreamProc ? m_pcStreamProc->Init(m_pcDriverLayer.get(), m_pcDevCtrl.get())
                            : LM_E_RESOURCE;
    }
    if (rc == LM_OK) {
        m_pcUpgradeProc.reset(new (std::nothrow) CUpgradeProc);
        rc = m_pcUpgradeProc ? m_pcUpgradeProc->Init(m_pcDriverLayer.get()) : LM_E_RESOURCE;
    }
    if (rc != LM_OK)
        Release();
    return rc;
}

uint32_t CManager::Release() {
    // The upgrade thread is joined first, so it no longer uses the upgrader or the driver layer
    // when they are freed below.
    return WithFrameWaitsOut([this] {
        if (m_hUpgradeThread.joinable())
            m_hUpgradeThread.join();
        m_upgradeThreadRunning = false;
        // The receive thread may call the control channel until it is joined:
        // the stream receiver goes first.
        m_pcStreamProc.reset();
        m_pcDevCtrl.reset();
        {
            // Taken to match UpgradeProcess, which holds the same lock while it uses the upgrader.
            std::lock_guard<CLMMutex> lock(m_csUpgrade);
            m_pcUpgradeProc.reset();
        }
        // The driver layer goes last, because every other object was initialised with its pointer.
        m_pcDriverLayer.reset();
        if (m_withLog) {
            DestroyAsyncLog();
            m_withLog = false;
        }
        return LM_OK;
    });
}

uint32_t CManager::EnumDevice(U3V_DEV_INFO_LIST_T* list) { return CDriverLayer::EnumDevice(list); }

uint32_t CManager::GetDriverVersion() { return CDriverLayer::GetDriverVersion(); }

// All three objects must exist. The device is opened in the driver layer, then the control channel
// connects over it. A failed control connect returns its code and leaves the driver-layer device
// open.
uint32_t CManager::ConnectDevice(const U3V_DEV_INFO_T* info) {
    if (!info)
        return LM_E_PARAMETER;
    if (!m_pcDriverLayer || !m_pcDevCtrl || !m_pcStreamProc)
        return LM_E_CALLORDER;
    uint32_t rc = m_pcDriverLayer->OpenDevice(info);
    if (rc != LM_OK) {
        LM_U3V_LOG(1, "[OpenDevice] Fail\r\n");
        return rc;
    }
    rc = m_pcDevCtrl->ConnectDevice();
    if (rc != LM_OK)
        LM_U3V_LOG(1, "[ConnectDevice] Fail\r\n");
    return rc;
}

// Opens the device in the driver layer only; unlike ConnectDevice, no control-channel connect
// follows.
uint32_t CManager::ConnectDeviceForUpgrade(const U3V_DEV_INFO_T* info) {
    if (!info)
        return LM_E_PARAMETER;
    if (!m_pcDriverLayer || !m_pcDevCtrl || !m_pcStreamProc)
        return LM_E_CALLORDER;
    const uint32_t rc = m_pcDriverLayer->OpenDeviceForUpgrade(info);
    if (rc != LM_OK)
        LM_U3V_LOG(1, "[OpenDevice] Fail\r\n");
    return rc;
}

uint32_t CManager::DisConnectDevice() {
    if (!m_pcDevCtrl || !m_pcDriverLayer || !m_pcStreamProc)
        return LM_E_CALLORDER;
    // Every step runs even when one fails (a camera unplugged takes no "stream off"), so
    // that the stream stops and the device is let go; the first failure is returned.
    return WithFrameWaitsOut([this] {
        // A braced initialiser is evaluated left to right, so the camera is told first, then the
        // stream stops, then the device closes. For example, a failing disconnect followed by a
        // successful stop and close returns the disconnect's code.
        const uint32_t results[] = {m_pcDevCtrl->DisConnectDevice(), m_pcStreamProc->Stop(),
                                    m_pcDriverLayer->CloseDevice()};
        for (uint32_t rc : results)
            if (rc != LM_OK)
                return rc;
        return LM_OK;
    });
}

uint32_t CManager::ReadMem(void* buffer, int64_t address, int64_t length) {
    if (!m_pcDevCtrl)
        return LM_E_HANDLE;
    // The length is narrowed to uint32_t, so it is range-checked first; 0x100000000 would
    // otherwise wrap to 0. The address is passed on as its bits reinterpreted as unsigned.
    if (length < 0 || length > static_cast<int64_t>(UINT32_MAX))
        return LM_E_PARAMETER;
    return m_pcDevCtrl->ReadMem(static_cast<uint64_t>(address), static_cast<uint32_t>(length),
                                static_cast<uint8_t*>(buffer));
}

uint32_t CManager::WriteMem(const void* buffer, int64_t address, int64_t length) {
    if (!m_pcDevCtrl)
        return LM_E_HANDLE;
    if (length < 0 || length > static_cast<int64_t>(UINT32_MAX))
        return LM_E_PARAMETER;
    return m_pcDevCtrl->WriteMem(static_cast<uint64_t>(address), static_cast<const uint8_t*>(buffer),
                                 static_cast<uint32_t>(length));
}

uint32_t CManager::GetGenICamXML(uint8_t* buffer, uint32_t size, uint32_t* length) {
    return m_pcDevCtrl ? m_pcDevCtrl->GetGenICamXML(buffer, size, length) : LM_E_CALLORDER;
}

uint32_t CManager::GetGenICamZIP(uint8_t* buffer, uint32_t size, uint32_t* length) {
    return m_pcDevCtrl ? m_pcDevCtrl->GetGenICamZIP(buffer, size, length) : LM_E_CALLORDER;
}

// The camera is configured, its stream settings are read and handed to the receiver, the receiver
// starts, and only then is the camera told to start. The first failing step ends the chain and
// returns its code, and steps already done are left as they are.
uint32_t CManager::StartAcquisition() {
    if (!m_pcDevCtrl || !m_pcStreamProc)
        return LM_E_CALLORDER;
    uint32_t rc = m_pcDevCtrl->AcquisitionConfig();
    _U3V_STREAM_CONFIG_T config{};
    if (rc == LM_OK)
        rc = m_pcDevCtrl->GetStreamConfig(&config);
    if (rc == LM_OK)
        rc = m_pcStreamProc->SetStreamConfig(&config);
    if (rc == LM_OK)
        rc = m_pcStreamProc->Start();
    if (rc == LM_OK)
        rc = m_pcDevCtrl->StartAcquisition();
    return rc;
}

uint32_t CManager::StopAcquisition() {
    if (!m_pcDevCtrl || !m_pcStreamProc)
        return LM_E_HANDLE;
    return WithFrameWaitsOut([this] {
        // Both steps always run. The stream's failure wins over the device's: a failed device stop
        // with a clean stream stop returns the device's code, and a failed stream stop returns the
        // stream's code either way.
        const uint32_t first = m_pcDevCtrl->StopAcquisition();
        const uint32_t second = m_pcStreamProc->Stop();
        return second != LM_OK ? second : first;
    });
}

uint32_t CManager::SetImageNodeNum(uint32_t count) {
    return m_pcStreamProc ? m_pcStreamProc->SetImageNodeNum(count) : LM_E_CALLORDER;
}

uint32_t CManager::GetOneFrameTimeout(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info,
                                      uint32_t timeoutMs) {
    return m_pcStreamProc ? m_pcStreamProc->GetOneFrameTimeout(buffer, size, info, timeoutMs)
                          : LM_E_CALLORDER;
}

uint32_t CManager::GetOneFrameCopy(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info) {
    return m_pcStreamProc ? m_pcStreamProc->GetOneFrameCopy(buffer, size, info) : LM_E_CALLORDER;
}

// The same callback and user pointer go to both the stream receiver and the control channel.
uint32_t CManager::RegisterExceptionCallBack(LM_U3V_EXCEPTION_CB callback, void* user) {
    if (!m_pcDevCtrl || !m_pcStreamProc)
        return LM_E_CALLORDER;
    m_pcStreamProc->RegisterExceptionCallBack(callback, user);
    m_pcDevCtrl->RegisterExceptionCallBack(callback, user);
    return LM_OK;
}

uint32_t CManager::RegisterImageCallBack(LM_U3V_IMAGE_CB callback, void* user) {
    return m_pcStreamProc ? m_pcStreamProc->RegisterImageCallBack(callback, user) : LM_E_CALLORDER;
}

uint32_t CManager::RegisterImageCompleteCallback(LM_U3V_USER_CB callback, void* user) {
    return m_pcStreamProc ? m_pcStreamProc->RegisterImageCompleteCallback(callback, user)
                          : LM_E_CALLORDER;
}

uint32_t CManager::RegisterCopyCompleteCallback(LM_U3V_USER_CB callback, void* user) {
    return m_pcStreamProc ? m_pcStreamProc->RegisterCopyCompleteCallback(callback, user)
                          : LM_E_CALLORDER;
}

uint32_t CManager::RegisterRecieveBuffer(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info) {
    return m_pcStreamProc ? m_pcStreamProc->RegisterRecieveBuffer(buffer, size, info) : LM_E_CALLORDER;
}

uint32_t CManager::RegisterCopyBuffer(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info) {
    return m_pcStreamProc ? m_pcStreamProc->RegisterCopyBuffer(buffer, size, info) : LM_E_CALLORDER;
}

uint32_t CManager::SetDataCopyEnable(uint32_t enable) {
    return m_pcStreamProc ? m_pcStreamProc->SetDataCopyEnable(enable) : LM_E_CALLORDER;
}

// Byte counts come from the driver layer and frame counts from the stream receiver. If the stream
// query fails, nRecvBytes has already been written into info.
uint32_t CManager::GetU3VTransferInfo(_LM_U3V_TRANSFER_INFO_T* info) {
    if (!info)
        return LM_E_PARAMETER;
    if (!m_pcDriverLayer || !m_pcStreamProc)
        return LM_E_CALLORDER;
    _LM_DRIVER_U3V_INFO_ driver{};
    uint32_t rc = m_pcDriverLayer->GetU3VTransferInfo(&driver);
    if (rc != LM_OK) {
        LM_U3V_LOG(1, "[m_pcDriverLayer [GetU3VTransferInfo] Fail\r\n");
        return rc;
    }
    info->nRecvBytes = driver.nRecvBytes;
    U3V_STREAM_INFO_ stream{};
    rc = m_pcStreamProc->GetU3VTransferInfo(&stream);
    if (rc != LM_OK) {
        LM_U3V_LOG(1, "[m_pcDriverLayer [GetU3VTransferInfo] Fail\r\n");
        return rc;
    }
    info->nRecvFrames = stream.nRecvFrames;
    info->nParseFailFrames = stream.nParseFailFrames;
    return LM_OK;
}

// Without a driver layer the error code is returned cast to int. Otherwise the driver's result
// comes back with a fixed 1000 ms timeout.
int CManager::ReadEP0Info(int request, char* buffer, uint32_t length) {
    if (!m_pcDriverLayer)
        return static_cast<int>(LM_E_CALLORDER);
    return m_pcDriverLayer->ReadEP0Sync(request, buffer, length, 1000);
}

int CManager::WriteEP0Info(int request, const char* buffer, uint32_t length) {
    if (!m_pcDriverLayer)
        return static_cast<int>(LM_E_CALLORDER);
    return m_pcDriverLayer->WriteEP0Sync(request, buffer, length, 1000);
}

uint32_t CManager::LocalUpgrade(const char* path) {
    if (!m_pcUpgradeProc)
        return LM_E_PARAMETER;
    // Refused while the upgrader reports an upgrade in progress. Otherwise the new path is stored
    // before the running-thread check below.
    if (m_pcUpgradeProc->IsUpgrading()) {
        LM_U3V_LOG(1, "m_bUpgradeing is ture\xEF\xBC\x9A" "LM_E_UPG_CONFLICT\r\n");
        return LM_E_UPG_CONFLICT;
    }
    if (!m_pcUpgradeProc->SetUpgFilePathName(path))
        return LM_E_PARAMETER;
    if (m_upgradeThreadRunning)
        return LM_OK;  // the running upgrade takes the new path if it has not read its file
    // Assigning to a joinable std::thread calls std::terminate, so the ended thread of the
    // previous upgrade must be joined first.
    if (m_hUpgradeThread.joinable())
        m_hUpgradeThread.join();  // the previous upgrade's, already ended
    m_pcUpgradeProc->BeginUpgrade();
    // Set before the thread starts, so the thread's own store of false when it finishes can never
    // be overwritten by this store.
    m_upgradeThreadRunning = true;
    try {
        m_hUpgradeThread = std::thread(&CManager::UpgradeProcess, this);
    } catch (const std::system_error&) {
        m_upgradeThreadRunning = false;
        return LM_E_RESOURCE;
    }
    return LM_OK;
}

void CManager::UpgradeProcess() {
    // The lock is held across the whole upgrade, so Release blocks on it before freeing the
    // upgrader. The flag is cleared while the lock is still held.
    std::lock_guard<CLMMutex> lock(m_csUpgrade);
    if (m_pcUpgradeProc)
        m_pcUpgradeProc->StartUpg();
    m_upgradeThreadRunning = false;
}

uint32_t CManager::GetUpgradeProcess(uint32_t* progress) {
    if (!progress)
        return LM_E_PARAMETER;
    if (!m_pcUpgradeProc)
        return LM_E_CALLORDER;
    return m_pcUpgradeProc->GetProcess(progress);
}

}  // namespace u3v
