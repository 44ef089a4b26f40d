#include "GvspModelChecker.h"

#include <algorithm>
#include <cstdio>

#include "CGigEVisionGVSP.h"

namespace lm {
namespace gvsp {
namespace model {

namespace {

constexpr int64_t kNever = INT64_MAX / 4;

bool SameStream(uint64_t from, uint64_t to, bool extended) {
  const int64_t d = BlockDistance(from, to, extended);
  return d > 0 && d <= 64;
}

}  // namespace

GvspModelChecker::GvspModelChecker(const Sequence& s, const Trace& t) : m_s(s), m_t(t) {
  m_timeout = s.set.timeoutMs;
  m_resend = s.set.resendOn && s.set.maxResend > 0;
  m_effective = m_resend ? m_timeout : 0;
  m_quiet = std::max<int64_t>(m_timeout, CGigEVisionGVSP::kQuietMinMs);
}

std::string GvspModelChecker::Name(int serial) const {
  char text[96];
  std::snprintf(text, sizeof text, "camera block #%d (id %llu)", serial,
                (unsigned long long)m_s.blocks[size_t(serial)].spec.blockId);
  return text;
}

// What each camera block's arrivals make of it: when it became decidable,
// whether it must come out whole, and the excuses it has.
void GvspModelChecker::Facts() {
  const std::vector<Arrival>& a = m_t.arrivals;
  const size_t nb = m_s.blocks.size();
  m_b.assign(nb, BlockFacts{});
  for (size_t i = 0; i < nb; ++i) m_b[i].first.assign(m_s.blocks[i].packets.size(), At{});
  for (const Arrival& x : a) {
    if (x.kind == Kind::Stray) continue;
    BlockFacts& f = m_b[size_t(x.block)];
    if (x.kind == Kind::Camera) f.ownStart = true;
    if (!f.first[x.packetId].Valid()) f.first[x.packetId] = {x.ms, x.order};
    if (!f.firstAny.Valid()) f.firstAny = {x.ms, x.order};
  }
  // The stream's silences: a block not ended otherwise is closed Q after the
  // last packet before a silence longer than Q.
  // A clock that jumps per datagram gives the thread no idle look between them.
  const bool idleLooks = m_s.set.clockPerDatagramMs == 0;
  // The thread sees the silence at its first idle look more than Q after the
  // last datagram, if that look comes before the next datagram.
  const int64_t step = m_s.set.stepMs;
  // A packet whose header the receiver refuses tells it nothing.
  auto counts = [&](const Arrival& x) {
    if (x.kind != Kind::Stray) return true;
    for (const Delivery& d : m_s.deliveries)
      if (d.kind == Kind::Stray && d.ms == x.ms && d.note == x.note && d.strayId == x.id) return d.strayTaken;
    return true;
  };
  auto quietAfter = [&](uint64_t order) {
    for (size_t k = order; k < a.size(); ++k) {
      if (!counts(a[k]) && k != order) continue;
      size_t n = k + 1;
      while (n < a.size() && !counts(a[n])) ++n;
      const int64_t look = (a[k].ms + m_quiet) / step * step + step;
      if (n == a.size() || (idleLooks && look < a[n].ms)) return At{look, a[k].order};
    }
    return At{};
  };
  // The first idle look after ms: no datagram comes at that moment.
  auto lookAfter = [&](int64_t ms) {
    int64_t look = ms / step * step + step;
    for (bool busy = true; busy; look += busy ? step : 0) {
      busy = false;
      for (const Arrival& y : a)
        if (y.ms == look) busy = true;
    }
    return look;
  };
  for (size_t i = 0; i < nb; ++i) {
    BlockFacts& f = m_b[i];
    if (!f.firstAny.Valid()) continue;
    const CameraBlock& b = m_s.blocks[i];
    const bool ext = b.spec.extended;
    f.trailer = f.first.back();
    // The camera's next block: the first later block of this run of ids, or,
    // after a jump (outage, counting again), the first block that goes on
    // from the jump: a lone block far away cannot be told from a stray.
    // The receiver follows a jump only once the block before it has been
    // quiet for a time-out (a run of far blocks while the camera still sends
    // is a forger's); a block whose packets stopped while others came for a
    // time-out after them goes out as it stands.
    const int64_t bound = m_timeout ? m_timeout : CGigEVisionGVSP::kDefaultBlockTimeoutMs;
    auto lastOwnBefore = [&](uint64_t order) {
      int64_t last = -1;
      for (const Arrival& x : a)
        if (x.order < order && x.block == int(i) && x.kind != Kind::Stray) last = std::max(last, x.ms);
      return last;
    };
    for (size_t k = i + 1; k < nb && !f.nextClose.Valid(); ++k) {
      if (!m_b[k].firstAny.Valid()) continue;
      const bool sameRun = SameStream(b.spec.blockId, m_s.blocks[k].spec.blockId, ext);
      bool goesOn = sameRun;
      for (size_t j = i + 1; j < k && !goesOn; ++j)
        goesOn = m_b[j].firstAny.Valid() && SameStream(m_s.blocks[j].spec.blockId, m_s.blocks[k].spec.blockId, ext);
      if (goesOn && !sameRun && m_b[k].firstAny.ms - lastOwnBefore(m_b[k].firstAny.order) < bound) goesOn = false;
      if (goesOn) f.nextClose = m_b[k].firstAny;
    }
    // Judged at an idle look: none of its own may come before the look after it.
    for (const Arrival& x : a) {
      if (!idleLooks) break;
      if (x.order <= f.firstAny.order || x.block == int(i) || !counts(x)) continue;
      if (x.ms - lastOwnBefore(x.order) <= bound) continue;
      const int64_t look = lookAfter(x.ms);
      bool own = false;
      for (const Arrival& y : a)
        if (y.order > x.order && y.ms <= look && y.block == int(i) && y.kind != Kind::Stray) own = true;
      if (own) continue;
      f.left = {look, x.order};
      break;
    }
    f.quiet = quietAfter(f.firstAny.order);
    // A forged packet of a block just ahead closes it as the camera's next would.
    for (const Arrival& x : a)
      if (x.kind == Kind::Stray && x.order > f.firstAny.order && x.id != 0 && SameStream(b.spec.blockId, x.id, ext)) {
        f.forgedNext = {x.ms, x.order};
        break;
      }
    f.closeMs = kNever;
    f.closeLimit = UINT64_MAX;
    auto closeAt = [&](At at, uint64_t limit) {
      if (at.Valid() && at.ms < f.closeMs) {
        f.closeMs = at.ms;
        f.closeLimit = limit;
      } else if (at.Valid() && at.ms == f.closeMs) {
        f.closeLimit = std::min(f.closeLimit, limit);
      }
    };
    closeAt(f.trailer, f.trailer.order);
    if (f.nextClose.Valid()) closeAt(f.nextClose, f.nextClose.order - 1);
    if (f.forgedNext.Valid()) closeAt(f.forgedNext, f.forgedNext.order - 1);
    if (f.left.Valid()) closeAt(f.left, f.left.order - 1);
    if (f.quiet.Valid()) closeAt(f.quiet, f.quiet.order);
    // Must come out whole: every packet arrived before the time-out (resend
    // on) or before the close (off), and no more of them came late than the
    // receiver waits for.
    bool all = true;
    uint32_t late = 0;
    for (size_t p = 0; p < f.first.size(); ++p) {
      const At x = f.first[p];
      if (!x.Valid()) {
        all = false;
        continue;
      }
      bool isLate = x.order > f.closeLimit;
      for (size_t q = p + 1; q < f.first.size() && !isLate; ++q)
        isLate = f.first[q].Valid() && f.first[q].order < x.order;
      if (isLate) ++late;
      if (m_resend ? x.ms >= f.closeMs + m_timeout : x.order > f.closeLimit) all = false;
      if (x.ms <= f.closeMs + m_effective) f.lastUseful = std::max(f.lastUseful, x.ms);
    }
    f.receivedAgain = late;
    f.whole = all && (!m_resend || late <= m_s.set.maxResend);
    // Decidable: its last packet, and the camera's next block or the stream's silence.
    const int64_t next = std::min({f.nextClose.Valid() ? f.nextClose.ms : kNever, f.quiet.Valid() ? f.quiet.ms : kNever,
                                   f.left.Valid() ? f.left.ms : kNever});
    const int64_t d = std::max(f.lastUseful, next == kNever ? f.closeMs : next);
    // +1: a block's time-out has run out once its age is above it.
    f.own = d + m_effective + m_s.set.stepMs + 1;
  }
  // A block behind an older one waits no longer than that one's bound.
  int64_t behind = 0;
  for (size_t i = 0; i < nb; ++i) {
    if (!m_b[i].firstAny.Valid()) continue;
    behind = std::max(behind, m_b[i].own);
    m_b[i].bound = behind;
  }
  // Strays: around a block (from one time-out before it, Q more where the
  // camera was silent meanwhile) they excuse it from coming out whole, and
  // give it T + Q more. A forged packet of its own id may stand in for one of
  // its packets.
  for (size_t i = 0; i < nb; ++i) {
    BlockFacts& f = m_b[i];
    if (!f.firstAny.Valid()) continue;
    const uint64_t id = m_s.blocks[i].spec.blockId;
    int64_t since = -kNever, lastNear = 0, lastSameId = 0;
    uint64_t lastSameIdOrder = 0;
    for (size_t j = 0; j < i; ++j)
      if (m_s.blocks[j].spec.blockId == id && m_b[j].firstAny.Valid()) since = m_b[j].firstAny.ms;
    if (since > -kNever)
      for (size_t p = 1; p < f.first.size(); ++p)
        if (f.first[p].Valid() && (!f.first[0].Valid() || f.first[p].order < f.first[0].order)) f.reusedEarly = true;
    // Up to the camera's next block of this id; after this block came out, a
    // forgery of its id begins a block of its own, which answers may fill.
    uint64_t until = UINT64_MAX, outOrder = UINT64_MAX;
    for (size_t j = i + 1; j < nb && until == UINT64_MAX; ++j)
      if (m_s.blocks[j].spec.blockId == id && m_b[j].firstAny.Valid()) until = m_b[j].firstAny.order;
    for (size_t k = 0; k < m_frameBlock.size(); ++k)
      if (m_frameBlock[k] == int(i) && m_t.frames[k].outMs >= 0) {
        outOrder = m_t.frames[k].outOrder;
        break;
      }
    for (const Arrival& x : a) {
      if (x.kind != Kind::Stray || x.id == 0) continue;
      if (x.ms <= f.bound) {
        bool cameraBetween = false;
        for (const Arrival& y : a)
          if (y.kind != Kind::Stray && y.ms > x.ms && y.ms < f.firstAny.ms) {
            cameraBetween = true;
            break;
          }
        const int64_t window = m_timeout + m_s.set.stepMs + 1 + (cameraBetween ? 0 : m_quiet);
        if (x.ms >= f.firstAny.ms - window && m_s.strayExcuse) {
          f.strayNear = true;
          lastNear = x.ms;
        }
      }
      if (x.id == id && x.ms > since && x.order < until) {
        f.sameIdForged = true;
        if (x.ms >= lastSameId) {
          lastSameId = x.ms;
          lastSameIdOrder = x.order;
        }
        if (!f.firstAny.Valid() || x.order < f.firstAny.order) f.forgedBegan = true;
        const Delivery* d = nullptr;
        for (const Delivery& dd : m_s.deliveries)
          if (dd.kind == Kind::Stray && dd.ms == x.ms && dd.note == x.note && dd.strayId == x.id) d = &dd;
        _GVSP_PACKET_HEADER_ h{};
        if (d) DecodeHeader(d->bytes.data(), d->bytes.size(), &h);
        const uint32_t q = h.packetId;
        if (x.order >= outOrder) {
          f.forgedFirst = true;
        } else if (q < f.first.size()) {
          if (!f.first[q].Valid() || f.first[q].order > x.order) f.forgedFirst = true;
        } else if (h.format == kFormatTrailer) {
          f.forgedFirst = true;
        }
      }
    }
    if (f.strayNear) f.bound = std::max(f.bound, lastNear) + m_timeout + m_quiet + m_s.set.stepMs;
    // A packet of its id keeps the block alive: it is held as if the camera
    // had sent it, until the silence after it and a time-out.
    if (f.sameIdForged) {
      const At q = quietAfter(lastSameIdOrder);
      f.bound = std::max(f.bound, (q.Valid() ? q.ms : lastSameId + m_quiet) + m_effective + m_s.set.stepMs + 1);
    }
  }
  // Ring without room. Open blocks (not yet closed: camera blocks until their
  // close, a stray's block until the camera's next packet) cannot be forced
  // out; a block that begins while they hold every node finds none. Blocks
  // in progress (open or waiting: camera blocks until they came out, at most
  // until their bound; a stray's block until one time-out after the camera's
  // next packet) holding every node when a block begins force a waiting one out.
  // Unread frames hold no node: they are dropped to make room.
  const int64_t nodes = m_s.set.nodeCount + 1;
  struct Span {
    int64_t from, open, held;  // open: [from, open); in progress: [from, held]
  };
  std::vector<Span> spans;
  for (size_t i = 0; i < nb; ++i) {
    const BlockFacts& f = m_b[i];
    if (!f.firstAny.Valid()) continue;
    int64_t end = f.bound;
    for (size_t k = 0; k < m_t.frames.size(); ++k)
      if (m_frameBlock.size() > k && m_frameBlock[k] == int(i) && m_t.frames[k].outMs >= 0)
        end = std::min(end, m_t.frames[k].outMs);
    spans.push_back({f.firstAny.ms, std::min(f.closeMs, end), end});
  }
  for (const Arrival& x : a) {
    if (x.kind != Kind::Stray || x.id == 0) continue;
    // Open until the camera goes on: the second camera block that begins
    // after it (a stray first in the stream is taken for the stream).
    int64_t next = kNever / 2;
    int seen = 0, last = -1;
    for (size_t k = x.order + 1; k < a.size(); ++k)
      if (a[k].kind == Kind::Camera && a[k].block != last && m_b[size_t(a[k].block)].firstAny.order == k) {
        last = a[k].block;
        if (++seen == 2) {
          next = a[k].ms;
          break;
        }
      }
    // A stray the stream follows (first in it, or just ahead of it) is left
    // only once the camera's run goes on a time-out after it.
    const int64_t bound = m_timeout ? m_timeout : CGigEVisionGVSP::kDefaultBlockTimeoutMs;
    if (next < kNever / 2 && next - x.ms < bound)
      for (size_t k = x.order + 1; k < a.size(); ++k)
        if (a[k].kind == Kind::Camera && m_b[size_t(a[k].block)].firstAny.order == k && a[k].ms - x.ms >= bound) {
          next = a[k].ms;
          break;
        }
    spans.push_back({x.ms, next, next + m_effective + m_s.set.stepMs + 1});
  }
  for (size_t i = 0; i < nb; ++i) {
    BlockFacts& f = m_b[i];
    if (!f.firstAny.Valid()) continue;
    int64_t open = 0;
    for (const Span& sp : spans)
      if (sp.from < f.firstAny.ms && f.firstAny.ms < sp.open) ++open;
    if (open >= nodes) f.ringFull = true;
    // Every node in progress when it began: its first packets find none while
    // a waiting block is forced out.
    int64_t heldThen = 0;
    for (const Span& sp : spans)
      if (sp.from < f.firstAny.ms && f.firstAny.ms <= sp.held) ++heldThen;
    if (heldThen >= nodes) f.ringFull = true;
    // Forced while it waited: a block began meanwhile with every node in progress.
    for (size_t j = 0; j < nb && !f.ringFull; ++j) {
      const int64_t t = m_b[j].firstAny.ms;
      if (j == i || !m_b[j].firstAny.Valid() || t < f.closeMs || t > f.closeMs + m_effective) continue;
      int64_t held = 0;
      for (const Span& sp : spans)
        if (sp.from < t && t <= sp.held) ++held;
      if (held >= nodes) f.ringFull = true;
    }
  }
}

// Each frame read is the newest camera block of its id that had begun by its hand-out.
void GvspModelChecker::MatchFrames() {
  m_frameBlock.assign(m_t.frames.size(), -1);
  for (size_t k = 0; k < m_t.frames.size(); ++k) {
    const FrameOut& fr = m_t.frames[k];
    const uint64_t before = fr.outMs >= 0 ? fr.outOrder : UINT64_MAX;
    for (size_t i = 0; i < m_s.blocks.size(); ++i)
      if (m_s.blocks[i].spec.blockId == fr.id && m_b[i].firstAny.Valid() && m_b[i].firstAny.order < before)
        m_frameBlock[k] = int(i);
  }
}

// A frame was dropped unread between the frames read around this block.
bool GvspModelChecker::DroppedNear(int serial) const {
  uint32_t before = 0, after = UINT32_MAX;
  size_t from = 0, to = m_t.frames.size();
  for (size_t k = 0; k < m_t.frames.size(); ++k) {
    if (m_frameBlock[k] >= 0 && m_frameBlock[k] < serial) {
      before = m_t.frames[k].frameCount;
      from = k + 1;
    }
    if (m_frameBlock[k] > serial && after == UINT32_MAX) {
      after = m_t.frames[k].frameCount;
      to = k;
    }
  }
  if (after == UINT32_MAX) return m_t.droppedUnread > 0;
  const uint64_t readBetween = to > from ? to - from : 0;
  return uint64_t(after) - before - 1 > readBetween;
}

std::vector<Violation> GvspModelChecker::Check() {
  m_v.clear();
  m_frameBlock.clear();
  Facts();
  MatchFrames();
  Facts();  // again, now that the hand-outs are known (ring occupancy)
  const CameraBlock* first = m_s.blocks.empty() ? nullptr : &m_s.blocks[0];
  std::vector<int> timesOut(m_s.blocks.size(), 0);
  int lastSerial = -1;
  for (size_t k = 0; k < m_t.frames.size(); ++k) {
    const FrameOut& fr = m_t.frames[k];
    const int i = m_frameBlock[k];
    char at[64];
    std::snprintf(at, sizeof at, " (out at %lld ms, frame count %u)", (long long)fr.outMs, fr.frameCount);
    if (i < 0) {
      if (fr.lost == 0) Fail(4, "a block no camera sent came out whole: id " + std::to_string(fr.id) + at);
      continue;
    }
    BlockFacts& f = m_b[size_t(i)];
    const CameraBlock& b = m_s.blocks[size_t(i)];
    if (++timesOut[size_t(i)] > 1 && !f.sameIdForged) Fail(1, Name(i) + " came out again" + at, i);
    if (timesOut[size_t(i)] == 1) f.frame = int(k);
    // A camera packet dropped for want of a node is, to the receiver, a packet
    // that never came: a forgery of it that comes later cannot be told apart.
    if (fr.lost == 0 && !f.forgedFirst && !(f.ringFull && f.sameIdForged)) {
      const bool exact = fr.width == b.spec.width && fr.height == b.spec.height && fr.pixelType == b.spec.pixelFormat &&
                         fr.timestamp == b.spec.timestamp && fr.data == b.image;
      if (!exact) {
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
    const bool begunByForgery = f.sameIdForged && (!f.ownStart || timesOut[size_t(i)] > 1 || f.forgedBegan);
    if (begunByForgery) continue;
    // A block that found no node begins at a later packet of its own, after
    // blocks the camera began later: its place in the order is lost with it.
    if (!(fr.lost != 0 && f.sameIdForged) && !f.ringFull) {
      if (i < lastSerial) Fail(2, Name(i) + " came out after " + Name(lastSerial) + at, i);
      lastSerial = std::max(lastSerial, i);
    }
    if (fr.outMs > f.bound) Fail(3, Name(i) + " came out later than " + std::to_string(f.bound) + " ms" + at, i);
  }
  for (size_t i = 0; i < m_s.blocks.size(); ++i) {
    const BlockFacts& f = m_b[i];
    if (!f.firstAny.Valid()) continue;
    const bool excused = f.strayNear || f.sameIdForged || f.ringFull || f.reusedEarly;
    if (f.frame < 0) {
      if (excused || DroppedNear(int(i))) continue;
      Fail(f.whole ? 1 : 3, Name(int(i)) + (f.whole ? " arrived whole" : " began") + " but never came out (bound " +
                                std::to_string(f.bound) + " ms)",
           int(i));
      continue;
    }
    if (f.whole && !excused && m_t.frames[size_t(f.frame)].lost != 0)
      Fail(1, Name(int(i)) + " arrived whole in time but came out with " +
                  std::to_string(m_t.frames[size_t(f.frame)].lost) + " lost",
           int(i));
  }
  // Requests: for a block in progress, for packets not yet received.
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
    if (f.frame >= 0 && m_t.frames[size_t(f.frame)].outMs >= 0 && m_t.frames[size_t(f.frame)].outOrder < q.order) {
      Fail(6, std::string(what) + ": for " + Name(z) + ", handed out at " +
                  std::to_string(m_t.frames[size_t(f.frame)].outMs) + " ms",
           z);
      continue;
    }
    if (f.ringFull || f.sameIdForged || f.reusedEarly) continue;
    const uint32_t n = uint32_t(f.first.size());
    for (uint32_t p = q.r.first; p <= std::min(q.r.last, n - 1) && p < n; ++p)
      if (f.first[p].Valid() && f.first[p].order < q.order) {
        Fail(6, std::string(what) + ": packet " + std::to_string(p) + " of " + Name(z) + " arrived at " +
                    std::to_string(f.first[p].ms) + " ms",
             z);
        break;
      }
  }
  (void)first;
  return m_v;
}

}  // namespace model
}  // namespace gvsp
}  // namespace lm
