// The receive thread over a frame source built here: each callback kind gets what it should,
// frame lengths never run past the receive buffer, and frames reach a display-mode wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CReceiveLoop.h"
#include "LmRuntime.h"
#include "TestTempDir.h"

namespace {

// Each frame is 4 x 2 RGB8 pixels, so 24 bytes, which fits in the 64-byte receive buffer most
// tests reserve.
constexpr uint16_t kW = 4, kH = 2;

// Frames numbered from 1: RGB8 pixels (n, 2n, 3n) with a frame length the test may inflate.
struct Source {
    // Counts the loop's calls to Wait. The pre-increment in Wait makes the first frame number 1,
    // and the idle test reads this count to show that no frame was pulled.
    std::atomic<uint32_t> calls{0};
    // Size of the buffer the loop handed to the most recent Wait, which shows what receive buffer
    // size is in force.
    std::atomic<uint32_t> lastSize{0};
    // The nFrameLen each frame reports. The default is the true 24 bytes; a test raises it to
    // check that the loop clamps it to the buffer.
    uint32_t claimedLength = kW * kH * 3;
    // Atomic because a test changes the geometry while the receive thread is reading it.
    std::atomic<uint32_t> width{kW}, height{kH};  // the geometry the frames declare
    // Always writes 24 bytes whatever size says, so the loop's buffer must hold at least that. The
    // 2 ms sleep paces the loop. Frame 3 gives (3, 6, 9), and the casts wrap, so frame 100 gives
    // blue 300 -> 44.
    uint32_t Wait(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info, uint32_t) {
        const uint32_t n = ++calls;
        lastSize = size;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (uint32_t i = 0; i < kW * kH; ++i) {
            data[i * 3] = static_cast<unsigned char>(n);
            data[i * 3 + 1] = static_cast<unsigned char>(2 * n);
            data[i * 3 + 2] = static_cast<unsigned char>(3 * n);
        }
        info->nWidth = width;
        info->nHeight = height;
        info->enPixelType = LM_GVSP_PIX_RGB8_PACKED;
        info->nFrameNum = n;
        info->nFrameLen = claimedLength;
        // A marker in an extended-only field, checked to arrive unchanged.
        info->nTransWord[1] = 0x77;
        return LM_OK;
    }
};

// The last frame any callback got: its record and its first 6 bytes (two pixels). The mutex is
// needed because callbacks run on the receive thread while tests read from theirs.
struct Seen {
    std::mutex mutex;
    std::vector<unsigned char> bytes;
    _LM_FRAME_OUT_INFO_EX_ ex{};
    _LM_FRAME_OUT_INFO_ plain{};
    int calls = 0;
};
// The callbacks ignore their void* argument, so they report through this single global.
Seen g_seen;

// Records the extended record and the first two pixels. It also serves the bgr and rgb slots,
// which take the extended record type.
void OnEx(unsigned char* data, _LM_FRAME_OUT_INFO_EX_* info, void*) {
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    g_seen.ex = *info;
    g_seen.bytes.assign(data, data + 6);
    ++g_seen.calls;
}
// The same for the short record type.
void OnPlain(unsigned char* data, _LM_FRAME_OUT_INFO_* info, void*) {
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    g_seen.plain = *info;
    g_seen.bytes.assign(data, data + 6);
    ++g_seen.calls;
}

struct ReceiveLoop : public ::testing::Test {
    // Only the count is reset, so a test must wait for calls before it trusts the record or the
    // bytes.
    void SetUp() override {
        std::lock_guard<std::mutex> lock(g_seen.mutex);
        g_seen.calls = 0;
    }
    // Polls for at most 400 x 5 ms, about 2 s. The lock is dropped before each sleep so the
    // receive thread's callback can record.
    bool WaitForCalls(int n) {
        for (int i = 0; i < 400; ++i) {
            {
                std::lock_guard<std::mutex> lock(g_seen.mutex);
                if (g_seen.calls >= n) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Installs a fresh slot set with just the one slot filled through the member pointer, e.g.
    // Use(&ImageCallBackSlots::ex, OnEx). The other slots are left default-constructed.
    template <class F>
    void Use(F ImageCallBackSlots::*slot, F callback) {
        ImageCallBackSlots slots;
        slots.*slot = callback;
        callbacks.Set(slots);
    }
    Source source;
    ImageCallBacks callbacks;
    // 1 means grabbing; the idle test sets 0 to show that no frame reaches a callback then.
    std::atomic<uint32_t> grabbing{1};
    CImageConverter converter;
    CHandleDisplay display;
    // Members are built in declaration order, so the converter and the display must stay above the
    // pipeline and the loop, which take references to them.
    CDisplayPipeline pipeline{converter, display};
    // The frame source is a lambda that forwards to source.Wait; the loop shares the callbacks,
    // the grabbing flag, the converter, the pipeline and the display.
    CReceiveLoop loop{[this](unsigned char* d, uint32_t s, _LM_FRAME_OUT_INFO_EX_* i,
                             uint32_t t) { return source.Wait(d, s, i, t); },
                      callbacks, grabbing, converter, pipeline, display};
};

TEST_F(ReceiveLoop, ExtendedCallbackGetsTheFrameAndALengthBoundedByTheBuffer) {
    ASSERT_EQ(loop.ReserveReceiveBuffer(64), LM_OK);
    // With 1 MiB claimed, the record should report 64, the buffer size, and Wait should be handed
    // 64.
    source.claimedLength = 1 << 20;  // more than the receive buffer holds
    Use(&ImageCallBackSlots::ex, OnEx);
    ASSERT_EQ(loop.StartThread(), LM_OK);
    // Two calls, so at least one frame has gone through after the first round.
    ASSERT_TRUE(WaitForCalls(2));
    loop.StopThread();
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    EXPECT_EQ(g_seen.ex.nFrameLen, 64u);
    EXPECT_EQ(g_seen.ex.nTransWord[1], 0x77u);
    // The record and the bytes were stored under one lock in one call, so they come from the same
    // frame: frame 2 must read {2, 4, 6, 2, 4, 6}.
    const unsigned char n = static_cast<unsigned char>(g_seen.ex.nFrameNum);
    EXPECT_EQ(g_seen.bytes, (std::vector<unsigned char>{n, static_cast<unsigned char>(2 * n),
                                                        static_cast<unsigned char>(3 * n), n,
                                                        static_cast<unsigned char>(2 * n),
                                                        static_cast<unsigned char>(3 * n)}));
    EXPECT_EQ(source.lastSize.load(), 64u);
}

TEST_F(ReceiveLoop, PlainCallbackGetsTheShortRecord) {
    ASSERT_EQ(loop.ReserveReceiveBuffer(64), LM_OK);
    Use(&ImageCallBackSlots::plain, OnPlain);
    ASSERT_EQ(loop.StartThread(), LM_OK);
    ASSERT_TRUE(WaitForCalls(1));
    loop.StopThread();
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    EXPECT_EQ(g_seen.plain.nWidth, kW);
    EXPECT_EQ(g_seen.plain.enPixelType, LM_GVSP_PIX_RGB8_PACKED);
    // 24 is within the 64-byte buffer, so the length is passed on unchanged.
    EXPECT_EQ(g_seen.plain.nFrameLen, kW * kH * 3u);
    EXPECT_EQ(g_seen.plain.nReserved0, 0u);
}

// Frame 1's RGB (1, 2, 3) should arrive as BGR (3, 2, 1): byte 0 is 3n and byte 2 is n.
TEST_F(ReceiveLoop, BgrCallbackGetsConvertedFrames) {
    ASSERT_EQ(loop.ReserveReceiveBuffer(64), LM_OK);
    Use(&ImageCallBackSlots::bgr, OnEx);
    ASSERT_EQ(loop.StartThread(), LM_OK);
    ASSERT_TRUE(WaitForCalls(1));
    loop.StopThread();
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    EXPECT_EQ(g_seen.ex.enPixelType, LM_GVSP_PIX_BGR8_PACKED);
    const unsigned char n = static_cast<unsigned char>(g_seen.ex.nFrameNum);
    EXPECT_EQ(g_seen.bytes[0], static_cast<unsigned char>(3 * n));
    EXPECT_EQ(g_seen.bytes[2], n);
}

// The RGB buffer is made from the geometry a frame declares. Beyond one image buffer (here
// 20000 x 20000, 1.2 GB as RGB8) it is not even tried: the frame is dropped with the allocation
// failure's log line, which names the size. Frames of a sane size still arrive afterwards.
TEST_F(ReceiveLoop, RgbCallbackRefusesAGeometryBeyondOneImageBuffer) {
    TestTempDir dir;
    // The refusal is looked for in the log file, so the asynchronous log must be running before
    // the receive thread starts.
    ASSERT_EQ(CreateAsyncLog(nullptr), LM_OK);
    LmLog_SetLevel(LM_TRACE_DEBUG);
    const auto logFile = dir.path() / "LmSdkLog" / "CamCtrl_00.log";
    ASSERT_EQ(loop.ReserveReceiveBuffer(64), LM_OK);
    source.width = 20000;
    source.height = 20000;
    Use(&ImageCallBackSlots::rgb, OnEx);
    ASSERT_EQ(loop.StartThread(), LM_OK);
    // 1200000000 is 20000 * 20000 * 3, the RGB8 size of the declared geometry.
    const std::string refused = "callback, malloc RGB buf fail, need[1200000000]";
    // On a timeout the whole log is printed to show what was written instead.
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(logFile).find(refused) != std::string::npos; }))
        << ReadFile(logFile);
    {
        std::lock_guard<std::mutex> lock(g_seen.mutex);
        EXPECT_EQ(g_seen.calls, 0) << "a frame of that geometry reached the callback";
    }
    // The thread keeps running; the next frame with the small geometry must be converted and
    // delivered.
    source.width = kW;
    source.height = kH;
    EXPECT_TRUE(WaitForCalls(1));
    loop.StopThread();
    // The log is torn down only after the thread has stopped, so no log line is written after
    // that.
    DestroyAsyncLog();
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    EXPECT_EQ(g_seen.ex.nWidth, kW);
    EXPECT_EQ(g_seen.ex.enPixelType, LM_GVSP_PIX_RGB8_PACKED);
}

TEST_F(ReceiveLoop, IdleWithoutCallbackOrWindowAndSilentWhileNotGrabbing) {
    ASSERT_EQ(loop.ReserveReceiveBuffer(64), LM_OK);
    ASSERT_EQ(loop.StartThread(), LM_OK);
    // With no callback and no window set, 150 ms must pass without a single call to Wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(source.calls.load(), 0u) << "no frame is taken for nobody";
    loop.StopThread();

    // The second phase has a callback but no grabbing.
    grabbing = 0;
    Use(&ImageCallBackSlots::ex, OnEx);
    ASSERT_EQ(loop.StartThread(), LM_OK);
    // Ends early once the source has been called three times, so frames may be pulled while not
    // grabbing, but none may reach the callback.
    for (int i = 0; i < 200 && source.calls.load() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    loop.StopThread();
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(ReceiveLoop, WithAWindowFramesReachADisplayModeWait) {
    ASSERT_EQ(loop.ReserveReceiveBuffer(64), LM_OK);
    int fakeWindow = 0;  // never drawn into: the display thread is not running
    // Setting a window sends frames to the pipeline instead of a callback.
    display.SetWindow(&fakeWindow);
    std::vector<unsigned char> out(64);
    _LM_FRAME_OUT_INFO_EX_ info;
    pipeline.BeginGrabbing();
    EXPECT_EQ(pipeline.WaitFrame(out.data(), 64, &info, 1), LM_E_NODATA);  // now a frame caller
    ASSERT_EQ(loop.StartThread(), LM_OK);
    // The first frame should arrive within 2 s once the thread is running.
    ASSERT_EQ(pipeline.WaitFrame(out.data(), 64, &info, 2000), LM_OK);
    loop.StopThread();
    EXPECT_EQ(info.nWidth, kW);
    // Byte 1 is the green channel 2n, so the RGB order reached the waiting caller intact.
    EXPECT_EQ(out[1], static_cast<unsigned char>(2 * info.nFrameNum));
}

TEST_F(ReceiveLoop, ReceiveBufferGrowsOnlyWithinItsLimit) {
    EXPECT_EQ(loop.ReserveReceiveBuffer(128), LM_OK);
    // 0x8000000 is 128 MiB; the call still returns LM_OK but keeps the 128-byte buffer.
    EXPECT_EQ(loop.ReserveReceiveBuffer(0x8000000), LM_OK);  // too large: left as it was
    EXPECT_EQ(loop.ReserveReceiveBuffer(64), LM_OK);         // never shrinks
    Use(&ImageCallBackSlots::ex, OnEx);
    ASSERT_EQ(loop.StartThread(), LM_OK);
    ASSERT_TRUE(WaitForCalls(1));
    loop.StopThread();
    // Wait got 128: neither the oversized request nor the smaller 64 changed the buffer.
    EXPECT_EQ(source.lastSize.load(), 128u);
    // A running receive thread (one a stop from its own callback left) takes a larger buffer
    // between two of its rounds.
    ASSERT_EQ(loop.StartThread(), LM_OK);
    EXPECT_EQ(loop.ReserveReceiveBuffer(128), LM_OK) << "no growth needed";
    EXPECT_EQ(loop.ReserveReceiveBuffer(256), LM_OK);
    // The running thread must pick up the 256-byte buffer at a later round.
    EXPECT_TRUE(WaitUntil([&] { return source.lastSize.load() == 256u; }));
    loop.StopThread();
}

}  // namespace
