// The grab path under a program's own threads, against a simulated USB3 camera: frame waits
// that a stop or close ends, frame calls that other calls need not wait behind, no frame handed
// out twice or after the grabbing it came from, and a restart after a stop from the image
// callback. Display mode uses a stand-in window: what matters here is the hand-off, not drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "LmDeviceApi.h"
#include "Usb3Fixture.h"
#include "Watchdog.h"

namespace {

using camctrltest::SleepMs;
using camctrltest::WaitFor;
using camctrltest::Watchdog;

constexpr uint32_t kMono8 = 0x01080001;
constexpr uint32_t kRgb8 = 0x02180014;
constexpr uint32_t kBgr8 = 0x02180015;

uint32_t Code(int result) { return static_cast<uint32_t>(result); }

// How a test ends grabbing from another thread than the one waiting.
enum class Ender { Stop, Close };
const char* Name(Ender e) { return e == Ender::Stop ? "stop" : "close"; }
int End(void* h, Ender e) { return e == Ender::Stop ? LM_CC_StopGrabbing(h) : LM_CC_CloseDevice(h); }

// A call on a thread of its own, watched: it must return, whatever other calls are waiting.
int Watched(const char* what, const std::function<int()>& call) {
    std::atomic<bool> done{false};
    int result = -1;
    std::thread t([&] {
        result = call();
        done = true;
    });
    Watchdog(done, what);
    t.join();
    return result;
}

// A frame call waiting on a thread of its own.
class Waiter {
public:
    explicit Waiter(std::function<int()> call)
        : m_thread([this, call = std::move(call)] {
              m_result = call();
              m_returned = true;
          }) {}
    ~Waiter() {
        if (m_thread.joinable()) m_thread.join();
    }
    bool Returned() const { return m_returned.load(); }
    // Its result, once it returned; a wait that does not return ends the process.
    int Result(const char* what) {
        Watchdog(m_returned, what);
        m_thread.join();
        return m_result;
    }

private:
    int m_result = 0;
    std::atomic<bool> m_returned{false};
    std::thread m_thread;
};

class Usb3GrabPath : public camctrltest::Usb3Fixture {};

// README: "a stop always ends it", in display mode too, and so does a close; without a time-out
// nothing else would.
TEST_F(Usb3GrabPath, DisplayModeWaitWithoutTimeOutEndsAtStopAndAtClose) {
    for (const Ender ender : {Ender::Stop, Ender::Close}) {
        SCOPED_TRACE(Name(ender));
        void* h = OpenedHandle();
        ASSERT_NO_FATAL_FAILURE(GrabTheOnlyFrame(h));
        int window = 0;
        ASSERT_EQ(LM_CC_Display(h, &window), 0);
        // Two waits: each one under way ends.
        auto wait = [h] {
            std::vector<unsigned char> buffer(640 * 480);
            _LM_FRAME_OUT_INFO_EX_ info{};
            return LM_CC_GetOneFrameTimeout(h, buffer.data(), uint32_t(buffer.size()), &info, 0xFFFFFFFFu);
        };
        Waiter first(wait), second(wait);
        SleepMs(200);
        EXPECT_FALSE(first.Returned() || second.Returned()) << "no frame comes";
        EXPECT_EQ(Watched(Name(ender), [&] { return End(h, ender); }), 0);
        EXPECT_EQ(Code(first.Result("a display-mode wait after the end of grabbing")), LM_E_NODATA);
        EXPECT_EQ(Code(second.Result("a display-mode wait after the end of grabbing")), LM_E_NODATA);
        EXPECT_EQ(LM_CC_CloseDevice(h), ender == Ender::Stop ? 0 : int(LM_E_CALLORDER));
    }
}

// LM_CC_GetImageForRGB and ..BGR hold no handle mutex while they wait: a feature read goes
// through beside a wait without time-out, and a stop or close ends that wait.
TEST_F(Usb3GrabPath, ConvertingFrameWaitsLetOtherCallsThrough) {
    struct Case {
        bool rgb;
        Ender ender;
    };
    for (const Case c : {Case{true, Ender::Stop}, Case{false, Ender::Close}}) {
        SCOPED_TRACE(c.rgb ? "RGB" : "BGR");
        SCOPED_TRACE(Name(c.ender));
        void* h = OpenedHandle();
        ASSERT_NO_FATAL_FAILURE(GrabTheOnlyFrame(h));
        std::vector<unsigned char> buffer(640 * 480 * 3);
        Waiter waiter([&] {
            _LM_FRAME_OUT_INFO_EX_ info{};
            return c.rgb ? LM_CC_GetImageForRGB(h, buffer.data(), uint32_t(buffer.size()), &info, -1)
                         : LM_CC_GetImageForBGR(h, buffer.data(), uint32_t(buffer.size()), &info, -1);
        });
        SleepMs(200);
        _LMCC_INTVALUE_T width{};
        EXPECT_EQ(Watched("a feature read beside a frame wait", [&] { return LM_CC_GetIntValue(h, "Width", &width); }),
                  0);
        EXPECT_EQ(width.nCurValue, 640u);
        EXPECT_FALSE(waiter.Returned()) << "no frame comes";
        EXPECT_EQ(Watched(Name(c.ender), [&] { return End(h, c.ender); }), 0);
        EXPECT_NE(waiter.Result("a converting frame wait after the end of grabbing"), 0);
        LM_CC_CloseDevice(h);
    }
}

// A frame the receive thread handed off before a close is not handed out after the reopen.
TEST_F(Usb3GrabPath, DisplayModeWaitAfterReopenGivesNoFrameFromBeforeTheClose) {
    void* h = OpenedHandle();
    SetSize(h, 64, 48, kMono8);
    int window = 0;
    ASSERT_EQ(LM_CC_Display(h, &window), 0);
    std::vector<unsigned char> buffer(64 * 48);
    _LM_FRAME_OUT_INFO_EX_ info{};
    // A display-mode wait makes every later frame of the handle a hand-off.
    LimitFrames(*m_first, 1);
    ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
    LM_CC_GetOneFrameTimeout(h, buffer.data(), uint32_t(buffer.size()), &info, 100);
    ASSERT_EQ(LM_CC_StopGrabbing(h), 0);
    // The camera's last frame is left in the hand-off.
    LimitFrames(*m_first, 3);
    const uint32_t last = m_first->framesSent() + 3;
    ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
    for (int i = 0; i < 30000 && m_first->framesSent() < last; ++i) SleepMs(1);
    ASSERT_EQ(m_first->framesSent(), last);
    SleepMs(500);  // the receive thread takes it from the transport within one of its rounds

    ASSERT_EQ(LM_CC_CloseDevice(h), 0) << "while grabbing";
    ASSERT_EQ(LM_CC_OpenDevice(h, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
    ASSERT_EQ(LM_CC_Display(h, &window), 0);
    ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
    EXPECT_EQ(Code(LM_CC_GetOneFrameTimeout(h, buffer.data(), uint32_t(buffer.size()), &info, 300)), LM_E_NODATA)
        << "frame " << info.nFrameNum << " came before the close";
}

// An image callback stops grabbing; the program then makes the frame larger and starts again.
// The receive thread the callback ran on serves the new grabbing with a buffer for the new size.
TEST_F(Usb3GrabPath, StartAfterAStopFromTheImageCallbackWithALargerFrame) {
    struct Log {
        void* handle = nullptr;
        std::atomic<int> frames{0};
        std::atomic<bool> stopped{false};
        std::atomic<uint32_t> stopResult{0};
        std::atomic<int> large{0};  // whole 640 x 480 frames with the camera's bytes
        std::atomic<int> wrong{0};
    } log;
    auto onFrame = [](unsigned char* data, _LM_FRAME_OUT_INFO_EX_* info, void* user) {
        Log* l = static_cast<Log*>(user);
        if (l->frames.fetch_add(1) == 0) {
            l->stopResult = static_cast<uint32_t>(LM_CC_StopGrabbing(l->handle));
            l->stopped = true;
            return;
        }
        if (!l->stopped.load() || info->nWidth != 640) return;
        const uint32_t bytes = 640 * 480;
        const std::vector<unsigned char> expected = camctrltest::Usb3Pattern(info->nFrameNum, bytes);
        if (info->nHeight == 480 && info->nFrameLen == bytes && std::equal(expected.begin(), expected.end(), data))
            ++l->large;
        else
            ++l->wrong;
    };
    log.handle = OpenedHandle();
    void* h = log.handle;
    SetSize(h, 320, 240, kMono8);
    ASSERT_EQ(LM_CC_RegisterImageCallBackEx(h, onFrame, &log), 0);
    ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
    ASSERT_TRUE(WaitFor(log.stopped, std::chrono::seconds(30)));
    EXPECT_EQ(log.stopResult.load(), 0u);

    SetSize(h, 640, 480, kMono8);
    ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
    for (int i = 0; i < 30000 && log.large.load() < 3; ++i) SleepMs(1);
    EXPECT_GE(log.large.load(), 3);
    EXPECT_EQ(log.wrong.load(), 0);
    ASSERT_EQ(LM_CC_StopGrabbing(h), 0);
}

// A converting frame call whose buffer is too small for the converted frame says so and keeps
// the frame: the retry with room gets it (in trigger mode it may be the only one).
TEST_F(Usb3GrabPath, ConvertingFrameCallKeepsTheFrameWhenTheBufferIsTooSmall) {
    void* h = OpenedHandle();
    constexpr uint32_t kW = 96, kH = 64, kPixels = kW * kH;
    SetSize(h, kW, kH, kMono8);
    for (const bool rgb : {true, false}) {
        SCOPED_TRACE(rgb ? "RGB" : "BGR");
        auto call = [&](std::vector<unsigned char>& buffer, _LM_FRAME_OUT_INFO_EX_* info, int timeoutMs = 10000) {
            return Code(rgb ? LM_CC_GetImageForRGB(h, buffer.data(), uint32_t(buffer.size()), info, timeoutMs)
                            : LM_CC_GetImageForBGR(h, buffer.data(), uint32_t(buffer.size()), info, timeoutMs));
        };
        LimitFrames(*m_first, 1);
        ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
        std::vector<unsigned char> small(kPixels * 2);  // the camera's frame fits, the converted one not
        _LM_FRAME_OUT_INFO_EX_ info{};
        EXPECT_EQ(call(small, &info), LM_E_FRAMEBUF_SMALL);
        EXPECT_EQ(info.nWidth, kW) << "the frame's size, for the caller to make room";
        EXPECT_EQ(info.nHeight, kH);
        EXPECT_EQ(call(small, &info), LM_E_FRAMEBUF_SMALL) << "still too small";

        std::vector<unsigned char> room(kPixels * 3);
        ASSERT_EQ(call(room, &info), 0u);
        EXPECT_EQ(static_cast<uint64_t>(info.enPixelType), rgb ? kRgb8 : kBgr8);
        EXPECT_EQ(info.nFrameLen, kPixels * 3);
        const std::vector<unsigned char> expected = camctrltest::Usb3Pattern(info.nFrameNum, kPixels);
        for (uint32_t i = 0; i < kPixels; ++i)
            ASSERT_TRUE(room[3 * i] == expected[i] && room[3 * i + 1] == expected[i] && room[3 * i + 2] == expected[i])
                << "pixel " << i;
        EXPECT_EQ(call(room, &info, 300), LM_E_NODATA) << "handed out once";
        ASSERT_EQ(LM_CC_StopGrabbing(h), 0);
    }
}

// A frame kept for a retry belongs to its grabbing: after a stop and start the call waits for
// a new one.
TEST_F(Usb3GrabPath, KeptFrameIsNotHandedOutAfterAStop) {
    void* h = OpenedHandle();
    SetSize(h, 96, 64, kMono8);
    LimitFrames(*m_first, 1);
    ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> small(96 * 64), room(96 * 64 * 3);
    _LM_FRAME_OUT_INFO_EX_ info{};
    EXPECT_EQ(Code(LM_CC_GetImageForRGB(h, small.data(), uint32_t(small.size()), &info, 10000)), LM_E_FRAMEBUF_SMALL);
    ASSERT_EQ(LM_CC_StopGrabbing(h), 0);
    ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
    EXPECT_EQ(Code(LM_CC_GetImageForRGB(h, room.data(), uint32_t(room.size()), &info, 300)), LM_E_NODATA);
}

}  // namespace
