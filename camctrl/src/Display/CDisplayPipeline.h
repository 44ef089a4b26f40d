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

#include "CAlignedBuffer.h"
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
    // idle or a display-mode frame caller exists; nothing between EndWaits and BeginGrabbing.
    uint32_t CopyDataWhenSetDisplay(const unsigned char* data, uint32_t capacity, const _LM_FRAME_OUT_INFO_EX_& info);
    // Display-mode frame wait: the frame the receive thread handed off, each frame once (a
    // hand-off that lands between a waiter's wake-up and its copy is not handed out again), and
    // only within the grabbing the wait began in: 0x80000003 outside grabbing, 0x80000007 when
    // the grabbing ends while it waits.
    uint32_t WaitFrame(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info, uint32_t timeoutMs);

    bool HasEvents() const { return m_getFrameEvent.handle && m_displayEvent.handle; }
    uint32_t StartThread();  // no-op while it runs
    void StopThread();       // ends the loop and joins (at most one round, about 100 ms)
    std::thread RetireThread() { return m_worker.Retire(); }  // ends the loop; the caller joins
    bool OnThread() const { return m_worker.IsCurrent(); }
    void BeginGrabbing();  // frames are handed off and waited for from now on
    // Grabbing ended (stop or close): the frame no one took is forgotten and every frame wait
    // under way returns, a wait without time-out too.
    void EndWaits();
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
    void DisplayProcess();
    // One round of the loop; false ends the thread (a buffer could not be had).
    bool DisplayRound();

    CImageConverter& m_converter;
    CHandleDisplay& m_display;
    std::mutex m_copyMutex;
    Event m_getFrameEvent;
    Event m_displayEvent;
    CAlignedBuffer m_copy;  // the hand-off
    bool m_bFresh = false;  // the hand-off holds a frame no frame wait has taken; under m_copyMutex
    bool m_bForDisplay = false;  // the hand-off holds a frame the display thread has not taken; the same
    std::atomic<bool> m_bQuit{false};
    std::atomic<bool> m_bGrabbing{false};  // between BeginGrabbing and EndWaits
    std::atomic<uint32_t> m_nGrabbings{0};  // raised by each EndWaits, under m_copyMutex
    _LM_FRAME_OUT_INFO_EX_ m_stStoredInfo;
    std::atomic<bool> m_bDisplayIdle{false};
    std::atomic<bool> m_bFrameCaller{false};
    // the display thread's own copies
    CAlignedBuffer m_displayBuf;
    CAlignedBuffer m_displayRgb;
    CAlignedBuffer m_displayMono;
    CWorkerThread m_worker;  // last: stopped before the buffers go
};

#endif
