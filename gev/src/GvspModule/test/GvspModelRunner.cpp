#include "GvspModelRunner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace lm {
namespace gvsp {
namespace model {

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

int LoopbackSocket(uint16_t* port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

// Datagrams sent at once before the receiver takes them: far less than the
// socket buffer holds (below, as many as half of it holds at 2 KiB each).
constexpr size_t kChunk = 192;

}  // namespace

GvspModelRunner::GvspModelRunner(const Sequence& s, int slot)
    : m_s(s),
      m_slot(slot),
      m_batch(s.set.path == Settings::Path::Batch && s.set.clockPerDatagramMs == 0),
      m_asked(s.blocks.size(), 0),
      m_held(s.blocks.size(), 0),
      m_buffer(std::max<size_t>(64 * 1024, 64 * size_t(s.set.height) + 4096)) {
  const Settings& set = s.set;
  // Before the ring is sized: the socket path's set-up makes a ring of its own.
  if (m_batch && m_rx.InitResource() != LM_OK) m_t.error = "the receiver's socket path could not be set up";
  m_rx.SetMaxPktDataSize(set.maxPktData);
  // A frame and 2048 bytes, as the acquisition sizes nodes.
  m_rx.SetBufferNode(set.nodeCount, 64 * set.height + 2048);
  m_rx.SetResendEnable(set.resendOn, set.maxResend, set.timeoutMs);
  m_rx.SetClock([this] { return m_now; });
  if (set.streamFormatKnown) m_rx.SetStreamFormat(set.chunk ? kPayloadChunk : kPayloadImage, test::kMono8);
  m_rx.RegisterLostPacketCb(
      [](_LM_LOST_PACKET_INFO_* info, void* self) {
        auto* r = static_cast<GvspModelRunner*>(self);
        const Request q{info->blockId, info->firstPacketId, info->lastPacketId};
        r->m_t.requests.push_back({r->m_now, r->Handled(), q});
        r->Answer(q);
      },
      this);
  m_rx.SetHandOutHook([this](const _LM_FRAME_HEADER_STRU_& h) { OnHandOut(h); });
  // Which packet of those being handled began a block, and whether it found a
  // node: the first such not yet marked (an answer not marked may have: the
  // receiver takes it as sent first).
  m_rx.SetBeginHook([this](uint64_t id, uint32_t packetId, bool placed) {
    for (size_t k = m_beganFrom; k < m_t.arrivals.size(); ++k) {
      Arrival& x = m_t.arrivals[k];
      if (x.id == id && x.packetId == packetId && !x.began && (x.kind != Kind::Answer || !m_s.set.answersMarked)) {
        x.began = true;
        x.noNode = !placed;
        m_beganFrom = k + 1;
        return;
      }
    }
  });
  // Which packet of those being handled was news to the receiver.
  m_rx.SetNewsHook([this](uint64_t id, uint32_t packetId) {
    for (size_t k = m_newsFrom; k < m_t.arrivals.size(); ++k) {
      Arrival& x = m_t.arrivals[k];
      if (x.id == id && x.packetId == packetId && !x.news) {
        x.news = true;
        m_newsFrom = k + 1;
        return;
      }
    }
  });
  for (size_t i = 0; i < s.blocks.size(); ++i) m_held[i] = s.blocks[i].sentMs;
  for (const Delivery& d : s.deliveries)
    if (d.kind == Kind::Camera) m_held[size_t(d.block)] = std::min(m_held[size_t(d.block)], d.ms);
  for (size_t k = 0; k < s.deliveries.size(); ++k) {
    Delivery d = s.deliveries[k];
    d.source = int(k);
    Queue(d.ms, d);
  }
}

GvspModelRunner::~GvspModelRunner() { m_rx.Release(); }

// The stream socket the receiver takes the batch path from, and the camera's
// socket, which sends everything (the camera's packets, answers, strays).
// One pair per thread and slot (a receiver beside another has its own), kept
// for every run of it: a socket costs more to make and close than a short
// run takes.
bool GvspModelRunner::OpenSockets() {
  struct Pair {
    int stream = -1, camera = -1;
    uint16_t streamPort = 0;
    Pair() {
      uint16_t cameraPort = 0;
      stream = LoopbackSocket(&streamPort);
      camera = LoopbackSocket(&cameraPort);
    }
    ~Pair() {
      if (stream >= 0) close(stream);
      if (camera >= 0) close(camera);
    }
  };
  static thread_local Pair pairs[2];
  const Pair& pair = pairs[m_slot];
  m_stream = pair.stream;
  m_camera = pair.camera;
  m_streamPort = pair.streamPort;
  if (m_stream < 0 || m_camera < 0 || !m_t.error.empty()) return false;
  // Nothing of an earlier run is left queued.
  uint8_t drain[64];
  while (recv(m_stream, drain, sizeof drain, MSG_DONTWAIT) >= 0) {
  }
  // The receiver sets its socket's buffer up at its first receive, which
  // may come after the first pass is sent (a hold-up at the first packet):
  // the socket has a buffer of that size from the start, as far as the
  // kernel grants one, and a pass fits what it granted.
  int want = CGigEVisionGVSP::kSocketReceiveBuffer, got = 0;
  socklen_t len = sizeof got;
  setsockopt(m_stream, SOL_SOCKET, SO_RCVBUF, &want, sizeof want);
  if (getsockopt(m_stream, SOL_SOCKET, SO_RCVBUF, &got, &len) == 0)
    m_chunk = std::max<size_t>(8, std::min<size_t>(kChunk, size_t(got) / 2 / 2048));
  m_rx.SetStreamSocket(m_stream);
  return true;
}

void GvspModelRunner::Queue(int64_t ms, Delivery d) {
  d.ms = ms;
  m_queue.emplace(std::make_pair(ms, m_queued++), std::move(d));
}

// Deliveries the receiver has handled so far: on the batch path, those of the
// batch being handled count up to the one in hand.
uint64_t GvspModelRunner::Handled() const {
  return m_batch ? m_rx.GetCounters().datagrams : m_order;
}

// The camera keeps the blocks it sent; it answers from the newest block with
// that id, clipped to the block, each answer after a delay of its own.
// An answer leaves while the camera still holds its block: a newer block of
// the id (a new acquisition counting from 1) replaces it.
bool GvspModelRunner::Replaced(const Delivery& d) const {
  if (d.kind != Kind::Answer) return false;
  for (size_t i = size_t(d.block) + 1; i < m_s.blocks.size(); ++i)
    if (m_s.blocks[i].spec.blockId == m_s.blocks[size_t(d.block)].spec.blockId && m_held[i] <= m_now) return true;
  return false;
}

int GvspModelRunner::CameraBlockFor(uint64_t id) const {
  int found = -1;
  for (size_t i = 0; i < m_s.blocks.size(); ++i)
    if (m_s.blocks[i].spec.blockId == id && m_held[i] <= m_now) found = int(i);
  return found;
}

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
    // An unmarked answer to a request older than the block time-out is, to a
    // receiver that gave the block up, a packet like any other of its id: a
    // late one, or after a silence a camera counting again. Such a camera is
    // taken to answer within the time-out or not at all.
    if (!m_s.set.answersMarked && delay > t) return;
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

Packet GvspModelRunner::Bytes(const Delivery& d) const {
  if (d.kind == Kind::Stray) return d.bytes;
  Packet bytes = m_s.blocks[size_t(d.block)].packets[d.packetId];
  if (d.kind == Kind::Answer && m_s.set.answersMarked) PutBe16(bytes.data(), kStatusResent);
  return bytes;
}

void GvspModelRunner::Record(const Delivery& d) {
  Arrival a{m_now, m_order, d.kind, d.block, d.packetId, 0, d.note, d.source};
  a.id = d.kind == Kind::Stray ? d.strayId : m_s.blocks[size_t(d.block)].spec.blockId;
  _GVSP_PACKET_HEADER_ h{};
  if (d.kind == Kind::Stray && DecodeHeader(d.bytes.data(), d.bytes.size(), &h) == LM_OK) a.packetId = h.packetId;
  m_t.arrivals.push_back(std::move(a));
  ++m_order;
}

void GvspModelRunner::Deliver(const Delivery& d) {
  const Packet bytes = Bytes(d);
  m_beganFrom = m_newsFrom = m_t.arrivals.size();
  Record(d);
  m_rx.HandleDatagram(bytes.data(), uint32_t(bytes.size()), 50000);
  AfterCall();
}

// Queues the deliveries on the stream socket and lets the receiver take them,
// a pass at a time, all at the present time; a pass may take the tail of one
// block and the next blocks together.
bool GvspModelRunner::SendBatch(std::vector<Delivery>& due) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(m_streamPort);
  std::vector<Packet> bytes;
  std::vector<iovec> iov;
  std::vector<mmsghdr> msgs;
  for (size_t from = 0; from < due.size(); from += m_chunk) {
    const size_t end = std::min(due.size(), from + m_chunk);
    const size_t count = end - from;
    bytes.clear();
    for (size_t k = from; k < end; ++k) bytes.push_back(Bytes(due[k]));
    iov.assign(count, iovec{});
    msgs.assign(count, mmsghdr{});
    for (size_t k = 0; k < count; ++k) {
      iov[k] = {bytes[k].data(), bytes[k].size()};
      msgs[k].msg_hdr.msg_name = &to;
      msgs[k].msg_hdr.msg_namelen = sizeof to;
      msgs[k].msg_hdr.msg_iov = &iov[k];
      msgs[k].msg_hdr.msg_iovlen = 1;
    }
    const uint64_t before = m_rx.GetCounters().receives;
    for (size_t sent = 0; sent < count;) {
      const int n = sendmmsg(m_camera, msgs.data() + sent, unsigned(count - sent), 0);
      if (n <= 0) {
        m_t.error = "datagrams could not be sent to the stream socket";
        return false;
      }
      sent += size_t(n);
    }
    m_beganFrom = m_newsFrom = m_t.arrivals.size();
    for (size_t k = from; k < end; ++k) Record(due[k]);
    // Loopback hands a datagram over within the send, unless the kernel
    // defers it: a pass that found nothing then was an idle look, and the
    // datagrams are waited for.
    for (uint64_t taken = 0; taken < count;) {
      const uint64_t handled = Handled();
      const int n = m_rx.ReceiveQueued();
      if (n < 0) {
        m_t.error = "the receiver has no stream socket";
        return false;
      }
      if (n == 0) {
        m_t.looks.push_back({m_now, handled});
        pollfd p{m_stream, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) {
          m_t.error = "a datagram sent to the stream socket never arrived";
          return false;
        }
      }
      AfterCall();
      taken = m_rx.GetCounters().receives - before;
    }
  }
  return true;
}

// One datagram per call: the receiver looks at its blocks every step while
// nothing comes. Batch path: as the receive thread, which waits until a
// block falls due (at most its read period) and then finds nothing queued.
void GvspModelRunner::IdleLook() {
  const int64_t due = m_rx.NextDueMs();
  if (m_batch) {
    if (due > m_now && m_now - m_lastLook < CGigEVisionGVSP::kReadTimeoutMs) return;
    m_lastLook = m_now;
    m_t.looks.push_back({m_now, m_order});
    if (m_rx.ReceiveQueued() != 0) m_t.error = "an idle look found datagrams queued";
    m_lastCallMs = m_now;
  } else {
    m_t.looks.push_back({m_now, m_order});
    m_rx.ExaminePending();
  }
  AfterCall();
}

// On the receiving thread, right after a hand-out (mid-batch on the batch path).
void GvspModelRunner::OnHandOut(const _LM_FRAME_HEADER_STRU_& h) {
  const GvspCounters c = m_rx.GetCounters();
  const int64_t cut = BlocksCutShort(c);
  while (m_framesOut < c.framesOut) {
    m_outAt.push_back({m_now, Handled(), cut < 0 ? -1 : cut > m_cutShort ? 1 : 0});
    m_cutShort = std::max(m_cutShort, cut);
    ++m_framesOut;
  }
  if (!m_outAt.empty()) {
    m_outAt.back().id = (uint64_t(h.blockIdHigh) << 32) | h.blockIdLow;
    m_outAt.back().timestamp = (uint64_t(h.timestampHigh) << 32) | h.timestampLow;
  }
  if (m_s.set.readEachAtOnce && m_s.set.readAtHandOut) ReadFrames(0);
}

void GvspModelRunner::AfterCall() {
  const GvspCounters c = m_rx.GetCounters();
  while (m_framesOut < c.framesOut) {  // hand-outs the hook did not see
    m_outAt.push_back({m_now, Handled(), -1});
    ++m_framesOut;
  }
  // Counted after its hand-out's hook ran: the last hand-out was the one.
  const int64_t cut = BlocksCutShort(c);
  if (cut > m_cutShort && !m_outAt.empty()) m_outAt.back().cutShort = 1;
  m_cutShort = std::max(m_cutShort, cut);
  m_t.droppedUnread = c.framesDroppedUnread;
  if (m_s.set.readEachAtOnce) ReadFrames(0);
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
      const Out& o = m_outAt[h.frameCount - 1];
      f.outMs = o.ms;
      f.outOrder = o.order;
      f.cutShort = o.cutShort;
    }
    f.readMs = m_now;
    m_t.frames.push_back(std::move(f));
  }
}

