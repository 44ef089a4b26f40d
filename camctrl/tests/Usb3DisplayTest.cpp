// Display mode through the exported calls against a simulated USB3 camera, on an Xvfb of the
// test's own: the frame wait hands out the frames the receive thread took, the display thread
// draws them into the caller's window, and with a BGR callback the display thread gets BGR8
// frames, converts them back and draws them in the right channel order. The window is the
// frame's size, so window pixel (x, y) is frame pixel (x, y).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The simulator first: the X headers define macros that clash with its names.
#include "Usb3Fixture.h"
// clang-format off
#include "XTestWindow.h"
#include <X11/Xutil.h>
// clang-format on

namespace {

constexpr uint32_t kMono8 = 0x01080001;
constexpr uint32_t kRgb8 = 0x02180014;
constexpr uint32_t kBgr8 = 0x02180015;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

uint32_t Code(int result) { return static_cast<uint32_t>(result); }


// Byte i of a simulated frame is i × 13 + (i >> 10) + block × 7 (mod 256): within one 1 KiB
// stretch, consecutive bytes differ by 13 whatever the block.
constexpr int kStep = 13;
int Diff(int a, int b) { return (a - b + 256) % 256; }

class WindowReader {
public:
    explicit WindowReader(XTestWindow& window) : m_window(window) {}
    // Row y of the window, or empty when it cannot be read.
    std::vector<Rgb> Row(int y) {
        std::vector<Rgb> row;
        XImage* image = XGetImage(m_window.Connection(), m_window.Id(), 0, y, kWidth, 1, AllPlanes, ZPixmap);
        if (!image) return row;
        for (int x = 0; x < kWidth; ++x) {
            const unsigned long p = XGetPixel(image, x, 0);
            row.push_back(Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                              static_cast<int>(p & 0xFF)});
        }
        XDestroyImage(image);
        return row;
    }

private:
    XTestWindow& m_window;
};

class Usb3Display : public camctrltest::Usb3Fixture {
protected:
    void SetUp() override {
        camctrltest::Usb3Fixture::SetUp();
        m_window = std::make_unique<XTestWindow>(kWidth, kHeight);
        XMapWindow(m_window->Connection(), m_window->Id());
        XSync(m_window->Connection(), False);
    }
    void TearDown() override {
        camctrltest::Usb3Fixture::TearDown();  // the handles go before their window
        m_window.reset();
    }
    void* OpenForDisplay(uint32_t pixelFormat) {
        void* h = OpenedHandle();
        EXPECT_EQ(LM_CC_SetIntValue(h, "Width", kWidth), 0);
        EXPECT_EQ(LM_CC_SetIntValue(h, "Height", kHeight), 0);
        EXPECT_EQ(LM_CC_SetEnumValue(h, "PixelFormat", pixelFormat), 0);
        EXPECT_EQ(LM_CC_Display(h, m_window->Handle()), 0);
        return h;
    }
    // Waits (generously) until row y of the window satisfies ok.
    bool WaitForRow(int y, const std::function<bool(const std::vector<Rgb>&)>& ok) {
        WindowReader reader(*m_window);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<Rgb> row = reader.Row(y);
            if (!row.empty() && ok(row)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::unique_ptr<XTestWindow> m_window;
};

TEST_F(Usb3Display, FrameWaitHandsOutTheReceivedFramesWhileTheyAreDrawn) {
    void* h = OpenForDisplay(kMono8);
    ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
    const uint32_t image = kWidth * kHeight;
    std::vector<unsigned char> buffer(image + 64, 0xEE);
    uint32_t last = 0;
    for (int i = 0; i < 8; ++i) {
        _LM_FRAME_OUT_INFO_EX_ info;
        std::memset(&info, 0, sizeof info);
        ASSERT_EQ(Code(LM_CC_GetOneFrameTimeout(h, buffer.data(), uint32_t(buffer.size()), &info, 5000)), 0u)
            << "frame " << i;
        EXPECT_EQ(info.nWidth, kWidth);
        EXPECT_EQ(info.nHeight, kHeight);
        EXPECT_EQ(static_cast<uint64_t>(info.enPixelType), kMono8);
        EXPECT_EQ(info.nFrameLen, image);
        ASSERT_GT(info.nFrameNum, last);
        last = info.nFrameNum;
        ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + image, camctrltest::Usb3Pattern(info.nFrameNum, image).begin()))
            << "frame " << i;
        EXPECT_EQ(buffer[image], 0xEE);
    }
    unsigned char small[100];
    _LM_FRAME_OUT_INFO_EX_ info{};
    EXPECT_EQ(Code(LM_CC_GetOneFrameTimeout(h, small, sizeof small, &info, 5000)), LM_E_PARAMETER)
        << "a buffer short of the frame";

