/*
 * Runs the receive thread. Each round takes any larger buffer that ReserveReceiveBuffer prepared,
 * then waits up to 100 ms for a frame through the handle's frame wait. The frame goes to at most
 * one registered callback kind: extended first, then plain, then RGB or BGR after conversion. When
 * a window is set, the frame as the callback saw it, raw or converted, is then handed to the
 * display pipeline. The grow-and-swap through m_newLock lets a caller reserve a bigger buffer
 * while a round still uses the old one.
 */
#include "CReceiveLoop.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "LmRuntime.h"
#include "PixelTypeMap.h"

namespace {
constexpr int kIdleMs = 100;
constexpr uint32_t kWaitMs = 100;
constexpr int kErrorPauseMs = 10;
constexpr uint32_t kMaxRecvBuf = 0x7FFFFFF;
constexpr size_t kRecvAlign = 64;
constexpr size_t kRgbAlign = 32;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The pointer is taken by reference so that the caller's member is cleared along with the free.
void Free(unsigned char*& buffer) {
    if (buffer) LM_Aligned_Free(buffer);
    buffer = nullptr;
}
}  // namespace

CReceiveLoop::CReceiveLoop(FrameWait wait, const ImageCallBacks& callbacks, const std::atomic<uint32_t>& grabbing,
                           CImageConverter& converter, CDisplayPipeline& pipeline, const CHandleDisplay& display)
    : m_wait(std::move(wait)),
      m_callbacks(callbacks),
      m_grabbing(grabbing),
      m_converter(converter),
      m_pipeline(pipeline),
      m_display(display) {
    std::memset(&m_stShortInfo, 0, sizeof m_stShortInfo);
}

CReceiveLoop::~CReceiveLoop() {
    StopThread();
    Free(m_pRgbBuf);
}

uint32_t CReceiveLoop::ReserveReceiveBuffer(uint32_t size) {
    // m_nReserved counts a pending buffer too, so a second call with the same size before the
    // thread takes the first one does not allocate again.
    if (size > kMaxRecvBuf || size <= m_nReserved) return LM_OK;
    CAlignedBuffer buffer;
    if (!buffer.Reserve(size, kRecvAlign)) {
        // The smaller buffer stays, and the next start tries again.
        LM_LOG(LM_TRACE_ERROR, "remalloc RecvBuf fail, need[%u]\r\n", size);
        return LM_E_RESOURCE;
    }
    LM_LOG(LM_TRACE_ERROR, "remalloc RecvBuf succeed, [%u]\r\n", size);
    std::lock_guard<std::mutex> lock(m_newLock);
    // A pending buffer the thread has not taken yet is replaced here; only the newest one reaches
    // m_recv.
    m_new = std::move(buffer);
    m_nReserved = size;
    return LM_OK;
}

// Between two rounds, so no image callback holds the old buffer.
void CReceiveLoop::TakeNewBuffer() {
    std::lock_guard<std::mutex> lock(m_newLock);
    if (!m_new.data) return;
    m_recv = std::move(m_new);
}

uint32_t CReceiveLoop::StartThread() { return m_worker.Start([this] { RecvThreadProcess(); }); }

void CReceiveLoop::StopThread() { m_worker.Stop(); }

void CReceiveLoop::RecvThreadProcess() {
    LM_LOG(LM_TRACE_INFO, "Camctrl RecvThread Start, ThreadId[%d]\r\n", static_cast<int>(syscall(SYS_gettid)));
    // Cleared at each thread start; fields of the short info that are not copied per frame stay
    // zero.
    std::memset(&m_stShortInfo, 0, sizeof m_stShortInfo);
    while (m_worker.Running()) Round();
    LM_LOG(LM_TRACE_INFO, "RecvThreadProcess exit\r\n");
}

