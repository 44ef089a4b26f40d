// The stream receiver through the library's exports against the simulated camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BasicComponent/U3vProtocol.h"
#include "LmPeerLimits.h"
#include "StreamProcess/CStreamProcess.h"
#include "U3vTestSupport.h"

using namespace u3vtest;

namespace {

constexpr uint32_t kMono8 = 0x01080001;
constexpr uint32_t kMono16 = 0x01100007;
constexpr uint32_t kRgb8 = 0x02180014;
constexpr uint32_t kBig = 16u << 20;

class StreamTest : public CameraSession {
protected:
    // Takes one frame and checks it byte for byte against what the camera sent.
    U3V_FRAME_INFO_T TakeExact(uint32_t payload, uint32_t timeoutMs = kWaitMs) {
        U3V_FRAME_INFO_T fi{};
        EXPECT_EQ(LM_U3V_GetOneFrameTimeout(h, frame.data(), kBig, &fi, timeoutMs), 0u);
        std::vector<uint8_t> expected(payload);
        u3vsim::Camera::FillImage(fi.nFrameNum, expected.data(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame.begin()))
            << "frame " << fi.nFrameNum << " differs";
        return fi;
    }
    std::vector<uint8_t> frame = std::vector<uint8_t>(kBig);
};

std::atomic<int> g_parseExceptions{0};
void OnException(uint32_t code, void* user) {
    if (code == LM_EXCEPTION_STREAM_PARSE)
        ++*static_cast<std::atomic<int>*>(user);
}

}  // namespace

TEST_F(StreamTest, FramesOfEverySizeAndFormatArriveByteExact) {
    struct Case {
        uint32_t width, height, format, alignLog2, offsetX;
    };
    const Case cases[] = {
        {640, 480, kMono8, 6, 0},      // one final transfer, on the alignment
        {1001, 999, kMono8, 6, 16},    // final transfer padded by one byte; width stays SizeX
        {1024, 1024, kMono16, 6, 0},   // exactly two transfers, no final
        {1000, 700, kRgb8, 6, 0},      // two transfers and a padded final
        {1025, 1023, kMono8, 9, 0},    // under one transfer, padded by one byte to 512
        {3, 1, kMono8, 12, 0},         // a tiny image in a 4 KiB final transfer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " fmt " << std::hex << c.format);
        u3vsim::ScopedBus local;
        u3vsim::CameraConfig cfg;
        cfg.alignmentLog2 = c.alignLog2;
        ASSERT_NO_FATAL_FAILURE(OpenOn(local, cfg));
        ASSERT_EQ(WriteReg(u3vsim::kRegWidth, c.width), 0u);
        ASSERT_EQ(WriteReg(u3vsim::kRegHeight, c.height), 0u);
        ASSERT_EQ(WriteReg(u3vsim::kRegPixelFormat, c.format), 0u);
        ASSERT_EQ(WriteReg(u3vsim::kRegOffsetX, c.offsetX), 0u);
        const uint32_t payload = c.width * c.height * ((c.format >> 16) & 0xFF) / 8;
        // Five frames, all kept: the fifth still waits when the short buffer asks, however slowly
        // this test took the first four (a full ring would have dropped the oldest).
        ASSERT_EQ(LM_U3V_SetImageNodeNum(h, 5), 0u);
        {
            std::lock_guard<std::mutex> lock(cam->mutex());
            cam->faults().frameLimit = 5;
        }
        ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
        for (uint32_t n = 1; n <= 4; ++n) {
            const U3V_FRAME_INFO_T fi = TakeExact(payload);
            EXPECT_EQ(fi.nWidth, c.width);
            EXPECT_EQ(fi.nHeight, c.height);
            EXPECT_EQ(fi.nPixelFormat, c.format);
            EXPECT_EQ(fi.nFrameNum, n);
            const uint64_t stamp = (static_cast<uint64_t>(fi.nTimeStampHigh) << 32) | fi.nTimeStampLow;
            EXPECT_EQ(stamp, fi.nFrameNum * 1000003ull);
        }
        // A buffer one byte short keeps the frame for a larger one.
        U3V_FRAME_INFO_T fi{};
        EXPECT_EQ(LM_U3V_GetOneFrameTimeout(h, frame.data(), payload - 1, &fi, kWaitMs), LM_E_FRAMEBUF_SMALL);
        EXPECT_EQ(fi.nFrameNum, 5u);
        EXPECT_EQ(TakeExact(payload, 0).nFrameNum, 5u);
        EXPECT_EQ(LM_U3V_StopAcquisition(h), 0u);
        EXPECT_EQ(Stats().nParseFailFrames, 0u);
        ASSERT_EQ(LM_U3V_DestroyHandle(h), 0u);
        h = nullptr;
    }
}

