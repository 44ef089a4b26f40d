// The blocks of one stream being received, each found by its id, kept in the
// order they began; and what a block that is not among them starts. Only
// bookkeeping: the receiver keeps each block's bytes in a node of its ring,
// and a block here is known by that node's index.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace lm {
namespace gvsp {

class CGvspBlockTable {
 public:
  // Blocks further apart than this are not of one run of the camera's blocks:
  // neither a late packet nor the next block of one another.
  static constexpr int64_t kWindow = 64;
  // Blocks handed out or dropped whose late packets are known as such.
  static constexpr uint32_t kFinishedKept = 128;
  // How late a packet sent once may come after the packets sent around it;
  // a block's own leader comes no later after the block's end.
  static constexpr int64_t kReorderMs = 5;

  struct Block {
    uint64_t id = 0;
    uint32_t highest = 0;    // highest packet id seen
    uint32_t requested = 0;  // packets asked for again
    // Its end is known (its trailer came, a block after it closed it, or the
    // stream fell silent); its time-out runs from then.
    bool closed = false;
    // Closed without waiting for anything: it goes out as it stands.
    bool expired = false;
    // A leader of the camera counting again onto its id ended it: the packets
    // of that id after it are the new block's, even where that found no node.
    bool superseded = false;
    int64_t closedMs = 0;
    int64_t lastMs = 0;     // when its latest packet came
    int64_t lastSentMs = 0; // and its latest one sent for the first time
    uint64_t lastSentAt = 0; // (the stream's packet that was)
    uint64_t beganAt = 0;   // the stream's packet it began with
    // The stream's packet it was first heard with: before beganAt when its
    // first packets found no node, a moment before.
    uint64_t heardAt = 0;
    // Packet ranges asked for again, and when.
    struct Asked {
      uint32_t first, last;
      int64_t ms;
    };
    std::vector<Asked> askedFor;
    bool AskedFor(uint32_t p) const { return AskedSince(askedFor, p, INT64_MIN); }
    bool AskedSince(uint32_t p, int64_t since) const { return AskedSince(askedFor, p, since); }
    // Packet p is in a range of `asked` asked for at `since` or later.
    static bool AskedSince(const std::vector<Asked>& asked, uint32_t p, int64_t since) {
      for (const Asked& r : asked)
        if (r.first <= p && p <= r.last && r.ms >= since) return true;
      return false;
    }

    uint64_t leaderHash = 0;   // of its own leader's bytes (0 before it came)
    bool leaderFirst = false;  // it began with that leader
    uint64_t leaderStamp = 0;  // the time stamp its leader told (0: none)
  };

  // What a packet of a block not in progress is (rules 1-3 at the head of
  // CGigEVisionGVSP.cpp).
  enum class Start {
    Next,      // the camera's next block, or one it went on to: the stream follows it
    Apart,     // any other block: it closes none
    Finished,  // a late packet, copy or answer of a block handed out or dropped: it begins nothing
  };
  struct Verdict {
    Start start = Start::Apart;
    // Apart, a leader the camera counted again with: the blocks before it
    // are not being sent any more.
    bool countedAgain = false;
  };

  // For a ring of `nodes` nodes, with nothing received.
  void Reset(uint32_t nodes);

  // The node of the block in progress with this id, or -1. Newest first: most
  // packets are of the block the camera is sending. A block the camera
  // counted again onto takes none of them.
  int Find(uint64_t id) const {
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
      if (m_blocks[*it].id == id && !m_blocks[*it].superseded) return *it;
    return -1;
  }

  // Every packet of the stream, before it goes to its block.
  void CountPacket() { ++m_packets; }
  // The packet just counted went to the block in progress at `node` (or to
  // no node: -1) with this id, at `now`, and was news: neither refused nor a
  // copy of one received. A packet sent again answers a request: it tells
  // nothing of where the camera is.
  void NotePacket(int node, uint64_t id, int64_t now, bool resent) {
    if (node >= 0) m_blocks[node].lastMs = now;
    if (node >= 0 && !resent) {
      m_blocks[node].lastSentMs = now;
      m_blocks[node].lastSentAt = m_packets;
    }
    if (id == m_position && !resent) {
      m_positionPacket = m_packets;
      m_positionMs = now;
    }
  }

  // `leaderHash`: of a leader sent first-hand, else 0; `resent`: marked as an
  // answer; `silent`: after a silence (a new acquisition); `idle`: the latest
  // look that found nothing queued (the packet came after it); `now`: when it
  // is taken; `askedSince`: its finished block's requests since are young.
  Verdict Classify(uint64_t id, bool extended, uint32_t packetId, uint64_t leaderHash, bool resent, bool silent,
                   int64_t idle, int64_t now, int64_t askedSince) const;

