// Grabbing end to end through the exported calls only, against the simulated GigE camera in
// network namespaces: frames by wait and by image callback, byte-exact against the simulator's
// pattern, stop and restart with another size and pixel format, statistics while grabbing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CallbackKinds.h"
#include "ConvertSaveCheck.h"
#include "ExceptionReentry.h"
#include "LmCamCtrl.h"
#include "LmDeviceApi.h"
#include "SimCameraInBed.h"
#include "gigesim/Camera.h"
#include "gigesim/Protocol.h"
#include "gigesim/TestPattern.h"
#include "netns/NetnsBed.h"
#include "TestTempDir.h"

namespace {

namespace sim = lm::gigesim;

// Error results are compared as unsigned 32-bit values, matching the LM_E_ constants.
uint32_t Code(int result) { return static_cast<uint32_t>(result); }

// The fixture's simulated camera (serial GRAB0001) runs at 100 frames per second. handle_ is the
// single handle Open creates. A test that destroys the handle itself sets handle_ to nullptr, so
// TearDown does not destroy it again.
class CamCtrlGrabNetns : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
        bed_ = std::make_unique<lm::netns::NetnsBed>();
        ASSERT_TRUE(bed_->ok()) << bed_->error();
        sim::CameraOptions o;
        o.serial = "GRAB0001";
        o.frameRate = 100;
        std::string error;
        camera_ = camctrltest::StartSimCamera(*bed_, 0, o, &error);
        ASSERT_TRUE(camera_) << error;
    }
    void TearDown() override {
        // The handle is destroyed from the host namespace while the camera and bed still exist.
        if (handle_) InHost([&] { LM_CC_DestroyHandle(handle_); });
        camera_.reset();
        bed_.reset();
    }
    void InHost(const std::function<void()>& fn) { ASSERT_TRUE(bed_->runIn(bed_->host(), fn)); }
    // Enumerates, makes a handle and opens the one camera.
    void Open() {
        _LM_CC_DEVICE_INFO_LIST_ list;
        ASSERT_EQ(LM_CC_EnumDevices(LM_CC_GIGE_DEVICE, &list), 0);
        ASSERT_EQ(list.nDeviceNum, 1u);
        // The test relies on enumeration finding exactly one camera, and opens that one
        // exclusively.
        ASSERT_EQ(LM_CC_CreateHandleWithoutLog(&handle_, list.pDeviceInfo[0]), 0);
        ASSERT_EQ(LM_CC_OpenDevice(handle_, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
    }
    // Each of the three writes must succeed. Callers use this only while not grabbing, because
    // during grabbing the transport parameters such as Width are refused.
    void SetSize(uint32_t width, uint32_t height, uint32_t pixelFormat) {
        ASSERT_EQ(LM_CC_SetIntValue(handle_, "Width", width), 0);
        ASSERT_EQ(LM_CC_SetIntValue(handle_, "Height", height), 0);
        ASSERT_EQ(LM_CC_SetEnumValue(handle_, "PixelFormat", pixelFormat), 0);
    }
    // `count` frames by wait, each checked against the simulator's pattern for its block.
    void ExpectFrames(uint32_t width, uint32_t height, uint32_t pixelFormat, uint32_t bytesPerPixel, int count) {
        // 320 by 240 Mono8 gives 76800 bytes; 200 by 100 at 2 bytes per pixel gives 40000.
        const uint32_t image = width * height * bytesPerPixel;
        // The 4096 spare bytes are filled with 0xEE, so any write past the frame shows up at
        // buffer[image].
        std::vector<unsigned char> buffer(image + 4096, 0xEE);
        uint32_t last = 0;
        for (int i = 0; i < count; ++i) {
            _LM_FRAME_OUT_INFO_EX_ info{};
            ASSERT_EQ(Code(LM_CC_GetOneFrameTimeout(handle_, buffer.data(), uint32_t(buffer.size()), &info, 2000)), 0u)
                << "frame " << i;
            ASSERT_EQ(info.nWidth, width);
            ASSERT_EQ(info.nHeight, height);
            ASSERT_EQ(static_cast<uint64_t>(info.enPixelType), pixelFormat);
            ASSERT_EQ(info.nFrameLen, image);
            // last starts at 0, so the first frame's number must also differ from 0.
            ASSERT_NE(info.nFrameNum, last) << "a new block each time";
            last = info.nFrameNum;
            // The check passes only when the mismatch search returns the full image length for
            // this frame number's pattern.
            ASSERT_EQ(sim::findTestPatternMismatch(buffer.data(), image, info.nFrameNum), image) << "frame " << i;
            ASSERT_EQ(buffer[image], 0xEE) << "nothing written past the frame";
        }
    }

    std::unique_ptr<lm::netns::NetnsBed> bed_;
    std::unique_ptr<sim::Camera> camera_;
    void* handle_ = nullptr;
};

TEST_F(CamCtrlGrabNetns, GrabByWaitStopAndRestartWithAnotherSizeAndFormat) {
    InHost([&] {
        Open();
        ASSERT_EQ(LM_CC_SetFloatValue(handle_, "ExposureTime", 2000.0f), 0);
        _LMCC_FLOATVALUE_T exposure{};
        ASSERT_EQ(LM_CC_GetFloatValue(handle_, "ExposureTime", &exposure), 0);
        EXPECT_NEAR(exposure.fCurValue, 2000.0f, 1.0f);
        SetSize(320, 240, sim::kMono8);

        // The node count 0 and 31 are refused; 1, the current count, and 4 are accepted.
        EXPECT_EQ(Code(LM_CC_SetImageNodeNum(handle_, 0)), LM_E_PARAMETER);
        EXPECT_EQ(Code(LM_CC_SetImageNodeNum(handle_, 31)), LM_E_PARAMETER);
        EXPECT_EQ(LM_CC_SetImageNodeNum(handle_, 1), 0) << "the count it already has";
        EXPECT_EQ(LM_CC_SetImageNodeNum(handle_, 4), 0);
        _LM_NETTRANS_INFO_ stats{};
        // Transfer statistics exist only while grabbing.
        EXPECT_EQ(Code(LM_GIGE_GetNetTransInfo(handle_, &stats)), LM_E_CALLORDER) << "not grabbing";
        // The second resend argument is refused at 101 and accepted at 20.
        EXPECT_EQ(Code(LM_GIGE_SetResend(handle_, 1, 101, 50)), LM_E_PARAMETER);
        EXPECT_EQ(LM_GIGE_SetResend(handle_, 1, 20, 50), 0);
        EXPECT_EQ(LM_CC_SetThrowAbnormalImage(handle_, 1), 0);
        EXPECT_EQ(LM_CC_IsDriverWorking(handle_), 0) << "socket receive path";
        const uint32_t packet = Code(LM_CC_GetOptimalPacketSize(handle_));
        // The optimal packet size must lie between 576 and 9000. On failure it is printed in hex.
        EXPECT_TRUE(packet >= 576 && packet <= 9000) << std::hex << packet;

        ASSERT_EQ(LM_CC_StartGrabbing(handle_), 0);
        // A second start is refused, and the stream the first one began keeps running.
        EXPECT_EQ(Code(LM_CC_StartGrabbing(handle_)), LM_E_CALLORDER) << "already grabbing";
        EXPECT_TRUE(camera_->streaming());
        ExpectFrames(320, 240, sim::kMono8, 1, 12);
        // While grabbing, the node count, resend settings, packet-size query and width are all
        // refused, whether set through the direct call or by feature name.
        EXPECT_EQ(Code(LM_CC_SetImageNodeNum(handle_, 2)), LM_E_CALLORDER) << "while grabbing";
        EXPECT_EQ(Code(LM_GIGE_SetResend(handle_, 1, 20, 50)), LM_E_CALLORDER) << "while grabbing";
        EXPECT_EQ(Code(LM_CC_GetOptimalPacketSize(handle_)), LM_E_CALLORDER) << "while grabbing";
        EXPECT_EQ(Code(LM_CC_SetWidth(handle_, 200)), LM_E_CALLORDER) << "while grabbing";
        EXPECT_NE(LM_CC_SetIntValue(handle_, "Width", 200), 0) << "transport parameters locked";

        // A buffer too small for the frame: the transport refuses, and the reported length
        // never exceeds the buffer.
        std::vector<unsigned char> small(1000);
        _LM_FRAME_OUT_INFO_EX_ info{};
        EXPECT_NE(LM_CC_GetOneFrameTimeout(handle_, small.data(), uint32_t(small.size()), &info, 2000), 0);
        EXPECT_LE(info.nFrameLen, small.size());

        ASSERT_EQ(LM_GIGE_GetNetTransInfo(handle_, &stats), 0);
        // Twelve Mono8 frames have arrived, so more than ten frames' worth of bytes (768000) must
        // have been counted.
        EXPECT_GT(stats.nReviceDataSize, 320 * 240 * 10);
        unsigned char raw[40] = {};
        _LM_ALL_MATCH_INFO_ match{LM_CC_MATCH_TYPE_NET_DETECT, raw, 39};
        // A 39-byte buffer for the net-detect match info is refused; 40 bytes are accepted. The
        // test reads the first 8 bytes as the received count.
        EXPECT_EQ(Code(LM_CC_GetAllMatchInfo(handle_, &match)), LM_E_PARAMETER) << "39 bytes";
        match.nInfoSize = 40;
        EXPECT_EQ(LM_CC_GetAllMatchInfo(handle_, &match), 0);
        uint64_t received = 0;
        std::memcpy(&received, raw, sizeof received);
        EXPECT_GT(received, 0u);

        ASSERT_EQ(LM_CC_StopGrabbing(handle_), 0);
        EXPECT_FALSE(camera_->streaming());
        // A second stop is refused with the call-order code, and so is a frame wait after the
        // stop.
        EXPECT_EQ(Code(LM_CC_StopGrabbing(handle_)), LM_E_CALLORDER) << "second stop";
        EXPECT_EQ(Code(LM_CC_GetOneFrameTimeout(handle_, small.data(), 1000, &info, 100)), LM_E_CALLORDER);

        // The restart uses another size and a 2-bytes-per-pixel format, proving both can change
        // between streams.
        SetSize(200, 100, sim::kMono12);
        ASSERT_EQ(LM_CC_StartGrabbing(handle_), 0);
        ExpectFrames(200, 100, sim::kMono12, 2, 10);
        ASSERT_EQ(LM_CC_StopGrabbing(handle_), 0);
        ASSERT_EQ(LM_CC_CloseDevice(handle_), 0);
        EXPECT_EQ(Code(LM_CC_StartGrabbing(handle_)), LM_E_CALLORDER) << "closed";
    });
}

TEST_F(CamCtrlGrabNetns, StopWakesAWaitAndCloseStopsTheStream) {
    InHost([&] {
        Open();
        // With trigger mode 1 and no trigger sent, the camera sends no frames, so the waiter stays
        // blocked.
        ASSERT_EQ(LM_CC_SetEnumValue(handle_, "TriggerMode", 1), 0) << "no frames without a trigger";
        ASSERT_EQ(LM_CC_StartGrabbing(handle_), 0);
        std::vector<unsigned char> buffer(640 * 480);
        std::atomic<int> result{0};
        std::thread waiter([&] {
            _LM_FRAME_OUT_INFO_EX_ info{};
            result = LM_CC_GetOneFrameTimeout(handle_, buffer.data(), uint32_t(buffer.size()), &info, 10000);
        });
        // The pause gives the waiter time to enter its wait before the stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(LM_CC_StopGrabbing(handle_), 0);
        waiter.join();
        // The stop must wake the waiter well before its 10000 ms timeout, and the wait must report
        // a failure.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << "not the full 10 s";
        EXPECT_NE(result.load(), 0);
        // The test grabs again and closes without a stop, so the close itself must end the
        // camera's stream.
        ASSERT_EQ(LM_CC_StartGrabbing(handle_), 0);
        ASSERT_EQ(LM_CC_CloseDevice(handle_), 0);
        EXPECT_FALSE(camera_->streaming()) << "close stops grabbing";
    });
}

// The camera maker's frame-information chunks as the frame information carries them: the GigE
// library's values in its order (gain, shutter high and low, temperature and frame counter as
// floats, trigger counter, the region's two halves and second word, words 5 and 6, the two I/O
// bytes), then the two 12-bit values of the last chunk.
void ExpectChunkWords(const _LM_FRAME_OUT_INFO_EX_& info, uint32_t width, uint32_t height) {
    // The expected chunk values come from the simulator, computed from the frame number and image
    // size.
    const sim::FrameInfo f = sim::frameInfoFor(info.nFrameNum, width, height);
    // Reinterprets a chunk word's bits as a float through memcpy.
    auto asFloat = [](uint32_t word) {
        float value;
        std::memcpy(&value, &word, sizeof value);
        return value;
    };
    EXPECT_EQ(info.nChunkWord[0], f.gainCode);
    EXPECT_EQ(info.nChunkWord[1], f.shutterHigh);
    EXPECT_EQ(info.nChunkWord[2], f.shutterLow);
    // The library stores the degrees (milli-degrees / 1000, as an integer) and reports them as
    // an unsigned value / 1000.
    const int32_t degrees = static_cast<int32_t>(static_cast<double>(f.temperatureMilli) / 1000.0);
    // For example, 45678 milli-degrees gives 45, reported as 0.045. For -5500 the integer is -5,
    // which as unsigned is 4294967291, giving about 4294967.3.
    EXPECT_FLOAT_EQ(asFloat(info.nChunkWord[3]), static_cast<float>(static_cast<uint32_t>(degrees)) / 1000.0f);
    EXPECT_FLOAT_EQ(asFloat(info.nChunkWord[4]), static_cast<float>(f.frameCounter));
    EXPECT_EQ(info.nChunkWord[5], f.triggerCounter);
    EXPECT_EQ(info.nChunkWord[6], f.roiLow);
    EXPECT_EQ(info.nChunkWord[7], f.roiHigh);
    EXPECT_EQ(info.nChunkWord[8], f.roiWord1);
    EXPECT_EQ(info.nChunkWord[9], f.word5);
    EXPECT_EQ(info.nChunkWord[10], f.word6);
    EXPECT_EQ(info.nChunkWord[11], f.ioByte3);
    EXPECT_EQ(info.nChunkWord[12], f.ioByte2);
    EXPECT_EQ(info.nChunkValue16[0], f.value116);
    EXPECT_EQ(info.nChunkValue16[1], f.value118);
}

TEST_F(CamCtrlGrabNetns, ChunkModeFillsTheChunkWordsOfEachFrame) {
    InHost([&] {
        Open();
        SetSize(320, 240, sim::kMono8);
        ASSERT_EQ(LM_CC_SetBoolValue(handle_, "ChunkModeActive", true), 0);
        ASSERT_EQ(LM_CC_StartGrabbing(handle_), 0);
        const uint32_t image = 320 * 240;
        std::vector<unsigned char> buffer(image + 4096);
        for (int i = 0; i < 6; ++i) {
            _LM_FRAME_OUT_INFO_EX_ info;
            // The 0xA5 fill marks every field the library leaves untouched as 0xA5A5A5A5.
            std::memset(&info, 0xA5, sizeof info);
            ASSERT_EQ(LM_CC_GetOneFrameTimeout(handle_, buffer.data(), uint32_t(buffer.size()), &info, 2000), 0);
            // The frame length covers the image chunk alone, not the chunk data around it.
            ASSERT_EQ(info.nFrameLen, image) << "the image chunk alone";
            ASSERT_EQ(sim::findTestPatternMismatch(buffer.data(), image, info.nFrameNum), image);
            ExpectChunkWords(info, 320, 240);
            EXPECT_EQ(info.nReserved0, 0xA5A5A5A5u) << "never written";
            EXPECT_EQ(info.nReserved[0], 0xA5A5A5A5u) << "never written";
        }
        ASSERT_EQ(LM_CC_StopGrabbing(handle_), 0);

        // Without chunks the words say nothing: the library's zeroed record.
        ASSERT_EQ(LM_CC_SetBoolValue(handle_, "ChunkModeActive", false), 0);
        ASSERT_EQ(LM_CC_StartGrabbing(handle_), 0);
        _LM_FRAME_OUT_INFO_EX_ info;
        std::memset(&info, 0xA5, sizeof info);
        ASSERT_EQ(LM_CC_GetOneFrameTimeout(handle_, buffer.data(), uint32_t(buffer.size()), &info, 2000), 0);
        for (uint32_t word : info.nChunkWord) EXPECT_EQ(word, 0u);
        EXPECT_EQ(info.nChunkValue16[0], 0u);
    });
}

// One frame of every pixel type the camera sends, converted to RGB8 and BGR8 and saved as BMP
// and JPEG through the library, each result checked against what the frame's bytes say.
TEST_F(CamCtrlGrabNetns, EveryCameraPixelTypeConvertsAndSaves) {
    TestTempDir dir;
    InHost([&] {
        Open();
        const uint32_t w = 64, h = 48;
        for (const camctrltest::PixelKind& kind : camctrltest::CameraPixelTypes()) {
            SCOPED_TRACE(kind.name);
            SetSize(w, h, kind.code);
            ASSERT_EQ(LM_CC_StartGrabbing(handle_), 0);
            // Bits 16 to 23 of the pixel code give bits per pixel. For 64 by 48, 8 bits gives 3072
            // bytes and 12 bits gives 4608.
            const uint32_t bytes = w * h * ((kind.code >> 16) & 0xFF) / 8;
            std::vector<unsigned char> frame(bytes + 4096);
            _LM_FRAME_OUT_INFO_EX_ info{};
            ASSERT_EQ(LM_CC_GetOneFrameTimeout(handle_, frame.data(), uint32_t(frame.size()), &info, 2000), 0);
            // Grabbing stops after the one frame, so the next pixel type's SetSize can change the
            // transport parameters.
            ASSERT_EQ(LM_CC_StopGrabbing(handle_), 0);
            ASSERT_EQ(static_cast<uint64_t>(info.enPixelType), kind.code);
            ASSERT_EQ(info.nFrameLen, bytes);
            ASSERT_EQ(sim::findTestPatternMismatch(frame.data(), bytes, info.nFrameNum), bytes);
            // The frame is trimmed to its exact length before conversion and saving.
            frame.resize(bytes);
            camctrltest::CheckConvertAndSave(handle_, kind, w, h, frame, dir.path().string());
        }
    });
}

TEST_F(CamCtrlGrabNetns, ImageCallbacksOfEachKindOnTheReceiveThread) {
    InHost([&] {
        Open();
        SetSize(256, 128, sim::kMono8);
        // The expected image for each callback is rebuilt by filling the simulator's pattern for
        // that frame number.
        camctrltest::ExpectCallbacksOfEachKind(handle_, [](uint32_t frameNum, size_t bytes) {
            std::vector<unsigned char> image(bytes);
            sim::fillTestPattern(image.data(), image.size(), frameNum);
            return image;
        });
    });
}

TEST_F(CamCtrlGrabNetns, ClassInterfaceGrabs) {
    InHost([&] {
        LmCamCtrl::CTlFactory& factory = LmCamCtrl::CTlFactory::GetInstance();
        _LM_CC_DEVICE_INFO_LIST_ list{};
        ASSERT_EQ(factory.EnumDevices(LM_CC_GIGE_DEVICE, list), 0);
        ASSERT_EQ(list.nDeviceNum, 1u);
        EXPECT_TRUE(factory.IsDeviceAccessible(*list.pDeviceInfo[0]));
        // The factory's device must be the GigE class; a failed cast gives null and stops the
        // test.
        auto* device = dynamic_cast<LmCamCtrl::CLmGigEDevice*>(factory.CreateDevice(*list.pDeviceInfo[0]));
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->Open(LM_CC_ACCESS_EXCLUSIVE, 0), 0);
        EXPECT_TRUE(device->IsOpen());
        ASSERT_EQ(device->StartGrabbing(), 0);
        std::vector<unsigned char> buffer(640 * 480);
        for (int i = 0; i < 5; ++i) {
            _LM_FRAME_OUT_INFO_EX_ info{};
            ASSERT_EQ(device->GetOneFrameTimeout(buffer.data(), uint32_t(buffer.size()), &info, 2000), 0);
            // Each frame must fill the 640 by 480 buffer exactly, which makes the camera's frame
            // 307200 bytes.
            ASSERT_EQ(info.nFrameLen, buffer.size());
            ASSERT_EQ(sim::findTestPatternMismatch(buffer.data(), buffer.size(), info.nFrameNum), buffer.size());
        }
        _LM_NETTRANS_INFO_ stats{};
        EXPECT_EQ(device->GetNetTransInfo(&stats), 0);
        EXPECT_GT(stats.nReviceDataSize, 0);
        ASSERT_EQ(device->StopGrabbing(), 0);
        ASSERT_EQ(device->Close(), 0);
        EXPECT_FALSE(device->IsOpen());
        // The factory destroys the device it created once it is closed.
        EXPECT_EQ(factory.DestroyDevice(device), 0);
    });
}

