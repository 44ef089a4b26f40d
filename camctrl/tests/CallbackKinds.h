// Image callbacks of every kind on a grabbing handle, whatever the camera's transport: each kind
// registered, ten frames taken on the receive thread and compared with the camera's pattern.
#ifndef CAMCTRL_TESTS_CALLBACKKINDS_H
#define CAMCTRL_TESTS_CALLBACKKINDS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LmDeviceApi.h"
#include "LmResultCodes.h"

namespace camctrltest {

// The camera's Mono8 image of one frame number.
using FramePattern = std::function<std::vector<unsigned char>(uint32_t frameNum, size_t bytes)>;

// Shared between the test thread and the receive thread's callback; mutex guards caller and
// faults, while frames is atomic so the wait loop can poll it without the lock.
struct CallbackLog {
    std::mutex mutex;
    std::thread::id caller;
    std::vector<std::string> faults;
    std::atomic<int> frames{0};
    uint64_t expectedType = 0;
    FramePattern pattern;
};

// A Mono8 frame arrives as it is; for the RGB and BGR kinds each pixel's three bytes are the
// camera's byte.
inline void RecordFrame(CallbackLog* log, const unsigned char* data, uint32_t width, uint32_t height,
                        uint64_t pixelType, uint32_t frameLen, uint32_t frameNum) {
    // The lock pairs with the test's lock after the stop, so caller and faults are never read
    // while a callback writes them.
    std::lock_guard<std::mutex> lock(log->mutex);
    log->caller = std::this_thread::get_id();
    // For example 640 by 480 gives 307200 pixels: a Mono8 frame of that many bytes, or 921600 for
    // the RGB and BGR kinds.
    const uint32_t pixels = width * height;
    const std::vector<unsigned char> expected = log->pattern(frameNum, pixels);
    // A wrong pixel type alone marks the frame as faulty, even when its bytes match.
    bool same = pixelType == log->expectedType;
    if (pixelType == 0x01080001) {
        same = same && frameLen == pixels && std::equal(expected.begin(), expected.end(), data);
    } else {
        // The byte loop stops at the first pixel whose three bytes differ from the pattern,
        // because same guards each step.
        same = same && frameLen == pixels * 3;
        for (uint32_t i = 0; same && i < pixels; ++i)
            same = data[3 * i] == expected[i] && data[3 * i + 1] == expected[i] && data[3 * i + 2] == expected[i];
    }
    if (!same) log->faults.push_back("frame " + std::to_string(frameNum));
    // Counted whether or not the frame matched, so the wait ends after ten frames even when all of
    // them are faulty.
    ++log->frames;
}

// The user pointer is the CallbackLog given at registration; the RGB and BGR kinds register this
// same function.
inline void OnFrameEx(unsigned char* data, _LM_FRAME_OUT_INFO_EX_* info, void* user) {
    RecordFrame(static_cast<CallbackLog*>(user), data, info->nWidth, info->nHeight, info->enPixelType,
                info->nFrameLen, info->nFrameNum);
}

inline void OnFrame(unsigned char* data, _LM_FRAME_OUT_INFO_* info, void* user) {
    RecordFrame(static_cast<CallbackLog*>(user), data, info->nWidth, info->nHeight, info->enPixelType,
                info->nFrameLen, info->nFrameNum);
}

// The handle is open on a Mono8 camera and not grabbing.
inline void ExpectCallbacksOfEachKind(void* h, const FramePattern& pattern) {
    // Each kind pairs its expected pixel type with how it registers and how it clears, the clear
    // registering a null callback.
    const struct {
        const char* kind;
        uint64_t type;
        std::function<int(void*, CallbackLog*)> reg;
        std::function<int(void*)> clear;
    } kinds[] = {
        {"extended", 0x01080001, [](void* h, CallbackLog* l) { return LM_CC_RegisterImageCallBackEx(h, OnFrameEx, l); },
         [](void* h) { return LM_CC_RegisterImageCallBackEx(h, nullptr, nullptr); }},
        {"plain", 0x01080001, [](void* h, CallbackLog* l) { return LM_CC_RegisterImageCallBack(h, OnFrame, l); },
         [](void* h) { return LM_CC_RegisterImageCallBack(h, nullptr, nullptr); }},
        {"RGB", 0x02180014, [](void* h, CallbackLog* l) { return LM_CC_RegisterImageCallBackForRGB(h, OnFrameEx, l); },
         [](void* h) { return LM_CC_RegisterImageCallBackForRGB(h, nullptr, nullptr); }},
        {"BGR", 0x02180015, [](void* h, CallbackLog* l) { return LM_CC_RegisterImageCallBackForBGR(h, OnFrameEx, l); },
         [](void* h) { return LM_CC_RegisterImageCallBackForBGR(h, nullptr, nullptr); }},
    };
    for (const auto& k : kinds) {
        // A new log for each kind, so frames and faults from one kind never count toward the next.
        CallbackLog log;
        log.expectedType = k.type;
        log.pattern = pattern;
        // An ASSERT failure returns from the whole function, so the remaining kinds are not run.
        ASSERT_EQ(k.reg(h, &log), 0) << k.kind;
        ASSERT_EQ(LM_CC_StartGrabbing(h), 0) << k.kind;
        // A second registration while grabbing must be refused with the call-order error.
        EXPECT_EQ(static_cast<uint32_t>(k.reg(h, &log)), LM_E_CALLORDER) << k.kind << ": not while grabbing";
        unsigned char byte = 0;
        _LM_FRAME_OUT_INFO_EX_ info{};
        // The expected result is the call-order error, not one caused by the 1-byte buffer.
        EXPECT_EQ(static_cast<uint32_t>(LM_CC_GetOneFrameTimeout(h, &byte, 1, &info, 100)), LM_E_CALLORDER)
            << "no frame wait while a callback takes the frames";
        // Polls every 20 ms for up to 30 s; on timeout the loop simply ends and the EXPECT_GE
        // below reports the shortfall.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (log.frames.load() < 10 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(LM_CC_StopGrabbing(h), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the round in progress ends
        // Held through the checks and the clear, so a late callback cannot change the log while it
        // is read.
        std::lock_guard<std::mutex> lock(log.mutex);
        EXPECT_GE(log.frames.load(), 10) << k.kind;
        // gtest evaluates the streamed message only when the expectation fails, so front() is read
        // only when faults has an entry.
        EXPECT_TRUE(log.faults.empty()) << k.kind << ": " << log.faults.front();
        // The callback must have run on a thread of the library, not on the test's own thread.
        EXPECT_NE(log.caller, std::this_thread::get_id()) << k.kind;
        EXPECT_EQ(k.clear(h), 0) << k.kind << ": cleared after the stop";
    }
}

}  // namespace camctrltest

#endif
