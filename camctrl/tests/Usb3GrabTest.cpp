// Grabbing from simulated USB3 cameras through the exported calls only: frames by wait and by
// image callback, byte-exact against the simulator's pattern, the frame information as the USB3
// record maps onto it, stop and restart with another size and pixel format, the frame calls
// that hold the handle mutex, and the class interface's USB3 device.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ConvertSaveCheck.h"
#include "LmCamCtrl.h"
#include "LmDeviceApi.h"
#include "CallbackKinds.h"
#include "TestTempDir.h"
#include "Usb3Fixture.h"

namespace {

constexpr uint32_t kMono8 = 0x01080001;
constexpr uint32_t kMono16 = 0x01100007;
constexpr uint32_t kRgb8 = 0x02180014;
constexpr uint32_t kBgr8 = 0x02180015;
constexpr uint32_t kBayerRG8 = 0x01080009;
constexpr uint32_t kSentinel = 0xA5A5A5A5;

uint32_t Code(int result) { return static_cast<uint32_t>(result); }


// The USB3 frame record's words as the frame information carries them: the block id as the
// frame number, the leader's time stamp (block × 1000003 in the simulator) split in two words.
void ExpectRecord(const _LM_FRAME_OUT_INFO_EX_& info, uint32_t width, uint32_t height, uint32_t pixelFormat,
                  uint32_t bytes) {
    EXPECT_EQ(info.nWidth, width);
    EXPECT_EQ(info.nHeight, height);
    EXPECT_EQ(static_cast<uint64_t>(info.enPixelType), pixelFormat) << "zero high half";
    const uint64_t stamp = static_cast<uint64_t>(info.nFrameNum) * 1000003ull;
    EXPECT_EQ(info.nDevTimeStampHigh, static_cast<uint32_t>(stamp >> 32));
    EXPECT_EQ(info.nDevTimeStampLow, static_cast<uint32_t>(stamp));
    EXPECT_EQ(info.nTransWord[0], 0u);
    EXPECT_EQ(info.nTransWord[1], 0u);
    EXPECT_EQ(info.nFrameLen, bytes);
}

class Usb3Grab : public camctrltest::Usb3Fixture {
protected:
    // `count` frames by wait, each checked against the pattern of its block; the fields the
    // USB3 record does not fill keep what the caller's record held.
    void ExpectFrames(void* h, uint32_t width, uint32_t height, uint32_t pixelFormat, uint32_t bytesPerPixel,
                      int count) {
        const uint32_t image = width * height * bytesPerPixel;
        std::vector<unsigned char> buffer(image + 4096, 0xEE);
        uint32_t last = 0;
        for (int i = 0; i < count; ++i) {
            _LM_FRAME_OUT_INFO_EX_ info;
            std::memset(&info, 0xA5, sizeof info);
            ASSERT_EQ(Code(LM_CC_GetOneFrameTimeout(h, buffer.data(), uint32_t(buffer.size()), &info, 5000)), 0u)
                << "frame " << i;
            ExpectRecord(info, width, height, pixelFormat, image);
            ASSERT_GT(info.nFrameNum, last) << "frames come in block order";
            last = info.nFrameNum;
            ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + image, camctrltest::Usb3Pattern(info.nFrameNum, image).begin()))
                << "frame " << i << " block " << info.nFrameNum;
            ASSERT_EQ(buffer[image], 0xEE) << "nothing written past the frame";
            EXPECT_EQ(info.nReserved0, kSentinel);
            for (uint32_t word : info.nChunkWord) EXPECT_EQ(word, kSentinel) << "no chunks over USB3";
            EXPECT_EQ(info.nChunkValue16[0], 0xA5A5u);
            EXPECT_EQ(info.nReserved[40], kSentinel);
        }
    }
};