void CReceiveLoop::Round() {
    TakeNewBuffer();
    const bool window = m_display.Window() != nullptr;
    const ImageCallBackSlots callbacks = m_callbacks.Get();
    // With neither a callback nor a window, nothing would receive a frame, so the round sleeps 100
    // ms instead of waiting for one.
    if (!callbacks.Any() && !window) {
        SleepMs(kIdleMs);
        return;
    }
    _LM_FRAME_OUT_INFO_EX_ info;
    std::memset(&info, 0, sizeof info);
    // Before any buffer has been reserved m_recv is empty, and the round is treated as an error:
    // it is logged and pauses 10 ms.
    uint32_t result = m_recv.data ? m_wait(m_recv.data, m_recv.capacity, &info, kWaitMs) : LM_E_PARAMETER;
    // A time-out is the normal idle case, and the next round starts at once.
    if (result == LM_E_NODATA) return;
    if (result != LM_OK) {
        LM_LOG(LM_TRACE_ERROR, "callback InnerGetOneFrameTimeout error![%x]\r\n", result);
        SleepMs(kErrorPauseMs);
        return;
    }
    // The transport's length never lets a later copy run past the receive buffer.
    if (info.nFrameLen > m_recv.capacity) info.nFrameLen = m_recv.capacity;
    // A frame that arrives after grabbing has stopped is dropped: no callback and no hand-off.
    if (!m_grabbing.load()) return;

    unsigned char* handOff = m_recv.data;
    uint32_t handOffSize = m_recv.capacity;
    // The callback kinds are tried in this order, and at most one runs per frame.
    if (callbacks.ex) {
        callbacks.ex(m_recv.data, &info, callbacks.user);
    } else if (callbacks.plain) {
        // The plain callback gets its own short info, copied field by field from the extended one.
        m_stShortInfo.nWidth = info.nWidth;
        m_stShortInfo.nHeight = info.nHeight;
        m_stShortInfo.enPixelType = info.enPixelType;
        m_stShortInfo.nFrameNum = info.nFrameNum;
        m_stShortInfo.nDevTimeStampHigh = info.nDevTimeStampHigh;
        m_stShortInfo.nDevTimeStampLow = info.nDevTimeStampLow;
        m_stShortInfo.nTransWord[0] = info.nTransWord[0];
        m_stShortInfo.nTransWord[1] = info.nTransWord[1];
        m_stShortInfo.nFrameLen = info.nFrameLen;
        callbacks.plain(m_recv.data, &m_stShortInfo, callbacks.user);
    } else if (callbacks.rgb || callbacks.bgr) {
        const bool rgb = callbacks.rgb != nullptr;
        uint64_t need = 0;
        const bool bounded = lmcc::ImageBufferBytes(info.nWidth, info.nHeight, 3, &need);
        // The RGB buffer only grows. For example, 1920 x 1080 x 3 needs 6220800 bytes, and the
        // buffer is reallocated only when a later frame needs more.
        if (need > m_nRgbBufSize) {
            // The old buffer is freed before the new allocation, so a failed allocation leaves no
            // buffer and size 0, and the next frame tries again.
            Free(m_pRgbBuf);
            m_nRgbBufSize = 0;
            // The geometry is the camera's word: beyond one image buffer it is not even tried.
            m_pRgbBuf = bounded ? static_cast<unsigned char*>(LM_Aligned_Malloc(static_cast<size_t>(need), kRgbAlign))
                                : nullptr;
            if (!m_pRgbBuf) {
                LM_LOG(LM_TRACE_ERROR, "callback, malloc RGB buf fail, need[%llu]\r\n",
                       static_cast<unsigned long long>(need));
                return;
            }
            m_nRgbBufSize = static_cast<uint32_t>(need);
        }
        result = m_converter.ConvertPixelTypeToRGBOrBGR(m_recv.data, m_pRgbBuf, m_nRgbBufSize, &info,
                                                        rgb ? LM_GVSP_PIX_RGB8_PACKED : LM_GVSP_PIX_BGR8_PACKED);
        // A failed conversion returns without running the callback and without a display hand-off.
        if (result != LM_OK) {
            LM_LOG(LM_TRACE_ERROR,
                   rgb ? "callback, ConvertPixelTypeToRGB fail [%x]\r\n" : "callback, ConvertPixelTypeToBGR fail [%x]\r\n",
                   result);
            return;
        }
        (rgb ? callbacks.rgb : callbacks.bgr)(m_pRgbBuf, &info, callbacks.user);
        // The display gets the converted frame along with info, which the conversion rewrote, so
        // the pipeline sees RGB8 or BGR8 rather than the camera's type.
        handOff = m_pRgbBuf;
        handOffSize = m_nRgbBufSize;
    }
    // window was read at the start of the round, so a window set during the round is first used in
    // the next one.
    if (window) m_pipeline.CopyDataWhenSetDisplay(handOff, handOffSize, info);
}
