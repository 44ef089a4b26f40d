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
  m_finished.assign(kFinishedKept, 0);
  m_finishedNext = 0;
  m_position = 0;
  m_hit = -1;
}

bool CGvspBlockTable::IsFinished(uint64_t id) const {
  return std::find(m_finished.begin(), m_finished.end(), id) != m_finished.end();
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
  for (int node : m_order) {
    const int64_t d = Distance(m_blocks[node].id, id, extended);
    if (d > 0 && d <= kWindow) return Start::Next;
  }
  return Start::Apart;
}

void CGvspBlockTable::Follow(uint64_t id, bool extended) {
  const int64_t d = m_position == 0 ? 1 : Distance(m_position, id, extended);
  if (d > 0 || d < -kWindow) m_position = id;
}

void CGvspBlockTable::Begin(int node, uint64_t id, uint32_t packetId, int64_t now) {
  Block& b = m_blocks[node];
  b = Block{};
  b.id = id;
  b.highest = packetId;
  b.lastMs = now;
  m_inProgress[node] = 1;
  m_order.push_back(node);
  m_hit = node;
}

void CGvspBlockTable::Finish(int node) {
  if (!InProgress(node)) return;
  m_inProgress[node] = 0;
  m_order.erase(std::find(m_order.begin(), m_order.end(), node));
  if (!m_finished.empty()) {
    m_finished[m_finishedNext] = m_blocks[node].id;
    m_finishedNext = (m_finishedNext + 1) % uint32_t(m_finished.size());
  }
  if (m_hit == node) m_hit = -1;
}

}  // namespace gvsp
}  // namespace lm
