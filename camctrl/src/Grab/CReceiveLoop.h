// The receive side of a grabbing camera handle: its receive buffer, and the receive thread that
// waits for frames, calls the registered image callback and hands frames to the display side.
// The frame wait is the handle's (through its transport adapter); the loop knows nothing of
// the transport.
#ifndef CRECEIVELOOP_H
#define CRECEIVELOOP_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "CAlignedBuffer.h"
#include "CDisplayPipeline.h"
#include "CHandleDisplay.h"
#include "CImageConverter.h"
#include "CWorkerThread.h"
#include "ImageCallBacks.h"

class CReceiveLoop {
public:
    using FrameWait = std::function<uint32_t(unsigned char*, uint32_t, _LM_FRAME_OUT_INFO_EX_*, uint32_t)>;

    CReceiveLoop(FrameWait wait, const ImageCallBacks& callbacks, const std::atomic<uint32_t>& grabbing,
                 CImageConverter& converter, CDisplayPipeline& pipeline, const CHandleDisplay& display);
    ~CReceiveLoop();
    CReceiveLoop(const CReceiveLoop&) = delete;
    CReceiveLoop& operator=(const CReceiveLoop&) = delete;

    // Grows the receive buffer to size (never shrinks); sizes above 0x7FFFFFF leave it as it is.
    // The receive thread takes the new buffer between two rounds: one may still be running (left
    // by a stop from its own image callback) when a larger frame is to be grabbed.
    uint32_t ReserveReceiveBuffer(uint32_t size);
    uint32_t StartThread();  // no-op while it runs
    void StopThread();       // ends the loop after its current wait (at most about 100 ms) and joins
    std::thread RetireThread() { return m_worker.Retire(); }  // ends the loop; the caller joins
    bool OnThread() const { return m_worker.IsCurrent(); }

private:
    void RecvThreadProcess();
    void Round();
    void TakeNewBuffer();

    FrameWait m_wait;
    const ImageCallBacks& m_callbacks;
    const std::atomic<uint32_t>& m_grabbing;
    CImageConverter& m_converter;
    CDisplayPipeline& m_pipeline;
    const CHandleDisplay& m_display;
    CAlignedBuffer m_recv;  // the receive thread's
    std::mutex m_newLock;
    CAlignedBuffer m_new;  // a larger one for the receive thread to take; under m_newLock
    uint32_t m_nReserved = 0;  // the size of the newest of the two
    unsigned char* m_pRgbBuf = nullptr;
    uint32_t m_nRgbBufSize = 0;
    _LM_FRAME_OUT_INFO_ m_stShortInfo;
    CWorkerThread m_worker;  // last: stopped before the buffers go
};

#endif