// The receive thread and the USB event thread both handle events. A completion
// the event thread handles must wake the receive thread at once, not after the
// receive thread's own event wait (1 s) runs out.
TEST_F(StreamTest, SmallFramesFlowWithoutPausesOfAnEventWait) {
    Open();
    ASSERT_EQ(WriteReg(u3vsim::kRegWidth, 64), 0u);
    ASSERT_EQ(WriteReg(u3vsim::kRegHeight, 8), 0u);
    ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(4);
    auto last = Clock::now();
    Clock::duration longest{};
    int frames = 0, longPauses = 0;
    while (Clock::now() < end) {
        U3V_FRAME_INFO_T fi{};
        ASSERT_EQ(LM_U3V_GetOneFrameTimeout(h, frame.data(), kBig, &fi, kWaitMs), 0u);
        const auto now = Clock::now();
        longest = std::max(longest, now - last);
        if (now - last >= std::chrono::milliseconds(500))
            ++longPauses;
        last = now;
        ++frames;
    }
    EXPECT_EQ(LM_U3V_StopAcquisition(h), 0u);
    EXPECT_EQ(longPauses, 0) << "longest pause "
                             << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()
                             << " ms over " << frames << " frames";
}

TEST_F(StreamTest, RestartAfterStopAndEmptyWaits) {
    Open();
    U3V_FRAME_INFO_T fi{};
    EXPECT_EQ(LM_U3V_GetOneFrameTimeout(h, frame.data(), kBig, &fi, 0), LM_E_NODATA);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
        TakeExact(640 * 480);
        EXPECT_EQ(LM_U3V_SetImageNodeNum(h, 2), LM_E_CALLORDER);  // not while running
        ASSERT_EQ(LM_U3V_StopAcquisition(h), 0u);
        EXPECT_EQ(LM_U3V_GetOneFrameTimeout(h, frame.data(), kBig, &fi, 0), LM_E_NODATA);
    }
    EXPECT_EQ(LM_U3V_SetImageNodeNum(h, 0), LM_E_PARAMETER);
    EXPECT_EQ(LM_U3V_SetImageNodeNum(h, 31), LM_E_PARAMETER);
    EXPECT_EQ(LM_U3V_SetImageNodeNum(h, 30), 0u);
    EXPECT_EQ(LM_U3V_GetOneFrameCopy(h, frame.data(), kBig, &fi), LM_E_NODATA);
}

TEST_F(StreamTest, StopWhileTheCameraSendsNothingEndsPromptly) {
    Open();
    cam->faults().frameLimit = 1;
    ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
    TakeExact(640 * 480);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(LM_U3V_StopAcquisition(h), 0u);
    // Generous: the point is that the pending transfers were cancelled, not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST_F(StreamTest, FullRingDropsItsOldestFrames) {
    Open();
    ASSERT_EQ(LM_U3V_SetImageNodeNum(h, 3), 0u);
    cam->faults().frameLimit = 6;
    ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
    ASSERT_TRUE(WaitFor([&] { return Stats().nRecvFrames == 6; }));
    for (uint32_t expected : {4u, 5u, 6u})
        EXPECT_EQ(TakeExact(640 * 480, 0).nFrameNum, expected);
    U3V_FRAME_INFO_T fi{};
    EXPECT_EQ(LM_U3V_GetOneFrameTimeout(h, frame.data(), kBig, &fi, 0), LM_E_NODATA);
}

