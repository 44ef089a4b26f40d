// An image callback that calls back into the library while another thread closes or destroys
// the handle, and a callback that closes or destroys its own handle: nothing may deadlock, and
// a thread must never join itself. Each race is forced: the callback holds its frame until the
// other thread is inside the close, then calls in.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "LmCamCtrl.h"
#include "LmDeviceApi.h"
#include "Usb3Fixture.h"
#include "Watchdog.h"

namespace {

using Clock = std::chrono::steady_clock;
using camctrltest::SleepMs;
using camctrltest::WaitFor;
using camctrltest::Watchdog;

uint32_t Code(int result) { return static_cast<uint32_t>(result); }

struct Reentry {
    void* handle = nullptr;
    std::function<int(void*)> call;  // what the callback calls on its own handle
    std::atomic<bool> inCallback{false};
    std::atomic<bool> closerStarted{false};
    std::atomic<bool> callbackDone{false};
    std::atomic<int> frames{0};
    std::atomic<bool> stopped{false};  // set once a stop has returned
    std::atomic<int> lateFrames{0};    // callbacks after that
    std::vector<uint32_t> results;  // of the calls from the callback (first frame only)
};

// The first frame waits until the other thread has begun its close, gives it time to get
// inside, then calls into the handle a few times.
void OnFrame(unsigned char*, _LM_FRAME_OUT_INFO_EX_*, void* user) {
    Reentry* r = static_cast<Reentry*>(user);
    if (r->stopped.load()) ++r->lateFrames;
    if (r->frames.fetch_add(1) != 0) return;
    r->inCallback = true;
    if (r->closerStarted.load() || WaitFor(r->closerStarted, std::chrono::seconds(30))) SleepMs(100);
    for (int i = 0; i < 5; ++i) {
        r->results.push_back(Code(r->call(r->handle)));
        SleepMs(10);
    }
    r->callbackDone = true;
}

// A class device that its own callback destroys through the factory, the first time it runs.
struct ClassSelfDestroy {
    LmCamCtrl::ILmDevice* device = nullptr;
    std::atomic<int> calls{0};
    std::atomic<uint32_t> result{0};
    std::atomic<bool> done{false};
    void OnCall() {
        if (calls.fetch_add(1) != 0) return;
        result = Code(LmCamCtrl::CTlFactory::GetInstance().DestroyDevice(device));
        done = true;
    }
};

// A class device's image callback that, once another thread is destroying that device, goes
// through the factory as a program reconnecting its cameras does: it destroys another camera's
// device, makes a new one for that camera, and destroys its own device.
struct ClassReconnect {
    LmCamCtrl::ILmDevice* device = nullptr;
    LmCamCtrl::ILmDevice* other = nullptr;
    _LM_CC_DEVICE_INFO_ otherInfo{};
    std::atomic<LmCamCtrl::ILmDevice*> made{nullptr};
    std::atomic<int> calls{0};
    std::atomic<bool> inCallback{false};
    std::atomic<bool> destroyerStarted{false};
    std::atomic<bool> done{false};
    std::atomic<uint32_t> otherResult{0};
    std::atomic<uint32_t> selfResult{0};
    void OnCall() {
        if (calls.fetch_add(1) != 0) return;
        inCallback = true;
        if (WaitFor(destroyerStarted, std::chrono::seconds(30))) SleepMs(300);
        LmCamCtrl::CTlFactory& factory = LmCamCtrl::CTlFactory::GetInstance();
        otherResult = Code(factory.DestroyDevice(other));
        made = factory.CreateDevice(otherInfo);
        selfResult = Code(factory.DestroyDevice(device));
        done = true;
    }
};

class Usb3Reentry : public camctrltest::Usb3Fixture {
protected:
    // A class device of the first camera, opened; null (with a failure) when it could not be.
    LmCamCtrl::CLmUsb3VDevice* OpenedClassDevice() {
        LmCamCtrl::CTlFactory& factory = LmCamCtrl::CTlFactory::GetInstance();
        auto* device = dynamic_cast<LmCamCtrl::CLmUsb3VDevice*>(factory.CreateDevice(Find("SIMU3V-A")));
        EXPECT_NE(device, nullptr);
        if (device) {
            EXPECT_EQ(device->Open(LM_CC_ACCESS_EXCLUSIVE, 0), 0);
        }
        return device;
    }

