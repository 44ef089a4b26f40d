/*
 * Runs the simulated camera's stream on one worker thread. start() stores the configuration under
 * mutex_, and run() waits for a trigger or the next frame slot, takes an id from nextBlockId(),
 * and has buildBlock() assemble the leader, payload and trailer. It stores the block in the
 * bounded history_ and passes it to sendPackets(). sendPackets() makes each packet from a header
 * buffer plus a pointer into the block's bytes, and sends them with sendmmsg in batches, as GSO
 * groups, or one at a time with a delay. resend() finds a block in the same history. The control
 * calls change shared state under mutex_ and wake the thread through wake_.
 */
#include "StreamSender.h"

#include <netinet/ip.h>
#include <netinet/udp.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "Jpeg.h"
#include "gigesim/ColourScene.h"
#include "gigesim/TestPattern.h"

#ifndef UDP_SEGMENT
// These values apply only when the system headers lack the names, and they are used only in the
// segmentation control message that sendPackets builds.
#define UDP_SEGMENT 103
#endif
#ifndef SOL_UDP
#define SOL_UDP 17
#endif

namespace lm::gigesim {

// Payload bytes are reached through data/size, which point either into owned or into the shared
// pattern buffer; holding shared keeps that buffer alive while the block is in history, even after
// pattern_ is replaced. Packet 0 is the leader, packets 1..payloadPackets carry perPacket bytes
// each (the last may carry fewer), and the trailer comes after them.
struct StreamSender::Block {
  uint64_t blockId = 0;
  bool extended = false;
  Endpoint destination;
  std::vector<uint8_t> leader, trailer;
  std::vector<uint8_t> owned;                          // chunk and JPEG payloads
  std::shared_ptr<const std::vector<uint8_t>> shared;  // image payloads: the pattern buffer
  const uint8_t* data = nullptr;
  std::size_t size = 0;
  uint32_t perPacket = 0;
  uint32_t payloadPackets = 0;
  uint32_t trailerId() const { return payloadPackets + 1; }
};

namespace {
// A stateless 64-bit scrambler, so the fault choices depend only on the seed, block and packet and
// are the same on every run.
uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}
// Sized for the extended GVSP header followed by an image leader, since leader and trailer bytes
// are copied into the header buffer after the GVSP header.
constexpr std::size_t kMaxHeader = kGvspExtendedHeaderSize + kImageLeaderSize;
}  // namespace

// A history of 0 becomes 1 block, the batch is clamped to 1..1024 messages per sendmmsg call, and
// a first block id of 0 becomes 1.
StreamSender::StreamSender(uint64_t firstBlockId, uint32_t historyFrames, uint32_t batch, Clock clock, bool coalesce,
                           BlockSent blockSent)
    : historyFrames_(std::max(1u, historyFrames)), batch_(std::clamp(batch, 1u, 1024u)), coalesce_(coalesce),
      clock_(std::move(clock)), blockSent_(std::move(blockSent)),
      blockId_(firstBlockId ? firstBlockId : 1) {}

StreamSender::~StreamSender() { stop(); }

// Binds to the given address on a port the system picks. The results of the option calls are not
// checked, so open succeeds even if the 8 MiB send buffer is refused.
bool StreamSender::open(uint32_t ip, std::string* error) {
  if (!socket_.open(ip, 0, false, false, error)) return false;
  int pmtu = IP_PMTUDISC_DO;  // packets larger than the path fail rather than fragment
  setsockopt(socket_.fd(), IPPROTO_IP, IP_MTU_DISCOVER, &pmtu, sizeof pmtu);
  int sndbuf = 8 << 20;
  setsockopt(socket_.fd(), SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
  return true;
}

// The thread is stopped before the socket is replaced, so no send is in progress on it; emptying
// history means a later resend() finds no block from before the move.
bool StreamSender::reopen(uint32_t ip, std::string* error) {
  stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    history_.clear();
  }
  return open(ip, error);
}

// stopRequested_ is cleared only after any old thread has joined, so the new run() does not exit
// at once.
void StreamSender::start(const StreamConfig& config, EventSink events) {
  stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    config_ = config;
    events_ = std::move(events);
    triggers_ = 0;
  }
  stopRequested_ = false;
  running_ = true;
  thread_ = std::thread(&StreamSender::run, this);
}

