/*
 * Holds one camera handle's state from Init to DeInit and routes each call to the GigE or USB3
 * adapter that Init made for the record's transport. An open checks the library version, the
 * adapter and, for GigE, an IP conflict. It then connects, hands on the kept exception callback,
 * and loads the camera's GenICam description into a node map behind a CTransportLayer. Grabbing
 * locks transport parameters and starts the receive and display threads, and frames reach the
 * caller directly, through the display pipeline, or through registered callbacks. Frame waits run
 * in short slices so a stop ends them, and close and Release stop the threads and the transport
 * before handing transport handles to m_retired.
 */
#include "CInterfaceManager.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "CDeviceEnumeration.h"
#include "CGigEDevice.h"
#include "CUsb3Device.h"
#include "CLmXmlParse.h"
#include "CTransportLayer.h"
#include "LmGevLink.h"
#include "LmRuntime.h"
#include "LmU3vLink.h"
#include "PixelTypeMap.h"

namespace {
// Fixed buffers for the plain and the zipped description, kept from the first fetch until Release.
// A zip longer than its buffer is not used, and an XML length beyond its buffer is cut to the
// buffer size.
constexpr uint32_t kXmlBufSize = 0x300000;
constexpr uint32_t kZipBufSize = 204800;
constexpr size_t kBufAlign = 32;
// The frame calls that hold the handle mutex wait this long.
constexpr uint32_t kShortFrameWaitMs = 10;
// A frame wait looks at the grabbing state at least this often.
constexpr long long kFrameWaitSliceMs = 100;
// Room past the payload for the transport's trailer.
constexpr uint32_t kRecvBufExtra = 2048;
constexpr uint32_t kMaxImageNodeNum = 30;
// Transport libraries older than these cannot serve this library.
constexpr uint32_t kMinGevVersion = 0x01030000;
constexpr uint32_t kMinU3vVersion = 0x01010000;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Nulls the pointer after freeing it, so Release running twice frees nothing twice.
template <class T>
void FreeAligned(T*& buffer) {
    if (buffer) LM_Aligned_Free(buffer);
    buffer = nullptr;
}
}  // namespace

// m_pipeline and m_receive are built from references to m_converter, m_display, m_callbacks and
// m_nGrabbing, so those members must be declared before them. m_receive fetches frames through
// InnerGetOneFrameTimeout on this object.
CInterfaceManager::CInterfaceManager()
    : m_nOpened(0),
      m_nGrabbing(0),
      m_bWaterMark(false),
      m_nWithLog(1),
      m_nFrameWaiters(0),
      m_nQuitWaits(0),
      m_nGetFrameCount(0),
      m_nImageNodeNum(1),
      m_nRetiring(0),
      m_pExceptionCallBack(nullptr),
      m_pExceptionUser(nullptr),
      m_pGigEDevice(nullptr),
      m_pUsb3Device(nullptr),
      m_pXmlParse(nullptr),
      m_pTransportLayer(nullptr),
      m_pHandle(nullptr),
      m_nLoaded(0),
      m_pXmlBuf(nullptr),
      m_nXmlLen(0),
      m_pZipBuf(nullptr),
      m_nZipLen(0),
      m_bZipFetched(0),
      m_pipeline(m_converter, m_display),
      m_receive([this](unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info,
                       uint32_t timeoutMs) { return InnerGetOneFrameTimeout(data, size, info, timeoutMs); },
                m_callbacks, m_nGrabbing, m_converter, m_pipeline, m_display) {
    std::memset(&m_stDevInfo, 0, sizeof m_stDevInfo);
}

CInterfaceManager::~CInterfaceManager() { DeInit(); }

