/*
 * Exercises the ring-buffer controller CBufCtrl from both ends: a producer takes a spare node,
 * fills it and calls CommitWrite, and a consumer takes the oldest data node, reads it and calls
 * CommitRead, always in that order. Single-threaded cases check how Init sizes the ring, that an
 * uninitialised or refused ring answers null or 0, buffer alignment, zeroing and the per-variant
 * size cap, full-ring refusal, and reallocation of a node's main buffer. Variant-specific cases
 * follow the build's ring rules, and a two-thread run checks that nothing is lost, duplicated or
 * read half-written.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "CBufCtrl.h"
#include "LmRuntimeVariant.h"

namespace {

// The producer's part: fill the spare node (a length marks it filled) and commit.
bool Produce(CBufCtrl& ring, uint32_t value) {
    DATA_NODE* node = ring.GetSpareNode();
    if (!node) return false;
    memcpy(node->pMainBuf, &value, sizeof value);
    node->nMainLen = sizeof value;
    // A null spare node means the ring is full; a CommitWrite that does not return 1 also counts
    // as failure.
    return ring.CommitWrite() == 1;
}

bool Consume(CBufCtrl& ring, uint32_t* value) {
    DATA_NODE* node = ring.GetDataNode();
    if (!node) return false;
    memcpy(value, node->pMainBuf, sizeof *value);
    // Returns false when no filled node is waiting, so callers can use it to drain the ring.
    return ring.CommitRead() == 1;
}

// Waits for the other thread of a pair: retries at once while it is likely running on another
// core, then sleeps. A yield would not do on a loaded machine: each one can hand a whole time slice
// to an unrelated process, so thousands of hand-overs took minutes; a sleeper gets its core back
// soon after it wakes.
class Backoff {
public:
    void Wait() {
        // The first 999 calls return at once; from the 1000th on, each call sleeps 20 microseconds
        // until Reset clears the count.
        if (++m_nIdle >= 1000) std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    void Reset() { m_nIdle = 0; }

private:
    unsigned m_nIdle = 0;
};

int UsableNodes(CBufCtrl& ring) {
    // Fills the ring until Produce fails; the cap of 1000 stops the loop if the ring never reports
    // full.
    int n = 0;
    while (Produce(ring, n) && n < 1000) ++n;
    return n;
}

TEST(BufRing, NodeCountGivesSlotsAndUsableNodes) {
    struct Case {
        uint32_t count;
        int usable;
    };
    // Counts 0 and 120 both yield the 9 usable nodes of the 10-slot ring used below, while 1, 2
    // and 119 yield exactly that many.
    const Case cases[] = {{0, 9}, {120, 9}, {1, 1}, {2, 2}, {119, 119}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        CBufCtrl ring;
        ASSERT_EQ(ring.Init(c.count, 16, 0), LM_OK);
        EXPECT_EQ(UsableNodes(ring), c.usable);
    }
}

TEST(BufRing, ZeroMainSizeIsRefusedAndLeavesNoNodes) {
    CBufCtrl ring;
    // Init takes the node count, main buffer size and side buffer size; a zero main size is
    // refused, and the ring then hands out no nodes.
    EXPECT_EQ(ring.Init(5, 0, 4), LM_E_PARAMETER);
    EXPECT_EQ(ring.GetSpareNode(), nullptr);
    EXPECT_EQ(ring.GetDataNode(), nullptr);
    EXPECT_EQ(ring.CommitRead(), 0);
}

TEST(BufRing, ControllerWithoutListAnswersNothing) {
    CBufCtrl ring;
    EXPECT_EQ(ring.GetSpareNode(), nullptr);
    EXPECT_EQ(ring.CommitWrite(), 0);
    EXPECT_EQ(ring.GetDataNode(), nullptr);
    EXPECT_EQ(ring.CommitRead(), 0);
    DATA_NODE node{};
    // Reallocation is refused with a call-order error while no list exists.
    EXPECT_EQ(ring.RellocNodeMainBuf(&node, 16), LM_E_CALLORDER);
}

TEST(BufRing, BuffersAreAlignedZeroedAndCappedPerLibrary) {
    CBufCtrl ring;
    // Asks for 0x100000 bytes more than the cap: the main size is expected to be cut to the cap,
    // while the side size is kept as asked.
    ASSERT_EQ(ring.Init(1, LmVariant::kRingBufferCap + 0x100000, 100), LM_OK);
    DATA_NODE* node = ring.GetSpareNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->nMainSize, LmVariant::kRingBufferCap);
    EXPECT_EQ(node->nSideSize, 100u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(node->pMainBuf) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(node->pSideBuf) % 64, 0u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(node->pSideBuf[i], 0);
#if defined(LM_RT_U3V)
    EXPECT_EQ(LmVariant::kRingBufferCap, 0x6400000u);
#else
    EXPECT_EQ(LmVariant::kRingBufferCap, 0x3A00000u);
#endif
}

TEST(BufRing, FullRingRefusesUntilOneNodeIsRead) {
    CBufCtrl ring;
    ASSERT_EQ(ring.Init(0, 16, 0), LM_OK);  // 10 slots
    // With 10 slots only 9 can hold data; the tenth Produce finds no spare node.
    for (uint32_t i = 0; i < 9; ++i) ASSERT_TRUE(Produce(ring, i)) << i;
    EXPECT_EQ(ring.GetSpareNode(), nullptr);
    uint32_t v = 99;
    ASSERT_TRUE(Consume(ring, &v));
    // The consumer gets the oldest value first, and reading it frees a spare node.
    EXPECT_EQ(v, 0u);
    EXPECT_NE(ring.GetSpareNode(), nullptr);
}

TEST(BufRing, NodeJustReadKeepsItsDataUntilTheNextCommitRead) {
    CBufCtrl ring;
    ASSERT_EQ(ring.Init(3, 16, 0), LM_OK);
    ASSERT_TRUE(Produce(ring, 7));
    DATA_NODE* held = ring.GetDataNode();
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(ring.CommitRead(), 1);
    // The producer fills everything it can reach; the held node is not among it.
    uint32_t next = 100;
    while (Produce(ring, next)) ++next;
    EXPECT_EQ(next, 103u);
    uint32_t v = 0;
    memcpy(&v, held->pMainBuf, sizeof v);
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(held->nMainLen, sizeof v);
    ASSERT_TRUE(Consume(ring, &v));
    // Consume's CommitRead clears the length of the node read before it.
    EXPECT_EQ(held->nMainLen, 0u) << "the following CommitRead releases the held node";
}

TEST(BufRing, RellocNodeMainBuf) {
    CBufCtrl ring;
    ASSERT_EQ(ring.Init(2, 16, 0), LM_OK);
    DATA_NODE* node = ring.GetSpareNode();
    ASSERT_NE(node, nullptr);
    unsigned char* old = node->pMainBuf;
    // An oversize request fails with a resource error and leaves the old buffer and size
    // untouched.
    EXPECT_EQ(ring.RellocNodeMainBuf(node, LmVariant::kRingBufferCap + 1), LM_E_RESOURCE);
    EXPECT_EQ(node->pMainBuf, old);
    EXPECT_EQ(node->nMainSize, 16u);
    EXPECT_EQ(ring.RellocNodeMainBuf(node, 0), LM_E_PARAMETER);
    EXPECT_EQ(ring.RellocNodeMainBuf(nullptr, 8), LM_E_PARAMETER);

    node->nMainLen = 5;
    // A successful reallocation resets the filled length to 0 and gives a 64-byte-aligned, zeroed
    // buffer.
    ASSERT_EQ(ring.RellocNodeMainBuf(node, 4096), LM_OK);
    EXPECT_EQ(node->nMainSize, 4096u);
    EXPECT_EQ(node->nMainLen, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(node->pMainBuf) % 64, 0u);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(node->pMainBuf[i], 0);

    DATA_NODE bare{};
    // A zero-initialised node that never came from the ring is refused as a call-order error.
    EXPECT_EQ(ring.RellocNodeMainBuf(&bare, 8), LM_E_CALLORDER);
}

#if LM_RT_RING_GEV_RULES
TEST(BufRing, GigERingCommitsOnlyFilledNodes) {
    CBufCtrl ring;
    ASSERT_EQ(ring.Init(3, 16, 0), LM_OK);
    DATA_NODE* node = ring.GetSpareNode();
    ASSERT_NE(node, nullptr);
    // Under these rules a node whose nMainLen is still 0 is not committed and nothing becomes
    // readable.
    EXPECT_EQ(ring.CommitWrite(), 0) << "an empty node must not be committed";
    EXPECT_EQ(ring.GetDataNode(), nullptr);
    node->nMainLen = 1;
    EXPECT_EQ(ring.CommitWrite(), 1);
    EXPECT_EQ(ring.GetDataNode(), node);
}

TEST(BufRing, GigEExTwinsWrapOverAllEntries) {
    CBufCtrl ring;
    ASSERT_EQ(ring.Init(0, 16, 0), LM_OK);  // 10 slots, 11 entries
    int filled = 0;
    while (DATA_NODE* node = ring.GetSpareNodeEx()) {
        node->nMainLen = 1;
        ASSERT_EQ(ring.CommitWriteEx(), 1);
        // The cap of 20 ends the loop if the Ex functions never report full.
        if (++filled > 20) break;
    }
    EXPECT_EQ(filled, 10);
    // CommitReadEx succeeds here without a preceding GetDataNodeEx, and one read is enough for a
    // spare node to reappear.
    EXPECT_EQ(ring.CommitReadEx(), 1);
    EXPECT_NE(ring.GetSpareNodeEx(), nullptr);
}
#else
TEST(BufRing, CountAndOffsetFollowThePositions) {
    CBufCtrl ring;
    ASSERT_EQ(ring.Init(0, 16, 0), LM_OK);  // S = 10
    EXPECT_EQ(ring.GetDataNodeCount(), 0u);
    EXPECT_EQ(ring.GetOffsetDataNode(0), nullptr);
    EXPECT_EQ(ring.GetOffsetDataNode(3), nullptr);
    uint32_t v;
    // Move both positions to 8, then write four more: W wraps to 2 while R stays at 8.
    for (uint32_t i = 0; i < 8; ++i) {
        ASSERT_TRUE(Produce(ring, i));
        ASSERT_TRUE(Consume(ring, &v));
    }
    for (uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(Produce(ring, 100 + i));
    EXPECT_EQ(ring.GetDataNodeCount(), 4u);
    EXPECT_EQ(ring.GetOffsetDataNode(0), ring.GetDataNode());
    // Offsets count from the read position, so offset 3 is the fourth unread node, value 103;
    // offset 11 lies beyond both the 4 unread nodes and the 10 slots.
    DATA_NODE* third = ring.GetOffsetDataNode(3);
    ASSERT_NE(third, nullptr);
    memcpy(&v, third->pMainBuf, sizeof v);
    EXPECT_EQ(v, 103u);
    EXPECT_EQ(ring.GetOffsetDataNode(11), nullptr);
}
#endif

TEST(BufRing, ProducerAndConsumerThreadsLoseAndDuplicateNothing) {
    // Small ring, many records: it wraps thousands of times and runs full and empty often.
    constexpr uint32_t kRecords = 60000;
    constexpr uint32_t kPayload = 256;
    CBufCtrl ring;
    // Four nodes of 256 bytes main and 4 bytes side.
    ASSERT_EQ(ring.Init(4, kPayload, 4), LM_OK);

    std::atomic<bool> producerDone{false};
    std::thread producer([&] {
        struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag.store(true, std::memory_order_release); }
        } done{producerDone};  // also when an assertion ends the producer early
        Backoff backoff;
        for (uint32_t seq = 0; seq < kRecords;) {
            DATA_NODE* node = ring.GetSpareNode();
            if (!node) {
                backoff.Wait();
                continue;
            }
            backoff.Reset();
            // Each record is stamped with its sequence number at the start of both buffers, and
            // the rest of the main buffer is filled with the low byte of that number, so a
            // half-written node shows up as mismatched bytes.
            memset(node->pMainBuf, static_cast<int>(seq & 0xFF), kPayload);
            memcpy(node->pMainBuf, &seq, sizeof seq);
            memcpy(node->pSideBuf, &seq, sizeof seq);
            node->nMainLen = kPayload;
            // A failing assertion here returns only from the producer lambda; the Done guard above
            // still sets the flag, so the consumer does not wait forever.
            ASSERT_EQ(ring.CommitWrite(), 1);
            ++seq;
        }
    });

    uint32_t expected = 0;
    uint32_t torn = 0;
    Backoff backoff;
    while (expected < kRecords) {
        // Read before looking at the ring: once it is set, everything the producer wrote is visible.
        const bool producerStopped = producerDone.load(std::memory_order_acquire);
        DATA_NODE* node = ring.GetDataNode();
        if (!node) {
            // Stops only if the producer had finished before this empty look; the shortfall is
            // then reported after the join.
            if (producerStopped) break;
            backoff.Wait();
            continue;
        }
        backoff.Reset();
        uint32_t seq = 0, side = 0;
        memcpy(&seq, node->pMainBuf, sizeof seq);
        memcpy(&side, node->pSideBuf, sizeof side);
        ASSERT_EQ(seq, expected) << "lost or duplicated node";
        ASSERT_EQ(side, expected);
        ASSERT_EQ(node->nMainLen, kPayload);
        // Starts after the sequence bytes, which hold the full number rather than the fill byte.
        for (uint32_t i = sizeof seq; i < kPayload; ++i)
            if (node->pMainBuf[i] != (seq & 0xFF)) ++torn;
        ASSERT_EQ(ring.CommitRead(), 1);
        ++expected;
    }
    producer.join();
    EXPECT_EQ(expected, kRecords) << "the producer stopped early";
    EXPECT_EQ(torn, 0u) << "the consumer saw a node the producer was still filling";
    // Every committed record has been read, so the ring must be empty.
    EXPECT_EQ(ring.GetDataNode(), nullptr);
}

}  // namespace