// The exception callback runs on the GigE library's keep-alive thread, which a destroy joins:
// a camera silenced while grabbing is reported there, and the callback's own close and feature
// read go through while another thread destroys the handle.
TEST_F(CamCtrlGrabNetns, ExceptionCallbackCallsIntoItsHandleWhileAnotherThreadDestroys) {
    InHost([&] {
        Open();
        camctrltest::ExceptionReentry r;
        r.handle = handle_;
        ASSERT_EQ(LM_CC_RegisterExceptionCallBack(handle_, &camctrltest::ExceptionReentry::OnException, &r), 0);
        ASSERT_EQ(LM_CC_StartGrabbing(handle_), 0);
        // The silenced camera stops answering while grabbing, which is the state the exception
        // callback must report.
        camera_->setSilent(true);
        EXPECT_EQ(r.EndFromAnotherThread(true), 0);
        // The handle was destroyed through ExceptionReentry, so TearDown must not destroy it
        // again.
        handle_ = nullptr;
        // Both calls the callback made into its handle got LM_E_HANDLE, because the handle was
        // being destroyed.
        EXPECT_EQ(r.closeResult.load(), LM_E_HANDLE) << "destroyed";
        EXPECT_EQ(r.readResult.load(), LM_E_HANDLE);
    });
}

}  // namespace
