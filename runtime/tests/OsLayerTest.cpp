/*
 * Unit tests of the runtime's OS layer from LmRuntime.h: aligned allocation and buffer growth,
 * recursive mutexes, threads, events with timeouts, and small utilities. Each test calls the LM_
 * functions directly and checks their return codes. The null-handle tests fix which code each
 * function gives for nullptr, since these differ from function to function. The Event fixture
 * creates one event per test in SetUp and closes it in TearDown. Timing checks measure with
 * steady_clock through ElapsedMs, with a few milliseconds of slack.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LmRuntime.h"

namespace {

using Clock = std::chrono::steady_clock;

// duration_cast truncates toward zero, so 119.9 ms reads as 119; this is why the lower bounds
// below sit a little under the requested timeout.
long ElapsedMs(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

TEST(AlignedMemory, AlignsZeroFillsAndRefusesOddAlignments) {
    struct Case {
        size_t alignment;
        size_t expected;  // 0: refused
    };
    // Alignments 0, 1 and 2 are expected to be raised to pointer size. Alignments 3 and 48 are
    // refused because they are not powers of two, even though 48 is a multiple of 16.
    const Case cases[] = {{0, sizeof(void*)}, {1, sizeof(void*)}, {2, sizeof(void*)}, {3, 0},
                          {16, 16},           {64, 64},           {4096, 4096},       {48, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        unsigned char* p = static_cast<unsigned char*>(LM_Aligned_Malloc(1000, c.alignment));
        if (c.expected == 0) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        // With alignment 1 on a 64-bit build, expected is 8, so the address must be a multiple of
        // 8.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.expected, 0u);
        std::vector<unsigned char> zeros(1000, 0);
        EXPECT_EQ(memcmp(p, zeros.data(), zeros.size()), 0);
        memset(p, 0xAB, 1000);  // the whole requested size is usable
        LM_Aligned_Free(p);
    }
    EXPECT_EQ(LM_Aligned_Malloc(SIZE_MAX - 4, 64), nullptr);  // size + alignment must not wrap
}

// The buffer is kept when its capacity already covers the request (60 ≤ 100: same pointer,
// capacity stays 100, bytes intact). Otherwise it is replaced by a 64-byte aligned, zero-filled
// buffer of exactly the requested size, and the old contents are lost.
TEST(AlignedMemory, RellocBufferAdaptKeepsLargeEnoughBufferAndReplacesSmallOne) {
    void* buffer = nullptr;
    unsigned int capacity = 0;
    ASSERT_EQ(LM_RellocBufferAdapt(&buffer, 100, &capacity), 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(capacity, 100u);
    memset(buffer, 0x5A, 100);

    void* before = buffer;
    EXPECT_EQ(LM_RellocBufferAdapt(&buffer, 60, &capacity), 0);
    EXPECT_EQ(buffer, before);
    EXPECT_EQ(capacity, 100u);
    EXPECT_EQ(static_cast<unsigned char*>(buffer)[99], 0x5A);

    EXPECT_EQ(LM_RellocBufferAdapt(&buffer, 300, &capacity), 0);
    EXPECT_EQ(capacity, 300u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 64, 0u);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(static_cast<unsigned char*>(buffer)[i], 0) << i;  // old contents gone
    LM_Aligned_Free(buffer);

    // A null address for the buffer pointer is the one case shown that returns -1 instead of 0.
    EXPECT_EQ(LM_RellocBufferAdapt(nullptr, 10, &capacity), -1);
}

#if defined(LM_RT_GEV)
// This GigE variant, built only with LM_RT_GEV, differs when growing: the old 16 bytes are copied
// over and bytes 16 to 63 are zero.
TEST(AlignedMemory, GigEGrowAndKeepCopiesOldContents) {
    unsigned char* buffer = nullptr;
    unsigned int capacity = 0;
    ASSERT_EQ(RellocBufferAdapt(&buffer, 16, &capacity), LM_OK);
    for (int i = 0; i < 16; ++i) buffer[i] = static_cast<unsigned char>(i + 1);
    ASSERT_EQ(RellocBufferAdapt(&buffer, 64, &capacity), LM_OK);
    EXPECT_EQ(capacity, 64u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(buffer[i], i + 1);
    for (int i = 16; i < 64; ++i) EXPECT_EQ(buffer[i], 0);
    LM_Aligned_Free(buffer);
}
#endif

// Two enters followed by one leave must keep the mutex held. The 50 ms sleep gives the other
// thread time to try to enter before the second leave releases it.
TEST(Mutex, RecursiveOwnerBlocksOtherThreadUntilLeftAsOftenAsEntered) {
    pthread_mutex_t mutex;
    ASSERT_EQ(LM_InitializeMutex(&mutex), 0);
    ASSERT_EQ(LM_EnterMutex(&mutex), 0);
    ASSERT_EQ(LM_EnterMutex(&mutex), 0);  // same thread again: no deadlock

    std::atomic<bool> entered{false};
    std::thread other([&] {
        LM_EnterMutex(&mutex);
        entered = true;
        LM_LeaveMutex(&mutex);
    });
    LM_LeaveMutex(&mutex);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered) << "left once after entering twice, yet another thread got in";
    LM_LeaveMutex(&mutex);
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(LM_DeleteMutex(&mutex), 0);
}

// Every mutex call accepts nullptr and returns 0.
TEST(Mutex, NullMutexIsIgnored) {
    EXPECT_EQ(LM_InitializeMutex(nullptr), 0);
    EXPECT_EQ(LM_EnterMutex(nullptr), 0);
    EXPECT_EQ(LM_LeaveMutex(nullptr), 0);
    EXPECT_EQ(LM_DeleteMutex(nullptr), 0);
}

// The handle returned by LM_CreateThread is opaque. It is joined by LM_WaitForThreadEnd (0 once
// the entry has run) and released by LM_DestroyThread (0).
TEST(Thread, RunsEntryWithArgumentAndJoins) {
    std::atomic<int> seen{0};
    auto entry = [](void* arg) -> void* {
        static_cast<std::atomic<int>*>(arg)->store(42);
        return nullptr;
    };
    LM_THREAD_ATTR attr{};
    void* thread = LM_CreateThread(&attr, entry, &seen);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(LM_WaitForThreadEnd(thread), 0);
    EXPECT_EQ(seen.load(), 42);
    EXPECT_EQ(LM_DestroyThread(thread), 0);
}

// LM_EndThread, called inside the entry, ends the thread, so store(2) never runs. A null attribute
// pointer is accepted.
TEST(Thread, EndThreadLeavesEntryEarly) {
    std::atomic<int> stage{0};
    auto entry = [](void* arg) -> void* {
        static_cast<std::atomic<int>*>(arg)->store(1);
        LM_EndThread();
        static_cast<std::atomic<int>*>(arg)->store(2);
        return nullptr;
    };
    void* thread = LM_CreateThread(nullptr, entry, &stage);
    ASSERT_NE(thread, nullptr);
    LM_WaitForThreadEnd(thread);
    LM_DestroyThread(thread);
    EXPECT_EQ(stage.load(), 1);
}

// The null codes are not uniform: destroy gives 1, wait gives 0, and create gives nullptr when
// there is no entry.
TEST(Thread, NullRecords) {
    EXPECT_EQ(LM_DestroyThread(nullptr), 1);
    EXPECT_EQ(LM_WaitForThreadEnd(nullptr), 0);
    EXPECT_EQ(LM_CreateThread(nullptr, nullptr, nullptr), nullptr);
}

// Closing a real event is expected to return 1, unlike the 0 that a null event gives.
class Event : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(m_event = LM_CreateEvent(), nullptr); }
    void TearDown() override { EXPECT_EQ(LM_CloseHandle(m_event), 1); }
    void* m_event = nullptr;
};

// LM_WaitEvent returns 0 when signalled and 1 on timeout. Three sets made before any wait count as
// one pending signal.
TEST_F(Event, SetsBeforeAWaitCoalesceIntoOneWake) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(LM_SetEvent(m_event), 1);
    auto start = Clock::now();
    EXPECT_EQ(LM_WaitEvent(m_event, 100), 0);
    EXPECT_LT(ElapsedMs(start), 90) << "a pending set must satisfy the wait at once";
    start = Clock::now();
    EXPECT_EQ(LM_WaitEvent(m_event, 100), 1) << "sets coalesce: the second wait must time out";
    EXPECT_GE(ElapsedMs(start), 95);
}

TEST_F(Event, UnsetEventTimesOutAfterTheGivenTime) {
    auto start = Clock::now();
    EXPECT_EQ(LM_WaitEvent(m_event, 120), 1);
    long ms = ElapsedMs(start);
    EXPECT_GE(ms, 115);
    // The upper bound only catches a wait that never ends.
    EXPECT_LT(ms, 5000);
}

TEST_F(Event, ZeroOrNegativeTimeoutReturnsAtOnceAndLeavesSignalPending) {
    // -1 is left out here because it means wait without limit. Every other value ≤ 0 returns 0 at
    // once, even though the event was never set.
    for (int ms : {0, -2, -1000}) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(LM_WaitEvent(m_event, ms), 0) << "never set, still 0 at once";
    }
    LM_SetEvent(m_event);
    EXPECT_EQ(LM_WaitEvent(m_event, 0), 0);
    EXPECT_EQ(LM_WaitEvent(m_event, -7), 0);
    auto start = Clock::now();
    EXPECT_EQ(LM_WaitEvent(m_event, 1000), 0) << "the pending set was consumed by a zero wait";
    EXPECT_LT(ElapsedMs(start), 500);
}

TEST_F(Event, InfiniteWaitReturnsAtOnceWhenSetEarlier) {
    LM_SetEvent(m_event);
    EXPECT_EQ(LM_WaitEvent(m_event, -1), 0);
}

// result starts at -1, which matches neither return code, so after 150 ms it shows that the waiter
// has not returned.
TEST_F(Event, InfiniteWaitBlocksUntilAnotherThreadSets) {
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = LM_WaitEvent(m_event, -1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(result.load(), -1) << "-1 must wait without limit";
    LM_SetEvent(m_event);
    waiter.join();
    EXPECT_EQ(result.load(), 0);
}

// A reset returns 1 and drops all five pending sets, so the 50 ms wait times out.
TEST_F(Event, ResetDiscardsPendingSets) {
    for (int i = 0; i < 5; ++i) LM_SetEvent(m_event);
    EXPECT_EQ(LM_ResetEvent(m_event), 1);
    EXPECT_EQ(LM_WaitEvent(m_event, 50), 1);
}

// The 50 ms sleep lets both threads reach their wait before the single set. Exactly one wakes with
// 0; the other times out after 400 ms.
TEST_F(Event, EachSetReleasesAtMostOneWaiter) {
    std::atomic<int> woken{0};
    std::atomic<int> timedOut{0};
    auto wait = [&] { (LM_WaitEvent(m_event, 400) == 0 ? woken : timedOut)++; };
    std::thread a(wait), b(wait);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    LM_SetEvent(m_event);
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 1);
    EXPECT_EQ(timedOut.load(), 1);
}

TEST_F(Event, SetsFromAnotherThreadAreNeverLostWhileTheWaiterLoops) {
    // Producer sets N times; every set either wakes a wait or is folded into a later one, so
    // the waiter sees at least one wake after the last set and never more wakes than sets.
    constexpr int kSets = 2000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 0; i < kSets; ++i) LM_SetEvent(m_event);
        done = true;
    });
    int wakes = 0;
    while (true) {
        // done is read before the wait, so a wait that times out after done was seen began only
        // after the last set. A timeout then proves that no signal is left. Reading done after the
        // wait could end the loop with the last set still unseen.
        bool finished = done.load();
        if (LM_WaitEvent(m_event, 200) == 0)
            ++wakes;
        else if (finished)
            break;
    }
    producer.join();
    EXPECT_GE(wakes, 1);
    EXPECT_LE(wakes, kSets);
}

// Every event call with nullptr gives 0, the wait included.
TEST(EventNull, NullEventGivesZeroEverywhere) {
    EXPECT_EQ(LM_SetEvent(nullptr), 0);
    EXPECT_EQ(LM_ResetEvent(nullptr), 0);
    EXPECT_EQ(LM_WaitEvent(nullptr, 100), 0);
    EXPECT_EQ(LM_CloseHandle(nullptr), 0);
}

// At most size - 1 characters are copied and a terminator is always added. For example, 70 or 64
// characters into 64 give 63, and size 1 gives an empty string.
TEST(Utilities, MystrcpyCutsAndAlwaysTerminates) {
    struct Case {
        size_t sourceLength;
        unsigned size;
        size_t copied;
    };
    const Case cases[] = {{70, 64, 63}, {10, 64, 10}, {63, 64, 63}, {64, 64, 63}, {5, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceLength);
        std::string source(c.sourceLength, 'x');
        std::vector<char> destination(80, '#');
        Mystrcpy(destination.data(), c.size, source.c_str());
        EXPECT_EQ(strlen(destination.data()), c.copied);
        // The destination is prefilled with '#', so the byte at index size shows any write past
        // the limit.
        EXPECT_EQ(destination[c.size], '#') << "wrote past the destination";
    }
}

// Each data byte takes 8 image bytes, so 40 image bytes hold 5 data bytes. One byte short is
// refused with 0 and leaves the image unchanged. Only bit 0 of each image byte may change.
TEST(Utilities, WatermarkRoundTripsAndRefusesShortImage) {
    const unsigned char data[] = {0x00, 0xFF, 0xA5, 0x3C, 0x81};
    std::vector<unsigned char> image(8 * sizeof data);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 37);
    std::vector<unsigned char> original = image;

    EXPECT_EQ(SetWaterMarkInfo(image.data(), static_cast<unsigned>(image.size() - 1), data, sizeof data), 0);
    EXPECT_EQ(image, original);

    ASSERT_EQ(SetWaterMarkInfo(image.data(), static_cast<unsigned>(image.size()), data, sizeof data), 1);
    for (size_t i = 0; i < image.size(); ++i) EXPECT_EQ(image[i] & 0xFE, original[i] & 0xFE);
    unsigned char back[sizeof data] = {};
    ASSERT_EQ(GetWaterMarkInfo(image.data(), static_cast<unsigned>(image.size()), back, sizeof back), 1);
    EXPECT_EQ(memcmp(back, data, sizeof data), 0);
    EXPECT_EQ(SetWaterMarkInfo(nullptr, 100, data, 1), 0);
}

TEST(Utilities, MillisecondsAdvanceWithTime) {
    double a = MyMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    double b = MyMilliseconds();
    // 29 rather than 30 leaves room for rounding of the clock.
    EXPECT_GE(b - a, 29.0);
    EXPECT_EQ(IsDebugged(), 0);
    EXPECT_EQ(SetTime(), 0);
    LM_DebugInfo("%d", 1);  // trace sinks accept anything and do nothing
}

}  // namespace
