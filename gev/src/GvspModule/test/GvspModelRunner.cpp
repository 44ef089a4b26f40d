#include "GvspModelRunner.h"

#include <algorithm>

namespace lm {
namespace gvsp {
namespace model {

GvspModelRunner::GvspModelRunner(const Sequence& s) : m_s(s), m_asked(s.blocks.size(), 0), m_buffer(64 * 1024) {
  const Settings& set = s.set;
  m_rx.SetMaxPktDataSize(set.maxPktData);
  // A frame and 2048 bytes, as the acquisition sizes nodes.
  m_rx.SetBufferNode(set.nodeCount, 64 * set.height + 2048);
  m_rx.SetResendEnable(set.resendOn, set.maxResend, set.timeoutMs);
  m_rx.SetClock([this] { return m_now; });
  if (set.streamFormatKnown) m_rx.SetStreamFormat(kPayloadImage, test::kMono8);
  m_rx.RegisterLostPacketCb(
      [](_LM_LOST_PACKET_INFO_* info, void* self) {
        auto* r = static_cast<GvspModelRunner*>(self);
        const Request q{info->blockId, info->firstPacketId, info->lastPacketId};
        r->m_t.requests.push_back({r->m_now, r->m_order, q});
        r->Answer(q);
      },
      this);
  for (const Delivery& d : s.deliveries) Queue(d.ms, d);
}

void GvspModelRunner::Queue(int64_t ms, Delivery d) {
  d.ms = ms;
  m_queue.emplace(std::make_pair(ms, m_queued++), std::move(d));
}

// The camera keeps the blocks it sent; it answers from the newest block with
// that id, clipped to the block, each answer after a delay of its own.
int GvspModelRunner::CameraBlockFor(uint64_t id) const {
  int found = -1;
  for (size_t i = 0; i < m_s.blocks.size(); ++i)
    if (m_s.blocks[i].spec.blockId == id && m_s.blocks[i].sentMs <= m_now) found = int(i);
  return found;
}

namespace {

// Draws that depend only on what they are for, so that a shortened sequence
// keeps the answers of the blocks it keeps.
uint64_t Mix(uint64_t a, uint64_t b) {
  uint64_t x = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull);
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  return x;
}

}  // namespace

void GvspModelRunner::Answer(const Request& r) {
  if (m_s.set.answers == Settings::Answers::Never) return;
  const int b = CameraBlockFor(r.block);
  if (b < 0) return;
  const uint32_t n = uint32_t(m_s.blocks[b].packets.size());
  if (r.first >= n) return;
  const uint32_t last = std::min(r.last, n - 1);
  int64_t delay = m_s.set.answerDelayMs;
  const int64_t t = m_s.set.timeoutMs;
  const uint64_t key = Mix(Mix(m_s.seed, uint64_t(b)), Mix(r.first, m_asked[b]++));
  if (m_s.set.answers == Settings::Answers::Random) {
    const uint64_t pick = key % 100, more = key >> 8;
    if (pick < 10) return;  // the request or the whole answer is lost
    if (pick < 25) delay = int64_t(more % 4);
    else if (pick < 75) delay = int64_t(more % uint64_t(t / 2 + 1));
    else if (pick < 90) delay = t / 2 + int64_t(more % uint64_t(t + 1));
    else delay = 2 * t + int64_t(more % uint64_t(8 * t + 200));  // long after the block's time-out
  }
  for (uint32_t p = r.first; p <= last; ++p) {
    if (m_s.set.answers == Settings::Answers::Random && Mix(key, p) % 20 == 0) continue;  // one answer lost
    Delivery d;
    d.kind = Kind::Answer;
    d.block = b;
    d.packetId = p;
    const int64_t at = m_s.set.clockPerDatagramMs ? m_now : m_now + delay;
    m_lastAnswerMs = std::max(m_lastAnswerMs, at);
    Queue(at, d);
  }
}

void GvspModelRunner::Deliver(const Delivery& d) {
  Packet bytes;
  Arrival a{m_now, m_order, d.kind, d.block, d.packetId, 0, d.note};
  if (d.kind == Kind::Stray) {
    bytes = d.bytes;
    a.id = d.strayId;
  } else {
    const CameraBlock& b = m_s.blocks[size_t(d.block)];
    bytes = b.packets[d.packetId];
    a.id = b.spec.blockId;
    if (d.kind == Kind::Answer) PutBe16(bytes.data(), kStatusResent);
  }
  m_t.arrivals.push_back(a);
  ++m_order;
  m_rx.HandleDatagram(bytes.data(), uint32_t(bytes.size()), 50000);
  AfterCall();
}

void GvspModelRunner::AfterCall() {
  const GvspCounters c = m_rx.GetCounters();
  while (m_framesOut < c.framesOut) {
    m_outAt.emplace_back(m_now, m_order);
    ++m_framesOut;
  }
  m_t.droppedUnread = c.framesDroppedUnread;
  if (m_s.set.readEachAtOnce) ReadFrames(0);
  const uint32_t readable = uint32_t(c.framesOut - m_read - c.framesDroppedUnread);
  if (readable != m_lastReadable) {
    m_t.readable.emplace_back(m_now, readable);
    m_lastReadable = readable;
  }
}

void GvspModelRunner::ReadFrames(uint32_t count) {
  std::vector<uint8_t>& buffer = m_buffer;
  for (uint32_t k = 0; count == 0 || k < count; ++k) {
    _LM_FRAME_HEADER_STRU_ h{};
    uint32_t length = 0;
    if (m_rx.ReadOneFrame(buffer.data(), uint32_t(buffer.size()), &length, &h) != LM_OK) break;
    ++m_read;
    FrameOut f;
    f.id = (uint64_t(h.blockIdHigh) << 32) | h.blockIdLow;
    f.frameCount = h.frameCount;
    f.lost = h.lostPackets;
    f.width = h.width;
    f.height = h.height;
    f.pixelType = h.pixelType;
    f.timestamp = (uint64_t(h.timestampHigh) << 32) | h.timestampLow;
    f.data.assign(buffer.begin(), buffer.begin() + std::min<size_t>(length, buffer.size()));
    if (h.frameCount >= 1 && h.frameCount <= m_outAt.size()) {
      f.outMs = m_outAt[h.frameCount - 1].first;
      f.outOrder = m_outAt[h.frameCount - 1].second;
    }
    f.readMs = m_now;
    m_t.frames.push_back(std::move(f));
  }
}

Trace GvspModelRunner::Run() {
  const Settings& set = m_s.set;
  const int64_t quiet = std::max<int64_t>(set.timeoutMs, CGigEVisionGVSP::kQuietMinMs);
  const int64_t tail = quiet + set.timeoutMs + 4 * set.stepMs + 50;
  size_t nextRead = 0;
  auto readsDue = [&] {
    if (set.readEachAtOnce) return;
    while (nextRead < m_s.reads.size() && m_s.reads[nextRead].ms <= m_now) {
      ReadFrames(m_s.reads[nextRead].count);
      ++nextRead;
      AfterCall();
    }
  };
  int64_t t = m_queue.empty() ? 0 : m_queue.begin()->first.first;
  if (set.clockPerDatagramMs) {
    // Every datagram is taken a fixed while after the one before, whenever it was sent.
    m_now = t;
    while (!m_queue.empty()) {
      const Delivery d = m_queue.begin()->second;
      m_queue.erase(m_queue.begin());
      m_now += set.clockPerDatagramMs;
      Deliver(d);
      readsDue();
    }
    t = m_now + 1;
  }
  for (;; ++t) {
    m_now = t;
    bool delivered = false;
    while (!m_queue.empty() && m_queue.begin()->first.first <= t) {
      const Delivery d = m_queue.begin()->second;
      m_queue.erase(m_queue.begin());
      Deliver(d);
      delivered = true;
    }
    if (!delivered && t % set.stepMs == 0) {
      m_rx.ExaminePending();
      AfterCall();
    }
    readsDue();
    if (m_queue.empty() && t >= std::max(m_s.endMs, m_lastAnswerMs) + tail) break;
  }
  // The reader takes what is left, so that every hand-out is seen.
  ReadFrames(0);
  AfterCall();
  m_t.endMs = m_now;
  return std::move(m_t);
}

}  // namespace model
}  // namespace gvsp
}  // namespace lm