// Before the first step: the batch path's sockets, and the steps' bounds.
void GvspModelRunner::Begin() {
  const Settings& set = m_s.set;
  if (m_batch && !OpenSockets()) {
    m_t.error = "no loopback sockets for the batch path";
    m_done = true;
    return;
  }
  const int64_t quiet = std::max<int64_t>(set.timeoutMs, CGigEVisionGVSP::kQuietMinMs);
  m_tail = quiet + set.timeoutMs + 4 * set.stepMs + 50 + (m_batch ? set.holdUpMaxMs : 0);
  m_next = m_queue.empty() ? 0 : m_queue.begin()->first.first;
  if (set.clockPerDatagramMs) {
    // Every datagram is taken a fixed while after the one before, whenever it was sent.
    m_now = m_next;
    while (!m_queue.empty()) {
      const Delivery d = m_queue.begin()->second;
      m_queue.erase(m_queue.begin());
      m_now += set.clockPerDatagramMs;
      if (!Replaced(d)) Deliver(d);
      ReadsDue();
    }
    m_next = m_now + 1;
  }
}

void GvspModelRunner::ReadsDue() {
  if (m_s.set.readEachAtOnce) return;
  while (m_nextRead < m_s.reads.size() && m_s.reads[m_nextRead].ms <= m_now) {
    ReadFrames(m_s.reads[m_nextRead].count);
    ++m_nextRead;
    AfterCall();
  }
}