TEST_F(Usb3Grab, GrabByWaitStopAndRestartWithAnotherSizeAndFormat) {
    void* h = OpenedHandle();
    SetSize(h, 320, 240, kMono8);
    EXPECT_EQ(Code(LM_CC_SetImageNodeNum(h, 0)), LM_E_PARAMETER);
    EXPECT_EQ(Code(LM_CC_SetImageNodeNum(h, 31)), LM_E_PARAMETER);
    EXPECT_EQ(LM_CC_SetImageNodeNum(h, 1), 0) << "the count it already has";
    EXPECT_EQ(LM_CC_SetImageNodeNum(h, 4), 0);
    unsigned char byte = 0;
    _LM_FRAME_OUT_INFO_EX_ info{};
    EXPECT_EQ(Code(LM_CC_GetOneFrameTimeout(h, &byte, 1, &info, 10)), LM_E_CALLORDER) << "not grabbing";

    ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
    EXPECT_TRUE(m_first->acquiring());
    EXPECT_EQ(m_first->ReadRegister(u3vsim::kRegTLParamsLocked), 1u);
    EXPECT_EQ(Code(LM_CC_StartGrabbing(h)), LM_E_CALLORDER) << "already grabbing";
    EXPECT_EQ(Code(LM_CC_SetImageNodeNum(h, 2)), LM_E_CALLORDER) << "while grabbing";
    ExpectFrames(h, 320, 240, kMono8, 1, 12);

    // A buffer too small for the frame: refused by the transport, and the length reported never
    // exceeds the caller's buffer. The frame stays for a caller with room.
    std::vector<unsigned char> small(1000, 0xEE);
    EXPECT_EQ(Code(LM_CC_GetOneFrameTimeout(h, small.data(), uint32_t(small.size()), &info, 5000)),
              LM_E_FRAMEBUF_SMALL);
    EXPECT_LE(info.nFrameLen, small.size());
    ExpectFrames(h, 320, 240, kMono8, 1, 1);

    // The receive thread counts a frame just after it is in the ring, so the count may trail the
    // frame handed out last for a moment.
    _LM_U3V_TRANSFER_INFO_T transfer[2] = {};
    _LM_ALL_MATCH_INFO_ match{LM_CC_MATCH_TYPE_USB_DETECT, transfer, 24};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        ASSERT_EQ(LM_CC_GetAllMatchInfo(h, &match), 0);
    } while (transfer[0].nRecvFrames < 13u && std::chrono::steady_clock::now() < deadline);
    EXPECT_GE(transfer[0].nRecvFrames, 13u);

    ASSERT_EQ(LM_CC_StopGrabbing(h), 0);
    EXPECT_FALSE(m_first->acquiring());
    EXPECT_EQ(m_first->ReadRegister(u3vsim::kRegTLParamsLocked), 0u);
    EXPECT_EQ(Code(LM_CC_StopGrabbing(h)), LM_E_CALLORDER) << "second stop";
    EXPECT_EQ(m_first->ReadRegister(u3vsim::kRegTLParamsLocked), 0u) << "written again by the second stop";
    EXPECT_EQ(Code(LM_CC_GetOneFrameTimeout(h, small.data(), 1000, &info, 100)), LM_E_CALLORDER);

    // 16 bits per pixel: the frame length follows the pixel type's width.
    SetSize(h, 200, 100, kMono16);
    ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
    ExpectFrames(h, 200, 100, kMono16, 2, 8);
    ASSERT_EQ(LM_CC_StopGrabbing(h), 0);

    SetSize(h, 64, 48, kRgb8);
    ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
    ExpectFrames(h, 64, 48, kRgb8, 3, 8);
    ASSERT_EQ(LM_CC_CloseDevice(h), 0) << "close while grabbing";
    EXPECT_FALSE(m_first->acquiring());
    EXPECT_FALSE(m_first->claimed());
    EXPECT_EQ(Code(LM_CC_StartGrabbing(h)), LM_E_CALLORDER) << "closed";

    // Open again: the transport handle is new and starts with one frame buffer.
    ASSERT_EQ(LM_CC_OpenDevice(h, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
    EXPECT_EQ(LM_CC_SetImageNodeNum(h, 1), 0);
    ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
    ExpectFrames(h, 64, 48, kRgb8, 3, 3);
}

TEST_F(Usb3Grab, StopWakesAWaitInTheTransport) {
    void* h = OpenedHandle();
    ASSERT_NO_FATAL_FAILURE(GrabTheOnlyFrame(h));
    std::vector<unsigned char> buffer(640 * 480);
    std::atomic<int> result{0};
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        _LM_FRAME_OUT_INFO_EX_ mine{};
        result = LM_CC_GetOneFrameTimeout(h, buffer.data(), uint32_t(buffer.size()), &mine, 60000);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(returned.load()) << "no further frame comes";
    ASSERT_EQ(LM_CC_StopGrabbing(h), 0);
    waiter.join();  // well before the minute is up, or the test's time-out says so
    EXPECT_NE(result.load(), 0);
}

// Display-mode waits without a time-out end only when the handle goes; the destroy waits for
// them to leave, so each one must wake, however many there are. No frame comes after the first,
// so nothing is drawn into the window (a stand-in: no display is needed).
TEST_F(Usb3Grab, DestroyEndsEveryDisplayModeWaitWithoutTimeOut) {
    void* h = OpenedHandle();
    ASSERT_NO_FATAL_FAILURE(GrabTheOnlyFrame(h));
    int window = 0;
    ASSERT_EQ(LM_CC_Display(h, &window), 0);

    constexpr int kWaits = 2;
    std::atomic<int> returned{0};
    std::vector<int> results(kWaits, 0);
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaits; ++i) {
        waiters.emplace_back([&, i] {
            std::vector<unsigned char> buffer(640 * 480);
            _LM_FRAME_OUT_INFO_EX_ mine{};
            results[i] = LM_CC_GetOneFrameTimeout(h, buffer.data(), uint32_t(buffer.size()), &mine, 0xFFFFFFFFu);
            ++returned;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // both waits under way
    EXPECT_EQ(returned.load(), 0) << "no frame comes";

    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        EXPECT_EQ(LM_CC_DestroyHandle(h), 0);
        destroyed = true;
    });
    // A wait left behind keeps the destroy waiting for ever: report it instead of hanging.
    for (int i = 0; i < 30000 && !destroyed.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!destroyed.load()) {
        std::fprintf(stderr, "the destroy still waits after 30 s; %d of %d waits returned\n", returned.load(), kWaits);
        std::abort();
    }
    destroyer.join();
    for (std::thread& t : waiters) t.join();
    Forget(h);
    for (int result : results) EXPECT_NE(result, 0) << "no frame was handed out";
}

TEST_F(Usb3Grab, FrameCallsThatHoldTheHandleMutex) {
    void* h = OpenedHandle();
    SetSize(h, 96, 64, kMono8);
    ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
    const uint32_t pixels = 96 * 64;
    std::vector<unsigned char> buffer(pixels * 3 + 64, 0xEE);

    // These wait 10 ms; the first frames may take longer to come.
    auto retry = [](const std::function<int()>& call) {
        int result = 0;
        for (int i = 0; i < 500; ++i) {
            result = call();
            if (Code(result) != LM_E_NODATA) break;
        }
        return result;
    };
    _LM_FRAME_OUT_INFO_ shortInfo;
    std::memset(&shortInfo, 0xA5, sizeof shortInfo);
    ASSERT_EQ(retry([&] { return LM_CC_GetOneFrame(h, buffer.data(), uint32_t(buffer.size()), &shortInfo); }), 0);
    EXPECT_EQ(shortInfo.nWidth, 96u);
    EXPECT_EQ(shortInfo.nHeight, 64u);
    EXPECT_EQ(static_cast<uint64_t>(shortInfo.enPixelType), kMono8);
    EXPECT_EQ(shortInfo.nFrameLen, pixels);
    EXPECT_EQ(shortInfo.nReserved0, kSentinel) << "not written";
    EXPECT_EQ(shortInfo.nReserved[2], kSentinel) << "not written";
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + pixels, camctrltest::Usb3Pattern(shortInfo.nFrameNum, pixels).begin()));

    _LM_FRAME_OUT_INFO_EX_ info;
    ASSERT_EQ(retry([&] { return LM_CC_GetOneFrameEx(h, buffer.data(), uint32_t(buffer.size()), &info); }), 0);
    ExpectRecord(info, 96, 64, kMono8, pixels);
    EXPECT_GT(info.nFrameNum, shortInfo.nFrameNum);

    // Mono8 to RGB8 and BGR8: each pixel's three bytes are the camera's byte.
    for (const bool rgb : {true, false}) {
        std::fill(buffer.begin(), buffer.end(), 0xEE);
        ASSERT_EQ(retry([&] {
                      return rgb ? LM_CC_GetImageForRGB(h, buffer.data(), uint32_t(buffer.size()), &info, 5000)
                                 : LM_CC_GetImageForBGR(h, buffer.data(), uint32_t(buffer.size()), &info, 5000);
                  }),
                  0);
        EXPECT_EQ(static_cast<uint64_t>(info.enPixelType), rgb ? kRgb8 : kBgr8);
        EXPECT_EQ(info.nFrameLen, pixels * 3);
        const std::vector<unsigned char> expected = camctrltest::Usb3Pattern(info.nFrameNum, pixels);
        for (uint32_t i = 0; i < pixels; ++i) {
            ASSERT_TRUE(buffer[3 * i] == expected[i] && buffer[3 * i + 1] == expected[i] &&
                        buffer[3 * i + 2] == expected[i])
                << "pixel " << i;
        }
        EXPECT_EQ(buffer[pixels * 3], 0xEE);
    }
    EXPECT_EQ(Code(LM_CC_GetImageForRGB(h, buffer.data(), 100, &info, 5000)), LM_E_FRAMEBUF_SMALL)
        << "the converted frame does not fit";
}