    // A class device of the first camera, opened and grabbing, whose image callback calls
    // user.OnCall(); null (with a failure) when it could not be.
    template <class User>
    LmCamCtrl::CLmUsb3VDevice* GrabbingClassDevice(User& user) {
        auto* device = OpenedClassDevice();
        if (!device) return nullptr;
        user.device = device;
        auto onFrame = [](unsigned char*, _LM_FRAME_OUT_INFO_*, void* u) { static_cast<User*>(u)->OnCall(); };
        const bool grabbing = device->RegisterImageCallBack(onFrame, &user) == 0 && device->StartGrabbing() == 0;
        EXPECT_TRUE(grabbing) << "the class device does not grab";
        return grabbing ? device : nullptr;
    }

    // Grabs with the re-entering callback, then ends the handle from another thread.
    void Race(Reentry& r, bool destroy) {
        r.handle = OpenedHandle();
        ASSERT_EQ(LM_CC_RegisterImageCallBackEx(r.handle, OnFrame, &r), 0);
        ASSERT_EQ(LM_CC_StartGrabbing(r.handle), 0);
        ASSERT_TRUE(WaitFor(r.inCallback, std::chrono::seconds(30))) << "no frame reached the callback";
        std::atomic<bool> done{false};
        int result = -1;
        std::thread closer([&] {
            r.closerStarted = true;
            result = destroy ? LM_CC_DestroyHandle(r.handle) : LM_CC_CloseDevice(r.handle);
            done = true;
        });
        Watchdog(done, destroy ? "destroy" : "close");
        closer.join();
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(r.callbackDone.load()) << "the close waited for the callback to return";
        EXPECT_EQ(r.results.size(), 5u);
        EXPECT_FALSE(m_first->claimed());
        if (destroy) Forget(r.handle);
    }
};

TEST_F(Usb3Reentry, CallbackReadsAFeatureWhileAnotherThreadCloses) {
    Reentry r;
    r.call = [](void* h) {
        _LMCC_INTVALUE_T width;
        return LM_CC_GetIntValue(h, "Width", &width);
    };
    Race(r, false);
    // The handle is closed but whole: it opens and grabs again.
    ASSERT_EQ(LM_CC_RegisterImageCallBackEx(r.handle, nullptr, nullptr), 0);
    ASSERT_EQ(LM_CC_OpenDevice(r.handle, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
    ASSERT_EQ(LM_CC_StartGrabbing(r.handle), 0);
    std::vector<unsigned char> buffer(640 * 480);
    _LM_FRAME_OUT_INFO_EX_ info{};
    EXPECT_EQ(LM_CC_GetOneFrameTimeout(r.handle, buffer.data(), uint32_t(buffer.size()), &info, 5000), 0);
}

TEST_F(Usb3Reentry, CallbackWaitsForAFrameWhileAnotherThreadDestroys) {
    Reentry r;
    r.call = [](void* h) {
        unsigned char byte = 0;
        _LM_FRAME_OUT_INFO_EX_ info{};
        return LM_CC_GetOneFrameTimeout(h, &byte, 1, &info, 50);
    };
    Race(r, true);
    for (uint32_t code : r.results) EXPECT_EQ(code, LM_E_CALLORDER) << "a callback takes the frames";
}

TEST_F(Usb3Reentry, CallbackStopsGrabbingWhileAnotherThreadCloses) {
    Reentry r;
    r.call = [](void* h) { return LM_CC_StopGrabbing(h); };
    Race(r, false);
}

TEST_F(Usb3Reentry, CallbackConvertsWhileAnotherThreadDestroys) {
    Reentry r;
    r.call = [](void* h) {
        unsigned char src[4] = {1, 2, 3, 4}, dst[12] = {};
        _LM_PIXEL_CONVERT_PARAM_T_ p{};
        p.nWidth = 2;
        p.nHeight = 2;
        p.enSrcPixelType = static_cast<LmGvspPixelType>(0x01080001);
        p.pSrcData = src;
        p.nSrcDataLen = 4;
        p.enDstPixelType = static_cast<LmGvspPixelType>(0x02180014);
        p.pDstBuffer = dst;
        p.nDstBufferSize = sizeof dst;
        return LM_CC_ConvertPixelType(h, &p);
    };
    Race(r, true);
}

// A callback that closes its own handle: the close ends the grabbing and gives the camera back
// without joining the thread it runs on; the handle opens and grabs again and its callback
// keeps being called; a later destroy from another thread ends that thread.
TEST_F(Usb3Reentry, CallbackClosesItsOwnHandle) {
    Reentry r;
    r.handle = OpenedHandle();
    r.closerStarted = true;  // nothing to wait for
    r.call = [](void* h) { return LM_CC_CloseDevice(h); };
    ASSERT_EQ(LM_CC_RegisterImageCallBackEx(r.handle, OnFrame, &r), 0);
    ASSERT_EQ(LM_CC_StartGrabbing(r.handle), 0);
    ASSERT_TRUE(WaitFor(r.callbackDone, std::chrono::seconds(60)));
    ASSERT_EQ(r.results.size(), 5u);
    EXPECT_EQ(r.results[0], 0u);
    EXPECT_EQ(r.results[1], LM_E_CALLORDER) << "already closed";
    EXPECT_FALSE(m_first->claimed());
    EXPECT_FALSE(m_first->acquiring());

    const int before = r.frames.load();
    ASSERT_EQ(LM_CC_OpenDevice(r.handle, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
    ASSERT_EQ(LM_CC_StartGrabbing(r.handle), 0);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (r.frames.load() < before + 3 && Clock::now() < deadline) SleepMs(5);
    EXPECT_GE(r.frames.load(), before + 3) << "the receive thread still serves the handle";

    std::atomic<bool> done{false};
    std::thread destroyer([&] {
        EXPECT_EQ(LM_CC_DestroyHandle(r.handle), 0);
        done = true;
    });
    Watchdog(done, "destroy after a self-close");
    destroyer.join();
    Forget(r.handle);
    EXPECT_FALSE(m_first->claimed());
}

// A callback cannot destroy the handle whose thread it runs on: refused, and the handle goes on.
TEST_F(Usb3Reentry, CallbackCannotDestroyItsOwnHandle) {
    Reentry r;
    r.handle = OpenedHandle();
    r.closerStarted = true;
    r.call = [](void* h) { return LM_CC_DestroyHandle(h); };
    ASSERT_EQ(LM_CC_RegisterImageCallBackEx(r.handle, OnFrame, &r), 0);
    ASSERT_EQ(LM_CC_StartGrabbing(r.handle), 0);
    ASSERT_TRUE(WaitFor(r.callbackDone, std::chrono::seconds(60)));
    for (uint32_t code : r.results) EXPECT_EQ(code, LM_E_CALLORDER);
    const int before = r.frames.load();
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (r.frames.load() < before + 3 && Clock::now() < deadline) SleepMs(5);
    EXPECT_GE(r.frames.load(), before + 3) << "still grabbing";
    _LMCC_INTVALUE_T width;
    EXPECT_EQ(LM_CC_GetIntValue(r.handle, "Width", &width), 0);
    // The stop ends the receive thread before it returns: r (on this stack) is never reached
    // again, by this grabbing or by the destroy after the test.
    ASSERT_EQ(LM_CC_StopGrabbing(r.handle), 0);
    r.stopped = true;
    SleepMs(300);  // a callback still under way would show up in this window
    EXPECT_EQ(r.lateFrames.load(), 0);
}

}  // namespace

// The class interface on the same refusal: a device destroyed from its own image callback
// stays whole and in the factory's table (its camera keeps grabbing), and is destroyed later
// from another thread.
TEST_F(Usb3Reentry, ClassDeviceDestroyedFromItsOwnCallbackStaysUntilDestroyedElsewhere) {
    ClassSelfDestroy s;
    LmCamCtrl::CTlFactory& factory = LmCamCtrl::CTlFactory::GetInstance();
    auto* device = GrabbingClassDevice(s);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(WaitFor(s.done, std::chrono::seconds(60))) << "no frame reached the callback";
    EXPECT_EQ(s.result.load(), LM_E_CALLORDER);

    const int before = s.calls.load();
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (s.calls.load() < before + 3 && Clock::now() < deadline) SleepMs(5);
    EXPECT_GE(s.calls.load(), before + 3) << "the device still grabs";
    EXPECT_TRUE(device->IsOpen());
    EXPECT_TRUE(m_first->claimed());

    // The destroy from here ends the callbacks before it returns, so s is never reached again.
    ASSERT_EQ(factory.DestroyDevice(device), 0) << "the device is still in the table";
    EXPECT_FALSE(m_first->claimed());
    const int after = s.calls.load();
    SleepMs(300);  // a callback still under way would show up in this window
    EXPECT_EQ(s.calls.load(), after);
}

// A second destroy of a destroyed handle, as a user's clean-up may do: it is refused, even
// after handles of other cameras were made since, and ends none of them.
TEST_F(Usb3Reentry, ASecondDestroyReachesNoHandleMadeSince) {
    _LM_CC_DEVICE_INFO_ gige{};
    gige.nTLayerType = LM_CC_GIGE_DEVICE;
    gige.SpecialInfo.stGigEInfo.nCurrentIp = 0x7F000002;
    gige.SpecialInfo.stGigEInfo.nNetExport = 0x7F000001;
    const _LM_CC_DEVICE_INFO_ usbA = Find("SIMU3V-A"), usbB = Find("SIMU3V-B");
    void* stale = nullptr;
    ASSERT_EQ(LM_CC_CreateHandleWithoutLog(&stale, &gige), 0);
    ASSERT_EQ(LM_CC_DestroyHandle(stale), 0);
    void* first = Handle(usbA);  // made right after the destroy, as a reconnect does
    void* second = Handle(usbB);
    ASSERT_EQ(LM_CC_OpenDevice(first, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
    ASSERT_EQ(LM_CC_OpenDevice(second, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
    ASSERT_TRUE(m_first->claimed());
    ASSERT_TRUE(m_second->claimed());
    EXPECT_NE(first, stale);
    EXPECT_NE(second, stale);
    EXPECT_EQ(Code(LM_CC_DestroyHandle(stale)), LM_E_HANDLE);
    EXPECT_TRUE(m_first->claimed());
    EXPECT_TRUE(m_second->claimed());
    _LMCC_INTVALUE_T width;
    EXPECT_EQ(LM_CC_GetIntValue(first, "Width", &width), 0);
    EXPECT_EQ(LM_CC_GetIntValue(second, "Width", &width), 0);
}

// Destroying a class device from its own exception callback on an unplug, as programs do: the
// transport's heartbeat thread is not one the destroy joins, so this destroy goes through.
TEST_F(Usb3Reentry, ClassDeviceDestroyedFromItsExceptionCallbackOnAnUnplug) {
    ClassSelfDestroy s;
    auto onLoss = [](unsigned int, void* user) { static_cast<ClassSelfDestroy*>(user)->OnCall(); };
    auto* device = OpenedClassDevice();
    ASSERT_NE(device, nullptr);
    s.device = device;
    ASSERT_EQ(device->RegisterExceptionCallBack(onLoss, &s), 0);
    m_first->Unplug();
    Watchdog(s.done, "destroy from the exception callback");
    EXPECT_EQ(s.result.load(), 0u) << "the exception callback runs on no thread of the handle's own";
    EXPECT_EQ(Code(LmCamCtrl::CTlFactory::GetInstance().DestroyDevice(device)), LM_E_PARAMETER)
        << "gone from the table";
}

// The factory's destroy joins the device's callback thread: a callback that calls into the
// factory meanwhile must not wait for it. The device being destroyed is no longer found, and
// the slot it held is not handed out until its destroy is done.
TEST_F(Usb3Reentry, ClassDeviceCallbackUsesTheFactoryWhileAnotherThreadDestroysItsDevice) {
    ClassReconnect r;
    LmCamCtrl::CTlFactory& factory = LmCamCtrl::CTlFactory::GetInstance();
    r.otherInfo = Find("SIMU3V-B");
    r.other = factory.CreateDevice(r.otherInfo);
    ASSERT_NE(r.other, nullptr);
    ASSERT_EQ(r.other->Open(LM_CC_ACCESS_EXCLUSIVE, 0), 0);
    auto* device = GrabbingClassDevice(r);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(WaitFor(r.inCallback, std::chrono::seconds(30))) << "no frame reached the callback";

    std::atomic<bool> destroyed{false};
    int result = -1;
    std::thread destroyer([&] {
        r.destroyerStarted = true;
        result = factory.DestroyDevice(device);
        destroyed = true;
    });
    Watchdog(destroyed, "a class device's destroy beside its callback's calls into the factory");
    destroyer.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(r.done.load()) << "the destroy waited for the callback to return";
    EXPECT_EQ(r.otherResult.load(), 0u);
    EXPECT_EQ(r.selfResult.load(), LM_E_PARAMETER) << "already being destroyed";
    EXPECT_FALSE(m_first->claimed());
    EXPECT_FALSE(m_second->claimed()) << "the other camera's first device gave it back";
    EXPECT_EQ(Code(factory.DestroyDevice(device)), LM_E_PARAMETER) << "gone from the table";
    ASSERT_NE(r.made.load(), nullptr);
    EXPECT_EQ(factory.DestroyDevice(r.made.load()), 0) << "the device made meanwhile is in the table";
}