uint32_t CInterfaceManager::Init(const _LM_CC_DEVICE_INFO_* device, int withLog) {
    if (!device) return LM_E_PARAMETER;
    // Cleared first, so Release destroys the async log only if this call made it. A log that fails
    // to start is not an error.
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
            // A second Init for the same transport replaces that adapter, and the new adapter
            // starts closed.
            delete m_pGigEDevice;
            m_pGigEDevice = new (std::nothrow) CGigEDevice;
            if (!m_pGigEDevice) result = LM_E_RESOURCE;
            break;
        case LM_CC_USB3_DEVICE:
            delete m_pUsb3Device;
            m_pUsb3Device = new (std::nothrow) CUsb3Device;
            if (!m_pUsb3Device) result = LM_E_RESOURCE;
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
        if (!m_pipeline.HasEvents()) result = LM_E_RESOURCE;
    }
    // Any failure tears everything down through Release, including the log just made, and leaves
    // m_stDevInfo unchanged.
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
    StopThreads();  // before anything they use goes
    delete m_pXmlParse;
    m_pXmlParse = nullptr;
    // Their transport handles are destroyed by the caller, outside the handle mutex.
    if (m_pGigEDevice) m_pGigEDevice->CloseDevice(m_retired);
    delete m_pGigEDevice;
    m_pGigEDevice = nullptr;
    if (m_pUsb3Device) m_pUsb3Device->CloseDevice(m_retired);
    delete m_pUsb3Device;
    m_pUsb3Device = nullptr;
    delete m_pTransportLayer;
    m_pTransportLayer = nullptr;
    // The flags are cleared after the parts they describe are gone, so a later Init starts from
    // nothing.
    m_nLoaded = 0;
    m_nOpened = 0;
    m_nGrabbing = 0;
    FreeAligned(m_pXmlBuf);
    FreeAligned(m_pZipBuf);
    m_converter.Release();
    m_display.Release();
    m_scratch.Release();
    if (m_nWithLog) {
        DestroyAsyncLog();
        m_nWithLog = 0;
    }
}

// Gives the same three-way answer as Init's switch, read from the stored record: 1394 and Camera
// Link are unsupported, and unknown types are parameter errors.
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

// Logs the transport library's version and checks it against the minimum for the record's
// transport. For other transports it passes and leaves the refusal to CheckAdapter.
uint32_t CInterfaceManager::CheckVersion() const {
    uint32_t library = 0, driver = 0, minimum = 0;
    const char* format = nullptr;
    if (m_stDevInfo.nTLayerType == LM_CC_GIGE_DEVICE) {
        driver = LM_GEV_GetDriverVersion();
        library = LM_GEV_GetSDKVision();
        format = "CamCtrl[%x], GigE SDKVersion(%x), DriverVersion(%x)\r\n";
        minimum = kMinGevVersion;
    } else if (m_stDevInfo.nTLayerType == LM_CC_USB3_DEVICE) {
        driver = LM_U3V_GetDriverVersion();
        library = LM_U3V_GetSDKVersion();
        format = "CamCtrl[%x], U3V SDKVersion(%x), DriverVersion(%x)\r\n";
        minimum = kMinU3vVersion;
    } else {
        return LM_OK;
    }
    LM_LOG(LM_TRACE_INFO, format, LM_CC_SDK_VERSION, library, driver);
    return library > minimum ? LM_OK : LM_E_VERSION;
}

// LM_E_CALLORDER means the record's transport is supported but Init made no adapter for it.
uint32_t CInterfaceManager::CheckAdapter() const {
    uint32_t result = CheckTransport();
    if (result != LM_OK) return result;
    if (m_stDevInfo.nTLayerType == LM_CC_GIGE_DEVICE && m_pGigEDevice) return LM_OK;
    if (m_stDevInfo.nTLayerType == LM_CC_USB3_DEVICE && m_pUsb3Device) return LM_OK;
    return LM_E_CALLORDER;
}

