#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "CHandleLock.h"
#include "CMyHandleFactory.h"

namespace {

// Stands in for a library's per-device object.
struct Device {
    static constexpr uint32_t kAlive = 0x600DF00D;
    uint32_t magic = kAlive;
    int calls = 0;
    ~Device() { magic = 0; }
};

TEST(HandleRegistry, NoRegistryBeforeTheFirstCreate) {
    // Runs first in its process (CTest starts each test alone).
    if (CMyHandleFactory::GetFactory()) GTEST_SKIP() << "another test in this process made the registry";
    int dummy = 0;
    EXPECT_EQ(LmGuardedCall<Device>(CMyHandleFactory::GetFactory(), &dummy, [](Device*) { return LM_OK; }),
              LM_E_HANDLE);
}

TEST(HandleRegistry, FreedPairIsReusedWithItsMutexAndFreshFlags) {
    CHandleFactory factory;
    int a, b, c, d;
    factory.MapHandleMutex(&a);
    factory.MapHandleMutex(&b);
    factory.MapHandleMutex(&c);
    CLMMutex* mutexB = factory.GetHandleMutex(&b);
    ASSERT_NE(mutexB, nullptr);
    EXPECT_NE(mutexB, factory.GetHandleMutex(&a));
#if LM_RT_REGISTRY_SIGNALS
    HANDLE_SIGNAL* signalB = factory.GetHandleSignal(&b);
    ASSERT_NE(signalB, nullptr);
    signalB->nQuit = 1;
    signalB->nClosing = 1;
#endif

    factory.UnmapHandleMutex(&b);
    EXPECT_EQ(factory.GetHandleMutex(&b), nullptr);
    EXPECT_EQ(factory.GetMutexHandle(mutexB), nullptr);

    factory.MapHandleMutex(&d);
    EXPECT_EQ(factory.GetHandleMutex(&d), mutexB);
    EXPECT_EQ(factory.GetMutexHandle(mutexB), &d);
    EXPECT_EQ(factory.MutexPairCount(), 3u);
#if LM_RT_REGISTRY_SIGNALS
    EXPECT_EQ(factory.GetHandleSignal(&d), signalB);
    EXPECT_EQ(signalB->nQuit.load(), 0);
    EXPECT_EQ(signalB->nClosing.load(), 0);
    EXPECT_EQ(factory.SignalPairCount(), 3u);
#endif
}

TEST(HandleRegistry, NullHandleIsNeverRegistered) {
    CHandleFactory factory;
    factory.MapHandleMutex(nullptr);
    EXPECT_EQ(factory.MutexPairCount(), 0u);
    EXPECT_EQ(factory.GetHandleMutex(nullptr), nullptr);
    EXPECT_EQ(factory.GetMutexHandle(nullptr), nullptr);
#if LM_RT_REGISTRY_SIGNALS
    EXPECT_EQ(factory.GetHandleSignal(nullptr), nullptr);
#endif
}

TEST(HandleRegistry, DestroyedHandleAnswersBadHandle) {
    CMyHandleFactory* factory = CMyHandleFactory::CreateFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(CMyHandleFactory::CreateFactory(), factory);
    EXPECT_EQ(CMyHandleFactory::GetFactory(), factory);

    Device* device = factory->CreateHandle<Device>();
    ASSERT_NE(device, nullptr);
    void* handle = device;
    EXPECT_EQ(LmGuardedCall<Device>(factory, handle, [](Device* d) {
                  ++d->calls;
                  return LM_OK;
              }),
              LM_OK);
    CLMMutex* formerMutex = factory->GetHandleMutex(handle);
    factory->DestroyHandle(device);
    EXPECT_EQ(factory->GetHandleMutex(handle), nullptr);
    EXPECT_EQ(factory->GetMutexHandle(formerMutex), nullptr);
    bool reached = false;
    EXPECT_EQ(LmGuardedCall<Device>(factory, handle, [&](Device*) {
                  reached = true;
                  return LM_OK;
              }),
              LM_E_HANDLE);
    EXPECT_FALSE(reached);
    factory->DestroyHandle<Device>(nullptr);  // nothing happens
}

TEST(HandleRegistry, CallThatLockedBeforeADestroySeesTheHandleGone) {
    CMyHandleFactory* factory = CMyHandleFactory::CreateFactory();
    Device* device = factory->CreateHandle<Device>();
    void* handle = device;
    CLMMutex* mutex = factory->GetHandleMutex(handle);
    ASSERT_NE(mutex, nullptr);

    // The destroy runs under the handle mutex, as the exported destroy does.
    EXPECT_EQ(LmGuardedCall<Device>(factory, handle, [&](Device* d) {
                  factory->DestroyHandle(d);
                  return LM_OK;
              }),
              LM_OK);
    // A caller that had already found the mutex before the destroy still locks live memory and
    // learns from the registry that its handle is gone.
    mutex->Enter();
    EXPECT_NE(factory->GetMutexHandle(mutex), handle);
    mutex->Leave();
}

TEST(HandleRegistry, ConcurrentCreateDestroyAndLookupsNeverReachAFreedObject) {
    CMyHandleFactory* factory = CMyHandleFactory::CreateFactory();
    constexpr int kSlots = 16;
    std::atomic<void*> recent[kSlots];  // handles seen lately, alive or already destroyed
    for (auto& r : recent) r = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<long> goodCalls{0}, refused{0}, deadSeen{0};

    auto lifecycle = [&](int seed) {
        std::mt19937 rng(seed);
        for (int round = 0; round < 600; ++round) {
            Device* device = factory->CreateHandle<Device>();
            ASSERT_NE(device, nullptr);
            recent[rng() % kSlots].store(device);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(LmGuardedCall<Device>(factory, device, [](Device* d) {
                              ++d->calls;
                              return LM_OK;
                          }),
                          LM_OK);
            LmGuardedCall<Device>(factory, device, [&](Device* d) {
                factory->DestroyHandle(d);
                return LM_OK;
            });
        }
    };
    auto prober = [&](int seed) {
        std::mt19937 rng(seed);
        while (!stop.load()) {
            void* handle = recent[rng() % kSlots].load();
            if (!handle) continue;
            uint32_t rc = LmGuardedCall<Device>(factory, handle, [&](Device* d) {
                if (d->magic != Device::kAlive) ++deadSeen;
                ++d->calls;
                return LM_OK;
            });
            (rc == LM_OK ? goodCalls : refused)++;
            if (rc != LM_OK) {
                EXPECT_EQ(rc, LM_E_HANDLE);
            }
        }
    };

    std::vector<std::thread> probers, workers;
    for (int i = 0; i < 3; ++i) probers.emplace_back(prober, 100 + i);
    for (int i = 0; i < 4; ++i) workers.emplace_back(lifecycle, i);
    for (auto& w : workers) w.join();
    // Every handle seen is destroyed by now: whether the probers met one in time is up to the
    // scheduler, so one last probe of each is made here.
    long refusedAtEnd = 0;
    for (auto& r : recent) {
        if (void* h = r.load()) {
            refusedAtEnd += LmGuardedCall<Device>(factory, h, [](Device*) { return LM_OK; }) == LM_E_HANDLE;
        }
    }
    stop = true;
    for (auto& p : probers) p.join();

    EXPECT_EQ(deadSeen.load(), 0) << "a guarded call reached a destroyed object";
    EXPECT_GT(refusedAtEnd, 0) << "destroyed handles are refused";
    EXPECT_LE(factory->MutexPairCount(), 8u) << "pairs are reused, at most as many as were alive at once";
    for (auto& r : recent) {
        if (void* h = r.load()) {
            EXPECT_EQ(factory->GetHandleMutex(h), nullptr);
        }
    }
}

// An object is registered only once its creator has made it; a destroy of a handle the
// registry does not hold (a stale one, or one a racing destroy already took) frees nothing.
TEST(HandleRegistry, AdoptedObjectsAndDestroysOfUnregisteredOnes) {
    CMyHandleFactory* factory = CMyHandleFactory::CreateFactory();
    Device* device = new Device;
    EXPECT_EQ(factory->GetHandleMutex(device), nullptr) << "not reachable while being made";
    factory->DestroyHandle(device);  // not registered: left alone
    EXPECT_EQ(device->magic, Device::kAlive);
    ASSERT_TRUE(factory->AdoptHandle(device));
    EXPECT_NE(factory->GetHandleMutex(device), nullptr);
    EXPECT_FALSE(factory->AdoptHandle<Device>(nullptr));
    // Two destroys racing for the same handle: exactly one frees it (ASan sees a second free).
    std::thread a([&] { factory->DestroyHandle(device); });
    std::thread b([&] { factory->DestroyHandle(device); });
    a.join();
    b.join();
    EXPECT_EQ(factory->GetHandleMutex(device), nullptr);
}

// Allocators hand a freed block of the same size straight back, so without care the next
// handle would get a destroyed one's address, and a second destroy in a user's clean-up would
// end that newer handle.
TEST(HandleRegistry, ADestroyedHandlesAddressIsNeverGivenToALaterHandle) {
    CMyHandleFactory* factory = CMyHandleFactory::CreateFactory();
    Device* first = factory->CreateHandle<Device>();
    ASSERT_NE(first, nullptr);
    Device* stale = first;
    factory->DestroyHandle(first);
    std::vector<Device*> later;
    for (int i = 0; i < 32; ++i) {
        later.push_back(factory->CreateHandle<Device>());
        ASSERT_NE(later.back(), nullptr);
        EXPECT_NE(later.back(), stale) << "handle " << i << " reuses a destroyed handle's address";
    }
    factory->DestroyHandle(stale);  // the stale second destroy
    EXPECT_EQ(LmGuardedCall<Device>(factory, stale, [](Device*) { return LM_OK; }), LM_E_HANDLE);
    for (Device* d : later) {
        EXPECT_NE(factory->GetHandleMutex(d), nullptr) << "a later handle was destroyed";
        auto alive = [](Device* live) { return live->magic == Device::kAlive ? LM_OK : LM_E_HANDLE; };
        EXPECT_EQ(LmGuardedCall<Device>(factory, d, alive), LM_OK);
        factory->DestroyHandle(d);
    }
}

}  // namespace