// One ms of the fake clock (more when the batch path's thread is held up).
void GvspModelRunner::Step() {
  const Settings& set = m_s.set;
  int64_t t = m_next;
  m_now = t;
  bool delivered = false;
  bool heldUp = false;
  if (m_batch && !m_queue.empty() && m_queue.begin()->first.first <= t && set.holdUpPercent &&
      Mix(m_s.seed ^ 0x401D, uint64_t(t)) % 100 < set.holdUpPercent) {
    // Held up: nothing is looked at until the end of the hold-up.
    t += 1 + int64_t(Mix(m_s.seed ^ 0x4E1D, uint64_t(t)) % uint64_t(std::max<int64_t>(set.holdUpMaxMs, 1)));
    m_now = t;
    heldUp = true;
  }
  m_next = t + 1;
  // The receive thread waited for these packets since its last call: a
  // wait that lasted saw nothing until just before them.
  if (m_batch && !heldUp && !m_queue.empty() && m_queue.begin()->first.first <= t && m_lastCallMs < t - 1) {
    m_now = t - 1;
    m_t.looks.push_back({m_now, m_order});
    if (m_rx.ReceiveQueued() != 0) m_t.error = "a wait found datagrams queued";
    AfterCall();
    m_now = t;
  }
  while (!m_queue.empty() && m_queue.begin()->first.first <= t) {
    if (m_batch) {
      std::vector<Delivery> due;
      while (!m_queue.empty() && m_queue.begin()->first.first <= t) {
        if (!Replaced(m_queue.begin()->second)) due.push_back(m_queue.begin()->second);
        m_queue.erase(m_queue.begin());
      }
      if (!due.empty() && !SendBatch(due)) break;
      delivered = delivered || !due.empty();
      m_lastCallMs = m_now;
    } else {
      const Delivery d = m_queue.begin()->second;
      m_queue.erase(m_queue.begin());
      // An answer the camera replaced never leaves it: that ms still has its idle look.
      if (Replaced(d)) continue;
      Deliver(d);
      delivered = true;
    }
  }
  if (!m_t.error.empty()) {
    m_done = true;
    return;
  }
  if (!delivered && t % set.stepMs == 0) IdleLook();
  ReadsDue();
  if (m_queue.empty() && t >= std::max(m_s.endMs, m_lastAnswerMs) + m_tail) m_done = true;
}