// One frame of each pixel type the USB3 camera sends, through conversion and saving. Mono16 has
// no place in the image library's types: converting or saving it is refused.
TEST_F(Usb3Grab, EveryCameraPixelTypeConvertsAndSaves) {
    TestTempDir dir;
    void* h = OpenedHandle();
    const uint32_t w = 64, hh = 48;
    for (const uint32_t code : {kMono8, kBayerRG8, kRgb8, kMono16}) {
        SetSize(h, w, hh, code);
        ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
        const uint32_t bytes = w * hh * ((code >> 16) & 0xFF) / 8;
        std::vector<unsigned char> frame(bytes);
        _LM_FRAME_OUT_INFO_EX_ info{};
        ASSERT_EQ(LM_CC_GetOneFrameTimeout(h, frame.data(), bytes, &info, 5000), 0);
        ASSERT_EQ(LM_CC_StopGrabbing(h), 0);
        ASSERT_EQ(frame, camctrltest::Usb3Pattern(info.nFrameNum, bytes));
        if (code == kMono16) {
            int result = 0;
            camctrltest::Convert(h, code, w, hh, frame, kRgb8, &result);
            EXPECT_NE(result, 0) << "Mono16 to RGB8";
            EXPECT_NE(camctrltest::Save(frame, code, w, hh, LM_CC_IMAGE_BMP, dir.path().string() + "/m16.bmp"), 0);
            continue;
        }
        for (const camctrltest::PixelKind& kind : camctrltest::CameraPixelTypes())
            if (kind.code == code) camctrltest::CheckConvertAndSave(h, kind, w, hh, frame, dir.path().string());
    }
}

