// The exception callback of a handle on a simulated USB3 camera: it calls into its handle while
// another thread closes or destroys it, and it stays registered across a close and reopen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "ExceptionReentry.h"
#include "LmDeviceApi.h"
#include "Usb3Fixture.h"
#include "Watchdog.h"

namespace {

using camctrltest::SleepMs;

class Usb3Exception : public camctrltest::Usb3Fixture {};

TEST_F(Usb3Exception, CallbackCallsIntoItsHandleWhileAnotherThreadClosesOrDestroys) {
    struct Case {
        const char* name;
        bool destroy;
        uint32_t fromCallback;  // what the callback's close and feature read return
    };
    const Case cases[] = {
        {"close", false, LM_E_CALLORDER},  // closed already
        {"destroy", true, LM_E_HANDLE},    // gone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_first->Replug();
        camctrltest::ExceptionReentry r;
        r.handle = OpenedHandle();
        ASSERT_EQ(LM_CC_RegisterExceptionCallBack(r.handle, &camctrltest::ExceptionReentry::OnException, &r), 0);
        m_first->Unplug();
        EXPECT_EQ(r.EndFromAnotherThread(c.destroy), 0);
        EXPECT_EQ(r.closeResult.load(), c.fromCallback);
        EXPECT_EQ(r.readResult.load(), c.fromCallback);
        if (c.destroy) Forget(r.handle);
    }
}

// Each open hands the callback to the transport's new connection: a camera lost after a
// reopen is reported as the first loss was.
TEST_F(Usb3Exception, CallbackStaysRegisteredAcrossCloseAndReopen) {
    void* h = OpenedHandle();
    struct Losses {
        std::atomic<uint32_t> code{0};
        std::atomic<int> count{0};
    } losses;
    auto onLoss = [](unsigned int code, void* user) {
        Losses* l = static_cast<Losses*>(user);
        l->code = code;
        ++l->count;
    };
    auto waitForLoss = [&](int count) {
        for (int i = 0; i < 3000 && losses.count.load() < count; ++i) SleepMs(10);
        EXPECT_EQ(losses.count.load(), count);
        EXPECT_EQ(losses.code.load(), 0x8001u);
    };
    ASSERT_EQ(LM_CC_RegisterExceptionCallBack(h, onLoss, &losses), 0);
    ASSERT_EQ(LM_CC_CloseDevice(h), 0);
    ASSERT_EQ(LM_CC_OpenDevice(h, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
    m_first->Unplug();
    waitForLoss(1);

    // Back again: the next loss is reported too.
    ASSERT_EQ(LM_CC_CloseDevice(h), 0);
    m_first->Replug();
    losses.code = 0;
    ASSERT_EQ(LM_CC_OpenDevice(h, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
    m_first->Unplug();
    waitForLoss(2);
}

}  // namespace