uint32_t CInterfaceManager::OpenDevice(uint32_t accessMode, uint16_t switchoverKey) {
    uint32_t result = CheckVersion();
    if (result != LM_OK) return result;
    result = CheckAdapter();
    if (result != LM_OK) return result;
    const int withLog = static_cast<int>(m_nWithLog);
    if (m_pGigEDevice) {
        // The conflict test uses the GigE list of the last enumeration and runs before any connect
        // is tried.
        if (CDeviceEnumeration::HasIpConflict(m_stDevInfo)) return LM_E_GIGE_IP_CONFLICT;
        result = m_pGigEDevice->OpenDevice(&m_stDevInfo, accessMode, switchoverKey, withLog);
    } else {
        // A USB3 camera that was just released by another process may refuse once.
        result = m_pUsb3Device->OpenDevice(&m_stDevInfo, withLog);
        if (result != LM_OK) result = m_pUsb3Device->OpenDevice(&m_stDevInfo, withLog);
    }
    if (result != LM_OK) return result;
    // The transport's connection is new: it gets the callback the handle keeps.
    if (m_pExceptionCallBack) {
        // Its result is not checked, so the open succeeds even if the handover fails.
        WithAdapter([&](auto* adapter) {
            return adapter->RegisterExceptionCallBack(m_pExceptionCallBack, m_pExceptionUser);
        });
    }
    // Set before the description loads, since LoadNodeMap refuses a device that is not open. A
    // failed load closes the device again through CloseDevice.
    m_nOpened = 1;
    // After a close m_nLoaded is 0, so the load runs on every open that follows one.
    if (!m_nLoaded) {
        result = LoadDescription();
        if (result != LM_OK) {
            LM_LOG(LM_TRACE_ERROR, "LoadFromData fail [%x]\r\n", result);
            CloseDevice();
            return result;
        }
    }
    return LM_OK;
}

// The description as the camera holds it now, zipped when the transport offers that form.
uint32_t CInterfaceManager::LoadDescription() {
    uint32_t length = 0;
    // Called only to fill the buffers from the camera, and its own result is not looked at. Which
    // load runs depends only on what FetchDescription left in m_bZipFetched.
    GetGenICamXML(nullptr, 0, &length);
    if (m_bZipFetched) return LoadFromZip(m_pZipBuf, m_nZipLen);
    return LoadFromData(m_pXmlBuf, m_nXmlLen);
}

uint32_t CInterfaceManager::LoadFromZip(const unsigned char* data, uint32_t length) {
    return LoadNodeMap(data, length, true);
}

uint32_t CInterfaceManager::LoadFromData(const unsigned char* data, uint32_t length) {
    return LoadNodeMap(data, length, false);
}

uint32_t CInterfaceManager::LoadNodeMap(const unsigned char* data, uint32_t length, bool zipped) {
    if (!data) return LM_E_PARAMETER;
    if (!IsOpened()) return LM_E_CALLORDER;
    if (!m_pTransportLayer) {
        // Without a port the node map refuses the load below.
        m_pTransportLayer = new (std::nothrow) CTransportLayer;
        if (m_pTransportLayer) m_pTransportLayer->SetTlOwner(m_pHandle);
    }
    // The parser is made on the first load and kept until Release.
    if (!m_pXmlParse && !(m_pXmlParse = new (std::nothrow) CLmXmlParse)) return LM_E_RESOURCE;
    uint32_t result = zipped ? m_pXmlParse->XML_LoadFromZip(m_pTransportLayer, data, length)
                             : m_pXmlParse->XML_LoadFromData(m_pTransportLayer, data, length);
    // m_nLoaded turns 1 only on success, and StartGrabbing needs it.
    if (result == LM_OK) m_nLoaded = 1;
    return result;
}

// Connects without the IP-conflict test, the callback handover or a description load, and leaves
// m_nOpened at 0. Calls that check IsOpened therefore stay refused after it.
uint32_t CInterfaceManager::OpenDeviceForUpgrade(uint32_t accessMode, uint16_t switchoverKey) {
    uint32_t result = CheckVersion();
    if (result != LM_OK) return result;
    result = CheckAdapter();
    if (result != LM_OK) return result;
    if (m_pUsb3Device) return m_pUsb3Device->OpenDeviceForUpgrade(&m_stDevInfo);
    // CheckAdapter passed and there is no USB3 adapter, so the GigE adapter exists here.
    return m_pGigEDevice->OpenDevice(&m_stDevInfo, accessMode, switchoverKey, static_cast<int>(m_nWithLog));
}