  // The blocks in progress that the next block closes: every one begun
  // before it.
  template <class F>
  void ForEachClosedBy(F close) {
    for (int node : m_order)
      if (!m_blocks[node].closed) close(node);
  }

  // The stream's position moves to the next block `id`, whose packet was just counted.
  void Follow(uint64_t id) {
    m_position = id;
    m_positionPacket = m_positionBeganAt = m_packets;
  }

  // A packet of block `id` was just counted and found no node for it.
  void NoteUnplaced(uint64_t id, int64_t now);
  // A block whose packets found no node, no more than kReorderMs apart until
  // now, was heard first with the first of them.
  void Begin(int node, uint64_t id, uint32_t packetId, int64_t now);
  void Close(int node, int64_t now) {
    Block& b = m_blocks[node];
    if (b.closed) return;
    b.closed = true;
    b.closedMs = now;
  }
  // Handed out or dropped: no longer in progress, and its late packets are
  // known (unless `remember` is false: its id stays free for the camera).
  void Finish(int node, bool remember = true);
  // After a silence: a new acquisition may use every id again.
  void ForgetFinished();

  Block& At(int node) { return m_blocks[node]; }
  const Block& At(int node) const { return m_blocks[node]; }
  bool InProgress(int node) const { return node >= 0 && std::size_t(node) < m_inProgress.size() && m_inProgress[node]; }
  // In progress, oldest first.
  const std::vector<int>& Order() const { return m_order; }
  bool Empty() const { return m_order.empty(); }
  bool HeadClosed() const { return !m_order.empty() && m_blocks[m_order.front()].closed; }
  // `stamp` lies between the times told by the nearest blocks before and
  // after `id` (as NearestStamp; the block after must tell one): it is the
  // time of `id`'s own frame, not of a camera counting again since.
  bool StampWithin(uint64_t id, bool extended, uint64_t stamp) const;
  // A block began after the stream's packet `at` (in progress, or finished a
  // while ago) of an id up to kWindow before `id`, or telling a time no earlier than the
  // block before `id` told, while `stamp` (0: none) lies outside the two: the
  // camera counted again since. `answerStamp`: the time told by a leader that
  // may answer a request (0: none); a block of an id before it telling a
  // later time (telling none: the nearest block after it that tells one) was
  // made after that leader's frame.
  bool CountedAgainSince(uint64_t id, bool extended, uint64_t at, uint64_t stamp, uint64_t answerStamp) const;
  // The camera's newest block (0 before the first).
  uint64_t Position() const { return m_position; }

 private:
  // The time stamp told by the leader of the nearest block before `id` (or
  // after it) that is in progress or finished a while ago, and told one; else 0.
  uint64_t NearestStamp(uint64_t id, bool extended, bool after) const;
  struct Finished {
    uint64_t id = 0;
    uint64_t beganAt = 0;
    uint64_t leaderHash = 0;
    int64_t lastMs = 0;
    uint64_t leaderStamp = 0;
    uint64_t finishedAt = 0;  // the stream's packet it was finished at
    std::vector<Block::Asked> askedFor;
    bool leaderFirst = false;
  };
  // The finished block of this id (the latest), or null.
  const Finished* FindFinished(uint64_t id) const;
  // The k-th newest finished block kept (0: the newest).
  const Finished& NewestFinished(uint32_t k) const {
    return m_finished[(m_finishedNext + uint32_t(m_finished.size()) - 1 - k) % m_finished.size()];
  }
  void Keep(Finished f);

  std::vector<Block> m_blocks;         // by node
  std::vector<uint8_t> m_inProgress;   // by node
  std::vector<int> m_order;            // nodes of the blocks in progress, in the order they began
  std::vector<Finished> m_finished;    // ring of the latest finished blocks
  // Blocks heard that found no node: when first (the stream's packet) and
  // latest (ms). A few, the oldest given up.
  struct Unplaced {
    uint64_t id = 0;
    uint64_t heardAt = 0;
    int64_t lastMs = 0;
  };
  static constexpr std::size_t kUnplacedKept = 16;
  std::vector<Unplaced> m_unplaced;
  uint32_t m_finishedNext = 0;
  uint64_t m_position = 0;
  uint64_t m_packets = 0;         // packets of the stream counted
  uint64_t m_positionPacket = 0;  // the latest of them that was news of the position's block
  int64_t m_positionMs = 0;       // and when it came
  uint64_t m_positionBeganAt = 0; // the one the camera went on to the position with
};

}  // namespace gvsp
}  // namespace lm
