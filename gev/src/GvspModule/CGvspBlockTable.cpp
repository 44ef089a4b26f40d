#include "CGvspBlockTable.h"

#include <algorithm>

#include "GvspProtocol.h"

namespace lm {
namespace gvsp {

void CGvspBlockTable::Reset(uint32_t nodes) {
  m_blocks.assign(nodes, Block{});
  m_inProgress.assign(nodes, 0);
  m_order.clear();
  m_order.reserve(nodes);
  m_finished.assign(kFinishedKept, Finished{});
  m_finishedNext = 0;
  m_unplaced.clear();
  m_position = 0;
  m_packets = m_positionPacket = m_positionBeganAt = 0;
  m_positionMs = 0;
}

const CGvspBlockTable::Finished* CGvspBlockTable::FindFinished(uint64_t id) const {
  for (uint32_t k = 0; k < m_finished.size(); ++k) {
    const Finished& f = NewestFinished(k);
    if (f.id == id) return &f;
  }
  return nullptr;
}

CGvspBlockTable::Verdict CGvspBlockTable::Classify(uint64_t id, bool extended, uint32_t packetId, uint64_t leaderHash,
                                                   bool resent, bool silent, int64_t idle, int64_t now,
                                                   int64_t askedSince) const {
  // Rules 1-3 at the head of CGigEVisionGVSP.cpp. An answer marked as such
  // begins nothing: requests are made only for blocks in progress.
  if (resent) return {Start::Finished};
  const int64_t fromPosition = BlockDistance(m_position, id, extended);
  const bool far = fromPosition > kWindow || fromPosition < -kWindow;
  const bool ahead = fromPosition > 0 && !far;
  // Rule 2 (a block heard before it found a node began when first heard).
  auto goesOn = [&] {
    auto from = [&](uint64_t before, uint64_t beganAt) {
      const int64_t d = BlockDistance(before, id, extended);
      return beganAt > m_positionPacket && d > 0 && d <= kWindow;
    };
    for (int node : m_order)
      if (from(m_blocks[node].id, m_blocks[node].heardAt)) return true;
    for (const Finished& f : m_finished)
      if (f.id && from(f.id, f.beganAt)) return true;
    return false;
  };
  // After a silence (a new acquisition) no id is finished.
  const Finished* const fin = silent ? nullptr : FindFinished(id);
  // A leader telling a time is sent for one frame only; one telling none is
  // the same for every frame, and a copy only a moment after.
  auto copyOf = [&](const Finished& f) {
    return f.leaderHash == leaderHash && (f.leaderStamp != 0 || idle - f.lastMs <= kReorderMs);
  };
  const bool late = fin && idle - fin->lastMs <= kReorderMs;
  if (fin && leaderHash) {
    const bool left = far && fin->beganAt <= m_positionPacket && (!late || now - fin->lastMs > kReorderMs);
    if (!left && (copyOf(*fin) || (!fin->leaderHash && !ahead && late))) return {Start::Finished};
  }
  // (A leader other than the one its block began with is another frame's, as
  // in rule 8; one it took later may itself have been another frame's.)
  const bool otherLeader = leaderHash && fin && fin->leaderFirst && fin->leaderHash != leaderHash;
  if (fin && !otherLeader && Block::AskedSince(fin->askedFor, packetId, askedSince)) return {Start::Finished};
  if (fin && !leaderHash) {
    const bool sinceMoved = fin->finishedAt >= m_positionBeganAt && now - fin->lastMs <= kReorderMs;
    if ((!(ahead || far) || (ahead && sinceMoved)) && late) return {Start::Finished};
  }
  if (ahead) return {Start::Next};
  if (fromPosition == 0 && !FindFinished(id)) return {Start::Next};
  if (goesOn()) return {Start::Next};
  // What is left late lies far from the position, of a run begun since.
  if (fin && !leaderHash && late && fin->beganAt > m_positionPacket) return {Start::Finished};
  // The camera counted again, unless its finished block asked for the leader.
  return {Start::Apart, leaderHash && (fromPosition < 0 || far) && idle - m_positionMs > kReorderMs &&
                            !(fin && Block::AskedSince(fin->askedFor, 0, INT64_MIN))};
}

bool CGvspBlockTable::StampWithin(uint64_t id, bool extended, uint64_t stamp) const {
  const uint64_t before = NearestStamp(id, extended, false), after = NearestStamp(id, extended, true);
  return stamp && after && stamp < after && (!before || stamp > before);
}

uint64_t CGvspBlockTable::NearestStamp(uint64_t id, bool extended, bool after) const {
  int64_t nearest = kWindow + 1;
  uint64_t stamp = 0;
  // Of one id only the newest block tells (nothing, if its leader was lost).
  std::vector<uint64_t> seen;
  auto consider = [&](uint64_t other, uint64_t leaderStamp) {
    if (std::find(seen.begin(), seen.end(), other) != seen.end()) return;
    seen.push_back(other);
    const int64_t d = after ? BlockDistance(id, other, extended) : BlockDistance(other, id, extended);
    if (leaderStamp && d > 0 && d < nearest) {
      nearest = d;
      stamp = leaderStamp;
    }
  };
  for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) consider(m_blocks[*it].id, m_blocks[*it].leaderStamp);
  for (uint32_t k = 0; k < m_finished.size(); ++k) {
    const Finished& f = NewestFinished(k);
    if (f.id) consider(f.id, f.leaderStamp);
  }
  return stamp;
}

bool CGvspBlockTable::CountedAgainSince(uint64_t id, bool extended, uint64_t at, uint64_t stamp,
                                        uint64_t answerStamp) const {
  // A block begun since of an id up to kWindow before (the camera counting
  // again goes on from there to `id`; not one telling a later time than an
  // answer's leader, made after it), or one whose leader told a time
  // `id`'s own leader could not tell: it lies between the block before `id`
  // and that block, unless the clock went back across them (reset between
  // frames), which tells nothing.
  const uint64_t before = stamp ? NearestStamp(id, extended, false) : 0;
  auto since = [&](uint64_t other, uint64_t beganAt, uint64_t otherStamp) {
    if (beganAt <= at) return false;
    const int64_t d = BlockDistance(other, id, extended);
    if (d > 0 && d <= kWindow) {
      // (A block that told no time goes by the nearest after it that did.)
      const uint64_t told = otherStamp || !answerStamp ? otherStamp : NearestStamp(other, extended, true);
      if (!answerStamp || told <= answerStamp) return true;
    }
    return stamp && otherStamp && otherStamp >= before && (otherStamp < stamp || stamp < before);
  };
  for (int node : m_order)
    if (since(m_blocks[node].id, m_blocks[node].beganAt, m_blocks[node].leaderStamp)) return true;
  for (const Finished& f : m_finished)
    if (f.id && since(f.id, f.beganAt, f.leaderStamp)) return true;
  return false;
}

void CGvspBlockTable::NoteUnplaced(uint64_t id, int64_t now) {
  for (Unplaced& u : m_unplaced)
    if (u.id == id) {
      if (now - u.lastMs > kReorderMs) u.heardAt = m_packets;  // another block of that id
      u.lastMs = now;
      return;
    }
  if (m_unplaced.size() == kUnplacedKept) m_unplaced.erase(m_unplaced.begin());
  m_unplaced.push_back({id, m_packets, now});
}

void CGvspBlockTable::Begin(int node, uint64_t id, uint32_t packetId, int64_t now) {
  Block& b = m_blocks[node];
  b = Block{};
  b.id = id;
  b.highest = packetId;
  b.leaderFirst = packetId == 0;
  b.lastMs = b.lastSentMs = now;
  b.beganAt = b.lastSentAt = b.heardAt = m_packets;
  for (auto it = m_unplaced.begin(); it != m_unplaced.end(); ++it)
    if (it->id == id) {
      if (now - it->lastMs <= kReorderMs) b.heardAt = it->heardAt;
      m_unplaced.erase(it);
      break;
    }
  m_inProgress[node] = 1;
  m_order.push_back(node);
}

void CGvspBlockTable::Finish(int node, bool remember) {
  if (!InProgress(node)) return;
  m_inProgress[node] = 0;
  m_order.erase(std::find(m_order.begin(), m_order.end(), node));
  if (remember) {
    Block& b = m_blocks[node];
    Keep(Finished{b.id, b.beganAt, b.leaderHash, b.lastSentMs, b.leaderStamp, m_packets, std::move(b.askedFor),
                  b.leaderFirst});
  }
}

void CGvspBlockTable::ForgetFinished() {
  m_finished.assign(m_finished.size(), Finished{});
  m_finishedNext = 0;
  m_unplaced.clear();
}

void CGvspBlockTable::Keep(Finished f) {
  m_finished[m_finishedNext] = std::move(f);
  m_finishedNext = (m_finishedNext + 1) % uint32_t(m_finished.size());
}

}  // namespace gvsp
}  // namespace lm