uint32_t CInterfaceManager::CloseDevice() {
    // The receive and display threads end with the close; their current round ends first.
    m_nGrabbing = 0;
    m_pipeline.EndWaits();
    m_scratch.Forget();
    StopThreads();
    // Frame waits under way leave before the transport handle goes: those in the transport
    // return once it stops acquiring.
    StopTransport();
    WaitFrameWaitsGone();
    uint32_t result = WithAdapter([&](auto* adapter) { return adapter->CloseDevice(m_retired); });
    // A failed close is only logged: the handle still counts as closed, and its node map is
    // dropped.
    if (result != LM_OK) LM_LOG(LM_TRACE_ERROR, "close device fail![%x]\r\n", result);
    m_nGrabbing = 0;
    m_nOpened = 0;
    m_nImageNodeNum = 1;  // the next open's transport handle starts with one frame buffer again
    // The camera may come back with another description (new firmware, another user set):
    // the next open builds the node map afresh instead of serving this one.
    if (m_pXmlParse) m_pXmlParse->ReleaseNodeMap();
    m_nLoaded = 0;
    return result;
}

// Allocates both buffers on first use and keeps them, and fetches the description from the camera
// again on each call. Works as a size query: with data null or size below the XML length, it still
// sets *length and returns LM_E_PARAMETER. Example: a 120000-byte description and size 0 give
// length 120000.
uint32_t CInterfaceManager::GetGenICamXML(unsigned char* data, uint32_t size, uint32_t* length) {
    if (!length) return LM_E_PARAMETER;
    if (!m_pXmlBuf) m_pXmlBuf = static_cast<unsigned char*>(LM_Aligned_Malloc(kXmlBufSize, kBufAlign));
    if (!m_pZipBuf) m_pZipBuf = static_cast<unsigned char*>(LM_Aligned_Malloc(kZipBufSize, kBufAlign));
    if (!m_pXmlBuf || !m_pZipBuf) return LM_E_RESOURCE;
    uint32_t result = FetchDescription();
    if (result != LM_OK) return result;
    if (data && size >= m_nXmlLen) {
        std::memcpy(data, m_pXmlBuf, m_nXmlLen);
        *length = m_nXmlLen;
        return LM_OK;
    }
    *length = m_nXmlLen;
    return LM_E_PARAMETER;
}

// Zipped form first (its failure is no failure), then the plain XML, both from the camera.
uint32_t CInterfaceManager::FetchDescription() {
    uint32_t result = CheckAdapter();
    if (result != LM_OK) return result;
    // The lengths and the zip flag are reset before any fetch, so a failed fetch leaves none of
    // the previous description's lengths in use.
    m_bZipFetched = 0;
    m_nZipLen = 0;
    m_nXmlLen = 0;
    uint32_t length = 0;
    const uint32_t zipped = m_pGigEDevice ? m_pGigEDevice->GetGenICamZip(m_pZipBuf, kZipBufSize, &length)
                                          : m_pUsb3Device->GetGenICamZIP(m_pZipBuf, kZipBufSize, &length);
    // A zip is taken only when it was fetched, is not empty and fits within kZipBufSize. Otherwise
    // the flag stays 0 and the plain XML serves.
    if (zipped == LM_OK && length && length <= kZipBufSize) {
        m_nZipLen = length;
        m_bZipFetched = 1;
    }
    length = 0;
    result = WithAdapter([&](auto* adapter) { return adapter->GetGenICamXML(m_pXmlBuf, kXmlBufSize, &length); });
    // A failed plain fetch returns its error with m_nXmlLen still 0.
    if (result != LM_OK) return result;
    // A length beyond the buffer never leads a later copy past it.
    m_nXmlLen = length <= kXmlBufSize ? length : kXmlBufSize;
    return LM_OK;
}

uint32_t CInterfaceManager::ReadMemory(void* buffer, int64_t address, int64_t length) {
    // Only the null buffer is checked here; the adapter checks the length and the state.
    if (!buffer) return LM_E_PARAMETER;
    return WithAdapter([&](auto* adapter) { return adapter->ReadMemory(buffer, address, length); });
}

uint32_t CInterfaceManager::WriteMemory(const void* buffer, int64_t address, int64_t length) {
    if (!buffer) return LM_E_PARAMETER;
    return WithAdapter([&](auto* adapter) { return adapter->WriteMemory(buffer, address, length); });
}

uint32_t CInterfaceManager::RegisterExceptionCallBack(void (*callback)(unsigned int, void*), void* user) {
    uint32_t result = WithAdapter([&](auto* adapter) { return adapter->RegisterExceptionCallBack(callback, user); });
    // Kept whatever the adapter answered, so a later open can hand it on.
    m_pExceptionCallBack = callback;
    m_pExceptionUser = user;
    return result;
}