TEST_F(StreamTest, ClearedStallsLetTheStreamGoOn) {
    Open();
    ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
    const uint32_t first = TakeExact(640 * 480).nFrameNum;
    {
        std::lock_guard<std::mutex> lock(cam->mutex());
        cam->faults().haltStream = 3;  // three stalls in a row, each cleared
    }
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(cam->mutex());
        return cam->faults().haltStream == 0;
    }));
    uint32_t last = first;
    for (int i = 0; i < 5; ++i)
        last = TakeExact(640 * 480).nFrameNum;
    EXPECT_GT(last, first);
    EXPECT_TRUE(manager()->StreamProcess()->IsReceiving());
    EXPECT_EQ(LM_U3V_StopAcquisition(h), 0u);
}

TEST_F(StreamTest, FourthStallInARowEndsTheStreamUntilRestart) {
    Open();
    ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
    TakeExact(640 * 480);
    {
        std::lock_guard<std::mutex> lock(cam->mutex());
        cam->faults().haltStream = 4;
    }
    ASSERT_TRUE(WaitFor([&] { return !manager()->StreamProcess()->IsReceiving(); }));
    EXPECT_TRUE(manager()->StreamProcess()->IsRunning());  // running until stopped
    ASSERT_EQ(LM_U3V_StopAcquisition(h), 0u);
    ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
    TakeExact(640 * 480);
    EXPECT_EQ(LM_U3V_StopAcquisition(h), 0u);
}

TEST_F(StreamTest, UnparsableFrameRaises8003AndEndsTheStream) {
    Open();
    g_parseExceptions = 0;
    ASSERT_EQ(LM_U3V_RegisterExceptionCallBack(h, &OnException, &g_parseExceptions), 0u);
    ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
    TakeExact(640 * 480);
    {
        std::lock_guard<std::mutex> lock(cam->mutex());
        cam->faults().badPayloadType = 1;
    }
    ASSERT_TRUE(WaitFor([&] { return g_parseExceptions.load() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return !manager()->StreamProcess()->IsReceiving(); }));
    EXPECT_EQ(Stats().nParseFailFrames, 1u);
    EXPECT_EQ(g_parseExceptions.load(), 1);
    ASSERT_EQ(LM_U3V_StopAcquisition(h), 0u);
    ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
    TakeExact(640 * 480);
    EXPECT_EQ(LM_U3V_StopAcquisition(h), 0u);
}

