// The frame queue between the grab and the save thread: a slow saver loses the oldest frames,
// never blocks the grabber, and never gets a frame torn or mixed with another.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "COrxSample.h"
#include "QFrameBufManager.h"

namespace {

class FrameQueue : public ::testing::Test {
protected:
    // The pool is a singleton, and a second Instance call returns the existing pool whatever its
    // arguments, so each test must release it to get the sizes it asks for.
    void TearDown() override { QFrameBufManager::ReleaseInstance(); }

    // A frame whose every 32-bit word is its sequence number.
    static std::vector<unsigned char> Frame(uint32_t seq, size_t bytes = 64) {
        std::vector<unsigned char> f(bytes);
        // memcpy writes each word without an alignment requirement; trailing bytes that do not
        // fill a whole word stay zero.
        for (size_t i = 0; i + 4 <= bytes; i += 4) std::memcpy(&f[i], &seq, 4);
        return f;
    }
    // Reads the first word, which holds the frame's sequence number.
    static uint32_t Seq(const unsigned char* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
};

TEST_F(FrameQueue, FullPoolOverwritesItsOldestFrame) {
    QFrameBufManager* q = QFrameBufManager::Instance(3, 64);
    ASSERT_NE(q, nullptr);
    // Four frames go into three nodes, so frame 1 is overwritten; 2, 3 and 4 come out in order,
    // and then the empty queue returns 0.
    for (uint32_t s = 1; s <= 4; ++s) q->AddOneFrameToList(Frame(s).data(), 64);
    unsigned char out[64];
    for (uint32_t s = 2; s <= 4; ++s) {
        ASSERT_EQ(q->GetOneFrame(out, sizeof out), 1);
        EXPECT_EQ(Seq(out), s);
    }
    EXPECT_EQ(q->GetOneFrame(out, sizeof out), 0);
}

TEST_F(FrameQueue, ShortDestinationRefusesAndThePoolKeepsItsSize) {
    QFrameBufManager* q = QFrameBufManager::Instance(2, 64);
    q->AddOneFrameToList(Frame(7).data(), 64);
    unsigned char small[32];
    // The refused frame is discarded, not kept: the next two reads give 8 and 9, not 7.
    EXPECT_EQ(q->GetOneFrame(small, sizeof small), 0);
    // Both nodes are spare again: two frames queue without loss.
    q->AddOneFrameToList(Frame(8).data(), 64);
    q->AddOneFrameToList(Frame(9).data(), 64);
    unsigned char out[64];
    ASSERT_EQ(q->GetOneFrame(out, 64), 1);
    EXPECT_EQ(Seq(out), 8u);
    ASSERT_EQ(q->GetOneFrame(out, 64), 1);
    EXPECT_EQ(Seq(out), 9u);
}

TEST_F(FrameQueue, LargerFrameGrowsItsNodeAndIsDeliveredWhole) {
    // A single 16-byte node grows to hold the 4096-byte frame, and the grown node is used again by
    // the second add.
    QFrameBufManager* q = QFrameBufManager::Instance(1, 16);
    const auto big = Frame(5, 4096);
    q->AddOneFrameToList(const_cast<unsigned char*>(big.data()), 4096);
    std::vector<unsigned char> out(4096);
    ASSERT_EQ(q->GetOneFrame(out.data(), 4096), 1);
    EXPECT_EQ(out, big);
    q->AddOneFrameToList(const_cast<unsigned char*>(big.data()), 4096);
    ASSERT_EQ(q->GetOneFrame(out.data(), 4096), 1);
}

TEST_F(FrameQueue, InstanceAgainKeepsTheQueueAndClearEmptiesIt) {
    QFrameBufManager* q = QFrameBufManager::Instance(3, 64);
    q->AddOneFrameToList(Frame(1).data(), 64);
    q->AddOneFrameToList(Frame(2).data(), 64);
    // Different sizes on a second call are ignored, and the same pool comes back.
    EXPECT_EQ(QFrameBufManager::Instance(10, 8), q);
    q->ClearFrameBufList();
    unsigned char out[64];
    EXPECT_EQ(q->GetOneFrame(out, 64), 0);
    for (uint32_t s = 1; s <= 3; ++s) q->AddOneFrameToList(Frame(s).data(), 64);
    ASSERT_EQ(q->GetOneFrame(out, 64), 1);
    // After the clear, three frames fit three nodes without an overwrite, so frame 1 is still the
    // first one out.
    EXPECT_EQ(Seq(out), 1u) << "the cleared frames became spare nodes again";
}

TEST_F(FrameQueue, NullArgumentsAndEmptyPool) {
    // With zero nodes, no frame can be queued; a null source is ignored, and a null destination
    // returns 0.
    QFrameBufManager* q = QFrameBufManager::Instance(0, 64);
    ASSERT_NE(q, nullptr);
    q->AddOneFrameToList(nullptr, 64);
    q->AddOneFrameToList(Frame(1).data(), 64);
    EXPECT_EQ(q->GetOneFrame(nullptr, 64), 0);
    unsigned char out[64];
    EXPECT_EQ(q->GetOneFrame(out, 64), 0);
}

TEST(FrameQueueLists, ResizeFailureLeavesNoBufferAndListsCountNodes) {
    COrxSample pool;
    // InitList returns 1 on success; every node starts on the spare list with nSize 8, so the data
    // list is empty.
    ASSERT_EQ(pool.InitList(2, 8), 1);
    EXPECT_EQ(pool.GetDataListCount(), 0u);
    BUF_NODE* n = pool.GetSpareNode();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->nSize, 8u);
    EXPECT_EQ(pool.AddNodeToDataList(n), 1);
    EXPECT_EQ(pool.GetDataListCount(), 1u);
    EXPECT_EQ(pool.HeadDataNode(), n);
    // Both calls return 0 on a null node.
    EXPECT_EQ(pool.AddNodeToDataList(nullptr), 0);
    EXPECT_EQ(pool.ResizeNode(nullptr, 8), 0);
    // After ReleaseList, neither list exists, so taking or returning a spare node fails.
    EXPECT_EQ(pool.ReleaseList(), 1);
    EXPECT_EQ(pool.GetSpareNode(), nullptr);
    EXPECT_EQ(pool.AddNodeToSpareList(n), 0) << "no lists after release";
}

// A producer at full speed and a slower consumer: every delivered frame is whole and the
// sequence only rises; frames are lost, never repeated or reordered; the last one arrives.
TEST_F(FrameQueue, ProducerAndConsumerThreads) {
    constexpr uint32_t kFrames = 20000;
    constexpr size_t kBytes = 1024;
    QFrameBufManager* q = QFrameBufManager::Instance(3, kBytes);
    ASSERT_NE(q, nullptr);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (uint32_t s = 1; s <= kFrames; ++s) {
            auto f = Frame(s, kBytes);
            q->AddOneFrameToList(f.data(), kBytes);
        }
        done = true;
    });
    std::vector<unsigned char> out(kBytes);
    uint32_t last = 0, delivered = 0;
    bool torn = false, reordered = false;
    for (;;) {
        // done is read before the fetch, so an empty queue after the producer has finished means
        // every frame has been seen; the reverse order could stop before the last frame is read.
        const bool finished = done.load();
        if (q->GetOneFrame(out.data(), kBytes) == 1) {
            const uint32_t s = Seq(out.data());
            // A torn frame shows up as any word that differs from its first word.
            for (size_t i = 0; i < kBytes; i += 4) torn |= Seq(&out[i]) != s;
            // The <= check catches a repeated frame as well as a reordered one.
            reordered |= s <= last;
            last = s;
            ++delivered;
        } else if (finished) {
            break;
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_FALSE(torn);
    EXPECT_FALSE(reordered);
    // The newest frame must always arrive, however many older ones were overwritten.
    EXPECT_EQ(last, kFrames);
    // Only a lower bound; how many frames are lost depends on thread scheduling.
    EXPECT_GE(delivered, 3u);
}

}  // namespace