// Null while closed, even when a layer exists from an earlier open.
CTransportLayer* CInterfaceManager::GetTlProxy() const { return IsOpened() ? m_pTransportLayer : nullptr; }

uint32_t CInterfaceManager::StartGrabbing() {
    // Grabbing needs an open device with its node map loaded.
    if (!IsOpened() || IsGrabbing() || !m_pXmlParse || !m_nLoaded) return LM_E_CALLORDER;
    m_nGetFrameCount = 0;
    // The receive buffer is the node map's payload size plus kRecvBufExtra; for example, a payload
    // of 6220800 bytes reserves 6222848. A sum above 32 bits skips the reservation.
    const uint64_t size = static_cast<uint64_t>(m_pXmlParse->XML_GetPayloadSize()) + kRecvBufExtra;
    if (size <= 0xFFFFFFFFu) {
        uint32_t reserved = m_receive.ReserveReceiveBuffer(static_cast<uint32_t>(size));
        if (reserved != LM_OK) return reserved;
    }
    uint32_t result = WithAdapter([](auto* adapter) { return adapter->StartGrabbing(); });
    if (result != LM_OK) return result;
    // Transport-layer parameters are locked while grabbing and unlocked by StopGrabbing.
    m_pXmlParse->XML_TLParamsLock(1);
    m_pipeline.BeginGrabbing();
    m_nGrabbing = 1;
    // A close or destroy that is joining the old threads comes next; it ends this grabbing.
    if (m_nRetiring) return result;
    if (m_receive.StartThread() != LM_OK) result = LM_E_RESOURCE;
    if (m_pipeline.StartThread() != LM_OK) result = LM_E_RESOURCE;
    return result;
}

uint32_t CInterfaceManager::StopGrabbing() {
    uint32_t result = CheckAdapter();
    if (result != LM_OK) return result;
    // Not grabbing: 0x80000003, and the rest runs anyway.
    result = WithAdapter([](auto* adapter) { return adapter->StopGrabbing(); });
    // Without a loaded node map, the adapter has already been stopped, but LM_E_CALLORDER is
    // returned and nothing else changes.
    if (!m_pXmlParse || !m_nLoaded) return LM_E_CALLORDER;
    m_pXmlParse->XML_TLParamsLock(0);
    m_nGrabbing = 0;
    SleepMs(10);
    m_pipeline.EndWaits();
    m_scratch.Forget();
    LM_LOG(LM_TRACE_INFO, "getfcnt [%u], getfcntsucceed[%u], totalRecv[%u] \r\n", m_nGetFrameCount.load(), 0u, 0u);
    return result;
}

uint32_t CInterfaceManager::SetImageNodeNum(uint32_t count) {
    if (IsGrabbing() || !IsOpened()) return LM_E_CALLORDER;
    // Example: 0 or 31 gives LM_E_PARAMETER. Asking for the current count returns LM_OK without
    // calling the adapter, and the new count is kept only when the adapter took it.
    if (count < 1 || count > kMaxImageNodeNum) return LM_E_PARAMETER;
    if (count == m_nImageNodeNum) return LM_OK;
    uint32_t result = WithAdapter([&](auto* adapter) { return adapter->SetImageNodeNum(count); });
    if (result == LM_OK) m_nImageNodeNum = count;
    return result;
}

uint32_t CInterfaceManager::GetOneFrameTimeout(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info,
                                               uint32_t timeoutMs) {
    // Refused while a quit is asked, when closed or not grabbing, or while an image callback is
    // registered, since frames then go to the callback. The 1 ms sleep keeps a caller that loops
    // on the error from spinning.
    if (m_nQuitWaits.load() || !IsOpened() || !IsGrabbing() || m_callbacks.Any()) {
        SleepMs(1);
        return LM_E_CALLORDER;
    }
    // Counts every frame request that gets past the checks. StartGrabbing resets the count, and
    // StopGrabbing logs it.
    ++m_nGetFrameCount;
    // In display mode the receive thread takes the frames and hands them over.
    if (!m_display.Window()) return InnerGetOneFrameTimeout(data, size, info, timeoutMs);
    return m_pipeline.WaitFrame(data, size, info, timeoutMs);
}