TEST_F(Usb3Grab, ImageCallbacksOfEachKindOnTheReceiveThread) {
    void* h = OpenedHandle();
    SetSize(h, 128, 64, kMono8);
    camctrltest::ExpectCallbacksOfEachKind(h, camctrltest::Usb3Pattern);
}

TEST_F(Usb3Grab, ClassInterfaceDeviceGrabs) {
    LmCamCtrl::CTlFactory& factory = LmCamCtrl::CTlFactory::GetInstance();
    auto* device = dynamic_cast<LmCamCtrl::CLmUsb3VDevice*>(factory.CreateDevice(Find("SIMU3V-B")));
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->Open(LM_CC_ACCESS_EXCLUSIVE, 0), 0);
    EXPECT_TRUE(m_second->claimed());
    ASSERT_EQ(device->SetImageNodeNum(3), 0);
    ASSERT_EQ(device->StartGrabbing(), 0);
    std::vector<unsigned char> buffer(640 * 480);
    int got = 0;
    for (int i = 0; i < 500 && got < 3; ++i) {
        _LM_FRAME_OUT_INFO_ info{};
        const int result = device->GetOneFrame(buffer.data(), uint32_t(buffer.size()), &info);
        if (Code(result) == LM_E_NODATA) continue;
        ASSERT_EQ(result, 0);
        ASSERT_EQ(info.nFrameLen, buffer.size());
        ASSERT_EQ(buffer, camctrltest::Usb3Pattern(info.nFrameNum, buffer.size()));
        ++got;
    }
    EXPECT_EQ(got, 3);
    ASSERT_EQ(device->StopGrabbing(), 0);
    ASSERT_EQ(device->Close(), 0);
    EXPECT_FALSE(m_second->claimed());
    EXPECT_EQ(factory.DestroyDevice(device), 0);
}

}  // namespace