// The flag is set under mutex_ so that a run() thread between its predicate check and its wait
// cannot miss the notify. The join waits for the current frame's packets to finish sending. With
// no thread, stop only sets the flag.
void StreamSender::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

// Triggers are counted, so several that arrive during one frame each produce a later frame.
void StreamSender::trigger() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!config_.live.triggered) return;  // a free-running camera ignores triggers
    ++triggers_;
  }
  wake_.notify_all();
}

// Going to free-run discards pending triggers, so switching back does not fire old ones. run()
// compares triggered and frameRate against its own copy, so a change to either ends its current
// wait.
void StreamSender::setLive(const LiveSettings& live) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    config_.live = live;
    if (!live.triggered) triggers_ = 0;
  }
  wake_.notify_all();
}

void StreamSender::setFaults(const Faults& faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_ = faults;
}

// Extended ids count across 64 bits. In 16-bit mode only the low 16 bits of the counter are used:
// for example, blockId_ 0x1FFFF gives 0xFFFF, and the next id is 1.
uint64_t StreamSender::nextBlockId() {
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t id;
  if (config_.extendedIds) {
    id = blockId_ ? blockId_ : 1;
    blockId_ = id + 1;
  } else {
    // 16-bit ids run 1..0xFFFF; 0 is never a block id.
    id = blockId_ & 0xFFFF;
    if (id == 0) id = 1;
    blockId_ = id == 0xFFFF ? 1 : id + 1;
  }
  return id;
}

// A packet is dropped when the hash taken modulo 1000 falls below the permille rate; for example,
// 5 drops about 5 packets in 1000, and the same packets for a given seed.
bool StreamSender::dropPacket(const Faults& f, uint64_t blockId, uint32_t packetId) {
  if (!f.streamDropPermille) return false;
  return mix(f.seed ^ mix(blockId << 24 ^ packetId)) % 1000 < f.streamDropPermille;
}

// Decided the same way as drops, from a separate hash of the seed and the pair, against
// garbagePermille.
bool StreamSender::garbage(const Faults& f, uint64_t a, uint64_t b) {
  return f.garbagePermille && mix(f.seed * 31 + mix(a * 0x10001 + b)) % 1000 < f.garbagePermille;
}