uint32_t CInterfaceManager::InnerGetOneFrameTimeout(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info,
                                                    uint32_t timeoutMs) {
    if (!data || !info) {
        SleepMs(1);
        return LM_E_PARAMETER;
    }
    // Same 1 ms pause on refusal as the public call.
    if (!IsOpened() || !IsGrabbing()) {
        SleepMs(1);
        return LM_E_CALLORDER;
    }
    // In slices, so that the end of grabbing ends the wait within one slice even when it came
    // before the transport's own wait began: a close waits for every frame wait to leave.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(timeoutMs > INT32_MAX ? INT32_MAX : timeoutMs);
    // Example: timeoutMs 250 waits in slices of 100, 100 and about 50 ms. Once a slice covers all
    // that is left, its result is returned even if it is LM_E_NODATA, and any result other than
    // LM_E_NODATA ends the loop at once.
    for (;;) {
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        // The slice is never negative: a deadline already past gives a 0 ms wait.
        const int slice = static_cast<int>(left < kFrameWaitSliceMs ? (left < 0 ? 0 : left) : kFrameWaitSliceMs);
        const uint32_t result = TransportFrameWait(data, size, info, slice);
        if (result != LM_E_NODATA || !IsGrabbing() || m_nQuitWaits.load() || slice >= left) return result;
    }
}

uint32_t CInterfaceManager::TransportFrameWait(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info,
                                               int timeoutMs) {
    if (m_pUsb3Device) {
        uint32_t result = m_pUsb3Device->GetOneFrameTimeout(data, size, info, timeoutMs);
        // The USB3 record has no length: the image size, never more than the caller's buffer holds.
        const uint64_t bytes = lmcc::FrameBytes(info->enPixelType, info->nWidth, info->nHeight);
        // Example: if FrameBytes gives 307200 and the caller's size is 200000, nFrameLen is
        // 200000. It is set even when the wait failed.
        info->nFrameLen = static_cast<uint32_t>(bytes < size ? bytes : size);
        return result;
    }
    // Reaches the GigE adapter, since the USB3 one is handled above.
    return WithAdapter([&](auto* adapter) { return adapter->GetOneFrameTimeout(data, size, info, timeoutMs); });
}

CInterfaceManager::RetiredThreads CInterfaceManager::RetireThreads() {
    // m_nRetiring is raised before the threads are taken, so a StartGrabbing after this starts no
    // threads. The threads are moved out for the caller to join.
    ++m_nRetiring;
    RetiredThreads threads;
    threads.receive = m_receive.RetireThread();
    threads.display = m_pipeline.RetireThread();
    return threads;
}

// Joins only joinable threads, so a set with no threads returns at once.
void CInterfaceManager::RetiredThreads::Join() {
    if (receive.joinable()) receive.join();
    if (display.joinable()) display.join();
}

void CInterfaceManager::StopThreads() {
    m_receive.StopThread();
    m_pipeline.StopThread();
}

uint32_t CInterfaceManager::Display(void* window) {
    if (!IsOpened()) return LM_E_CALLORDER;
    // A non-null window makes GetOneFrameTimeout take frames from the pipeline instead of the
    // transport.
    m_display.SetWindow(window);
    return LM_OK;
}

uint32_t CInterfaceManager::GetOneFrameEx(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info) {
    if (!data || !info) return LM_E_PARAMETER;
    return GetOneFrameTimeout(data, size, info, kShortFrameWaitMs);
}

uint32_t CInterfaceManager::GetOneFrame(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_* info) {
    if (!data || !info) return LM_E_PARAMETER;
    _LM_FRAME_OUT_INFO_EX_ full;
    std::memset(&full, 0, sizeof full);
    // The extended info is zeroed first and copied back even on failure, so a failed call gives
    // zero sizes.
    uint32_t result = GetOneFrameTimeout(data, size, &full, kShortFrameWaitMs);
    info->nWidth = full.nWidth;
    info->nHeight = full.nHeight;
    info->enPixelType = full.enPixelType;
    info->nFrameNum = full.nFrameNum;
    info->nDevTimeStampHigh = full.nDevTimeStampHigh;
    info->nDevTimeStampLow = full.nDevTimeStampLow;
    info->nTransWord[0] = full.nTransWord[0];
    info->nTransWord[1] = full.nTransWord[1];
    info->nFrameLen = full.nFrameLen;
    return result;
}

