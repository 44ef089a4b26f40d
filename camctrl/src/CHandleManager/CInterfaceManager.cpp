#include "CInterfaceManager.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "LmRuntime.h"

namespace {
void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

CInterfaceManager::CInterfaceManager()
    : m_nOpened(0),
      m_nGrabbing(0),
      m_bWaterMark(false),
      m_nWithLog(1),
      m_hGetFrameEvent(nullptr),
      m_hDisplayEvent(nullptr),
      m_nFrameWaiters(0),
      m_nQuitWaits(0),
      m_nGetFrameCount(0) {
    std::memset(&m_stDevInfo, 0, sizeof m_stDevInfo);
}

CInterfaceManager::~CInterfaceManager() { DeInit(); }

uint32_t CInterfaceManager::Init(const _LM_CC_DEVICE_INFO_* device, int withLog) {
    if (!device) return LM_E_PARAMETER;
    m_nWithLog = 0;
    if (withLog) {
        if (CreateAsyncLog(nullptr) != LM_OK) {
            DestroyAsyncLog();  // gives back the half-made log; the handle goes on without
        } else {
            LmLog_SetLevel(LM_TRACE_DEBUG);
            m_nWithLog = 1;
        }
    }

    uint32_t result = LM_OK;
    switch (device->nTLayerType) {
        case LM_CC_GIGE_DEVICE:
        case LM_CC_USB3_DEVICE:
            break;
        case LM_CC_1394_DEVICE:
        case LM_CC_CL_DEVICE:
            result = LM_E_SUPPORT;
            break;
        default:
            result = LM_E_PARAMETER;
            break;
    }
    if (result == LM_OK) {
        if (!m_hGetFrameEvent) m_hGetFrameEvent = LM_CreateEvent();
        if (m_hGetFrameEvent && !m_hDisplayEvent) m_hDisplayEvent = LM_CreateEvent();
        if (!m_hGetFrameEvent || !m_hDisplayEvent) result = LM_E_RESOURCE;
    }
    if (result != LM_OK) {
        Release();
        return result;
    }
    std::memcpy(&m_stDevInfo, device, sizeof m_stDevInfo);
    return LM_OK;
}

uint32_t CInterfaceManager::DeInit() {
    Release();
    return LM_OK;
}

// Runs twice on destroy (take-over and destructor): everything is nulled as it goes.
void CInterfaceManager::Release() {
    if (m_hGetFrameEvent) {
        LM_CloseHandle(m_hGetFrameEvent);
        m_hGetFrameEvent = nullptr;
    }
    if (m_hDisplayEvent) {
        LM_CloseHandle(m_hDisplayEvent);
        m_hDisplayEvent = nullptr;
    }
    if (m_nWithLog) {
        DestroyAsyncLog();
        m_nWithLog = 0;
    }
}

uint32_t CInterfaceManager::CheckTransport() const {
    switch (m_stDevInfo.nTLayerType) {
        case LM_CC_GIGE_DEVICE:
        case LM_CC_USB3_DEVICE:
            return LM_OK;
        case LM_CC_1394_DEVICE:
        case LM_CC_CL_DEVICE:
            return LM_E_SUPPORT;
        default:
            return LM_E_PARAMETER;
    }
}

uint32_t CInterfaceManager::CheckVersion() const { return LM_OK; }

uint32_t CInterfaceManager::OpenDevice(uint32_t accessMode, uint16_t switchoverKey) {
    (void)accessMode;
    (void)switchoverKey;
    uint32_t result = CheckVersion();
    if (result != LM_OK) return result;
    result = CheckTransport();
    if (result != LM_OK) return result;
    return LM_E_CALLORDER;  // no transport adapter in this build
}

uint32_t CInterfaceManager::OpenDeviceForUpgrade(uint32_t accessMode, uint16_t switchoverKey) {
    (void)accessMode;
    (void)switchoverKey;
    uint32_t result = CheckVersion();
    if (result != LM_OK) return result;
    result = CheckTransport();
    if (result != LM_OK) return result;
    return LM_E_CALLORDER;
}

uint32_t CInterfaceManager::CloseDevice() {
    uint32_t result = CheckTransport();
    if (result == LM_OK) result = LM_E_CALLORDER;  // no adapter
    if (result != LM_OK) LM_LOG(LM_TRACE_ERROR, "close device fail![%x]\r\n", result);
    m_nGrabbing = 0;
    m_nOpened = 0;
    return result;
}

uint32_t CInterfaceManager::GetGenICamXML(unsigned char* data, uint32_t size, uint32_t* length) {
    (void)data;
    (void)size;
    if (!length) return LM_E_PARAMETER;
    uint32_t result = CheckTransport();
    return result != LM_OK ? result : LM_E_CALLORDER;
}

CTransportLayer* CInterfaceManager::GetTlProxy() const { return nullptr; }

uint32_t CInterfaceManager::StopGrabbing() {
    uint32_t result = CheckTransport();
    return result != LM_OK ? result : LM_E_CALLORDER;
}

uint32_t CInterfaceManager::GetOneFrameTimeout(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info,
                                               uint32_t timeoutMs) {
    (void)data;
    (void)size;
    (void)info;
    (void)timeoutMs;
    if (m_nQuitWaits.load() || !IsOpened() || !IsGrabbing()) {
        SleepMs(1);
        return LM_E_CALLORDER;
    }
    ++m_nGetFrameCount;
    return LM_E_CALLORDER;
}

uint32_t CInterfaceManager::SetWaterMarkEnable(bool enable) {
    m_bWaterMark = enable;
    return LM_OK;
}

void CInterfaceManager::WakeFrameWaits() {
    m_nQuitWaits.store(1);
    if (m_hGetFrameEvent) LM_SetEvent(m_hGetFrameEvent);
}

void CInterfaceManager::WaitFrameWaitsGone() const {
    while (m_nFrameWaiters.load(std::memory_order_acquire) != 0) SleepMs(1);
}
