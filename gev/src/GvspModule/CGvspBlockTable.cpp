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
  m_packets = m_positionPacket = 0;
  m_positionMs = 0;
}

bool CGvspBlockTable::IsFinished(uint64_t id) const {
  return std::any_of(m_finished.begin(), m_finished.end(), [id](const Finished& f) { return f.id == id; });
}

// A run of blocks far from the stream: the block before it began after the
// position's latest packet. Whether it is the camera's (after an outage, or
// counting again) or another sender's is told by the camera falling quiet.
// The predecessor's beginning, or null.
CGvspBlockTable::Predecessor CGvspBlockTable::BlockBegunSinceTheCameraWentOn(uint64_t id, bool extended) const {
  auto follows = [&](uint64_t before, uint64_t beganAt) {
    const int64_t d = Distance(before, id, extended);
    return beganAt > m_positionPacket && d > 0 && d <= kWindow;
  };
  for (int node : m_order)
    if (follows(m_blocks[node].id, m_blocks[node].beganAt))
      return Predecessor{true, m_blocks[node].beganAt, m_blocks[node].fresh};
  for (const Finished& f : m_finished)
    if (f.id && follows(f.id, f.beganAt)) return Predecessor{true, f.beganAt, f.fresh};
  return Predecessor{};
}

bool CGvspBlockTable::FinishedSince(uint64_t id, uint64_t beganAt) const {
  return std::any_of(m_finished.begin(), m_finished.end(),
                     [&](const Finished& f) { return f.id == id && f.beganAt > beganAt; });
}

CGvspBlockTable::Start CGvspBlockTable::Classify(uint64_t id, bool extended, bool freshLeader, bool resent,
                                                  int64_t now, int64_t quietMs, bool* renewed) const {
  *renewed = false;
  // A packet sent again answers a request, and requests are made only for
  // blocks in progress.
  if (resent) return Start::Finished;
  if (m_position == 0) return Start::Next;
  const int64_t fromPosition = Distance(m_position, id, extended);
  const bool far = fromPosition > kWindow || fromPosition < -kWindow;
  const bool finished = IsFinished(id);
  // A fresh leader of a finished id may as well be a forger's as a camera's
  // counting again.
  *renewed = freshLeader && finished;
  if (fromPosition > 0 && fromPosition <= kWindow) return Start::Next;
  const bool quiet = now - m_positionMs >= quietMs;
  // Where a camera counting again starts: a fresh leader, far from the
  // stream or after the stream fell quiet. A finished id a little ahead of
  // the stream is one of an earlier count (the stream has not got there yet).
  const bool restart = freshLeader && (far || quiet);
  // Before the finished ids: a camera counting again (a run begun with a
  // fresh leader) goes on into ids it used a moment ago, unless that id
  // finished in this run already.
  const Predecessor before = BlockBegunSinceTheCameraWentOn(id, extended);
  if (before.found) {
    const bool late = before.fresh ? FinishedSince(id, before.beganAt) : finished;
    if (!restart && late) return Start::Finished;
    return quiet ? Start::Next : Start::Apart;
  }
  return finished && !restart ? Start::Finished : Start::Apart;
}

void CGvspBlockTable::Begin(int node, uint64_t id, uint32_t packetId, int64_t now, bool fresh) {
  Block& b = m_blocks[node];
  b = Block{};
  b.id = id;
  b.highest = packetId;
  b.lastMs = now;
  b.beganAt = m_packets;
  b.fresh = fresh;
  m_inProgress[node] = 1;
  m_order.push_back(node);
}

void CGvspBlockTable::Finish(int node, bool remember) {
  if (!InProgress(node)) return;
  m_inProgress[node] = 0;
  m_order.erase(std::find(m_order.begin(), m_order.end(), node));
  if (remember) Keep(Finished{m_blocks[node].id, m_blocks[node].beganAt, m_blocks[node].fresh});
}

// Never begun, it is no block the camera went on from.
void CGvspBlockTable::Remember(uint64_t id) { Keep(Finished{id, 0, false}); }

void CGvspBlockTable::Keep(const Finished& f) {
  if (m_finished.empty()) return;
  m_finished[m_finishedNext] = f;
  m_finishedNext = (m_finishedNext + 1) % uint32_t(m_finished.size());
}

}  // namespace gvsp
}  // namespace lm
