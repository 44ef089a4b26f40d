// The hand-off from a camera handle's receive thread to its display thread and to a frame wait
// in display mode, and the display thread itself: it takes the newest frame, converts colour
// and wide mono frames to RGB8 or Mono8 and draws them through the handle's display state.
// The hand-off holds one frame; a newer one replaces it. The display thread takes the hand-off's
// buffer in exchange for its own unless a frame wait still has to copy the frame out. Every copy
// is bounded by the buffer it comes from and the one it goes to, whatever the frame length says.
#ifndef CDISPLAYPIPELINE_H
#define CDISPLAYPIPELINE_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#include "CHandleDisplay.h"
#include "CImageConverter.h"
#include "CWorkerThread.h"

class CDisplayPipeline {
public:
    CDisplayPipeline(CImageConverter& converter, CHandleDisplay& display);
    ~CDisplayPipeline();
    CDisplayPipeline(const CDisplayPipeline&) = delete;
    CDisplayPipeline& operator=(const CDisplayPipeline&) = delete;

    // Receive thread: copies the frame (at most capacity bytes) while the display thread is
    // idle or a display-mode frame caller exists.
    uint32_t CopyDataWhenSetDisplay(const unsigned char* data, uint32_t capacity, const _LM_FRAME_OUT_INFO_EX_& info);
    // Display-mode frame wait: the frame the receive thread handed off, each frame once (a
    // hand-off that lands between a waiter's wake-up and its copy is not handed out again).
    uint32_t WaitFrame(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info, uint32_t timeoutMs);

    bool HasEvents() const { return m_getFrameEvent.handle && m_displayEvent.handle; }
    uint32_t StartThread();  // no-op while it runs
    void StopThread();       // ends the loop and joins (at most one round, about 100 ms)
    std::thread RetireThread() { return m_worker.Retire(); }  // ends the loop; the caller joins
    bool OnThread() const { return m_worker.IsCurrent(); }
    void ResetEvents();  // also forgets a frame no one took
    void WakeWaiters();  // for good: the handle is going; every frame wait returns

    static bool IsColorPixelFormat(uint64_t pixelType);
    static bool IsMonoPixelFormat(uint64_t pixelType);

private:
    struct Event {
        Event();
        ~Event();
        Event(const Event&) = delete;
        Event& operator=(const Event&) = delete;
        void* handle;
    };
    struct AlignedBuffer {
        AlignedBuffer() = default;
        ~AlignedBuffer();
        AlignedBuffer(const AlignedBuffer&) = delete;
        AlignedBuffer& operator=(const AlignedBuffer&) = delete;
        bool Reserve(uint32_t size);  // grows only; false when memory runs out
        void Swap(AlignedBuffer& other) {
            std::swap(data, other.data);
            std::swap(capacity, other.capacity);
        }
        unsigned char* data = nullptr;
        uint32_t capacity = 0;
    };

    void DisplayProcess();
    // One round of the loop; false ends the thread (a buffer could not be had).
    bool DisplayRound();

    CImageConverter& m_converter;
    CHandleDisplay& m_display;
    std::mutex m_copyMutex;
    Event m_getFrameEvent;
    Event m_displayEvent;
    AlignedBuffer m_copy;  // the hand-off
    bool m_bFresh = false;  // the hand-off holds a frame no frame wait has taken; under m_copyMutex
    bool m_bForDisplay = false;  // the hand-off holds a frame the display thread has not taken; the same
    std::atomic<bool> m_bQuit{false};
    _LM_FRAME_OUT_INFO_EX_ m_stStoredInfo;
    std::atomic<bool> m_bDisplayIdle{false};
    std::atomic<bool> m_bFrameCaller{false};
    // the display thread's own copies
    AlignedBuffer m_displayBuf;
    AlignedBuffer m_displayRgb;
    AlignedBuffer m_displayMono;
    CWorkerThread m_worker;  // last: stopped before the buffers go
};

#endif
