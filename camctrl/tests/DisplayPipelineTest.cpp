// The hand-off between a handle's receive side, its display thread and a display-mode frame
// wait; frames drawn by the display thread are read back from the window.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CDisplayPipeline.h"
#include "LmRuntime.h"
#include "TestTempDir.h"
#include "XTestWindow.h"

namespace {

_LM_FRAME_OUT_INFO_EX_ Frame(uint16_t w, uint16_t h, uint64_t type, uint32_t length, uint32_t number = 1) {
    _LM_FRAME_OUT_INFO_EX_ info;
    std::memset(&info, 0, sizeof info);
    info.nWidth = w;
    info.nHeight = h;
    info.enPixelType = static_cast<LmGvspPixelType>(type);
    info.nFrameLen = length;
    info.nFrameNum = number;
    return info;
}

Rgb WindowPixel(XTestWindow& window, int x, int y) {
    XImage* image = XGetImage(window.Connection(), window.Id(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return Rgb{-1, -1, -1};
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return Rgb{static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
               static_cast<int>(pixel & 0xFF)};
}

// As a start of grabbing leaves it.
struct Pipeline {
    Pipeline() { pipeline.BeginGrabbing(); }
    CImageConverter converter;
    CHandleDisplay display;
    CDisplayPipeline pipeline{converter, display};
};

// A pipeline whose display draws into a mapped window of its own (the window outlives the thread).
struct ShownPipeline {
    ShownPipeline(int width, int height) : window(width, height) {
        XMapWindow(window.Connection(), window.Id());
        XSync(window.Connection(), False);
        p.display.SetWindow(window.Handle());
    }
    // Offers a frame until the window's pixel at (x, y) shows it, and returns that pixel. The
    // thread takes a frame only while idle, and its first draw also sets up the renderer: over a
    // second on software GL, many more on a loaded machine, hence the generous bound.
    Rgb OfferUntilShown(const std::vector<unsigned char>& frame, const _LM_FRAME_OUT_INFO_EX_& info, int x, int y,
                        const std::function<bool(const Rgb&)>& shows) {
        Rgb seen{};
        WaitUntil(
            [&] {
                p.pipeline.CopyDataWhenSetDisplay(frame.data(), static_cast<uint32_t>(frame.size()), info);
                seen = WindowPixel(window, x, y);
                return shows(seen);
            },
            /*seconds=*/60);
        return seen;
    }
    XTestWindow window;
    Pipeline p;
};

TEST(DisplayPipeline, DisplayThreadConvertsBgrFramesAndDrawsThem) {
    ShownPipeline shown(32, 24);
    Pipeline& p = shown.p;
    ASSERT_EQ(p.pipeline.StartThread(), LM_OK);
    std::vector<unsigned char> bgr(4 * 4 * 3);
    for (size_t i = 0; i < bgr.size(); i += 3) {
        bgr[i] = 0x10;      // blue
        bgr[i + 1] = 0x80;  // green
        bgr[i + 2] = 0xE0;  // red
    }
    _LM_FRAME_OUT_INFO_EX_ info = Frame(4, 4, LM_GVSP_PIX_BGR8_PACKED, static_cast<uint32_t>(bgr.size()));
    const Rgb seen = shown.OfferUntilShown(bgr, info, 16, 12, [](const Rgb& c) { return c.r > 0xC0; });
    EXPECT_NEAR(seen.r, 0xE0, 2);
    EXPECT_NEAR(seen.g, 0x80, 2);
    EXPECT_NEAR(seen.b, 0x10, 2);
    p.pipeline.StopThread();
}

// The display thread and a display-mode frame wait share each hand-off: whatever the display
// thread takes (it may exchange buffers with the hand-off), the wait gets every frame whole and
// the window shows frames, never a buffer's earlier contents.
TEST(DisplayPipeline, DisplayThreadAndFrameWaitBothGetEachFrame) {
    ShownPipeline shown(16, 16);
    Pipeline& p = shown.p;
    ASSERT_EQ(p.pipeline.StartThread(), LM_OK);
    std::vector<unsigned char> frame(16 * 16), out(16 * 16);
    _LM_FRAME_OUT_INFO_EX_ got;
    EXPECT_EQ(p.pipeline.WaitFrame(out.data(), 256, &got, 1), LM_E_NODATA);  // a frame caller from now on
    int whole = 0;
    for (uint32_t n = 1; n <= 40; ++n) {
        const unsigned char value = static_cast<unsigned char>(0x40 + n * 4);
        std::memset(frame.data(), value, frame.size());
        ASSERT_EQ(p.pipeline.CopyDataWhenSetDisplay(frame.data(), 256, Frame(16, 16, LM_GVSP_PIX_MONO8, 256, n)), LM_OK);
        // Every other frame the display thread has time to take it first.
        if (n % 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::memset(out.data(), 0, out.size());
        ASSERT_EQ(p.pipeline.WaitFrame(out.data(), 256, &got, 2000), LM_OK) << "frame " << n;
        EXPECT_EQ(got.nFrameNum, n);
        whole += std::count(out.begin(), out.end(), value) == 256;
    }
    EXPECT_EQ(whole, 40);
    p.pipeline.StopThread();
    const Rgb last = WindowPixel(shown.window, 8, 8);
    EXPECT_EQ(last.r, last.g);
    EXPECT_GE(last.r, 0x44) << "a frame's pixels, not an empty buffer";
}

// The display thread's conversion buffer is made from the geometry a frame declares. Beyond one
// image buffer it is not even tried: the frame is dropped with the allocation failure's log line,
// which names the size whole, and the thread goes on to draw the next frame.
TEST(DisplayPipeline, ConversionRefusesAGeometryBeyondOneImageBuffer) {
    TestTempDir dir;
    ASSERT_EQ(CreateAsyncLog(nullptr), LM_OK);
    LmLog_SetLevel(LM_TRACE_DEBUG);
    const auto logFile = dir.path() / "LmSdkLog" / "CamCtrl_00.log";
    ShownPipeline shown(16, 16);
    Pipeline& p = shown.p;
    ASSERT_EQ(p.pipeline.StartThread(), LM_OK);
    const struct {
        const char* name;
        uint16_t width, height;
        uint64_t type;
        const char* need;
    } cases[] = {
        {"Bayer to RGB8, 1.2 GB", 20000, 20000, LM_GVSP_PIX_BAYRG8, "1200000000"},
        {"Mono12 to Mono8, 1.6 GB", 40000, 40000, LM_GVSP_PIX_MONO12, "1600000000"},
        {"Bayer to RGB8, beyond 32 bits", 65535, 65535, LM_GVSP_PIX_BAYRG8, "12884508675"},
    };
    std::vector<unsigned char> forged(64, 0x55);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string refused = std::string("display thread, malloc RGB buf fail, need[") + c.need + "]";
        const _LM_FRAME_OUT_INFO_EX_ info = Frame(c.width, c.height, c.type, 64);
        // Offered until the idle thread takes it.
        EXPECT_TRUE(WaitUntil([&] {
            p.pipeline.CopyDataWhenSetDisplay(forged.data(), 64, info);
            return ReadFile(logFile).find(refused) != std::string::npos;
        })) << ReadFile(logFile);
    }
    const std::vector<unsigned char> mono(4 * 4, 0xA0);
    const Rgb seen =
        shown.OfferUntilShown(mono, Frame(4, 4, LM_GVSP_PIX_MONO8, 16), 8, 8, [](const Rgb& c) { return c.r == 0xA0; });
    EXPECT_EQ(seen.r, 0xA0) << "the thread draws again after the refused frames";
    p.pipeline.StopThread();
    DestroyAsyncLog();
}

TEST(DisplayPipeline, FrameWaitTakesTheNewestHandOffOnce) {
    Pipeline p;
    std::vector<unsigned char> frame(64), out(64, 0);
    _LM_FRAME_OUT_INFO_EX_ got;
    EXPECT_EQ(p.pipeline.WaitFrame(out.data(), 64, &got, 10), LM_E_NODATA);
    // From the first wait on, every frame is handed off.
    for (uint32_t n = 1; n <= 2; ++n) {
        std::memset(frame.data(), static_cast<int>(n), frame.size());
        ASSERT_EQ(p.pipeline.CopyDataWhenSetDisplay(frame.data(), 64, Frame(8, 8, LM_GVSP_PIX_MONO8, 64, n)), LM_OK);
    }
    ASSERT_EQ(p.pipeline.WaitFrame(out.data(), 64, &got, 10), LM_OK);
    EXPECT_EQ(got.nFrameNum, 2u);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(p.pipeline.WaitFrame(out.data(), 64, &got, 10), LM_E_NODATA) << "two hand-offs wake one wait";

    ASSERT_EQ(p.pipeline.CopyDataWhenSetDisplay(frame.data(), 64, Frame(8, 8, LM_GVSP_PIX_MONO8, 64, 3)), LM_OK);
    EXPECT_EQ(p.pipeline.WaitFrame(out.data(), 63, &got, 10), LM_E_PARAMETER) << "a buffer short of the frame";
}

TEST(DisplayPipeline, HandOffNeverReadsBeyondTheReceiveBuffer) {
    Pipeline p;
    std::vector<unsigned char> frame(32, 9), out(4096, 0);
    _LM_FRAME_OUT_INFO_EX_ got;
    EXPECT_EQ(p.pipeline.WaitFrame(out.data(), 4096, &got, 1), LM_E_NODATA);
    // The transport claims more than the receive buffer holds.
    ASSERT_EQ(p.pipeline.CopyDataWhenSetDisplay(frame.data(), 32, Frame(64, 64, LM_GVSP_PIX_MONO8, 4096)), LM_OK);
    ASSERT_EQ(p.pipeline.WaitFrame(out.data(), 4096, &got, 10), LM_OK);
    EXPECT_EQ(got.nFrameLen, 32u);
    EXPECT_EQ(out[31], 9);
    EXPECT_EQ(out[32], 0);
}

TEST(DisplayPipeline, PixelTypeSets) {
    EXPECT_TRUE(CDisplayPipeline::IsColorPixelFormat(LM_GVSP_PIX_BAYGB12_PACKED));
    EXPECT_TRUE(CDisplayPipeline::IsColorPixelFormat(LM_GVSP_PIX_BGRA8_PACKED));
    EXPECT_FALSE(CDisplayPipeline::IsColorPixelFormat(LM_GVSP_PIX_RGB8_PACKED));
    EXPECT_TRUE(CDisplayPipeline::IsMonoPixelFormat(LM_GVSP_PIX_MONO12_PACKED));
    EXPECT_FALSE(CDisplayPipeline::IsMonoPixelFormat(LM_GVSP_PIX_MONO8));
}

}  // namespace