std::shared_ptr<StreamSender::Block> StreamSender::buildBlock(uint64_t blockId, uint64_t timestamp,
                                                              uint32_t triggerCount) {
  auto b = std::make_shared<Block>();
  // The whole block is built from one copy of the configuration, so a setLive during the build
  // cannot mix values.
  StreamConfig c;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    c = config_;
  }
  b->blockId = blockId;
  b->extended = c.extendedIds;
  b->destination = c.destination;
  b->leader.resize(kImageLeaderSize);
  b->trailer.resize(kTrailerSize);
  const std::size_t imageSize = wire::imageBytes(c.width, c.height, c.pixelFormat);
  // These values are written into the image's first bytes only for the items that frameInfoBits
  // selects; frameNumber is the block id cut to 32 bits.
  EmbeddedInfo info;
  info.timestamp = timestamp;
  info.gainDb = c.live.gainDb;
  info.exposureUs = c.live.exposureUs;
  info.frameNumber = uint32_t(blockId);
  info.triggerCount = triggerCount;
  info.offsetX = c.offsetX;
  info.offsetY = c.offsetY;
  info.width = c.width;
  info.height = c.height;
  if (c.jpeg) {
    b->owned = encodeTestJpeg(c.width, c.height, blockId);
    // The leader and trailer buffers are cut to the length each builder returns, because
    // sendPackets sends their whole size.
    b->leader.resize(wire::buildJpegLeader(b->leader.data(), timestamp, b->owned.size(), 1000000000ull));
    b->trailer.resize(wire::buildJpegTrailer(b->trailer.data()));
  } else if (c.chunkMode) {
    std::vector<uint8_t> image(imageSize);
    if (c.scene != Scene::Bars ||
        !renderColourScene(image.data(), image.size(), c.width, c.height, c.pixelFormat, blockId))
      fillTestPattern(image.data(), image.size(), blockId);
    embedFrameInfo(image.data(), image.size(), c.frameInfoBits, info);
    b->owned = buildChunkPayload(image.data(), image.size(), frameInfoFor(blockId, c.width, c.height));
    b->leader.resize(wire::buildChunkLeader(b->leader.data(), timestamp));
    b->trailer.resize(wire::buildChunkTrailer(b->trailer.data(), uint32_t(b->owned.size())));
  } else {
    // A plain image comes from one of three sources, tried in order: the colour scene; a private
    // copy of the test pattern when frame info must be written into it; otherwise no copy at all,
    // only a window into pattern_.
    if (c.scene == Scene::Bars) {
      b->owned.resize(imageSize);
      if (!renderColourScene(b->owned.data(), imageSize, c.width, c.height, c.pixelFormat, blockId)) b->owned.clear();
    }
    if (b->owned.empty() && c.frameInfoBits) {
      b->owned.resize(imageSize);
      fillTestPattern(b->owned.data(), imageSize, blockId);
    }
    if (b->owned.empty()) {
      // pattern_ is rebuilt only when the image size changes. It is one period longer than the
      // image, so the window at testPatternOffset(blockId), which is always below the period, has
      // imageSize bytes.
      if (!pattern_ || pattern_->size() != imageSize + kTestPatternPeriod) {
        auto buffer = std::make_shared<std::vector<uint8_t>>(imageSize + kTestPatternPeriod);
        fillTestPattern(buffer->data(), buffer->size(), 0);
        pattern_ = std::move(buffer);
      }
      b->shared = pattern_;
      b->data = pattern_->data() + testPatternOffset(blockId);
      b->size = imageSize;
    } else {
      embedFrameInfo(b->owned.data(), b->owned.size(), c.frameInfoBits, info);
    }
    wire::buildImageLeader(b->leader.data(), {timestamp, c.pixelFormat, c.width, c.height, c.offsetX, c.offsetY});
    b->trailer.resize(wire::buildImageTrailer(b->trailer.data(), c.height));
  }
  // Only blocks that point into pattern_ have set data already.
  if (!b->shared) {
    b->data = b->owned.data();
    b->size = b->owned.size();
  }
  // The room per packet is the datagram size minus the IP/UDP and GVSP headers, with a floor of 4
  // bytes when packetSize leaves no more than that.
  uint32_t room = c.packetSize > kIpUdpHeaderSize + wire::gvspHeaderSize(c.extendedIds) + 4
                      ? c.packetSize - uint32_t(kIpUdpHeaderSize + wire::gvspHeaderSize(c.extendedIds))
                      : 4;
  b->perPacket = room;
  // The count rounds up: 10000 bytes at 1464 per packet make 7 packets, and the last one holds
  // 1216 bytes. An empty payload gives 0, so the trailer is packet 1.
  b->payloadPackets = uint32_t((b->size + room - 1) / room);
  return b;
}