    // Grey pixels one frame byte apart, row 2 lying in the first 1 KiB of the frame.
    EXPECT_TRUE(WaitForRow(2, [](const std::vector<Rgb>& row) {
        for (int x = 0; x + 1 < kWidth; ++x) {
            if (row[x].r != row[x].g || row[x].g != row[x].b) return false;
            if (Diff(row[x + 1].r, row[x].r) != kStep) return false;
        }
        return true;
    })) << "the frames are drawn into the window";

    ASSERT_EQ(LM_CC_StopGrabbing(h), 0);
    EXPECT_EQ(Code(LM_CC_GetOneFrameTimeout(h, buffer.data(), uint32_t(buffer.size()), &info, 100)), LM_E_CALLORDER);
    EXPECT_EQ(LM_CC_Display(h, nullptr), 0) << "display mode ends";
    ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
    ASSERT_EQ(LM_CC_GetOneFrameTimeout(h, buffer.data(), uint32_t(buffer.size()), &info, 5000), 0)
        << "straight from the transport again";
    EXPECT_GT(info.nFrameNum, last);
}

struct BgrLog {
    std::mutex mutex;
    int frames = 0;
    int faults = 0;
};

void OnBgr(unsigned char* data, _LM_FRAME_OUT_INFO_EX_* info, void* user) {
    BgrLog* log = static_cast<BgrLog*>(user);
    const uint32_t pixels = uint32_t(info->nWidth) * info->nHeight;
    const std::vector<unsigned char> rgb = camctrltest::Usb3Pattern(info->nFrameNum, pixels * 3);
    bool same = static_cast<uint64_t>(info->enPixelType) == kBgr8 && info->nFrameLen == pixels * 3;
    for (uint32_t i = 0; same && i < pixels; ++i)
        same = data[3 * i] == rgb[3 * i + 2] && data[3 * i + 1] == rgb[3 * i + 1] && data[3 * i + 2] == rgb[3 * i];
    std::lock_guard<std::mutex> lock(log->mutex);
    ++log->frames;
    if (!same) ++log->faults;
}

TEST_F(Usb3Display, BgrCallbackAndTheWindowBothSeeTheCameraColours) {
    void* h = OpenForDisplay(kRgb8);
    BgrLog log;
    ASSERT_EQ(LM_CC_RegisterImageCallBackForBGR(h, OnBgr, &log), 0);
    ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
    // The camera's RGB bytes run 13 apart, so in the window green is red + 13 and blue is
    // green + 13; the other way round would mean the BGR frames were drawn unconverted.
    EXPECT_TRUE(WaitForRow(1, [](const std::vector<Rgb>& row) {
        for (int x = 0; x + 1 < kWidth; ++x) {
            if (Diff(row[x].g, row[x].r) != kStep || Diff(row[x].b, row[x].g) != kStep) return false;
            if (Diff(row[x + 1].r, row[x].r) != 3 * kStep) return false;
        }
        return true;
    })) << "frames drawn in the camera's channel order";
    ASSERT_EQ(LM_CC_StopGrabbing(h), 0);  // returns once the receive thread (and its callbacks) ended
    std::lock_guard<std::mutex> lock(log.mutex);
    EXPECT_GT(log.frames, 0);
    EXPECT_EQ(log.faults, 0);
}

}  // namespace