// The received-frame count is of frames whose transfers all completed: a short
// frame counts though it is dropped, a frame with a failed transfer does not.
TEST_F(StreamTest, ReceivedFramesAreThoseWhoseTransfersAllCompleted) {
    const struct {
        const char* fault;
        uint32_t received;
    } cases[] = {{"none", 4}, {"short", 4}, {"error", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        u3vsim::ScopedBus local;
        ASSERT_NO_FATAL_FAILURE(OpenOn(local));
        ASSERT_EQ(WriteReg(u3vsim::kRegWidth, 2500), 0u);
        ASSERT_EQ(WriteReg(u3vsim::kRegHeight, 1000), 0u);
        ASSERT_EQ(LM_U3V_SetImageNodeNum(h, 4), 0u);
        {
            std::lock_guard<std::mutex> lock(cam->mutex());
            cam->faults().frameLimit = 4;
            cam->faults().shortStream = std::string(c.fault) == "short";
            cam->faults().errorStream = std::string(c.fault) == "error";
        }
        ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
        ASSERT_TRUE(WaitFor([&] { return cam->framesSent() == 4; }));
        u3v::U3V_STREAM_INFO_ si{};
        ASSERT_TRUE(WaitFor([&] {
            manager()->StreamProcess()->GetU3VTransferInfo(&si);
            return si.nRecvFrames >= c.received && si.nRecvFrames + si.nIncompleteFrames >= 4;
        }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // nothing more may come
        manager()->StreamProcess()->GetU3VTransferInfo(&si);
        EXPECT_EQ(si.nRecvFrames, c.received);
        EXPECT_EQ(Stats().nRecvFrames, c.received);
        int taken = 0;
        U3V_FRAME_INFO_T fi{};
        while (LM_U3V_GetOneFrameTimeout(h, frame.data(), kBig, &fi, 0) == 0)
            ++taken;
        EXPECT_EQ(taken, std::string(c.fault) == "none" ? 4 : 3);
        EXPECT_EQ(LM_U3V_StopAcquisition(h), 0u);
        ASSERT_EQ(LM_U3V_DestroyHandle(h), 0u);
        h = nullptr;
    }
}

TEST_F(StreamTest, ShortOrFailedTransfersDropTheirFrameAndTheStreamGoesOn) {
    for (const char* fault : {"short", "error"}) {
        SCOPED_TRACE(fault);
        u3vsim::ScopedBus local;
        ASSERT_NO_FATAL_FAILURE(OpenOn(local));
        // 2.5 MB frames: two full payload transfers and a final one.
        ASSERT_EQ(WriteReg(u3vsim::kRegWidth, 2500), 0u);
        ASSERT_EQ(WriteReg(u3vsim::kRegHeight, 1000), 0u);
        ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
        const uint32_t before = TakeExact(2500000).nFrameNum;
        {
            std::lock_guard<std::mutex> lock(cam->mutex());
            if (std::string(fault) == "short")
                cam->faults().shortStream = 1;
            else
                cam->faults().errorStream = 1;
        }
        std::vector<uint32_t> numbers;
        for (int i = 0; i < 6; ++i)
            numbers.push_back(TakeExact(2500000).nFrameNum);  // byte-exact: no broken frame
        EXPECT_GT(numbers.back(), before);
        EXPECT_TRUE(manager()->StreamProcess()->IsReceiving());
        u3v::U3V_STREAM_INFO_ si{};
        manager()->StreamProcess()->GetU3VTransferInfo(&si);
        EXPECT_EQ(si.nIncompleteFrames, 1u);
        EXPECT_EQ(si.nParseFailFrames, 0u);
        EXPECT_EQ(LM_U3V_StopAcquisition(h), 0u);
        ASSERT_EQ(LM_U3V_DestroyHandle(h), 0u);
        h = nullptr;
    }
}

// A frame the camera ends early, sends without its trailer, or closes with a trailer telling of
// a fault is not handed out but counted; the stream finds its place again at the next trailer or
// leader and whole frames follow. Every frame the camera sent is handed out whole or counted.
TEST_F(StreamTest, FramesCutShortOrWithoutTrailerAreCountedAndTheStreamFindsItsPlaceAgain) {
    struct Case {
        const char* what;
        uint32_t width, height;
        void (*arm)(u3vsim::Faults&);
        size_t altered;
    };
    const Case cases[] = {
        // Leader, two payload transfers and a trailer: the trailer comes where the second
        // payload transfer should.
        {"cut after its first payload transfer", 2048, 1024, [](u3vsim::Faults& f) { f.cutFrames = 1; }, 1},
        {"two frames cut in a row", 2048, 1024, [](u3vsim::Faults& f) { f.cutFrames = 2; }, 2},
        // A short payload transfer, then the trailer where the final transfer should come.
        {"cut within a payload transfer", 2500, 1000, [](u3vsim::Faults& f) { f.cutFrames = 1; }, 1},
        // Its only payload transfer short, the trailer in its place: the stream stays in step.
        {"cut within its only payload transfer", 640, 480, [](u3vsim::Faults& f) { f.cutFrames = 1; }, 1},
        {"trailer missing", 2048, 1024, [](u3vsim::Faults& f) { f.missingTrailers = 1; }, 1},
        {"trailer missing behind one payload transfer", 640, 480,
         [](u3vsim::Faults& f) { f.missingTrailers = 1; }, 1},
        // The trailer goes where the next leader should, and every slot is a transfer off.
        {"one payload transfer longer than announced", 2048, 1024, [](u3vsim::Faults& f) { f.longFrames = 1; }, 1},
        {"trailer with a failing status", 2048, 1024,
         [](u3vsim::Faults& f) { f.badTrailerStatus = 1; f.trailerStatus = 0xA100; }, 1},
        {"trailer telling half the payload valid", 2048, 1024,
         [](u3vsim::Faults& f) { f.shortValidPayload = 1; }, 1},
    };
    constexpr uint32_t kFrames = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        u3vsim::ScopedBus local;
        ASSERT_NO_FATAL_FAILURE(OpenOn(local));
        g_parseExceptions = 0;
        ASSERT_EQ(LM_U3V_RegisterExceptionCallBack(h, &OnException, &g_parseExceptions), 0u);
        ASSERT_EQ(WriteReg(u3vsim::kRegWidth, c.width), 0u);
        ASSERT_EQ(WriteReg(u3vsim::kRegHeight, c.height), 0u);
        const uint32_t payload = c.width * c.height;
        ASSERT_EQ(LM_U3V_SetImageNodeNum(h, kFrames), 0u);  // every frame is kept until taken
        {
            std::lock_guard<std::mutex> lock(cam->mutex());
            cam->faults().frameLimit = kFrames;
            cam->faults().frameFaultsFrom = 4;  // whole frames before and after
            c.arm(cam->faults());
        }
        ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
        std::vector<uint32_t> numbers;
        u3v::U3V_STREAM_INFO_ si{};
        auto takeAll = [&] {
            U3V_FRAME_INFO_T fi{};
            std::vector<uint8_t> expected(payload);
            while (LM_U3V_GetOneFrameTimeout(h, frame.data(), kBig, &fi, 0) == 0) {
                u3vsim::Camera::FillImage(fi.nFrameNum, expected.data(), expected.size());
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame.begin()))
                    << "frame " << fi.nFrameNum << " differs";
                numbers.push_back(fi.nFrameNum);
            }
            manager()->StreamProcess()->GetU3VTransferInfo(&si);
            return numbers.size() + si.nIncompleteFrames;
        };
        EXPECT_TRUE(WaitFor([&] { return takeAll() >= kFrames; }))
            << numbers.size() << " taken, " << si.nIncompleteFrames << " incomplete";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // nothing more may come
        EXPECT_EQ(takeAll(), kFrames) << numbers.size() << " taken";

        const std::vector<uint64_t> altered = cam->AlteredFrames();
        ASSERT_EQ(altered.size(), c.altered);
        for (uint32_t n : numbers)
            EXPECT_EQ(std::count(altered.begin(), altered.end(), n), 0) << "frame " << n << " handed out";
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
        EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
        EXPECT_GE(std::count_if(numbers.begin(), numbers.end(), [&](uint32_t n) { return n < altered.front(); }), 2)
            << "no whole frames before the fault";
        EXPECT_GE(std::count_if(numbers.begin(), numbers.end(), [&](uint32_t n) { return n > altered.back(); }), 2)
            << "no whole frames after the fault";
        EXPECT_EQ(si.nParseFailFrames, 0u);
        EXPECT_EQ(g_parseExceptions.load(), 0);
        EXPECT_TRUE(manager()->StreamProcess()->IsReceiving());
        EXPECT_EQ(LM_U3V_StopAcquisition(h), 0u);
        ASSERT_EQ(LM_U3V_DestroyHandle(h), 0u);
        h = nullptr;
    }
}

