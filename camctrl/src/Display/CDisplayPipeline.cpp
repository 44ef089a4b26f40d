#include "CDisplayPipeline.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "LmRuntime.h"
#include "PixelTypeMap.h"

namespace {
constexpr int kRoundMs = 100;
constexpr int kDrawPauseMs = 10;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool InRange(uint64_t v, uint64_t lo, uint64_t hi) { return v >= lo && v <= hi; }
}  // namespace

CDisplayPipeline::Event::Event() : handle(LM_CreateEvent()) {}
CDisplayPipeline::Event::~Event() {
    if (handle) LM_CloseHandle(handle);
}

CDisplayPipeline::CDisplayPipeline(CImageConverter& converter, CHandleDisplay& display)
    : m_converter(converter), m_display(display) {
    std::memset(&m_stStoredInfo, 0, sizeof m_stStoredInfo);
}

CDisplayPipeline::~CDisplayPipeline() { StopThread(); }

bool CDisplayPipeline::IsColorPixelFormat(uint64_t t) {
    return InRange(t, LM_GVSP_PIX_BAYGR8, LM_GVSP_PIX_BAYBG8) || InRange(t, LM_GVSP_PIX_BAYGR10, LM_GVSP_PIX_BAYBG12) ||
           InRange(t, LM_GVSP_PIX_BAYGR10_PACKED, LM_GVSP_PIX_BAYBG12_PACKED) || t == LM_GVSP_PIX_YUV422_PACKED ||
           t == LM_GVSP_PIX_YUV422_YUYV_PACKED || t == LM_GVSP_PIX_BGR8_PACKED || t == LM_GVSP_PIX_RGBA8_PACKED ||
           t == LM_GVSP_PIX_BGRA8_PACKED;
}

bool CDisplayPipeline::IsMonoPixelFormat(uint64_t t) {
    return t == LM_GVSP_PIX_MONO10 || t == LM_GVSP_PIX_MONO12 || t == LM_GVSP_PIX_MONO10_PACKED ||
           t == LM_GVSP_PIX_MONO12_PACKED;
}

uint32_t CDisplayPipeline::CopyDataWhenSetDisplay(const unsigned char* data, uint32_t capacity,
                                                  const _LM_FRAME_OUT_INFO_EX_& info) {
    if (!m_bFrameCaller.load() && !m_bDisplayIdle.load()) return LM_OK;
    if (!data) return LM_E_PARAMETER;
    std::lock_guard<std::mutex> lock(m_copyMutex);
    // A frame of a grabbing that ended (the receive thread was still in its round) is not one.
    if (!m_bGrabbing.load()) return LM_OK;
    const uint32_t length = std::min(info.nFrameLen, capacity);
    if (!m_copy.Reserve(length)) {
        LM_LOG(LM_TRACE_ERROR, "display, malloc tmp buf fail, need[%u]\r\n", length);
        return LM_E_RESOURCE;
    }
    std::memcpy(m_copy.data, data, length);
    m_stStoredInfo = info;
    m_stStoredInfo.nFrameLen = length;
    m_bFresh = true;
    m_bForDisplay = true;
    LM_SetEvent(m_getFrameEvent.handle);
    LM_SetEvent(m_displayEvent.handle);
    return LM_OK;
}

uint32_t CDisplayPipeline::WaitFrame(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info,
                                     uint32_t timeoutMs) {
    if (!m_getFrameEvent.handle) {
        LM_LOG(LM_TRACE_ERROR, "GetOneFrameTimeout fail, m_hGetFrameEvent is null\r\n");
        return LM_E_PRECONDITION;
    }
    // The grabbing first, then whether it runs: an end that comes between is seen below.
    const uint32_t grabbing = m_nGrabbings.load();
    if (!m_bGrabbing.load() && !m_bQuit.load()) return LM_E_CALLORDER;
    m_bFrameCaller.store(true);
    const bool forever = timeoutMs > 0x7FFFFFFFu;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    // The event can outlive its frame: a hand-off that lands after a waiter woke but before it
    // copied is taken by that waiter, and its signal must not hand the frame out again.
    for (;;) {
        if (m_bQuit.load() || m_nGrabbings.load() != grabbing) {
            // The event wakes one wait at a time: each wait that leaves for good wakes the next.
            LM_SetEvent(m_getFrameEvent.handle);
            return LM_E_NODATA;
        }
        int wait = -1;
        if (!forever) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return LM_E_NODATA;
            wait = static_cast<int>(left.count());
        }
        if (LM_WaitEvent(m_getFrameEvent.handle, wait) != 0) return LM_E_NODATA;
        std::lock_guard<std::mutex> lock(m_copyMutex);
        if (!m_bFresh || m_nGrabbings.load() != grabbing) continue;
        if (!data || !info || size < m_stStoredInfo.nFrameLen) return LM_E_PARAMETER;
        *info = m_stStoredInfo;
        std::memcpy(data, m_copy.data, m_stStoredInfo.nFrameLen);
        m_bFresh = false;
        return LM_OK;
    }
}