uint32_t CInterfaceManager::GetImageForRGBOrBGR(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info,
                                                uint64_t target, int timeoutMs) {
    if (!data || !info) {
        SleepMs(1);
        return LM_E_PARAMETER;
    }
    // A frame kept from an earlier call whose buffer was too small is converted again without a
    // new grab.
    CFrameScratch::Slot slot = m_scratch.Take();
    if (!slot.kept) {
        // The scratch buffer is sized to the caller's size. A failed wait gives the slot back
        // without a frame.
        if (!slot.buffer.Reserve(size, kBufAlign)) return LM_E_RESOURCE;
        const uint32_t result =
            GetOneFrameTimeout(slot.buffer.data, slot.buffer.capacity, info, static_cast<uint32_t>(timeoutMs));
        if (result != LM_OK) {
            m_scratch.Give(std::move(slot));
            return result;
        }
        slot.info = *info;
    }
    *info = slot.info;
    const uint32_t result = m_converter.ConvertPixelTypeToRGBOrBGR(slot.buffer.data, data, size, info, target);
    // A frame that did not fit waits for a call with room: the caller has its size in info.
    slot.kept = result == LM_E_FRAMEBUF_SMALL;
    m_scratch.Give(std::move(slot));
    return result;
}

uint32_t CInterfaceManager::RegisterImageCallBack(ImageCallBackKind kind, void (*callback)(), void* user) {
    // Callbacks may be changed only while not grabbing.
    if (IsGrabbing()) return LM_E_CALLORDER;
    ImageCallBackSlots slots = m_callbacks.Get();
    const bool plain = kind == ImageCallBackKind::Plain;
    // Only one kind may be set at a time. A non-null slot of another kind refuses the call, while
    // the same kind may be replaced, or cleared with null. Example: with Ex set, registering Rgb
    // gives LM_E_CALLORDER until Ex is cleared.
    const bool others = (!plain && slots.plain) || (kind != ImageCallBackKind::Ex && slots.ex) ||
                        (kind != ImageCallBackKind::Rgb && slots.rgb) ||
                        (kind != ImageCallBackKind::Bgr && slots.bgr);
    if (others) return LM_E_CALLORDER;
    switch (kind) {
        case ImageCallBackKind::Plain: slots.plain = reinterpret_cast<LM_CC_ImageCallBack>(callback); break;
        case ImageCallBackKind::Ex: slots.ex = reinterpret_cast<LM_CC_ImageCallBackEx>(callback); break;
        case ImageCallBackKind::Rgb: slots.rgb = reinterpret_cast<LM_CC_ImageCallBackEx>(callback); break;
        case ImageCallBackKind::Bgr: slots.bgr = reinterpret_cast<LM_CC_ImageCallBackEx>(callback); break;
    }
    // One user pointer serves every kind, and the latest registration sets it.
    slots.user = user;
    m_callbacks.Set(slots);
    return LM_OK;
}

uint32_t CInterfaceManager::SetWaterMarkEnable(bool enable) {
    m_bWaterMark = enable;
    return LM_OK;
}

// A wait inside the transport ends when the transport stops acquiring; a display-mode wait
// ends on its event.
void CInterfaceManager::WakeFrameWaits() {
    // Set before the transport stops, so a wait that returns from the transport sees it and starts
    // no other slice. GetOneFrameTimeout also refuses new waits while it is set.
    m_nQuitWaits.store(1);
    StopTransport();
    m_pipeline.WakeWaiters();
}

void CInterfaceManager::StopTransport() {
    // Stops only adapters that are grabbing, so it may be called more than once.
    if (m_pGigEDevice && m_pGigEDevice->IsGrabbing()) m_pGigEDevice->StopGrabbing();
    if (m_pUsb3Device && m_pUsb3Device->IsGrabbing()) m_pUsb3Device->StopGrabbing();
}

// Polls every millisecond until the count of frame waits reads 0.
void CInterfaceManager::WaitFrameWaitsGone() const {
    while (m_nFrameWaiters.load(std::memory_order_acquire) != 0) SleepMs(1);
}
