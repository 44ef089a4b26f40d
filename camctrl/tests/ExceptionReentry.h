// An exception callback that calls into its own handle while another thread closes or destroys
// that handle, as a program does on a lost camera. The callback runs on the transport's
// heartbeat (USB3) or keep-alive (GigE) thread, which the close joins. The race is forced: the
// callback holds the loss until the other thread is inside its call, then closes the handle and
// reads a feature.
#ifndef CAMCTRL_TESTS_EXCEPTIONREENTRY_H
#define CAMCTRL_TESTS_EXCEPTIONREENTRY_H

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "LmDeviceApi.h"
#include "Watchdog.h"

namespace camctrltest {

struct ExceptionReentry {
    void* handle = nullptr;
    std::atomic<uint32_t> code{0};
    std::atomic<bool> inCallback{false};
    std::atomic<bool> enderStarted{false};
    std::atomic<bool> callbackDone{false};
    std::atomic<uint32_t> closeResult{0};
    std::atomic<uint32_t> readResult{0};

    static void OnException(unsigned int code, void* user) {
        ExceptionReentry* r = static_cast<ExceptionReentry*>(user);
        r->code = code;
        r->inCallback = true;
        if (WaitFor(r->enderStarted, std::chrono::seconds(30))) SleepMs(500);
        r->closeResult = static_cast<uint32_t>(LM_CC_CloseDevice(r->handle));
        _LMCC_INTVALUE_T width;
        r->readResult = static_cast<uint32_t>(LM_CC_GetIntValue(r->handle, "Width", &width));
        r->callbackDone = true;
    }

    // Once the loss reached the callback, closes or destroys the handle on another thread;
    // what that call returned. Neither side may wait for the other.
    int EndFromAnotherThread(bool destroy) {
        EXPECT_TRUE(WaitFor(inCallback, std::chrono::seconds(60))) << "the loss was not reported";
        std::atomic<bool> done{false};
        int result = -1;
        std::thread ender([&] {
            enderStarted = true;
            result = destroy ? LM_CC_DestroyHandle(handle) : LM_CC_CloseDevice(handle);
            done = true;
        });
        Watchdog(done, destroy ? "destroy beside an exception callback" : "close beside an exception callback");
        ender.join();
        EXPECT_TRUE(WaitFor(callbackDone, std::chrono::seconds(60))) << "the callback's calls did not return";
        EXPECT_EQ(code.load(), 0x8001u) << "device lost";
        return result;
    }
};

}  // namespace camctrltest

#endif