void CDisplayPipeline::BeginGrabbing() { m_bGrabbing.store(true); }

void CDisplayPipeline::EndWaits() {
    m_bGrabbing.store(false);
    {
        std::lock_guard<std::mutex> lock(m_copyMutex);
        m_bFresh = false;
        m_bForDisplay = false;
        m_nGrabbings.fetch_add(1);
    }
    LM_ResetEvent(m_displayEvent.handle);
    LM_SetEvent(m_getFrameEvent.handle);  // the first wait under way; each wakes the next
}

void CDisplayPipeline::WakeWaiters() {
    m_bQuit.store(true);
    LM_SetEvent(m_getFrameEvent.handle);
}

uint32_t CDisplayPipeline::StartThread() {
    if (!m_getFrameEvent.handle || !m_displayEvent.handle) return LM_E_RESOURCE;
    return m_worker.Start([this] { DisplayProcess(); });
}

void CDisplayPipeline::StopThread() { m_worker.Stop(); }

void CDisplayPipeline::DisplayProcess() {
    LM_LOG(LM_TRACE_INFO, "Camctrl DisplayThread Start, ThreadId[%d]\r\n", static_cast<int>(syscall(SYS_gettid)));
    while (m_worker.Running() && DisplayRound()) {
    }
    LM_LOG(LM_TRACE_ERROR, "DisplayProcess exit\r\n");
}

bool CDisplayPipeline::DisplayRound() {
    if (!m_display.Window()) {
        SleepMs(kRoundMs);
        return true;
    }
    m_bDisplayIdle.store(true);
    if (LM_WaitEvent(m_displayEvent.handle, kRoundMs) != 0) return true;
    m_bDisplayIdle.store(false);

    _LM_FRAME_OUT_INFO_EX_ info;
    {
        std::lock_guard<std::mutex> lock(m_copyMutex);
        if (!m_bForDisplay) return true;  // taken already: nothing new to draw
        m_bForDisplay = false;
        info = m_stStoredInfo;
        if (m_bFrameCaller.load() && m_bFresh) {
            // A frame wait has not taken this frame yet: it stays in the hand-off.
            if (!m_displayBuf.Reserve(info.nFrameLen)) {
                LM_LOG(LM_TRACE_ERROR, "display, malloc display buf fail, need[%u]\r\n", info.nFrameLen);
                return false;
            }
            std::memcpy(m_displayBuf.data, m_copy.data, info.nFrameLen);
        } else {
            // No one else wants it: the display thread takes the hand-off's buffer and leaves its
            // own for the next frame, instead of copying.
            m_displayBuf.Swap(m_copy);
            m_bFresh = false;
        }
    }

    const uint64_t type = info.enPixelType;
    const uint64_t pixels = static_cast<uint64_t>(info.nWidth) * info.nHeight;
    unsigned char* frame = m_displayBuf.data;
    if (IsColorPixelFormat(type) || IsMonoPixelFormat(type)) {
        const bool colour = IsColorPixelFormat(type);
        CAlignedBuffer& target = colour ? m_displayRgb : m_displayMono;
        uint64_t need = 0;
        const bool bounded = lmcc::ImageBufferBytes(info.nWidth, info.nHeight, colour ? 3 : 1, &need);
        if (!bounded || !target.Reserve(static_cast<uint32_t>(need))) {
            LM_LOG(LM_TRACE_ERROR, "display thread, malloc RGB buf fail, need[%llu]\r\n",
                   static_cast<unsigned long long>(need));
            // A geometry beyond one image buffer is the camera's word and costs only its frame;
            // memory that runs out ends the thread.
            return !bounded;
        }
        const uint32_t result =
            colour ? m_converter.ConvertPixelTypeToRGBOrBGR(frame, target.data, target.capacity, &info,
                                                            LM_GVSP_PIX_RGB8_PACKED)
                   : m_converter.ConvertPixelTypeToMono8(frame, target.data, target.capacity, &info);
        if (result != LM_OK) {
            LM_LOG(LM_TRACE_ERROR, "display thread, ConvertPixelTypeToRGBOrBGR fail, need[%x]\r\n", result);
            return true;
        }
        frame = target.data;
    } else if (type == LM_GVSP_PIX_MONO8 || type == LM_GVSP_PIX_RGB8_PACKED) {
        // The renderer reads a whole frame: a short one is not drawn.
        if (info.nFrameLen < pixels * (type == LM_GVSP_PIX_MONO8 ? 1 : 3)) frame = nullptr;
    } else {
        frame = nullptr;  // not drawable
    }
    if (frame) m_display.Draw(frame, info.nWidth, info.nHeight, info.enPixelType);
    SleepMs(kDrawPauseMs);
    m_bDisplayIdle.store(true);
    return true;
}
