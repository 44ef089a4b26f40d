#include "GvspModelChecker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>

#include "CGigEVisionGVSP.h"

namespace lm {
namespace gvsp {
namespace model {

namespace {

constexpr int64_t kNever = INT64_MAX / 4;
constexpr int64_t kWindow = 64;
constexpr size_t kFinishedKept = 128;

bool Ahead(uint64_t from, uint64_t to, bool extended) {
  const int64_t d = BlockDistance(from, to, extended);
  return d > 0 && d <= kWindow;
}

bool Near(uint64_t a, uint64_t b, bool extended) {
  const int64_t d = BlockDistance(a, b, extended);
  return d >= -kWindow && d <= kWindow;
}

}  // namespace

GvspModelChecker::GvspModelChecker(const Sequence& s, const Trace& t) : m_s(s), m_t(t) {
  m_timeout = s.set.timeoutMs;
  m_resend = s.set.resendOn && s.set.maxResend > 0;
  m_effective = m_resend ? m_timeout : 0;
  m_quiet = std::max<int64_t>(m_timeout, CGigEVisionGVSP::kQuietMinMs);
  m_bound = m_timeout ? m_timeout : CGigEVisionGVSP::kDefaultBlockTimeoutMs;
  const bool batch = s.set.path == Settings::Path::Batch && s.set.clockPerDatagramMs == 0;
  m_holdUp = batch && s.set.holdUpPercent ? s.set.holdUpMaxMs : 0;
  for (const Delivery& d : s.deliveries) m_hostile = m_hostile || d.kind == Kind::Stray;
}

std::string GvspModelChecker::Name(int serial) const {
  char text[96];
  std::snprintf(text, sizeof text, "camera block #%d (id %llu)", serial,
                (unsigned long long)m_s.blocks[size_t(serial)].spec.blockId);
  return text;
}

// A stray leader telling `stamp`.
bool GvspModelChecker::StrayLeaderTells(const Arrival& x, uint64_t stamp) const {
  if (x.kind != Kind::Stray || x.source < 0) return false;
  const Delivery& d = m_s.deliveries[size_t(x.source)];
  _GVSP_PACKET_HEADER_ h{};
  if (DecodeHeader(d.bytes.data(), d.bytes.size(), &h) != LM_OK || h.format != kFormatLeader) return false;
  const size_t head = HeaderLengthOf(h);
  LeaderFields f;
  return d.bytes.size() > head + 3 && DecodeLeader(d.bytes.data() + head, d.bytes.size() - head, &f) == LM_OK &&
         ((uint64_t(f.timestampHigh) << 32) | f.timestampLow) == stamp;
}

// A stray leader of block `id` telling `stamp`, delivered before `before`;
// *began: one of them began a block (with a node).
bool GvspModelChecker::ForgedStamp(uint64_t id, uint64_t stamp, uint64_t before, bool* began) const {
  bool found = false;
  for (const Arrival& x : m_t.arrivals) {
    if (x.id != id || x.order >= before || !StrayLeaderTells(x, stamp)) continue;
    found = true;
    if (!began) return true;
    *began = *began || (x.began && !x.noNode);
  }
  return found;
}

bool GvspModelChecker::ForgedInto(int serial, uint64_t stamp, uint64_t before) const {
  const uint64_t id = m_s.blocks[size_t(serial)].spec.blockId;
  const uint64_t from = m_b[size_t(serial)].firstAny.order;
  for (const Arrival& x : m_t.arrivals) {
    if (x.id != id || x.order <= from || x.order >= before || x.began || !StrayLeaderTells(x, stamp)) continue;
    bool ownLeader = false;
    for (uint64_t o : m_own[size_t(serial)]) {
      const Arrival& y = m_t.arrivals[o];
      ownLeader = ownLeader || (o < x.order && y.packetId == 0 && y.news && !y.noNode);
    }
    if (!ownLeader) return true;
  }
  return false;
}

// A stray whose header, and what its leader or trailer tells, the receiver takes.
bool GvspModelChecker::StrayTaken(const Arrival& x) const {
  if (x.kind != Kind::Stray || x.source < 0) return false;
  const Delivery& d = m_s.deliveries[size_t(x.source)];
  if (!d.strayTaken) return false;
  _GVSP_PACKET_HEADER_ h{};
  if (DecodeHeader(d.bytes.data(), d.bytes.size(), &h) != LM_OK || h.packetId >= 0x10000) return false;
  const size_t head = HeaderLengthOf(h);
  if (d.bytes.size() < head) return false;
  const uint8_t* body = d.bytes.data() + head;
  const size_t length = d.bytes.size() - head;
  const uint32_t stream = m_s.set.streamFormatKnown ? (m_s.set.chunk ? kPayloadChunk : kPayloadImage) : 0;
  switch (h.format) {
    case kFormatLeader: {
      LeaderFields f;
      return h.packetId == 0 && length > 3 && DecodeLeader(body, length, &f) == LM_OK &&
             StreamCarries(stream, f.payloadType);
    }
    case kFormatTrailer: {
      TrailerFields f;
      return length > 3 && DecodeTrailer(body, length, &f) == LM_OK && StreamCarries(stream, f.payloadType);
    }
    case kFormatPayload:
    case kFormatH264:
    case kFormatMultiZone:
      return h.packetId != 0;
    default:
      return false;
  }
}

// Per arrival: a copy of what came before, a stray the receiver takes. Per
// block: its arrivals and the first of each packet.
void GvspModelChecker::Index() {
  const std::vector<Arrival>& a = m_t.arrivals;
  const size_t nb = m_s.blocks.size();
  m_b.assign(nb, BlockFacts{});
  m_own.assign(nb, {});
  m_copy.assign(a.size(), 0);
  m_news.assign(a.size(), 0);
  m_taken.assign(a.size(), 0);
  for (size_t i = 0; i < nb; ++i) m_b[i].first.assign(m_s.blocks[i].packets.size(), At{});
  std::map<Packet, bool> straysSeen;
  for (size_t k = 0; k < a.size(); ++k) {
    const Arrival& x = a[k];
    if (x.kind == Kind::Stray) {
      m_taken[k] = StrayTaken(x);
      if (x.source >= 0) m_copy[k] = !straysSeen.emplace(m_s.deliveries[size_t(x.source)].bytes, true).second;
      continue;
    }
    BlockFacts& f = m_b[size_t(x.block)];
    m_own[size_t(x.block)].push_back(k);
    if (f.first[x.packetId].Valid()) {
      m_copy[k] = 1;
    } else {
      f.first[x.packetId] = {x.ms, x.order};
    }
    if (!f.firstAny.Valid()) f.firstAny = {x.ms, x.order};
  }
}

// Each frame read is the newest camera block of its id that had begun by its hand-out.
void GvspModelChecker::MatchFrames() {
  m_frameBlock.assign(m_t.frames.size(), -1);
  m_frameForged.assign(m_t.frames.size(), 0);
  PairHandOuts();
  for (size_t k = 0; k < m_t.frames.size(); ++k) {
    const FrameOut& fr = m_t.frames[k];
    const uint64_t before = fr.outMs >= 0 ? fr.outOrder : UINT64_MAX;
    // (A block only answers came of cannot begin: its answers went into
    // another block of its id, unless a forgery began it. Nor can one whose
    // every packet the rules refused, as the pass before found, unless a
    // stray of its id came.)
    bool strayOfId = false;
    for (const Arrival& x : m_t.arrivals)
      strayOfId = strayOfId || (x.kind == Kind::Stray && x.id == fr.id && x.order < before);
    for (size_t i = 0; i < m_s.blocks.size(); ++i)
      if (m_s.blocks[i].spec.blockId == fr.id && m_b[i].firstAny.Valid() && m_b[i].firstAny.order < before &&
          (m_hostile || OwnSent(int(i), before)) && (strayOfId || !(i < m_neverBegun.size() && m_neverBegun[i])))
        m_frameBlock[k] = int(i);
    // A block the camera's counting again superseded goes out before the new
    // block of its id. Where the frame carries a camera block's own leader
    // time stamp (every block has its own), that block it is.
    bool byStamp = false;
    for (size_t i = 0; i < m_s.blocks.size() && !byStamp; ++i)
      if (m_s.blocks[i].spec.blockId == fr.id && fr.timestamp != 0 && m_s.blocks[i].spec.timestamp == fr.timestamp &&
          m_b[i].firstAny.Valid() && m_b[i].firstAny.order < before) {
        m_frameBlock[k] = int(i);
        byStamp = true;
      }
    // Chunk frames tell no stamp. The receiver hands out its blocks in the
    // order they began: the frame is the camera block whose packet (or answer
    // not marked) began the block handed out (as sure as a stamp); a block a
    // stray began is the stray's, whatever answers filled it.
    if (m_s.set.chunk && fr.frameCount >= 1 && fr.frameCount <= m_t.handOuts.size()) {
      const Arrival* began = m_handOutBegan[fr.frameCount - 1];
      if (began) {
        m_frameBlock[k] = began->kind != Kind::Stray ? began->block : -1;
        m_frameForged[k] = began->kind == Kind::Stray;
        byStamp = true;
      }
    }
    // (Only the block the newest one superseded: an older one went out, read or not.
    // A block that went into another of its id, or that began nothing (its
    // leader found no node), is no newer block to the receiver.)
    auto newer = [&](size_t i) {
      int n = 0;
      for (size_t j = i + 1; j < m_s.blocks.size(); ++j)
        n += m_s.blocks[j].spec.blockId == fr.id && m_b[j].firstAny.Valid() && m_b[j].firstAny.order < before &&
             !(j < m_joinedBefore.size() && m_joinedBefore[j]) &&
             (strayOfId || !(j < m_neverBegun.size() && m_neverBegun[j]));
      return n;
    };
    // (With strays about, only one the receiver took a packet of: a stray that
    // took the position makes the camera's packets of an id finished just
    // behind it late ones, and no block of theirs begins.)
    auto taken = [&](size_t i) {
      if (!m_hostile) return true;
      for (uint64_t o : m_own[i])
        if (o < before && (m_t.arrivals[o].began || m_t.arrivals[o].news)) return true;
      return false;
    };
    for (size_t i = 0; i < m_s.blocks.size() && !byStamp; ++i)
      if (m_s.blocks[i].spec.blockId == fr.id && i < m_superseded.size() && m_superseded[i] && m_b[i].frame < 0 &&
          m_b[i].firstAny.Valid() && m_b[i].firstAny.order < before && newer(i) == 1 && taken(i)) {
        m_frameBlock[k] = int(i);
        break;
      }
    // A frame carrying the time stamp of a forged leader of its id, which no
    // camera block told, is the forgery's block (answers may have filled it).
    // (One that began no block went into the camera's block of its id in
    // progress, which lost its own leader: the frame is that block's, its
    // leader spoiled.)
    bool forgeryBegan = false;
    if (!byStamp && fr.timestamp != 0 && ForgedStamp(fr.id, fr.timestamp, before, &forgeryBegan)) {
      if (forgeryBegan || m_frameBlock[k] < 0 || !ForgedInto(m_frameBlock[k], fr.timestamp, before))
        m_frameBlock[k] = -1;
      m_frameForged[k] = 1;
    }
    // With strays about, a frame handed out after the camera block's own (by
    // its stamp; never read) is another block of its id: a forgery's.
    if (m_hostile && !byStamp && m_frameBlock[k] >= 0) {
      const uint64_t own = m_s.blocks[size_t(m_frameBlock[k])].spec.timestamp;
      for (size_t c = 0; c + 1 < fr.frameCount && c < m_t.handOuts.size(); ++c)
        if (own != 0 && m_t.handOuts[c].id == fr.id && m_t.handOuts[c].timestamp == own) {
          m_frameBlock[k] = -1;
          break;
        }
    }
    // Nor is the block's own stamp proof: once a block of its id went out, a
    // stray of that id begins a block of its own (after a silence it asks for
    // everything), and the camera's answers, its leader among them, fill it.
    if (m_hostile && byStamp && m_frameBlock[k] >= 0) {
      const uint64_t began = m_b[size_t(m_frameBlock[k])].firstAny.order;
      for (size_t c = 0; c + 1 < fr.frameCount && c < m_t.handOuts.size() && m_frameBlock[k] >= 0; ++c) {
        const HandOutSeen& h = m_t.handOuts[c];
        if (h.id != fr.id || h.order <= began) continue;
        for (const Arrival& x : m_t.arrivals)
          if (x.kind == Kind::Stray && x.id == fr.id && x.order >= h.order && x.order < before && StrayTaken(x)) {
            m_frameBlock[k] = -1;
            m_frameForged[k] = 1;
            break;
          }
      }
    }
    // Or a stray of its id began a block of its own while the camera's was in
    // progress (a forged leader ended the camera's block and found no node):
    // a later frame of its id than the camera block's own is the stray's.
    if (m_hostile && byStamp && m_frameBlock[k] >= 0 && m_b[size_t(m_frameBlock[k])].frame >= 0) {
      const uint64_t began = m_b[size_t(m_frameBlock[k])].firstAny.order;
      for (const Arrival& x : m_t.arrivals)
        if (x.kind == Kind::Stray && x.id == fr.id && x.began && !x.noNode && x.order > began && x.order < before) {
          m_frameBlock[k] = -1;
          m_frameForged[k] = 1;
          break;
        }
    }
    const int i = m_frameBlock[k];
    if (i >= 0 && m_b[size_t(i)].frame < 0) {
      m_b[size_t(i)].frame = int(k);
      if (fr.outMs >= 0) {
        m_b[size_t(i)].outOrder = fr.outOrder;
        m_b[size_t(i)].outMs = fr.outMs;
      }
    }
  }
  // With strays about, a block went out at its own hand-out (by its stamp),
  // read or not: a frame of its id read later is another block's.
  if (!m_hostile) return;
  for (size_t i = 0; i < m_s.blocks.size(); ++i) {
    const uint64_t own = m_s.blocks[i].spec.timestamp;
    const uint64_t id = m_s.blocks[i].spec.blockId;
    if (m_b[i].frame < 0 || !m_b[i].firstAny.Valid()) continue;
    for (const HandOutSeen& h : m_t.handOuts)
      if (h.id == id && h.order > m_b[i].firstAny.order && h.order < m_b[i].firstOut) m_b[i].firstOut = h.order;
    if (own == 0) continue;
    for (const HandOutSeen& h : m_t.handOuts)
      if (h.id == id && h.timestamp == own && h.order < m_b[i].outOrder) {
        m_b[i].outOrder = h.order;
        m_b[i].outMs = h.ms;
        break;
      }
  }
}

// The stream as the receiver's rules see it, packet by packet: where each
// camera block begins, the position (the camera's newest block), the blocks
// a block's beginning closes, and which blocks began apart. A packet of an
// id finished a moment ago is late (unless it is a fresh leader with other
// bytes: the camera counting again); the memory of finished ids goes with a
// silence of Q. Strays are left out (their effects are excused).
void GvspModelChecker::Stream() {
  m_strayMoves.assign(m_t.arrivals.size(), 0);
  m_strayHeldUntil.assign(m_t.arrivals.size(), UINT64_MAX);
  m_positionBegins.clear();
  const std::vector<Arrival>& a = m_t.arrivals;
  const std::vector<HandOutSeen>& hand = m_t.handOuts;
  const size_t nb = m_s.blocks.size();
  const int64_t nodes = m_s.set.nodeCount + 1;
  std::vector<int> outBlock(hand.size(), -2);  // -2: not read (dropped unread)
  for (size_t k = 0; k < m_t.frames.size(); ++k) {
    const uint32_t fc = m_t.frames[k].frameCount;
    if (fc >= 1 && fc <= hand.size()) outBlock[fc - 1] = m_frameBlock[k];
  }
  m_cutSeen.assign(hand.size(), 0);
  // The camera packets the rules took, by block: a map of each block's
  // packets (blocks of thousands of packets are looked up for every packet).
  struct Taken {
    std::vector<std::vector<uint8_t>> bits;
    bool count(std::pair<int, uint32_t> k) const {
      return k.first >= 0 && size_t(k.first) < bits.size() && k.second < bits[size_t(k.first)].size() &&
             bits[size_t(k.first)][k.second];
    }
    void insert(std::pair<int, uint32_t> k) {
      std::vector<uint8_t>& b = bits[size_t(k.first)];
      if (k.second >= b.size()) b.resize(size_t(k.second) + 1, 0);
      b[k.second] = 1;
    }
  } got;
  got.bits.resize(m_s.blocks.size());
  for (size_t b = 0; b < m_s.blocks.size(); ++b) got.bits[b].assign(m_s.blocks[b].packets.size(), 0);
  std::vector<int> inProgress;
  std::deque<std::pair<uint64_t, int>> finished;
  bool hasPosition = false;
  uint64_t position = 0;
  uint64_t unplaced = 0;  // the latest block begun that found no node
  // Blocks whose packets found no node: the first of them, and the latest's
  // time. Begun a moment after, a block began with the first for the camera
  // going on from it.
  std::map<int, std::pair<uint64_t, int64_t>> heard;
  int positionBlock = -1;  // the block the position follows
  At positionLast;
  int64_t lastNewsMs = -1;
  // A stray that took the position holds it (to the receiver) until a camera
  // block begins next to it, or goes on from a camera block begun since.
  size_t strayHeld = SIZE_MAX;
  uint64_t strayHeldId = 0;
  bool silenceSeen = false;
  bool marked = false;  // a marked answer came
  std::set<int> silenced;  // blocks in progress a silence closed
  size_t look = 0;
  // The latest look that found nothing queued: the time judgements of
  // packets sent out of order count from there.
  int64_t idleMs = -kNever;
  size_t h = 0;
  auto idOf = [&](int i) { return m_s.blocks[size_t(i)].spec.blockId; };
  // The newest block of the id in progress (one superseded by a leader of the
  // camera counting again gets nothing more).
  auto inProgressWith = [&](uint64_t id) {
    int found = -1;
    for (int j : inProgress)
      if (idOf(j) == id && !m_b[size_t(j)].superseded) found = j;
    return found;
  };
  auto noteHeard = [&](int i, const Arrival& x) {
    const auto it = heard.find(i);
    if (it == heard.end() || x.ms - it->second.second > CGigEVisionGVSP::kReorderMs)
      heard[i] = {x.order, x.ms};
    else
      it->second.second = x.ms;
  };
  auto retire = [&](int i) {
    const auto it = std::find(inProgress.begin(), inProgress.end(), i);
    if (it == inProgress.end()) return;
    inProgress.erase(it);
    finished.emplace_back(idOf(i), i);
    if (finished.size() > kFinishedKept) finished.pop_front();
  };
  for (size_t k = 0; k <= a.size(); ++k) {
    while (h < hand.size() && hand[h].order <= k) {
      int i = outBlock[h];
      if (i == -2) {  // dropped unread: the oldest in progress not read
        i = -1;
        for (int j : inProgress)
          if (m_b[size_t(j)].frame < 0) {
            i = j;
            break;
          }
      }
      // A block that went into another of its id goes out as that one.
      if (i >= 0 && m_b[size_t(i)].how == Start::Joined) i = m_b[size_t(i)].joined;
      // A forged leader's block that the camera's block of its id, begun
      // after that leader, went into goes out with it: the frame tells the
      // forgery's time stamp, but the camera's block is in progress no longer.
      if (i == -1) {
        const int j = inProgressWith(hand[h].id);
        if (j >= 0 && m_b[size_t(j)].frame < 0 && hand[h].timestamp != 0 &&
            ForgedStamp(hand[h].id, hand[h].timestamp, m_b[size_t(j)].firstAny.order))
          i = j;
      }
      if (i >= 0) retire(i);
      ++h;
    }
    if (k == a.size()) break;
    const Arrival& x = a[k];
    // An idle look more than Q after the last news saw the stream silent
    // (only a look that found nothing queued can); the next news forgets the
    // finished ids.
    for (; look < m_t.looks.size() && m_t.looks[look].order <= k; ++look) {
      if (lastNewsMs >= 0 && m_t.looks[look].ms - lastNewsMs > m_quiet) {
        silenceSeen = true;
        silenced.insert(inProgress.begin(), inProgress.end());
      }
      idleMs = m_t.looks[look].ms;
    }
    auto news = [&] {
      m_news[k] = 1;
      lastNewsMs = x.ms;
      if (silenceSeen) {
        finished.clear();
        heard.clear();
      }
      silenceSeen = false;
    };
    for (size_t c = 0; c < inProgress.size();) {
      const int j = inProgress[c];
      if (m_b[size_t(j)].frame < 0 && size_t(j) < m_dropAfter.size() && x.ms > m_dropAfter[size_t(j)])
        inProgress.erase(inProgress.begin() + long(c));
      else
        ++c;
    }
    if (x.kind == Kind::Stray) {
      // (A copy of a stray whose block was dropped begins it again. One the
      // receiver refused, a hole filler say, tells it nothing.)
      if (m_taken[k] && (!m_copy[k] || x.began) && (x.news || x.began)) {
        // (One that began a block its parser then refused, and dropped, was
        // no news: it refreshed no time and ended no silence.)
        if (x.news)
          news();
        else
          m_news[k] = 1;
        // Just ahead of the position, it may take the position: the camera's
        // blocks till its next one of the position begin as the stray left it.
        if (hasPosition && (Ahead(position, x.id, true) || Ahead(position, x.id, false))) m_strayMoves[k] = 1;
        // (Before any camera block, or just ahead of a stray's position, as well.)
        if (!hasPosition ||
            (strayHeld != SIZE_MAX && (Ahead(strayHeldId, x.id, true) || Ahead(strayHeldId, x.id, false)))) {
          m_strayMoves[k] = 1;
        }
        if (m_strayMoves[k]) {
          if (strayHeld != SIZE_MAX) m_strayHeldUntil[strayHeld] = k;
          strayHeld = k;
          strayHeldId = x.id;
        }
      }
      continue;
    }
    const int i = x.block;
    // (A camera's answer marked as such tells the receiver it marks them.)
    if (x.kind == Kind::Answer && m_s.set.answersMarked) marked = true;
    // An answer to an earlier camera block of its id, for a packet the block
    // of that id in progress asked for, may fill that block: the receiver
    // cannot tell whose it is.
    if (x.kind == Kind::Answer) {
      const int j = inProgressWith(x.id);
      if (j >= 0 && j != i)
        for (const RequestMade& q : m_t.requests)
          if (q.r.block == x.id && q.order > m_b[size_t(j)].start.order && q.order <= k && q.r.first <= x.packetId &&
              x.packetId <= q.r.last)
            m_b[size_t(j)].crossAnswered = true;
    }
    // With strays about, an answer no camera block in progress takes may go
    // to a stray's block of its id (news, as the receiver tells).
    if (m_hostile && x.kind == Kind::Answer && inProgressWith(x.id) < 0 && x.news) {
      news();
      continue;
    }
    // A copy of a packet taken before is news of nothing (one refused or
    // dropped before was not taken).
    m_copy[k] = got.count({i, x.packetId}) ? 1 : 0;
    if (m_copy[k]) continue;
    BlockFacts& f = m_b[size_t(i)];
    const uint64_t id = x.id;
    const bool ext = m_s.blocks[size_t(i)].spec.extended;
    int j = inProgressWith(id);
    if (x.kind == Kind::Answer) {
      // An answer goes to the block of its id in progress, if that block asked
      // for anything; else it is refused.
      bool asked = j == i;
      for (const RequestMade& q : m_t.requests)
        asked = asked || (j >= 0 && q.r.block == id && q.order > m_b[size_t(j)].start.order && q.order <= k);
      // (Not once that block went out.)
      if (j >= 0 && asked && (m_b[size_t(j)].outOrder == UINT64_MAX || m_b[size_t(j)].outOrder > k)) {
        // (Of a packet id that block took already: a copy with other bytes, refused.)
        if (j != i && got.count({j, x.packetId})) {
          m_b[size_t(j)].clashed = true;
          continue;
        }
        if (j != i) m_b[size_t(j)].crossAnswered = true;
        news();
        got.insert({i, x.packetId});
      }
      continue;
    }
    // The camera's leader of a new block to a block of its id that it ended
    // already (its trailer taken, or a next block began since), or to one not
    // ended whose packets stopped a while before (its own leader come or
    // lost): the camera counted again; the old block goes out as it stands.
    if (j >= 0 && j != i && x.packetId == 0 && f.how == Start::None) {
      const BlockFacts& g = m_b[size_t(j)];
      int64_t lastOwn = -1;  // the old block's latest packet taken (a copy is nothing new)
      uint64_t lastOwnOrder = 0;
      for (uint64_t o : m_own[size_t(j)])
        if (o < k && a[o].kind == Kind::Camera && m_news[o]) {
          lastOwn = std::max(lastOwn, a[o].ms);
          lastOwnOrder = std::max(lastOwnOrder, o);
        }
      // (Or a block of an earlier id, or whose leader told an earlier time,
      // began since its last packet: the camera counted again. A block that
      // went into another of its id began nothing the receiver can tell.)
      const uint64_t stamp = m_s.blocks[size_t(i)].spec.timestamp;
      bool begunSince = false;
      for (size_t b = 0; b < nb && !begunSince; ++b) {
        const uint64_t told = got.count({int(b), 0}) ? m_s.blocks[b].spec.timestamp : 0;
        begunSince = int(b) != j && m_b[b].start.Valid() && m_b[b].how != Start::Joined &&
                     m_b[b].start.order > lastOwnOrder &&
                     m_b[b].start.order < k &&
                     (BlockDistance(idOf(int(b)), id, ext) > 0 || (stamp && told && told < stamp));
      }
      const bool leaderSeen = got.count({j, 0}) != 0;
      // (A silence closed every block then in progress, as a trailer does its own.)
      const bool stopped = idleMs - lastOwn > CGigEVisionGVSP::kReorderMs;
      if ((g.nextClose.Valid() || got.count({j, uint32_t(g.first.size()) - 1}) || silenced.count(j))
              ? leaderSeen || stopped || begunSince
              : stopped) {
        m_b[size_t(j)].superseded = true;
        j = -1;
        f.renewing = true;
      }
    }
    // A packet sent once of a hole its block (ended) asked for, or of one
    // behind its highest packet, a while after the block's last packet: the
    // camera answers with packets sent again, so it is no late packet of the
    // block, and is refused.
    if (j >= 0) {
      const BlockFacts& g = m_b[size_t(j)];
      const bool ended = g.nextClose.Valid() || got.count({j, uint32_t(g.first.size()) - 1});
      bool asked = false, young = false;  // (a request still young takes an answer not marked)
      for (const RequestMade& q : m_t.requests)
        if (q.r.block == id && q.order <= k && q.order > g.start.order && q.r.first <= x.packetId &&
            x.packetId <= q.r.last) {
          asked = true;
          young = young || x.ms - q.ms <= m_bound;
        }
      int64_t lastOwn = -1;
      int64_t highest = -1;
      for (uint64_t o : m_own[size_t(j)])
        if (o < k && got.count({j, a[o].packetId})) {
          highest = std::max(highest, int64_t(a[o].packetId));
          if (a[o].kind == Kind::Camera && m_news[o]) lastOwn = std::max(lastOwn, a[o].ms);
        }
      // (Or of a hole behind the block's highest packet.)
      const bool hole = x.kind == Kind::Camera && int64_t(x.packetId) < highest && !got.count({j, x.packetId});
      if (((ended && asked) || hole) && lastOwn >= 0 && idleMs - lastOwn > CGigEVisionGVSP::kReorderMs && !young)
        continue;
      // A packet id that block took already: to the receiver this packet is a
      // copy of that one with other bytes. It is refused (the block goes out
      // incomplete), and the camera block it is of has not begun.
      if (j != i && got.count({j, x.packetId})) {
        m_b[size_t(j)].clashed = true;
        continue;
      }
    }
    if (j >= 0) {
      got.insert({i, x.packetId});
      if (j != i && f.how == Start::None) {
        f.how = Start::Joined;
        f.joined = j;
        f.start = {x.ms, x.order};
      }
      news();
      if (hasPosition && id == position) positionLast = {x.ms, x.order};
      // Two more of its packets first sent (one, of a block the camera went
      // on from): the camera is seen sending it.
      BlockFacts& g = m_b[size_t(j)];
      if (g.unconfirmed && !g.confirmed.Valid() && !g.disproved.Valid() && ++g.firstHand >= (g.followed ? 1u : 2u))
        g.confirmed = {x.ms, x.order};
      continue;
    }
    if (f.how != Start::None) continue;  // a late packet of a block out
    // The latest finished block of the id (the ids are forgotten after a silence).
    int fin = -1;
    for (const auto& e : finished)
      if (e.first == id) fin = e.second;
    f.afterSilence = silenceSeen;
    f.far = hasPosition && !Near(position, id, ext);
    // Ahead of the position, or the position's own block (its first packet
    // found no node): the camera's next block.
    const bool byPosition = hasPosition && (Ahead(position, id, ext) || (id == position && fin < 0));
    // After a silence the finished ids are no more.
    if (silenceSeen) fin = -1;
    // A packet the finished block asked for, its request still young: an
    // answer not marked, late for its frame (a camera counting again onto the
    // id has it asked for again by its new block). Not a leader other than
    // the one the finished block began with: another frame's.
    const At& began = fin >= 0 ? m_b[size_t(fin)].start : At{};
    const bool beganWithLeader = began.Valid() && began.order < a.size() && a[began.order].packetId == 0;
    if (fin >= 0 && !marked && !(x.packetId == 0 && fin != i && beganWithLeader)) {
      bool young = false;
      const BlockFacts& g = m_b[size_t(fin)];
      for (const RequestMade& q : m_t.requests)
        young = young || (q.r.block == id && q.order > g.start.order && q.order <= std::min<uint64_t>(k, g.outOrder) &&
                          q.r.first <= x.packetId && x.packetId <= q.r.last && x.ms - q.ms <= m_bound);
      if (young) {
        f.lostBeforeStart = true;
        continue;
      }
    }
    // A finished block's own leader again, near the position: a copy; and a
    // leader a moment after a finished block that had none (its own, late).
    auto lateLeader = [&] {
      if (fin < 0 || got.count({fin, 0})) return false;
      int64_t last = -1;
      for (uint64_t o : m_own[size_t(fin)])
        if (o < k && a[o].kind == Kind::Camera && m_news[o]) last = std::max(last, a[o].ms);
      return last >= 0 && idleMs - last <= CGigEVisionGVSP::kReorderMs;
    };
    // (Far from the position too, of a run begun since its latest packet.)
    const bool recentRun = fin >= 0 && (!f.far || m_b[size_t(fin)].start.order > positionLast.order);
    if (hasPosition && recentRun && x.packetId == 0 &&
        ((fin == i && !byPosition) || (!Ahead(position, id, ext) && lateLeader()))) {
      f.lostBeforeStart = true;
      continue;
    }
    // Other than a leader, a packet of a block finished a moment ago is a late one of it.
    if (hasPosition && !byPosition && !f.far && x.packetId != 0 && fin >= 0) {
      int64_t last = -1;
      for (uint64_t o : m_own[size_t(fin)])
        if (o < k && a[o].kind == Kind::Camera && m_news[o]) last = std::max(last, a[o].ms);
      if (last >= 0 && idleMs - last <= CGigEVisionGVSP::kReorderMs) {
        f.lostBeforeStart = true;
        continue;
      }
    }
    bool next = !hasPosition || byPosition;
    // Else the nearest block begun since the position's last packet that it
    // goes on from: the camera went on from there, which confirms that block.
    // (Among the blocks in progress and the finished ones remembered.)
    int from = -1;
    auto remembered = [&](int b) {
      if (std::find(inProgress.begin(), inProgress.end(), b) != inProgress.end()) return true;
      for (const auto& e : finished)
        if (e.second == b) return true;
      return false;
    };
    auto begunFor = [&](int b) {
      const bool live = std::find(inProgress.begin(), inProgress.end(), b) != inProgress.end();
      return live ? m_b[size_t(b)].heardAt : m_b[size_t(b)].start.order;
    };
    for (size_t b = 0; b < nb && !next; ++b)
      if ((m_b[b].how == Start::Next || m_b[b].how == Start::Apart) && begunFor(int(b)) > positionLast.order &&
          Ahead(idOf(int(b)), id, ext) &&
          (from < 0 || BlockDistance(idOf(int(b)), id, ext) < BlockDistance(idOf(from), id, ext)) &&
          remembered(int(b)))
        from = int(b);
    // A finished id near the position, or of a run begun since its last
    // packet, is late, unless a fresh leader with other bytes than the
    // finished block's (the camera counting again). Further away it is no
    // camera's late packet.
    const bool reachable =
        !next && from < 0 && fin >= 0 && (!f.far || m_b[size_t(fin)].start.order > positionLast.order);
    f.renewed = reachable;
    // A run onward to a finished id renews it: the block asks for nothing
    // until the camera is seen sending it.
    if (!next && from >= 0 && fin >= 0 && (!f.far || m_b[size_t(fin)].start.order > positionLast.order))
      f.renewed = true;
    // Its own leader again is a copy; another packet is late only a moment
    // after the finished block's latest.
    auto recentFin = [&] {
      int64_t last = -1;
      for (uint64_t o : m_own[size_t(fin)])
        if (o < k && a[o].kind == Kind::Camera && m_news[o]) last = std::max(last, a[o].ms);
      return last >= 0 && idleMs - last <= CGigEVisionGVSP::kReorderMs;
    };
    if (reachable && (x.packetId == 0 ? fin == i : recentFin())) {
      f.lostBeforeStart = true;
      continue;
    }
    if (from >= 0) {
      next = true;
      BlockFacts& g = m_b[size_t(from)];
      if (std::find(inProgress.begin(), inProgress.end(), from) != inProgress.end()) g.followed = true;
      if (g.unconfirmed && !g.confirmed.Valid() && !g.disproved.Valid() && g.firstHand >= 1) g.confirmed = {x.ms, x.order};
    }
    if (next) {
      for (int c : inProgress)
        if (!m_b[size_t(c)].nextClose.Valid()) m_b[size_t(c)].nextClose = {x.ms, x.order};
      // The camera went on from the position: a block apart not yet
      // confirmed, that the camera did not go on from, is no camera's. It is
      // dropped (and its id stays free).
      if (byPosition && positionBlock >= 0) {
        BlockFacts& g = m_b[size_t(positionBlock)];
        g.followed = true;
        if (g.unconfirmed && !g.confirmed.Valid() && !g.disproved.Valid() && g.firstHand >= 1)
          g.confirmed = {x.ms, x.order};
      }
      if (byPosition)
        for (size_t b = 0; b < nb; ++b)
          if (m_b[b].unconfirmed && !m_b[b].confirmed.Valid() && !m_b[b].disproved.Valid() && !m_b[b].followed &&
              !Ahead(id, idOf(int(b)), ext)) {
            m_b[b].disproved = {x.ms, x.order};
            const auto it = std::find(inProgress.begin(), inProgress.end(), int(b));
            if (it != inProgress.end()) inProgress.erase(it);
          }
      hasPosition = true;
      position = id;
      positionLast = {x.ms, x.order};
    } else {
      // A leader behind the position once its packets stopped a while: the
      // camera counted again, and every block in progress is closed.
      bool askedLeader = false;
      for (const RequestMade& q : m_t.requests)
        askedLeader = askedLeader || (fin >= 0 && q.r.block == id && q.order > m_b[size_t(fin)].start.order &&
                                      q.order <= k && q.r.first == 0);
      const bool countedAgain = x.packetId == 0 && hasPosition && !askedLeader &&
                                (BlockDistance(position, id, ext) < 0 || f.far) &&
                                idleMs - positionLast.ms > CGigEVisionGVSP::kReorderMs;
      auto left = [&](int c) {
        int64_t last = -1;
        for (uint64_t o : m_own[size_t(c)])
          if (o < k && m_news[o]) last = std::max(last, a[o].ms);
        return idleMs - last > CGigEVisionGVSP::kReorderMs;
      };
      for (int c : inProgress)
        if (((countedAgain && left(c)) || (m_b[size_t(c)].start.order > positionLast.order && Ahead(idOf(c), id, ext))) &&
            !m_b[size_t(c)].nextClose.Valid())
          m_b[size_t(c)].nextClose = {x.ms, x.order};
    }
    news();
    // Every node held a block in progress: the oldest went out as it stood,
    // and this packet found no node.
    bool cut = false;
    // (Where the receiver does not count such hand-outs: a hand-out then of
    // the oldest camera block with every node held by camera blocks, or of a
    // stray's block.)
    for (size_t c = h; c < hand.size() && hand[c].order <= k + 1; ++c) {
      if (hand[c].order != k + 1 || !(next || f.renewing)) continue;
      // A block apart not confirmed gives its node up before any is cut short.
      int oldest = -1;
      for (int j : inProgress)
        if (!(m_b[size_t(j)].unconfirmed && !m_b[size_t(j)].confirmed.Valid() && !m_b[size_t(j)].followed)) {
          oldest = j;
          break;
        }
      // A block taken as disproved that came out later was in progress all the same.
      for (size_t b = 0; b < nb; ++b)
        if (m_b[b].disproved.Valid() && m_b[b].outOrder != UINT64_MAX && m_b[b].outOrder >= k + 1 &&
            (oldest < 0 || m_b[b].start.order < m_b[size_t(oldest)].start.order))
          oldest = int(b);
      int out = outBlock[c] == -2 ? oldest : outBlock[c];
      if (out >= 0 && m_b[size_t(out)].how == Start::Joined) out = m_b[size_t(out)].joined;
      const bool counted = hand[c].cutShort == 1 ||
                           (hand[c].cutShort < 0 && ((int64_t(inProgress.size()) >= nodes && out >= 0 && out == oldest) ||
                                                     (m_hostile && out < 0)));
      if (!counted) continue;
      m_cutSeen[c] = out == oldest || (m_hostile && out < 0);
      if (out >= 0) m_b[size_t(out)].cutShort = true;
      cut = true;
    }
    if (cut) {
      f.lostBeforeStart = true;
      unplaced = id;
      noteHeard(i, x);
      continue;
    }
    // A packet that began a block but found no node (the receiver tells which:
    // strays' blocks hold nodes the model does not follow) was not taken; the
    // block begins again at its next packet.
    if (x.noNode) {
      f.lostBeforeStart = true;
      f.noNode = true;
      unplaced = id;
      noteHeard(i, x);
      continue;
    }
    // A block apart takes a node nothing else needs (unread frames give up
    // theirs), else that of the oldest block apart not yet confirmed (dropped);
    // with every node held by the camera's blocks it finds none.
    if (!next && !f.renewing && int64_t(inProgress.size()) >= nodes) {
      int evict = -1;
      for (int j : inProgress)
        if (m_b[size_t(j)].unconfirmed && !m_b[size_t(j)].confirmed.Valid() && !m_b[size_t(j)].followed) {
          evict = j;
          break;
        }
      if (evict >= 0) {
        m_b[size_t(evict)].disproved = {x.ms, x.order};
        inProgress.erase(std::find(inProgress.begin(), inProgress.end(), evict));
      }
    }
    if (id == unplaced) unplaced = 0;
    got.insert({i, x.packetId});
    f.how = next ? Start::Next : Start::Apart;
    if (byPosition) m_positionBegins.push_back(k);
    if (strayHeld != SIZE_MAX) {
      bool since = false;
      for (size_t b = 0; b < nb && !since; ++b)
        since = int(b) != i && m_b[b].start.Valid() && m_b[b].start.order > strayHeld && Ahead(idOf(int(b)), id, ext);
      if (Ahead(strayHeldId, id, ext) || since) {
        m_strayHeldUntil[strayHeld] = k;
        strayHeld = SIZE_MAX;
      }
    }
    f.onward = next && !byPosition && hasPosition;
    f.start = {x.ms, x.order};
    f.heardAt = x.order;
    if (const auto it = heard.find(i); it != heard.end()) {
      if (x.ms - it->second.second <= CGigEVisionGVSP::kReorderMs) f.heardAt = it->second.first;
      heard.erase(it);
    }
    f.positionLastMs = positionLast.Valid() ? positionLast.ms : -1;
    f.unconfirmed = false;
    inProgress.push_back(i);
    if (next) positionBlock = i;
  }
}

// The packet that began the block of each hand-out (by frame count less 1),
// null where none did. Blocks go out in the order they began: a hand-out's
// block began with the first packet of its id to begin a block (with a node)
// after the one that began the hand-out's before (a block a stray had
// refused and dropped is passed over).
void GvspModelChecker::PairHandOuts() {
  m_handOutBegan.assign(m_t.handOuts.size(), nullptr);
  size_t from = 0;
  for (size_t c = 0; c < m_t.handOuts.size(); ++c)
    for (size_t k = from; k < m_t.arrivals.size() && m_t.arrivals[k].order < m_t.handOuts[c].order; ++k) {
      const Arrival& x = m_t.arrivals[k];
      if (x.id == m_t.handOuts[c].id && x.began && !x.noNode) {
        m_handOutBegan[c] = &x;
        from = k + 1;
        break;
      }
    }
}

// A packet of block i the camera sent (not an answer) came before delivery `order`.
bool GvspModelChecker::OwnSent(int i, uint64_t order) const {
  for (uint64_t k : m_own[size_t(i)]) {
    if (k >= order) break;
    if (m_t.arrivals[k].kind == Kind::Camera) return true;
  }
  return false;
}

// The last packet of block i the receiver took before delivery `order`.
int64_t GvspModelChecker::LastOwnBefore(int i, uint64_t order) const {
  int64_t last = -1;
  const BlockFacts& f = m_b[size_t(i)];
  for (uint64_t k : m_own[size_t(i)]) {
    if (k >= order) break;
    if (k >= f.start.order && !m_copy[k]) last = m_t.arrivals[k].ms;
  }
  return last;
}

// When each block became decidable (its close), whether it must come out
// whole, and by when it must come out.
void GvspModelChecker::Closes() {
  const std::vector<Arrival>& a = m_t.arrivals;
  const std::vector<Look>& looks = m_t.looks;
  const size_t nb = m_s.blocks.size();
  // The last packet the rules took before each delivery (that refreshed the
  // stream's time).
  std::vector<int64_t> lastNews(a.size() + 1, -1);
  for (size_t k = 0; k < a.size(); ++k)
    lastNews[k + 1] = m_news[k] && (a[k].kind != Kind::Stray || a[k].news) ? int64_t(k) : lastNews[k];
  for (size_t i = 0; i < nb; ++i) {
    BlockFacts& f = m_b[i];
    if (f.how != Start::Next && f.how != Start::Apart) continue;
    const uint32_t n = uint32_t(f.first.size());
    // What the receiver took of it: from its start on.
    std::vector<At> taken(n);
    for (uint64_t k : m_own[i])
      if (k >= f.start.order && !taken[a[k].packetId].Valid()) taken[a[k].packetId] = {a[k].ms, a[k].order};
    f.taken = taken;
    f.trailer = taken[n - 1];
    f.closeMs = kNever;
    f.closeLimit = UINT64_MAX;
    f.closeOrder = UINT64_MAX;
    f.closedBy = "nothing";
    auto closeAt = [&](int64_t ms, uint64_t limit, uint64_t moment, const char* by) {
      if (ms < f.closeMs || (ms == f.closeMs && moment < f.closeOrder)) {
        f.closeMs = ms;
        f.closeLimit = limit;
        f.closeOrder = moment;
        f.closedBy = by;
      }
    };
    if (f.trailer.Valid()) closeAt(f.trailer.ms, f.trailer.order, f.trailer.order + 1, "its trailer");
    if (f.nextClose.Valid()) closeAt(f.nextClose.ms, f.nextClose.order - 1, f.nextClose.order + 1, "the next block");
    if (f.forgedNext.Valid())
      closeAt(f.forgedNext.ms, f.forgedNext.order - 1, f.forgedNext.order + 1, "a forged next block");
    // Idle looks: the stream's silence for a time-out (Q only forgets the
    // finished ids), or the block left while others came.
    const auto from = std::upper_bound(looks.begin(), looks.end(), f.start.order,
                                       [](uint64_t o, const Look& l) { return o < l.order; });
    // The newest block, holding only its leader, waits for its image until
    // the next block begins: no silence closes it.
    auto waitsForImage = [&](uint64_t order) {
      if (!taken[0].Valid() || taken[0].order >= order) return false;
      for (size_t p = 1; p < n; ++p)
        if (taken[p].Valid() && taken[p].order < order) return false;
      for (size_t j = 0; j < nb; ++j)
        if (j != i && m_b[j].start.Valid() && m_b[j].start.order > f.start.order && m_b[j].start.order < order)
          return false;
      return true;
    };
    for (auto l = from; l != looks.end() && l->ms <= f.closeMs; ++l) {
      const int64_t x = lastNews[l->order];
      if (x < 0) continue;
      const Arrival& y = a[size_t(x)];
      if (!f.quiet.Valid() && l->ms - y.ms > m_bound && !waitsForImage(l->order)) f.quiet = {l->ms, l->order};
      if (!f.left.Valid() && y.id != m_s.blocks[i].spec.blockId && y.ms - LastOwnBefore(int(i), uint64_t(x)) > m_bound &&
          !waitsForImage(l->order))
        f.left = {l->ms, l->order};
      if (f.quiet.Valid() || f.left.Valid()) break;
    }
    if (f.quiet.Valid()) closeAt(f.quiet.ms, f.quiet.order - 1, f.quiet.order, "the silence");
    // Holding only its leader when the next block begins, with the stream
    // silent since the latest news, it is closed by it.
    At later;
    for (size_t j = 0; j < nb; ++j)
      if (m_b[j].start.Valid() && m_b[j].start.order > f.start.order && (!later.Valid() || m_b[j].start.order < later.order))
        later = m_b[j].start;
    bool silentBefore = false;
    if (later.Valid() && lastNews[later.order] >= 0) {
      const int64_t news = lastNews[later.order];
      for (const Look& l : looks)
        if (l.order <= later.order && lastNews[l.order] == news && l.ms - a[size_t(news)].ms > m_quiet) silentBefore = true;
    }
    if (silentBefore && waitsForImage(later.order))
      closeAt(later.ms, later.order - 1, later.order + 1, "the next block, after its leader alone");
    if (f.left.Valid()) closeAt(f.left.ms, f.left.order - 1, f.left.order, "being left");
    // Must come out whole: every packet arrived before the time-out (resend
    // on) or before the close (off), and no more of them came late than the
    // receiver waits for.
    bool all = true;
    uint32_t late = 0;
    f.lastUseful = 0;
    for (size_t p = 0; p < n; ++p) {
      const At x = taken[p];
      if (!x.Valid()) {
        all = false;
        continue;
      }
      bool isLate = x.order > f.closeLimit;
      for (size_t q = p + 1; q < n && !isLate; ++q) isLate = taken[q].Valid() && taken[q].order < x.order;
      if (isLate) ++late;
      if (m_resend ? x.ms >= f.closeMs + m_timeout : x.order > f.closeLimit) all = false;
      if (x.ms <= f.closeMs + m_effective) f.lastUseful = std::max(f.lastUseful, x.ms);
    }
    // The receiver waits for the maximum, or for what one request asked past it.
    uint64_t asked = 0;
    const uint64_t id = m_s.blocks[i].spec.blockId;
    for (const RequestMade& q : m_t.requests)
      if (q.r.block == id && q.order > f.start.order && q.order <= f.outOrder && q.r.first < n)
        asked += std::min(q.r.last, n - 1) - q.r.first + 1;
    f.whole = all && (!m_resend || late <= std::max<uint64_t>(m_s.set.maxResend, asked));
    // Decidable: its last packet, and the camera's next block or the stream's silence.
    const int64_t next = std::min({f.nextClose.Valid() ? f.nextClose.ms : kNever, f.quiet.Valid() ? f.quiet.ms : kNever,
                                   f.left.Valid() ? f.left.ms : kNever});
    const int64_t d = std::max(f.lastUseful, next == kNever ? f.closeMs : next);
    // +1: a block's time-out has run out once its age is above it; a thread
    // held up hands nothing out meanwhile.
    f.own = d + m_effective + m_s.set.stepMs + 1 + m_holdUp;
  }
  // A block behind an older one (begun before it) waits no longer than that one's bound.
  std::vector<int> byStart;
  for (size_t i = 0; i < nb; ++i)
    if (m_b[i].how == Start::Next || m_b[i].how == Start::Apart) byStart.push_back(int(i));
  std::sort(byStart.begin(), byStart.end(),
            [this](int x, int y) { return m_b[size_t(x)].start.order < m_b[size_t(y)].start.order; });
  int64_t behind = 0;
  for (int i : byStart) {
    behind = std::max(behind, m_b[size_t(i)].own);
    m_b[size_t(i)].bound = behind;
  }
  for (size_t i = 0; i < nb; ++i)
    if (m_b[i].how == Start::Joined) m_b[i].bound = m_b[size_t(m_b[i].joined)].bound;
}

// Began apart from a live stream (within a time-out of the position's last
// packet, not within 64 ids after the position or after a block begun since
// that packet) and not confirmed before it went out: no later camera block
// went on from it (within 64 ids ahead) and the stream did not fall silent
// after it. Such a block need not ask for what it lost.
bool GvspModelChecker::ApartUnconfirmed(int serial) const {
  const BlockFacts& f = m_b[size_t(serial)];
  if ((f.how != Start::Apart && f.how != Start::Next) || !f.unconfirmed) return false;
  return !f.confirmed.Valid() || f.confirmed.order > f.outOrder ||
         (f.confirmed.order == f.outOrder && f.confirmed.ms > f.outMs);
}

// Strays and forgeries, each where it can reach.
void GvspModelChecker::HostileExcuses() {
  const std::vector<Arrival>& a = m_t.arrivals;
  const size_t nb = m_s.blocks.size();
  // A stray taken reaches the camera's blocks near it in time: it may move
  // the stream (closing every block in progress) when its id is near a camera
  // block's or another stray's, and its own block holds the camera's blocks
  // begun after it (blocks go out in the order they began) until it is closed
  // or dropped. A copy of a stray taken before reaches nothing more, unless it
  // began that block again (dropped since).
  std::vector<uint8_t> reaches(a.size(), 0);
  for (size_t k = 0; k < a.size(); ++k) reaches[k] = m_news[k] && a[k].kind == Kind::Stray && a[k].id != 0;
  for (size_t i = 0; i < nb; ++i) {
    BlockFacts& f = m_b[i];
    if (!f.firstAny.Valid()) continue;
    const uint64_t id = m_s.blocks[i].spec.blockId;
    int64_t since = -kNever, lastNear = 0, lastSameId = 0;
    for (size_t j = 0; j < i; ++j)
      if (m_s.blocks[j].spec.blockId == id && m_b[j].firstAny.Valid()) since = m_b[j].firstAny.ms;
    if (since > -kNever) {
      const std::vector<At>& first = f.first;
      for (size_t p = 1; p < first.size(); ++p)
        if (first[p].Valid() && (!first[0].Valid() || first[p].order < first[0].order)) f.reusedEarly = true;
    }
    // Up to the camera's next block of this id; after this block came out, a
    // forgery of its id begins a block of its own, which answers may fill.
    uint64_t until = UINT64_MAX;
    for (size_t j = i + 1; j < nb && until == UINT64_MAX; ++j)
      if (m_s.blocks[j].spec.blockId == id && m_b[j].firstAny.Valid()) until = m_b[j].firstAny.order;
    // Past that, a forgery's block after it came out still takes its answers
    // on their way (after a silence it asks for everything).
    uint64_t lastAnswer = 0;
    for (const Arrival& x : a)
      if (x.kind == Kind::Answer && x.block == int(i)) lastAnswer = std::max(lastAnswer, x.order);
    for (size_t k = 0; k < a.size(); ++k) {
      const Arrival& x = a[k];
      if (x.kind != Kind::Stray || x.id == 0) continue;
      if (reaches[k] && x.ms <= f.bound && m_s.strayExcuse) {
        // Its block lives on with the answers to what it asked for, till it
        // goes out.
        int64_t last = x.ms;
        bool out = false;
        for (size_t y = k + 1; y < a.size() && a[y].ms < f.firstAny.ms && !out; ++y) {
          for (const HandOutSeen& h : m_t.handOuts) out = out || (h.id == x.id && h.order > k && h.order <= y);
          if (!out && a[y].kind == Kind::Answer && a[y].id == x.id) last = a[y].ms;
        }
        // Its block is left once news of another block comes more than a
        // time-out after its last packet: the next look closes it, and it
        // waits its own time-out. Till then only the silence closes it, a
        // silence of Q after news no later than a time-out after its last
        // packet; and a block holding only its leader, the newest, not even
        // that: it waits for its image till the next block begins, and the
        // camera's block that begins next is the one held.
        int64_t leftMs = -1;
        bool leaderAlone = !out && x.packetId == 0 && x.source >= 0;
        if (leaderAlone) {
          _GVSP_PACKET_HEADER_ h{};
          const Packet& bytes = m_s.deliveries[size_t(x.source)].bytes;
          leaderAlone = DecodeHeader(bytes.data(), bytes.size(), &h) == LM_OK && h.format == kFormatLeader;
        }
        for (size_t y = k + 1; y < a.size() && y < f.firstAny.order; ++y) {
          if (leftMs < 0 && a[y].news && a[y].id != x.id && a[y].ms > last + m_bound) leftMs = a[y].ms;
          leaderAlone = leaderAlone && !(a[y].began && !a[y].noNode) && !(a[y].news && a[y].id == x.id && a[y].packetId != 0);
        }
        const int64_t window = 2 * (m_timeout + m_s.set.stepMs + 1) + m_quiet;
        const bool held = leftMs >= 0 ? f.firstAny.ms <= leftMs + m_timeout + 2 * (m_s.set.stepMs + 1)
                                      : leaderAlone || last >= f.firstAny.ms - window;
        if (held) {
          f.strayNear = true;
          // Answers that came to its block after this one began kept it
          // alive as well, till it went out.
          uint64_t outAt = UINT64_MAX;
          for (const HandOutSeen& h : m_t.handOuts)
            if (h.id == x.id && h.order > k) outAt = std::min(outAt, h.order);
          for (size_t y = k + 1; y < a.size() && y < outAt; ++y)
            if (a[y].kind == Kind::Answer && a[y].id == x.id && a[y].news) last = std::max(last, a[y].ms);
          lastNear = std::max(lastNear, last);
        }
      }
      // (A stray that took the position reaches the camera's blocks begun
      // till the camera's next block of the position, and to the receiver,
      // which follows the stray's id, till a camera block took it back.)
      if (m_strayMoves[k] && f.firstAny.order > k) {
        const auto next = std::upper_bound(m_positionBegins.begin(), m_positionBegins.end(), uint64_t(k));
        if (next == m_positionBegins.end() || f.firstAny.order <= *next || f.firstAny.order <= m_strayHeldUntil[k]) {
          f.strayNear = true;
          lastNear = std::max(lastNear, f.firstAny.ms);
        }
      }
      if (x.id == id && x.ms > since && (x.order < until || (x.order > f.outOrder && x.order < lastAnswer))) {
        f.sameIdForged = true;
        lastSameId = std::max(lastSameId, x.ms);
        if (x.order < f.firstAny.order) f.forgedBegan = true;
        const Delivery& d = m_s.deliveries[size_t(x.source)];
        _GVSP_PACKET_HEADER_ h{};
        DecodeHeader(d.bytes.data(), d.bytes.size(), &h);
        const uint32_t q = h.packetId;
        // (After the first hand-out of its id since it began, that hand-out
        // its own or not, a forgery begins a block of its own.)
        if (x.order >= f.outOrder || x.order > f.firstOut) {
          f.forgedFirst = true;
        } else if (q < f.first.size()) {
          // Before the camera's packet the receiver took (one that found no
          // node was not taken).
          const At& own = q < f.taken.size() && f.taken[q].Valid() ? f.taken[q] : f.first[q];
          const bool ownTaken = q < f.taken.size() && f.taken[q].Valid();
          if (!ownTaken || own.order > x.order) f.forgedFirst = true;
        } else if (h.format == kFormatTrailer) {
          f.forgedFirst = true;
        }
      }
      // A forged packet of a block just ahead closes it as the camera's next would.
      if (m_news[k] && !f.forgedNext.Valid() && f.start.Valid() && x.order > f.start.order &&
          (Ahead(id, x.id, true) || Ahead(id, x.id, false)))
        f.forgedNext = {x.ms, x.order};
    }
    if (f.strayNear)
      f.bound = std::max(f.bound, lastNear) + std::max(m_timeout + m_quiet, 2 * m_timeout + m_s.set.stepMs) +
                2 * m_s.set.stepMs + 1;
    // A packet of its id keeps the block alive: it is held as if the camera
    // had sent it, until the silence after it and a time-out; and so do the
    // answers to what that block asked for.
    if (f.sameIdForged) {
      for (size_t k = 0; k < a.size(); ++k)
        if (a[k].kind == Kind::Answer && a[k].id == id && a[k].ms > lastSameId && a[k].order < until)
          lastSameId = a[k].ms;
      f.bound = std::max(f.bound, lastSameId + m_quiet + m_effective + 2 * m_s.set.stepMs + 1);
    }
  }
  // Ring without room because of strays' blocks: camera blocks in progress
  // (until they came out, at most until their bound) and strays' blocks (a
  // stray's block until the camera's second new block after it, a time-out
  // longer while it waits) held every node, and the camera's own did not.
  const int64_t nodes = m_s.set.nodeCount + 1;
  struct Span {
    int64_t from, held;
  };
  std::vector<Span> camera, stray;
  for (size_t i = 0; i < nb; ++i) {
    const BlockFacts& f = m_b[i];
    if (!f.firstAny.Valid()) continue;
    camera.push_back({f.firstAny.ms, f.outMs >= 0 ? std::min(f.outMs, f.bound) : f.bound});
  }
  for (size_t k = 0; k < a.size(); ++k) {
    if (!m_news[k] || a[k].kind != Kind::Stray) continue;
    int64_t next = kNever / 2;
    int seen = 0, last = -1;
    for (size_t q = k + 1; q < a.size(); ++q)
      if (a[q].kind == Kind::Camera && a[q].block != last && m_b[size_t(a[q].block)].firstAny.order == q) {
        last = a[q].block;
        if (++seen == 2) {
          next = a[q].ms;
          break;
        }
      }
    if (next < kNever / 2 && next - a[k].ms < m_bound)
      for (size_t q = k + 1; q < a.size(); ++q)
        if (a[q].kind == Kind::Camera && m_b[size_t(a[q].block)].firstAny.order == q && a[q].ms - a[k].ms >= m_bound) {
          next = a[q].ms;
          break;
        }
    stray.push_back({a[k].ms, next + m_effective + m_s.set.stepMs + 1});
  }
  if (stray.empty()) return;
  auto heldAt = [](const std::vector<Span>& v, int64_t t) {
    int64_t n = 0;
    for (const Span& sp : v)
      if (sp.from < t && t <= sp.held) ++n;
    return n;
  };
  auto displaced = [&](int64_t t) {
    const int64_t c = heldAt(camera, t);
    return c < nodes && c + heldAt(stray, t) >= nodes;
  };
  for (size_t i = 0; i < nb; ++i) {
    BlockFacts& f = m_b[i];
    if (!f.firstAny.Valid()) continue;
    if (displaced(f.firstAny.ms)) f.ringFull = true;
    // Forced while it waited: a block began meanwhile with every node in progress.
    for (size_t j = 0; j < nb && !f.ringFull && f.closeMs < kNever; ++j) {
      const int64_t t = m_b[j].firstAny.ms;
      if (j != i && m_b[j].firstAny.Valid() && t >= f.closeMs && t <= f.closeMs + m_effective && displaced(t))
        f.ringFull = true;
    }
  }
}

// A frame was dropped unread between the frames read around this block.
bool GvspModelChecker::DroppedNear(int serial) const {
  // The frame counts handed out and never read, each with the id and time
  // stamp the receiver told at its hand-out.
  std::vector<uint8_t> read(m_t.handOuts.size() + 1, 0);
  for (const FrameOut& fr : m_t.frames)
    if (fr.frameCount >= 1 && fr.frameCount <= m_t.handOuts.size()) read[fr.frameCount - 1] = 1;
  const CameraBlock& b = m_s.blocks[size_t(serial)];
  const BlockFacts& f = m_b[size_t(serial)];
  for (size_t c = 0; c < m_t.handOuts.size(); ++c) {
    const HandOutSeen& h = m_t.handOuts[c];
    if (read[c] || h.id != b.spec.blockId || !f.firstAny.Valid() || f.firstAny.order > h.order) continue;
    // Its own leader's stamp, or none of another camera block of its id.
    bool other = false;
    for (size_t j = 0; j < m_s.blocks.size(); ++j)
      other = other || (int(j) != serial && m_s.blocks[j].spec.blockId == h.id && m_s.blocks[j].spec.timestamp == h.timestamp);
    if (h.timestamp == b.spec.timestamp || !other) return true;
  }
  return false;
}

void GvspModelChecker::CheckFrames() {
  const size_t nb = m_s.blocks.size();
  std::vector<uint8_t> joinedInto(nb, 0);
  for (size_t i = 0; i < nb; ++i)
    if (m_b[i].how == Start::Joined) joinedInto[size_t(m_b[i].joined)] = 1;
  auto shared = [&](int i) { return m_b[size_t(i)].how == Start::Joined || joinedInto[size_t(i)]; };
  std::vector<int> timesOut(nb, 0);
  int lastSerial = -1;
  for (size_t k = 0; k < m_t.frames.size(); ++k) {
    const FrameOut& fr = m_t.frames[k];
    const int i = m_frameBlock[k];
    char at[64];
    std::snprintf(at, sizeof at, " (out at %lld ms, frame count %u)", (long long)fr.outMs, fr.frameCount);
    if (i < 0) {
      // (A forged leader's block answers filled is the forgery's, whole or not.)
      if (fr.lost == 0 && !m_frameForged[k])
        Fail(4, "a block no camera sent came out whole: id " + std::to_string(fr.id) + at);
      continue;
    }
    const BlockFacts& f = m_b[size_t(i)];
    const CameraBlock& b = m_s.blocks[size_t(i)];
    // (Strays' blocks holding the ring force a block out as it stands, and a
    // stray that moved the position leaves the camera's late packets no
    // block: either way its later packets begin it again.)
    if (++timesOut[size_t(i)] > 1 && !f.sameIdForged && !f.ringFull && !f.strayNear)
      Fail(1, Name(i) + " came out again" + at, i);
    // A camera packet dropped for want of a node is, to the receiver, a packet
    // that never came: a forgery of it that comes later cannot be told apart.
    if (fr.lost == 0 && !f.forgedFirst && !(f.ringFull && f.sameIdForged) && !f.crossAnswered) {
      auto exact = [&](const CameraBlock& c) {
        return fr.width == c.spec.width && fr.height == c.spec.height && fr.pixelType == c.spec.pixelFormat &&
               fr.timestamp == c.spec.timestamp && fr.data == c.image;
      };
      // Two camera blocks of one id in one node: the frame is one of them.
      bool good = exact(b);
      for (size_t j = 0; j < nb && !good && shared(i); ++j)
        good = shared(int(j)) && m_s.blocks[j].spec.blockId == b.spec.blockId && exact(m_s.blocks[j]);
      // Without resend the receiver cannot tell the packets of a frame of an
      // id from those of another frame of that id whose leader was lost: the
      // leader of one over packets of either (README); nor with it, when no
      // look found the stream paused more than kReorderMs after the old
      // frame's latest packet sent for the first time (the camera went on at
      // once, with this frame or others, or a thread was held up: a late
      // packet, to the receiver), or the block's requests had reached the
      // maximum (it cannot ask for the leader again).
      bool pauseUnseen = false;
      for (size_t j = 0; j < nb && shared(i); ++j) {
        const BlockFacts& g = m_b[j];
        if (g.how != Start::Joined || m_s.blocks[j].spec.blockId != b.spec.blockId) continue;
        const BlockFacts& into = m_b[size_t(g.joined)];
        if (into.taken.empty() || !into.taken[0].Valid()) continue;
        // (An answer not marked as resent is one sent first to the receiver.)
        int64_t lastSent = -1;
        for (uint64_t o : m_own[size_t(g.joined)]) {
          const Arrival& y = m_t.arrivals[o];
          if (o < g.start.order && News(o) && (y.kind == Kind::Camera || !m_s.set.answersMarked))
            lastSent = std::max(lastSent, y.ms);
        }
        bool look = false;
        for (const Look& l : m_t.looks)
          look = look || (l.order > into.taken[0].order && l.order <= g.start.order &&
                          l.ms - lastSent > CGigEVisionGVSP::kReorderMs);
        uint64_t asked = 0;
        for (const RequestMade& q : m_t.requests)
          if (q.r.block == b.spec.blockId && q.order > into.start.order && q.order <= g.start.order)
            asked += uint64_t(std::min<uint32_t>(q.r.last, uint32_t(into.taken.size())) - q.r.first) + 1;
        pauseUnseen = pauseUnseen || !look || asked >= m_s.set.maxResend;
      }
      if (!good && (!m_resend || pauseUnseen) && shared(i)) {
        // Each payload packet's bytes are one of the frames' own.
        const size_t step = std::max<size_t>(b.spec.payloadPerPacket, 1);
        bool leaderOf = false, bytesOf = true;
        for (size_t j = 0; j < nb; ++j) {
          const CameraBlock& c = m_s.blocks[j];
          leaderOf = leaderOf || (shared(int(j)) && c.spec.blockId == b.spec.blockId && fr.timestamp == c.spec.timestamp &&
                                  fr.width == c.spec.width && fr.height == c.spec.height &&
                                  fr.pixelType == c.spec.pixelFormat && fr.data.size() == c.image.size());
        }
        for (size_t pos = 0; pos < fr.data.size() && bytesOf; pos += step) {
          const size_t length = std::min(step, fr.data.size() - pos);
          bool some = false;
          for (size_t j = 0; j < nb && !some; ++j) {
            const CameraBlock& c = m_s.blocks[j];
            some = shared(int(j)) && c.spec.blockId == b.spec.blockId && c.spec.payloadPerPacket == step &&
                   c.image.size() >= pos + length &&
                   std::equal(fr.data.begin() + long(pos), fr.data.begin() + long(pos + length), c.image.begin() + long(pos));
          }
          bytesOf = some;
        }
        good = leaderOf && bytesOf;
      }
      if (!good) {
        std::string what = Name(i) + " came out good but not as the camera sent it" + at + ":";
        if (fr.data != b.image) {
          size_t d = 0;
          while (d < fr.data.size() && d < b.image.size() && fr.data[d] == b.image[d]) ++d;
          what += " bytes differ from offset " + std::to_string(d) + " (length " + std::to_string(fr.data.size()) + ")";
        }
        if (fr.timestamp != b.spec.timestamp) what += " timestamp";
        if (fr.width != b.spec.width || fr.height != b.spec.height) what += " geometry";
        Fail(4, what, i);
      }
    }
    // A block only answers came for was begun by a forgery of its id: when the
    // camera began it is not known to the receiver.
    // A second frame of its id after a forgery of it is the forgery's block.
    // A block a forgery began before the camera sent it goes out in the order
    // the forgery began it: the receiver cannot tell.
    bool ownStart = false;
    for (uint64_t x : m_own[size_t(i)]) ownStart = ownStart || m_t.arrivals[x].kind == Kind::Camera;
    const bool begunByForgery = f.sameIdForged && (!ownStart || timesOut[size_t(i)] > 1 || f.forgedBegan);
    if (begunByForgery) continue;
    // A block that began after a later block began (its first packets lost,
    // dropped for want of a node, or overtaken) has lost its place in the order.
    // (Or begun again by an answer not marked, after a later block began.)
    bool overtaken = f.lostBeforeStart || shared(i);
    uint64_t begunLast = f.start.Valid() ? f.start.order : 0;
    for (const Arrival& x : m_t.arrivals)
      if (x.kind == Kind::Answer && x.block == i && x.began && !x.noNode && x.order < fr.outOrder)
        begunLast = std::max(begunLast, x.order);
    for (size_t j = size_t(i) + 1; j < nb && !overtaken; ++j)
      overtaken = m_b[j].start.Valid() && f.start.Valid() && m_b[j].start.order < begunLast;
    // (A forgery of its id may have made the receiver drop the block and
    // begin it again: answers then fill it, whole or not, in its new place.)
    if (!f.sameIdForged && !f.ringFull && !overtaken) {
      if (i < lastSerial) Fail(2, Name(i) + " came out after " + Name(lastSerial) + at, i);
      lastSerial = std::max(lastSerial, i);
    }
    if (fr.outMs > f.bound && !shared(i) && f.start.Valid())
      Fail(3, Name(i) + " came out later than " + std::to_string(f.bound) + " ms" + at, i);
  }
  for (size_t i = 0; i < nb; ++i) {
    const BlockFacts& f = m_b[i];
    if (!f.firstAny.Valid()) continue;
    const bool hostile = f.strayNear || f.sameIdForged || f.ringFull || f.reusedEarly;
    // Never begun (every packet of it late to the rules), dropped as no
    // camera's, or sharing a node with another block of its id.
    const bool mayMiss = hostile || f.how == Start::None || f.disproved.Valid() || shared(int(i));
    if (f.frame < 0) {
      // (The newest block holding only its leader waits for its image.)
      if (mayMiss || DroppedNear(int(i)) || f.closeMs == kNever) continue;
      Fail(f.whole ? 1 : 3, Name(int(i)) + (f.whole ? " arrived whole" : " began") + " but never came out (bound " +
                                std::to_string(f.bound) + " ms)",
           int(i));
      continue;
    }
    // A block whose packets resumed after its leader alone asked for the
    // leader again: without the answer it cannot be told from another frame.
    bool leaderUnanswered = false;
    for (const RequestMade& q : m_t.requests)
      if (q.r.block == m_s.blocks[i].spec.blockId && q.r.first == 0 && q.r.last == 0 && !f.taken.empty() && f.taken[0].Valid() &&
          f.taken[0].order < q.order && q.order <= f.outOrder) {
        leaderUnanswered = true;
        for (const Arrival& x : m_t.arrivals)
          if (x.kind == Kind::Answer && x.block == int(i) && x.packetId == 0 && x.order > q.order && x.order < f.outOrder)
            leaderUnanswered = false;
      }
    if (f.whole && !hostile && !f.cutShort && !f.crossAnswered && !f.superseded && !f.clashed && !shared(int(i)) &&
        !leaderUnanswered && m_t.frames[size_t(f.frame)].lost != 0)
      Fail(1, Name(int(i)) + " arrived whole in time but came out with " +
                  std::to_string(m_t.frames[size_t(f.frame)].lost) + " lost",
           int(i));
  }
}

// Requests: for a block in progress, for packets not yet received.
void GvspModelChecker::CheckRequests() {
  for (const RequestMade& q : m_t.requests) {
    char what[160];
    std::snprintf(what, sizeof what, "request (%llu, %u, %u) at %lld ms", (unsigned long long)q.r.block, q.r.first,
                  q.r.last, (long long)q.ms);
    bool stray = false;
    for (const Arrival& x : m_t.arrivals)
      if (x.kind == Kind::Stray && x.id == q.r.block && x.order < q.order) stray = true;
    if (stray) continue;
    int z = -1;
    for (size_t i = 0; i < m_s.blocks.size(); ++i)
      if (m_s.blocks[i].spec.blockId == q.r.block && m_b[i].firstAny.Valid() && m_b[i].firstAny.order < q.order)
        z = int(i);
    if (z < 0) {
      Fail(6, std::string(what) + ": for a block never begun");
      continue;
    }
    const BlockFacts& f = m_b[size_t(z)];
    // A stray the receiver took while this block was in progress may have
    // had it dropped: refused at the stray's "next" block, or its node given
    // to the stray's block; or ended as it stood, a block of an earlier id
    // begun since telling the receiver that the camera counted again, when
    // the block's own leader came late. The camera's packets of it then begin
    // it again (an answer not marked is one sent first to the receiver), and
    // it rightly asks once more for what it held (after the old block went
    // out, too).
    uint64_t begunAgainAt = 0;
    const std::vector<Arrival>& a = m_t.arrivals;
    const uint64_t from = f.strayNear && f.start.Valid() ? f.start.order + 1 : a.size();
    for (uint64_t s = from; s < q.order && s < a.size(); ++s) {
      if (a[s].kind != Kind::Stray || a[s].id == 0 || !(m_news[s] || (a[s].began && !a[s].noNode))) continue;
      for (uint64_t y = s + 1; y < q.order && y < a.size(); ++y)
        if ((a[y].kind == Kind::Camera || (a[y].kind == Kind::Answer && !m_s.set.answersMarked)) && a[y].block == z &&
            a[y].began && !a[y].noNode) {
          begunAgainAt = std::max(begunAgainAt, y);
          break;
        }
    }
    if (f.frame >= 0 && f.outOrder != UINT64_MAX && f.outOrder < q.order && begunAgainAt == 0) {
      Fail(6, std::string(what) + ": for " + Name(z) + ", handed out at " + std::to_string(f.outMs) + " ms", z);
      continue;
    }
    if (f.ringFull || f.sameIdForged || f.reusedEarly || f.how == Start::Joined || f.how == Start::None) continue;
    bool joined = false;
    for (const BlockFacts& g : m_b) joined = joined || (g.how == Start::Joined && g.joined == z);
    if (joined) continue;
    const uint32_t n = uint32_t(f.taken.size());
    // A block whose packets resume after a pause asks for its leader again:
    // the camera may have counted again onto its id.
    if (q.r.first == 0 && q.r.last == 0 && f.taken[0].Valid() && f.taken[0].order + 1 < q.order) continue;
    for (uint32_t p = q.r.first; p <= std::min(q.r.last, n - 1) && p < n; ++p)
      if (f.taken[p].Valid() && f.taken[p].order < q.order && f.taken[p].order >= begunAgainAt) {
        Fail(6, std::string(what) + ": packet " + std::to_string(p) + " of " + Name(z) + " arrived at " +
                    std::to_string(f.taken[p].ms) + " ms",
             z);
        break;
      }
  }
}

// Every packet of a camera block that had not arrived when the receiver
// could know it was missing (a later packet of it came, or it was closed) is
// asked for before the block goes out, up to the maximum.
void GvspModelChecker::CheckResend() {
  if (!m_resend) return;
  const std::vector<Arrival>& a = m_t.arrivals;
  for (size_t i = 0; i < m_s.blocks.size(); ++i) {
    const BlockFacts& f = m_b[i];
    if ((f.how != Start::Next && f.how != Start::Apart) || f.outOrder == UINT64_MAX) continue;
    if (f.cutShort || f.crossAnswered || f.superseded || ApartUnconfirmed(int(i))) continue;
    if (f.strayNear || f.sameIdForged || f.ringFull || f.reusedEarly) continue;
    bool joined = false;
    for (const BlockFacts& g : m_b) joined = joined || (g.how == Start::Joined && g.joined == int(i));
    if (joined) continue;
    const uint64_t id = m_s.blocks[i].spec.blockId;
    const uint32_t n = uint32_t(f.first.size());
    std::vector<const RequestMade*> asked;
    uint64_t count = 0;
    for (const RequestMade& q : m_t.requests)
      if (q.r.block == id && q.order > f.start.order && q.order <= f.outOrder && q.r.first < n) {
        asked.push_back(&q);
        count += std::min(q.r.last, n - 1) - q.r.first + 1;
      }
    if (count >= m_s.set.maxResend) continue;
    // When each packet was known missing: deliveries handled by then.
    std::vector<uint64_t> known(n, f.closeOrder);
    uint64_t later = UINT64_MAX;
    for (uint32_t p = n; p-- > 0;) {
      known[p] = std::min(known[p], later);
      if (f.taken[p].Valid()) later = std::min(later, f.taken[p].order + 1);
    }
    // A block begun unconfirmed asks, once confirmed, for what it lacks then.
    if (f.unconfirmed && f.confirmed.Valid())
      for (uint64_t& k : known)
        if (k != UINT64_MAX) k = std::max(k, f.confirmed.order + 1);
    for (uint32_t p = 0; p < n; ++p) {
      if (known[p] == UINT64_MAX || known[p] > f.outOrder) continue;
      if (f.taken[p].Valid() && f.taken[p].order < known[p]) continue;
      bool covered = false;
      for (const RequestMade* q : asked) covered = covered || (q->r.first <= p && p <= q->r.last);
      if (covered) continue;
      const int64_t ms = known[p] > 0 && known[p] - 1 < a.size() ? a[known[p] - 1].ms : f.closeMs;
      std::string list;
      for (const RequestMade* q : asked)
        list += " (" + std::to_string(q->r.first) + ", " + std::to_string(q->r.last) + ")";
      Fail(7, "packet " + std::to_string(p) + " of " + Name(int(i)) + ", missing since about " + std::to_string(ms) +
                  " ms, was not asked for before it went out at " + std::to_string(f.outMs) + " ms (asked:" +
                  (list.empty() ? " nothing" : list) + ")",
           int(i));
      break;
    }
  }
}

// A block the receiver counted as cut short went out, the oldest in
// progress, when a camera block began and found every node held.
void GvspModelChecker::CheckCutShort() {
  if (m_hostile) return;
  for (size_t c = 0; c < m_t.handOuts.size(); ++c) {
    if (m_t.handOuts[c].cutShort != 1 || m_cutSeen[c]) continue;
    int i = -1;
    for (size_t k = 0; k < m_t.frames.size(); ++k)
      if (m_t.frames[k].frameCount == c + 1) i = m_frameBlock[k];
    if (i < 0) continue;  // dropped unread: which block it was is not known
    // Where the camera used its id again a moment before or after, the frame
    // may be either block's.
    bool ambiguous = false;
    for (size_t j = 0; j < m_b.size() && !ambiguous; ++j)
      ambiguous = int(j) != i && m_b[j].firstAny.Valid() &&
                  m_s.blocks[j].spec.blockId == m_s.blocks[size_t(i)].spec.blockId &&
                  std::llabs(m_b[j].firstAny.ms - m_b[size_t(i)].firstAny.ms) <= 2 * (m_quiet + m_timeout);
    if (ambiguous) continue;
    Fail(7, "frame count " + std::to_string(c + 1) + " (" + Name(i) + ") was counted cut short at " +
                std::to_string(m_t.handOuts[c].ms) + " ms, not the oldest block in progress when a camera block began",
         i);
  }
}

void GvspModelChecker::Fail(int invariant, const std::string& what, int block) {
  m_v.push_back({invariant, block >= 0 ? what + " [" + Tag(block) + "]" : what, block});
}

// How the rules took a block: how it began, what closed it, and what came
// around it that the receiver may have taken wrongly.
std::string GvspModelChecker::Tag(int i) const {
  const BlockFacts& f = m_b[size_t(i)];
  std::string t;
  switch (f.how) {
    case Start::Next: t = f.onward ? "began onward from a run apart" : "began next"; break;
    case Start::Apart: t = f.unconfirmed ? "began apart, unconfirmed" : "began apart"; break;
    case Start::Joined: t = "went into #" + std::to_string(f.joined); break;
    default: t = "never began"; break;
  }
  if (f.far) t += ", far";
  if (f.renewed) t += ", renewed id";
  bool usedBefore = false;
  for (int j = 0; j < i && !usedBefore; ++j)
    usedBefore = m_b[size_t(j)].firstAny.Valid() && m_s.blocks[size_t(j)].spec.blockId == m_s.blocks[size_t(i)].spec.blockId;
  if (usedBefore && !f.renewed) t += ", id used before";
  if (f.afterSilence) t += ", after a silence";
  if (f.lostBeforeStart) t += ", lost before its start";
  if (f.start.Valid()) t += std::string(", closed by ") + f.closedBy;
  if (f.cutShort) t += ", cut short";
  if (f.crossAnswered) t += ", answered from a later block of its id";
  if (f.superseded) t += ", superseded by the camera counting again";
  if (f.clashed) t += ", a later block's packet clashed with its own";
  // Packets around it the rules refuse or take as nothing new.
  const int64_t from = f.firstAny.ms - m_bound, to = f.outMs >= 0 ? f.outMs : f.bound;
  bool copies = false, lateAnswers = false;
  for (size_t k = 0; k < m_t.arrivals.size(); ++k) {
    const Arrival& x = m_t.arrivals[k];
    if (x.kind == Kind::Stray || x.ms < from || x.ms > to) continue;
    if (m_copy[k]) copies = true;
    else if (x.kind == Kind::Answer && !m_news[k]) lateAnswers = true;
  }
  if (copies) t += ", copies around";
  if (lateAnswers) t += ", refused answers around";
  t += m_hostile ? ", hostile" : ", honest";
  return t;
}

std::string GvspModelChecker::Explain() const {
  std::string o = "as the rules take them (#serial: start, close, bound; flags):\n";
  for (size_t i = 0; i < m_b.size(); ++i) {
    const BlockFacts& f = m_b[i];
    if (!f.firstAny.Valid()) continue;
    const char* how = f.how == Start::Next ? "next" : f.how == Start::Apart ? "apart" : f.how == Start::Joined ? "joined" : "none";
    char line[320];
    std::snprintf(line, sizeof line, "  #%zu %s at %lld ms (%llu), close %lld ms, bound %lld ms%s%s%s%s%s%s%s%s%s%s\n", i, how,
                  (long long)f.start.ms, (unsigned long long)f.start.order,
                  (long long)(f.closeMs == kNever ? -1 : f.closeMs), (long long)f.bound, f.whole ? ", whole" : "",
                  f.unconfirmed ? ", unconfirmed" : "", f.confirmed.Valid() ? ", confirmed" : "",
                  f.disproved.Valid() ? ", disproved" : "", f.lostBeforeStart ? ", lost before its start" : "",
                  f.cutShort ? ", cut short" : "", f.strayNear ? ", stray near" : "",
                  f.sameIdForged ? ", forged id" : "", f.ringFull ? ", ring full" : "",
                  f.how == Start::Joined ? (", into #" + std::to_string(f.joined)).c_str() : "");
    o += line;
  }
  if (!m_besideRules.empty()) o += "beside it, " + m_besideRules;
  return o;
}

std::vector<Violation> GvspModelChecker::Check() {
  m_v.clear();
  if (!m_t.error.empty()) {
    Fail(0, "the run failed: " + m_t.error);
    return m_v;
  }
  m_dropAfter.clear();
  m_superseded.clear();
  m_joinedBefore.clear();
  m_neverBegun.clear();
  for (int pass = 0; pass < 2; ++pass) {
    Index();
    MatchFrames();
    Stream();
    m_superseded.assign(m_b.size(), 0);
    for (size_t i = 0; i < m_b.size(); ++i) m_superseded[i] = m_b[i].superseded;
    m_joinedBefore.assign(m_b.size(), 0);
    m_neverBegun.assign(m_b.size(), 0);
    for (size_t i = 0; i < m_b.size(); ++i) {
      m_joinedBefore[i] = m_b[i].how == Start::Joined;
      m_neverBegun[i] = m_b[i].how == Start::None;
    }
    Closes();
    if (m_hostile) HostileExcuses();
    m_dropAfter.assign(m_b.size(), kNever);
    for (size_t i = 0; i < m_b.size(); ++i)
      if (m_b[i].start.Valid()) m_dropAfter[i] = m_b[i].bound;
  }
  CheckFrames();
  CheckRequests();
  CheckResend();
  CheckCutShort();
  // The sequence beside it, through its own receiver, to the same invariants.
  if (!m_s.beside.empty() && !m_t.beside.empty()) {
    GvspModelChecker other(m_s.beside.front(), m_t.beside.front());
    for (Violation v : other.Check()) {
      v.beside = true;
      v.what = "beside: " + v.what;
      m_v.push_back(std::move(v));
    }
    m_besideRules = other.Explain();
  }
  return m_v;
}

}  // namespace model
}  // namespace gvsp
}  // namespace lm