Trace GvspModelRunner::End() {
  // The reader takes what is left, so that every hand-out is seen.
  ReadFrames(0);
  AfterCall();
  for (const Out& o : m_outAt) m_t.handOuts.push_back({o.ms, o.order, o.cutShort, o.id, o.timestamp});
  m_t.endMs = m_now;
  return std::move(m_t);
}

Trace GvspModelRunner::Run() {
  // The sequence beside it goes through a receiver of its own, a ms at a
  // time with this one (the one behind steps first).
  std::unique_ptr<GvspModelRunner> other;
  if (!m_s.beside.empty()) other.reset(new GvspModelRunner(m_s.beside.front(), 1));
  // Loopback queues what one thread sends in order only while that thread
  // stays on one CPU.
  cpu_set_t was;
  const bool pinned = (m_batch || (other && other->m_batch)) && sched_getaffinity(0, sizeof was, &was) == 0 && [] {
    cpu_set_t one;
    CPU_ZERO(&one);
    const int cpu = sched_getcpu();
    if (cpu < 0) return false;
    CPU_SET(cpu, &one);
    return sched_setaffinity(0, sizeof one, &one) == 0;
  }();
  Begin();
  if (other) other->Begin();
  for (;;) {
    GvspModelRunner* next = m_done ? nullptr : this;
    if (other && !other->m_done && (!next || other->m_next < m_next)) next = other.get();
    if (!next) break;
    next->Step();
  }
  if (pinned) sched_setaffinity(0, sizeof was, &was);
  Trace t = End();
  if (other) t.beside.push_back(other->End());
  return t;
}

}  // namespace model
}  // namespace gvsp
}  // namespace lm
