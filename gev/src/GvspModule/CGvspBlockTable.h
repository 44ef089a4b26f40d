// The blocks of one stream being received, each found by its id, kept in the
// order they began; and what a block that is not among them starts. Only
// bookkeeping: the receiver keeps each block's bytes in a node of its ring,
// and a block here is known by that node's index.
#pragma once
#include <cstddef>
#include <cstdint>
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

  struct Block {
    uint64_t id = 0;
    uint32_t highest = 0;    // highest packet id seen
    uint32_t requested = 0;  // packets asked for again
    // Its end is known (its trailer came, a block after it closed it, or the
    // stream fell silent); its time-out runs from then.
    bool closed = false;
    int64_t closedMs = 0;
    uint64_t began = 0;  // blocks begun before it, and it
  };

  // What a packet of a block not in progress is.
  enum class Start {
    // The camera's next block: of the stream's position, or of a block begun
    // since the position was set (the camera went on from a block far from
    // it). The stream follows it, and it closes the blocks before it.
    Next,
    // Any other block (an outage's, a camera counting again, a block sent out
    // of order, a stray id): it closes none.
    Apart,
    Finished,  // a late packet of a block handed out or dropped
  };

  // For a ring of `nodes` nodes, with nothing received.
  void Reset(uint32_t nodes);

  // The node of the block in progress with this id, or -1. Newest first: most
  // packets are of the block the camera is sending.
  int Find(uint64_t id) const {
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
      if (m_blocks[*it].id == id) return *it;
    return -1;
  }

  // `freshLeader`: the packet is a block's leader sent for the first time, as
  // a camera starts each block.
  Start Classify(uint64_t id, bool extended, bool freshLeader) const;

  // The blocks in progress that the next block `id` closes: every one begun
  // before it, but those a little ahead of it (sent before it out of order).
  template <class F>
  void ForEachClosedBy(uint64_t id, bool extended, F close) {
    for (int node : m_order) {
      const Block& b = m_blocks[node];
      const int64_t d = Distance(id, b.id, extended);
      if (!b.closed && !(d > 0 && d <= kWindow)) close(node);
    }
  }

  // The stream's position moves to the next block `id`.
  void Follow(uint64_t id) {
    m_position = id;
    m_positionBegan = m_began + 1;  // what the block will be when it begins
  }

  void Begin(int node, uint64_t id, uint32_t packetId);
  void Close(int node, int64_t now) {
    Block& b = m_blocks[node];
    if (b.closed) return;
    b.closed = true;
    b.closedMs = now;
  }
  // Handed out or dropped: no longer in progress, and its late packets are known.
  void Finish(int node);

  Block& At(int node) { return m_blocks[node]; }
  const Block& At(int node) const { return m_blocks[node]; }
  bool InProgress(int node) const { return node >= 0 && std::size_t(node) < m_inProgress.size() && m_inProgress[node]; }
  // In progress, oldest first.
  const std::vector<int>& Order() const { return m_order; }
  bool Empty() const { return m_order.empty(); }
  bool HeadClosed() const { return !m_order.empty() && m_blocks[m_order.front()].closed; }
  // The camera's newest block (0 before the first).
  uint64_t Position() const { return m_position; }

 private:
  static int64_t Distance(uint64_t from, uint64_t to, bool extended);
  bool IsFinished(uint64_t id) const;
  struct Finished {
    uint64_t id = 0;
    uint64_t began = 0;
  };

  std::vector<Block> m_blocks;         // by node
  std::vector<uint8_t> m_inProgress;   // by node
  std::vector<int> m_order;            // nodes of the blocks in progress, in the order they began
  std::vector<Finished> m_finished;    // ring of the latest finished blocks
  uint32_t m_finishedNext = 0;
  uint64_t m_position = 0;
  uint64_t m_began = 0;            // blocks begun
  uint64_t m_positionBegan = 0;    // m_began when the position was set
};

}  // namespace gvsp
}  // namespace lm
