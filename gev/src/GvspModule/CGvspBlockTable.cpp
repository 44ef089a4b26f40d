#include "CGvspBlockTable.h"

#include <algorithm>

#include "GvspProtocol.h"

namespace lm {
namespace gvsp {

int64_t CGvspBlockTable::Distance(uint64_t from, uint64_t to, bool extended) {
  return BlockDistance(from, to, extended);
}

void CGvspBlockTable::Reset(uint32_t nodes) {
  m_blocks.assign(nodes, Block{});
  m_inProgress.assign(nodes, 0);
  m_order.clear();
  m_order.reserve(nodes);
  m_finished.assign(kFinishedKept, Finished{});
  m_finishedNext = 0;
  m_position = 0;
  m_began = m_positionBegan = 0;
}

bool CGvspBlockTable::IsFinished(uint64_t id) const {
  return std::any_of(m_finished.begin(), m_finished.end(), [id](const Finished& f) { return f.id == id; });
}

CGvspBlockTable::Start CGvspBlockTable::Classify(uint64_t id, bool extended, bool freshLeader) const {
  if (m_position == 0) return Start::Next;
  const int64_t fromPosition = Distance(m_position, id, extended);
  const bool nextOfStream = fromPosition > 0 && fromPosition <= kWindow;
  // A finished id a little ahead of the stream is one of an earlier count
  // (the stream has not got there yet); a camera that counts again starts
  // far from the stream with a fresh leader.
  const bool far = fromPosition > kWindow || fromPosition < -kWindow;
  if (!nextOfStream && !(far && freshLeader) && IsFinished(id)) return Start::Finished;
  if (nextOfStream) return Start::Next;
  // The next block of one begun since the position was set, in progress or
  // just finished. Blocks begun before are behind the camera: a block
  // following one of them is out of order, or a stray one.
  auto follows = [&](uint64_t before, uint64_t began) {
    const int64_t d = Distance(before, id, extended);
    return began > m_positionBegan && d > 0 && d <= kWindow;
  };
  for (int node : m_order)
    if (follows(m_blocks[node].id, m_blocks[node].began)) return Start::Next;
  for (const Finished& f : m_finished)
    if (f.id && follows(f.id, f.began)) return Start::Next;
  return Start::Apart;
}

void CGvspBlockTable::Begin(int node, uint64_t id, uint32_t packetId) {
  Block& b = m_blocks[node];
  b = Block{};
  b.id = id;
  b.highest = packetId;
  b.began = ++m_began;
  m_inProgress[node] = 1;
  m_order.push_back(node);
}

void CGvspBlockTable::Finish(int node) {
  if (!InProgress(node)) return;
  m_inProgress[node] = 0;
  m_order.erase(std::find(m_order.begin(), m_order.end(), node));
  if (!m_finished.empty()) {
    m_finished[m_finishedNext] = Finished{m_blocks[node].id, m_blocks[node].began};
    m_finishedNext = (m_finishedNext + 1) % uint32_t(m_finished.size());
  }
}

}  // namespace gvsp
}  // namespace lm