// The return value counts datagrams that the kernel accepted, and each GSO segment counts as one.
uint32_t StreamSender::sendPackets(const Block& b, uint32_t first, uint32_t last, bool resend,
                                   std::chrono::steady_clock::time_point* firstLeft) {
  Faults faults;
  uint32_t delayNs;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    faults = faults_;
    delayNs = config_.packetDelayNs;
  }
  // Only first sends are paced; resends always go in batches. A paced send queues one packet at a
  // time, so each packet leaves before its delay starts.
  const bool paced = delayNs && !resend;
  const uint32_t batch = paced ? 1 : batch_;
  std::vector<mmsghdr> msgs(batch);
  std::vector<iovec> iov(2 * batch);
  // The iovecs point into these buffers and into the block's bytes, so neither may change until
  // flush sends them.
  std::vector<std::array<uint8_t, kMaxHeader>> headers(batch);
  sockaddr_in to = toSockaddr(b.destination);
  uint32_t queued = 0, sent = 0;
  uint64_t bytes = 0;

  // Runs of full-size packets become one GSO datagram each (at most 64
  // segments and 64 KiB); everything else leaves as it was queued.
  std::vector<mmsghdr> groups;
  std::vector<uint32_t> groupSize;
  std::vector<std::array<uint8_t, CMSG_SPACE(sizeof(uint16_t))>> controls;
  if (coalesce_ && !paced) {
    groups.resize(batch);
    groupSize.resize(batch);
    controls.resize(batch);
  }
  // Total bytes of a queued message: the header plus its payload slice.
  auto length = [&](uint32_t k) { return msgs[k].msg_hdr.msg_iov[0].iov_len + msgs[k].msg_hdr.msg_iov[1].iov_len; };
  // Consecutive queued messages of equal length (up to 64, and at most 65000 bytes together)
  // become one entry whose iovecs span the run, with a UDP_SEGMENT size that the kernel uses to
  // split it back into packets. Example: five 1472-byte payload packets and a shorter last one
  // become one entry of five segments plus one plain entry.
  auto flushCoalesced = [&] {
    uint32_t n = 0;
    for (uint32_t k = 0; k < queued;) {
      const std::size_t size = length(k);
      uint32_t run = 1;
      while (k + run < queued && run < 64 && length(k + run) == size && (run + 1) * size <= 65000) ++run;
      groups[n] = msgs[k];
      groupSize[n] = run;
      if (run > 1) {
        msghdr& m = groups[n].msg_hdr;
        m.msg_iovlen = 2 * run;  // the run's iovecs lie one after the other
        m.msg_control = controls[n].data();
        m.msg_controllen = controls[n].size();
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = SOL_UDP;
        c->cmsg_type = UDP_SEGMENT;
        c->cmsg_len = CMSG_LEN(sizeof(uint16_t));
        const uint16_t segment = uint16_t(size);
        std::memcpy(CMSG_DATA(c), &segment, sizeof segment);
      }
      ++n;
      k += run;
    }
    uint32_t at = 0;
    // sendmmsg may accept fewer entries than it was given, so sending resumes at the first one not
    // sent. On any error other than EINTR, the entry at `at` is skipped.
    while (at < n) {
      int r = sendmmsg(socket_.fd(), groups.data() + at, n - at, 0);
      if (r < 0) {
        if (errno == EINTR) continue;
        ++at;  // this datagram cannot leave: its packets are lost
        continue;
      }
      // sent counts packets, so each group adds its run length.
      for (int g = 0; g < r; ++g) sent += groupSize[at + g];
      at += uint32_t(r);
    }
    queued = 0;
  };

  // Without coalescing, queued messages go out one datagram each, with the same resume and skip
  // rules.
  auto flush = [&] {
    if (!groups.empty()) return flushCoalesced();
    uint32_t at = 0;
    while (at < queued) {
      int r = sendmmsg(socket_.fd(), msgs.data() + at, queued - at, 0);
      if (r < 0) {
        if (errno == EINTR) continue;
        ++at;  // this packet cannot leave (e.g. larger than the path): it is lost
        continue;
      }
      sent += uint32_t(r);
      at += uint32_t(r);
    }
    queued = 0;
  };

  if (firstLeft) *firstLeft = std::chrono::steady_clock::now();  // kept when the first is dropped
  // The 64-bit counter keeps the loop finite when last is 0xFFFFFFFF; ids past the trailer are
  // never sent.
  for (uint64_t p = first; p <= last && p <= b.trailerId(); ++p) {
    const uint32_t id = uint32_t(p);
    // The drop fault applies only to first sends, so a resend can repair a dropped packet.
    if (!resend && dropPacket(faults, b.blockId, id)) {
      ++dropped_;
      continue;
    }
    // The junk datagram, 1 to 24 bytes long, is sent at once outside the batch, so it may arrive
    // ahead of real packets still queued. The garbage fault applies to resends too.
    if (faults.garbagePermille && garbage(faults, b.blockId, id)) {
      uint8_t junk[24];
      for (std::size_t i = 0; i < sizeof junk; ++i) junk[i] = uint8_t(mix(b.blockId + id + i));
      socket_.sendTo(b.destination, junk, 1 + mix(id) % sizeof junk);
    }
    const uint8_t format = id == 0 ? kGvspLeader : id == b.trailerId() ? kGvspTrailer : kGvspPayload;
    wire::GvspHeader h;
    h.status = resend ? kStatusPacketResend : kStatusSuccess;
    // The resend flag is set only in extended headers; standard headers show a resend only through
    // the status.
    h.flags = resend && b.extended ? kGvspFlagResend : 0;
    h.blockId = b.blockId;
    h.packetId = id;
    h.format = format;
    h.extended = b.extended;
    uint8_t* head = headers[queued].data();
    std::size_t headLen = wire::buildGvspHeader(head, h);
    iovec* v = &iov[2 * queued];
    v[1] = {nullptr, 0};
    // Leader and trailer bytes are appended to the header buffer, so those packets use only the
    // first iovec.
    if (format == kGvspLeader || format == kGvspTrailer) {
      const std::vector<uint8_t>& extra = format == kGvspLeader ? b.leader : b.trailer;
      std::memcpy(head + headLen, extra.data(), extra.size());
      headLen += extra.size();
    } else {
      // Packet k carries the bytes from (k-1)*perPacket onward: at 1464 bytes per packet, packet 3
      // starts at 2928. The const_cast only satisfies iovec, because sending only reads the bytes.
      std::size_t offset = std::size_t(id - 1) * b.perPacket;
      std::size_t len = std::min<std::size_t>(b.perPacket, b.size - offset);
      v[1] = {const_cast<uint8_t*>(b.data) + offset, len};
      bytes += len;
    }
    v[0] = {head, headLen};
    msghdr& m = msgs[queued].msg_hdr;
    // Each message is cleared so that no control or flag fields remain from an earlier use of the
    // slot.
    m = msghdr{};
    m.msg_name = &to;
    m.msg_namelen = sizeof to;
    m.msg_iov = v;
    m.msg_iovlen = 2;
    // When the caller wants the leader's departure time, the first packet is flushed alone, so the
    // time read next is not held back by a full batch.
    if (++queued == batch || (firstLeft && p == first)) flush();
    if (firstLeft && p == first) *firstLeft = std::chrono::steady_clock::now();
    // The delay is measured with the steady clock after each packet. Above 100 µs it sleeps in 50
    // µs steps between checks; below that it spins.
    if (paced) {
      auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(delayNs);
      while (std::chrono::steady_clock::now() < until) {
        if (delayNs > 100000) std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    }
  }
  // This sends what is left of a partial batch; payloadBytes_ counts first sends only.
  flush();
  packets_ += sent;
  payloadBytes_ += resend ? 0 : bytes;
  return sent;
}

