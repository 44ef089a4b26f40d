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

// A device object that counts the storage it holds and knows which handle it was made for.
struct Counted {
    static std::atomic<long> storage;
    static void* operator new(size_t size, const std::nothrow_t&) noexcept {
        void* p = ::operator new(size, std::nothrow);
        if (p) ++storage;
        return p;
    }
    static void operator delete(void* p) noexcept {
        --storage;
        ::operator delete(p);
    }
    explicit Counted(int id) : id(id) {}
    ~Counted() { magic = 0; }
    uint32_t magic = Device::kAlive;
    int id;
    int calls = 0;
};
std::atomic<long> Counted::storage{0};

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
    factory.MapHandleMutex(&a, &a);
    factory.MapHandleMutex(&b, &b);
    factory.MapHandleMutex(&c, &c);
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

    factory.MapHandleMutex(&d, &d);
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
    int object = 0;
    factory.MapHandleMutex(nullptr, &object);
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

    void* handle = factory->CreateHandle<Device>();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(LmGuardedCall<Device>(factory, handle, [](Device* d) {
                  ++d->calls;
                  return LM_OK;
              }),
              LM_OK);
    CLMMutex* formerMutex = factory->GetHandleMutex(handle);
    factory->DestroyHandle<Device>(handle);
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
    void* handle = factory->CreateHandle<Device>();
    CLMMutex* mutex = factory->GetHandleMutex(handle);
    ASSERT_NE(mutex, nullptr);

    // The destroy runs under the handle mutex, as the exported destroy does.
    EXPECT_EQ(LmGuardedCall<Device>(factory, handle, [&](Device*) {
                  factory->DestroyHandle<Device>(handle);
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
            void* device = factory->CreateHandle<Device>();
            ASSERT_NE(device, nullptr);
            recent[rng() % kSlots].store(device);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(LmGuardedCall<Device>(factory, device, [](Device* d) {
                              ++d->calls;
                              return LM_OK;
                          }),
                          LM_OK);
            LmGuardedCall<Device>(factory, device, [&](Device*) {
                factory->DestroyHandle<Device>(device);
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
    factory->DestroyHandle<Device>(device);  // not registered: left alone
    EXPECT_EQ(device->magic, Device::kAlive);
    void* handle = factory->AdoptHandle(device);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(factory->GetHandleMutex(handle), nullptr);
    EXPECT_EQ(factory->AdoptHandle<Device>(nullptr), nullptr);
    // Two destroys racing for the same handle: exactly one frees it (ASan sees a second free).
    std::thread a([&] { factory->DestroyHandle<Device>(handle); });
    std::thread b([&] { factory->DestroyHandle<Device>(handle); });
    a.join();
    b.join();
    EXPECT_EQ(factory->GetHandleMutex(handle), nullptr);
}

// Allocators hand a freed block of the same size straight back, so a handle that was its
// object's address would soon be a later handle's too, and a second destroy in a user's
// clean-up would end that newer handle.
TEST(HandleRegistry, ADestroyedHandleIsNeverGivenToALaterHandle) {
    CMyHandleFactory* factory = CMyHandleFactory::CreateFactory();
    void* stale = factory->CreateHandle<Device>();
    ASSERT_NE(stale, nullptr);
    factory->DestroyHandle<Device>(stale);
    std::vector<void*> later;
    for (int i = 0; i < 32; ++i) {
        later.push_back(factory->CreateHandle<Device>());
        ASSERT_NE(later.back(), nullptr);
        EXPECT_NE(later.back(), stale) << "handle " << i << " is a destroyed handle";
    }
    factory->DestroyHandle<Device>(stale);  // the stale second destroy
    EXPECT_EQ(LmGuardedCall<Device>(factory, stale, [](Device*) { return LM_OK; }), LM_E_HANDLE);
    for (void* d : later) {
        EXPECT_NE(factory->GetHandleMutex(d), nullptr) << "a later handle was destroyed";
        auto alive = [](Device* live) { return live->magic == Device::kAlive ? LM_OK : LM_E_HANDLE; };
        EXPECT_EQ(LmGuardedCall<Device>(factory, d, alive), LM_OK);
        factory->DestroyHandle<Device>(d);
    }
}

// A service that reconnects a flapping camera destroys a handle every few seconds for as long
// as it runs: the storage of every destroyed object goes back, and what the registry keeps is
// the pairs of the handles alive at once; every destroyed handle is still refused.
TEST(HandleRegistry, DestroyedObjectsStorageGoesBackAndTheirHandlesStayRefused) {
    CMyHandleFactory* factory = CMyHandleFactory::CreateFactory();
    const size_t pairs = factory->MutexPairCount();
    void* other = factory->CreateHandle<Counted>(-1);  // alive throughout
    ASSERT_NE(other, nullptr);
    constexpr int kCycles = 20000;
    std::vector<void*> stale;
    stale.reserve(kCycles);
    const long storageBefore = Counted::storage.load();
    for (int i = 0; i < kCycles; ++i) {
        void* handle = factory->CreateHandle<Counted>(i);
        ASSERT_NE(handle, nullptr);
        factory->DestroyHandle<Counted>(handle);
        stale.push_back(handle);
    }
    EXPECT_EQ(Counted::storage.load(), storageBefore) << "destroyed objects' storage is kept";
    EXPECT_LE(factory->MutexPairCount(), pairs + 2);
#if LM_RT_REGISTRY_SIGNALS
    EXPECT_LE(factory->SignalPairCount(), pairs + 2);
#endif

    void* live = factory->CreateHandle<Counted>(kCycles);
    int refused = 0, alias = 0;
    for (void* handle : stale) {
        alias += handle == live;
        factory->DestroyHandle<Counted>(handle);  // a stale second destroy
        refused += LmGuardedCall<Counted>(factory, handle, [](Counted*) { return LM_OK; }) == LM_E_HANDLE;
    }
    EXPECT_EQ(alias, 0) << "a destroyed handle's value was given to the live one";
    EXPECT_EQ(refused, kCycles);
    auto idOf = [&](void* handle) {
        int id = -2;
        LmGuardedCall<Counted>(factory, handle, [&](Counted* c) {
            id = c->id;
            return LM_OK;
        });
        return id;
    };
    EXPECT_EQ(idOf(live), kCycles) << "a stale destroy ended the live handle";
    EXPECT_EQ(idOf(other), -1);
    factory->DestroyHandle<Counted>(live);
    factory->DestroyHandle<Counted>(other);
}

// Handle values come from a count as wide as a pointer: only after that many handles does a
// value come round again (about four thousand million on 32 bits), and a value whose handle
// is still alive then is passed over.
TEST(HandleRegistry, AValueComesRoundOnlyAfterTheWholeCountAndNeverToALiveHandle) {
    CHandleFactory factory;
    int a = 0, b = 0, c = 0;
    void* live = factory.NewHandle();
    ASSERT_TRUE(factory.MapHandleMutex(live, &a));
    void* destroyed = factory.NewHandle();
    ASSERT_TRUE(factory.MapHandleMutex(destroyed, &b));
    EXPECT_NE(destroyed, live);
    factory.UnmapHandleMutex(destroyed);
    // The next count would be the live handle's again.
    factory.SkipHandles(~uintptr_t(0) - 1);
    void* next = factory.NewHandle();
    EXPECT_NE(next, live) << "a live handle's value was given out twice";
    EXPECT_EQ(next, destroyed) << "the value after it comes round";
    ASSERT_TRUE(factory.MapHandleMutex(next, &c));
    CLMMutex* liveMutex = factory.GetHandleMutex(live);
    CLMMutex* nextMutex = factory.GetHandleMutex(next);
    ASSERT_NE(liveMutex, nullptr);
    ASSERT_NE(nextMutex, nullptr);
    EXPECT_EQ(factory.GetHandleObject(liveMutex, live), &a);
    EXPECT_EQ(factory.GetHandleObject(nextMutex, next), &c);
}

// One thread makes a handle, lets callers reach it, and destroys it under their calls, again
// and again; the callers call the newest handle and older, destroyed ones. The storage of a
// destroyed object is soon a later object's, so a call that got past the guard with a stale
// handle would meet the wrong id; one that reached a freed object is reported by the sanitizers.
TEST(HandleRegistry, CallsRacingTheDestroyReachOnlyTheirOwnLiveObject) {
    CMyHandleFactory* factory = CMyHandleFactory::CreateFactory();
    constexpr int kRounds = 1500;
    std::vector<std::atomic<void*>> handles(kRounds);
    std::atomic<int> made{0};
    std::atomic<bool> done{false};
    std::atomic<long> reached{0}, refused{0}, wrong{0}, dead{0};

    auto caller = [&](int seed) {
        std::mt19937 rng(seed);
        while (!done.load()) {
            const int n = made.load();
            if (n == 0) continue;
            // The newest handle half of the time, else any older one.
            const int round = rng() % 2 ? n - 1 : static_cast<int>(rng() % n);
            void* handle = handles[round].load();
            const uint32_t rc = LmGuardedCall<Counted>(factory, handle, [&](Counted* c) {
                if (c->magic != Device::kAlive) ++dead;
                if (c->id != round) ++wrong;
                ++c->calls;
                return LM_OK;
            });
            if (rc == LM_OK)
                ++reached;
            else if (rc == LM_E_HANDLE)
                ++refused;
            else
                ++wrong;
        }
    };
    std::vector<std::thread> callers;
    for (int i = 0; i < 3; ++i) callers.emplace_back(caller, 7 + i);

    for (int round = 0; round < kRounds; ++round) {
        void* handle = factory->CreateHandle<Counted>(round);
        ASSERT_NE(handle, nullptr);
        handles[round].store(handle);
        const long before = reached.load();
        made.store(round + 1);
        // Lets a call or two in (bounded, in case the callers get no time at all).
        for (int spin = 0; spin < 10000 && reached.load() < before + 2; ++spin) std::this_thread::yield();
        EXPECT_EQ(LmGuardedCall<Counted>(factory, handle, [&](Counted*) {
                      factory->DestroyHandle<Counted>(handle);
                      return LM_OK;
                  }),
                  LM_OK);
    }
    done = true;
    for (auto& t : callers) t.join();

    EXPECT_EQ(wrong.load(), 0) << "a call reached an object not made for its handle";
    EXPECT_EQ(dead.load(), 0) << "a call reached a destroyed object";
    EXPECT_GT(reached.load(), 0);
    EXPECT_GT(refused.load(), 0);
}

}  // namespace