// The payload and its alignment are the camera's word; each of the stream's three transfer
// buffers is made from them. Beyond one image buffer's bound, or beyond the largest alignment,
// the start is refused as an allocation failure while the stream interface is configured, before
// the transfer sizes are programmed, anything is allocated or the camera is told to start. Just
// inside, the buffers are made and the start succeeds.
TEST_F(StreamTest, PayloadAndAlignmentBeyondTheirBoundsAreRefusedBeforeAnythingIsAllocated) {
    struct Case {
        const char* what;
        uint32_t alignLog2;
        uint64_t payload;
        uint32_t result;
    };
    const Case cases[] = {
        {"payload one byte beyond one image", 6, LM_MAX_IMAGE_BYTES + 1ull, LM_E_RESOURCE},
        {"payload past 32 bits (low word small)", 6, (1ull << 32) + 640 * 480, LM_E_RESOURCE},
        {"alignment one step beyond", u3v::kMaxPayloadAlignmentLog2 + 1, 640 * 480 + 1, LM_E_RESOURCE},
        {"alignment 2^31", 31, 640 * 480 + 1, LM_E_RESOURCE},
        {"alignment byte all ones", 0xFF, 640 * 480 + 1, LM_E_RESOURCE},
        // Just inside both: a final transfer rounded up to the largest alignment completes one
        // image of the bound.
        {"payload one byte inside, largest alignment", u3v::kMaxPayloadAlignmentLog2, LM_MAX_IMAGE_BYTES - 1ull, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer's calloc writes every byte: three buffers of 1 GiB here.
        if (c.result == 0)
            continue;
#endif
        // Three buffers of 1 GiB do not fit a 32-bit process's address space.
        if (c.result == 0 && sizeof(void*) < 8)
            continue;
        u3vsim::ScopedBus local;
        u3vsim::CameraConfig cfg;
        cfg.alignmentLog2 = c.alignLog2;
        ASSERT_NO_FATAL_FAILURE(OpenOn(local, cfg));
        cam->SetPayloadSize(static_cast<uint32_t>(c.payload));
        cam->WriteRegister(u3vsim::kSirmBase + u3v::kSirmRequiredPayloadSize + 4, static_cast<uint32_t>(c.payload >> 32));
        {
            std::lock_guard<std::mutex> lock(cam->mutex());
            cam->faults().haltStream = 100;  // no frame is made: the stream ends after its stalls
        }
        const size_t before = cam->Commands().size();
        EXPECT_EQ(LM_U3V_StartAcquisition(h), c.result);
        const auto commands = cam->Commands();
        bool sized = false;
        for (size_t i = before; i < commands.size(); ++i)
            sized |= commands[i].commandId == u3v::kGenCpWriteMemCmd &&
                     commands[i].address == u3vsim::kSirmBase + u3v::kSirmPayloadTransferCount;
        if (c.result != 0) {
            EXPECT_FALSE(sized) << "transfer sizes programmed";
            EXPECT_FALSE(cam->acquiring());
            EXPECT_EQ(cam->ReadRegister(u3vsim::kSirmBase + u3v::kSirmControl), 0u);
        } else {
            EXPECT_EQ(cam->ReadRegister(u3vsim::kSirmBase + u3v::kSirmPayloadTransferCount), 1023u);
            EXPECT_EQ(cam->ReadRegister(u3vsim::kSirmBase + u3v::kSirmPayloadFinalTransfer1Size), 0x100000u);
            EXPECT_TRUE(cam->acquiring());
            EXPECT_EQ(LM_U3V_StopAcquisition(h), 0u);
        }
        ASSERT_EQ(LM_U3V_DestroyHandle(h), 0u);
        h = nullptr;
    }
}