bool StreamSender::holdUntil(std::chrono::steady_clock::time_point until) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Sleeping stops 200 µs early, and the loop below spins the rest. wait_until returns true only
    // when stop was requested, and then the hold fails.
    if (wake_.wait_until(lock, until - std::chrono::microseconds(200), [&] { return bool(stopRequested_); }))
      return false;
  }
  while (std::chrono::steady_clock::now() < until) {
  }
  return true;
}

void StreamSender::run() {
  using clock = std::chrono::steady_clock;
  // The camera's frame clock: a slot every period from the start. A late frame never moves it, so
  // the stream keeps its rate however often the machine holds the sender up.
  auto next = clock::now();
  std::optional<clock::time_point> lastLeader;  // when the last frame's leader left
  uint64_t sent = 0;
  uint32_t triggered = 0;
  // Each frame works from its own copy of the configuration and event sink, taken under the lock.
  for (;;) {
    StreamConfig c;
    EventSink events;
    clock::duration period{};
    {
      std::unique_lock<std::mutex> lock(mutex_);
      c = config_;
      events = events_;
      // A change of pacing or triggering while waiting is taken up at once, as a camera does.
      auto changed = [&] {
        return config_.live.triggered != c.live.triggered || config_.live.frameRate != c.live.frameRate;
      };
      // Each trigger is used for one frame. A change in pacing or triggering starts the loop again
      // with a new copy and does not use a trigger.
      if (c.live.triggered) {
        wake_.wait(lock, [&] { return stopRequested_ || triggers_ > 0 || changed(); });
        if (stopRequested_) break;
        if (changed()) continue;
        --triggers_;
        ++triggered;
      } else if (c.live.frameRate > 0) {
        if (wake_.wait_until(lock, next, [&] { return stopRequested_ || changed(); })) {
          if (stopRequested_) break;
          continue;
        }
        // With frameRate 0 and no triggering, period stays zero: frames are sent back to back, and
        // there is no hold or leader timing.
        period =
            std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / c.live.frameRate));
        next += period;
        // Slots that went by while the sender was held up are lost, as a camera loses the frames
        // whose triggers come while it is still busy.
        const auto now = clock::now();
        // Example: with a 10 ms period and next 25 ms behind now, 25/10+1 = 3 periods are added,
        // which puts next 5 ms ahead.
        if (next <= now) next += period * ((now - next) / period + 1);
        // No frame leaves sooner than a period after the one before (a receiver may rely on that):
        // one that would have to wait into the next slot gives its own up.
        if (lastLeader && *lastLeader + period >= next) continue;
      }
      if (stopRequested_) break;
    }
    // The timestamp and frame-start event come before the block is built, and the same timestamp
    // goes into the leader.
    const uint64_t ts = clock_();
    const uint64_t id = nextBlockId();
    if (c.notifyFrameStart && events) events(kEventFrameStart, id, ts);
    std::shared_ptr<Block> block = buildBlock(id, ts, triggered);
    // Otherwise a frame whose predecessor left late waits until a period after it.
    if (period.count() && lastLeader && !holdUntil(*lastLeader + period)) break;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The block is stored before it is sent, so a resend request that arrives during the send
      // can find it; the oldest blocks beyond historyFrames_ are dropped.
      history_.push_back(block);
      while (history_.size() > historyFrames_) history_.pop_front();
    }
    clock::time_point leaderLeft;
    const uint32_t left = sendPackets(*block, 0, block->trailerId(), false, period.count() ? &leaderLeft : nullptr);
    if (blockSent_) blockSent_(id, left);
    if (period.count()) lastLeader = leaderLeft;
    ++frames_;
    if (c.notifyExposureEnd && events) events(kEventExposureEnd, id, clock_());
    ++sent;
    // Single frame stops after one frame and multi frame after frameCount (at least one); any
    // other mode runs until stop().
    if ((c.acquisitionMode == kAcqSingleFrame && sent >= 1) ||
        (c.acquisitionMode == kAcqMultiFrame && sent >= std::max(1u, c.frameCount)))
      break;
  }
  // running() reports false once the loop ends, even though the thread is only joined by the next
  // stop() or start().
  running_ = false;
}

uint32_t StreamSender::resend(const wire::PacketResend& request) {
  ++resendRequests_;
  std::shared_ptr<Block> block;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
      const uint64_t id = (*it)->blockId;
      // A 16-bit request matches on the low 16 bits. Searching from the newest block means that
      // when wrapped ids collide, the most recent block is chosen.
      if (request.extended ? id == request.blockId : (id & 0xFFFF) == (request.blockId & 0xFFFF)) {
        block = *it;
        break;
      }
    }
  }
  // A block no longer held, or a range with first past last, sends nothing; lastPacket is clamped
  // to the trailer.
  if (!block || request.firstPacket > request.lastPacket) return 0;
  uint32_t n = sendPackets(*block, request.firstPacket, std::min(request.lastPacket, block->trailerId()), true);
  resent_ += n;
  return n;
}

// The vector holds the UDP payload: packetSize minus the IP/UDP headers, filled with hashed bytes
// and then a default GVSP header at its start. The call succeeds only if sendto accepts the whole
// datagram.
bool StreamSender::sendTestPacket(const Endpoint& to, uint32_t packetSize) {
  if (packetSize <= kIpUdpHeaderSize + kGvspHeaderSize) return false;
  std::vector<uint8_t> packet(packetSize - kIpUdpHeaderSize);
  for (std::size_t i = 0; i < packet.size(); ++i) packet[i] = uint8_t(mix(i));
  wire::GvspHeader h;
  h.format = kGvspPayload;  // block id 0: receivers drop it
  wire::buildGvspHeader(packet.data(), h);
  return socket_.sendTo(to, packet.data(), packet.size()) == long(packet.size());
}

// The counts are added, not assigned, so several senders can add into one CameraStats.
void StreamSender::addStats(CameraStats& s) const {
  s.framesSent += frames_;
  s.packetsSent += packets_;
  s.payloadBytesSent += payloadBytes_;
  s.packetsDropped += dropped_;
  s.resendRequests += resendRequests_;
  s.packetsResent += resent_;
}

}  // namespace lm::gigesim
