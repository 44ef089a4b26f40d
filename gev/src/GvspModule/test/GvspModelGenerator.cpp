#include "GvspModelGenerator.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace lm {
namespace gvsp {
namespace model {

uint64_t GvspModelGenerator::NextId(uint64_t id, bool extended) {
  if (!extended) return id >= 0xFFFF ? 1 : id + 1;
  return id + 1 == 0 ? 1 : id + 1;
}

uint64_t GvspModelGenerator::Advance(uint64_t id, bool extended, uint64_t by) {
  if (!extended) return (id - 1 + by % 0xFFFF) % 0xFFFF + 1;  // 1 .. 0xFFFF, then 1 again
  const uint64_t next = id + by;
  return next < id || next == 0 ? next + 1 : next;  // 0 is never an id
}

int GvspModelGenerator::AddBlock(Sequence& s, uint64_t id, bool extended, int64_t ms, const std::set<uint32_t>& drop,
                                 int64_t spreadMs, uint32_t height) {
  CameraBlock b;
  const int serial = int(s.blocks.size());
  b.spec.blockId = id;
  b.spec.extended = extended;
  b.spec.payloadPerPacket = s.set.maxPktData - (extended ? kExtendedHeaderLength : kStandardHeaderLength);
  b.spec.timestamp = 0x5100000000ull + uint64_t(serial) * 1000;
  b.spec.height = height ? height : s.set.height;
  // Another block of the same id (a camera counting again) has other bytes.
  b.image = test::Pattern(id + uint64_t(serial) * 0x1001, b.spec.width * b.spec.height);
  b.packets = test::MakeFrame(b.spec, b.image);
  b.sentMs = ms;
  const uint32_t n = uint32_t(b.packets.size());
  for (uint32_t p = 0; p < n; ++p) {
    if (drop.count(p)) continue;
    Delivery d;
    d.ms = ms + (n > 1 ? spreadMs * p / (n - 1) : 0);
    d.kind = Kind::Camera;
    d.block = serial;
    d.packetId = p;
    s.deliveries.push_back(d);
  }
  s.blocks.push_back(std::move(b));
  return serial;
}

void GvspModelGenerator::AddPacket(Sequence& s, int block, uint32_t packetId, int64_t ms) {
  AddAnswer(s, block, packetId, ms);
  s.deliveries.back().kind = Kind::Camera;
}

void GvspModelGenerator::AddAnswer(Sequence& s, int block, uint32_t packetId, int64_t ms) {
  Delivery d;
  d.ms = ms;
  d.kind = Kind::Answer;
  d.block = block;
  d.packetId = packetId;
  s.deliveries.push_back(d);
}

void GvspModelGenerator::AddStray(Sequence& s, int64_t ms, Packet bytes, const std::string& note) {
  Delivery d;
  d.ms = ms;
  d.kind = Kind::Stray;
  _GVSP_PACKET_HEADER_ h{};
  const bool taken = DecodeHeader(bytes.data(), bytes.size(), &h) == LM_OK && h.format >= 1 && h.format <= kFormatLast;
  d.strayId = BlockIdOf(h);
  d.strayTaken = taken && d.strayId != 0;
  d.bytes = std::move(bytes);
  d.note = note;
  s.deliveries.push_back(std::move(d));
}

void GvspModelGenerator::Finish(Sequence& s) {
  std::stable_sort(s.deliveries.begin(), s.deliveries.end(),
                   [](const Delivery& a, const Delivery& b) { return a.ms < b.ms; });
  s.endMs = std::max(s.endMs, s.deliveries.empty() ? 0 : s.deliveries.back().ms);
}

Packet GvspModelGenerator::Leader(uint64_t id, bool extended, uint32_t width, uint32_t height, uint32_t pixel,
                                  uint16_t payloadType, uint64_t timestamp) {
  FrameSpec f;
  f.blockId = id;
  f.extended = extended;
  f.width = width;
  f.height = height;
  f.pixelFormat = pixel;
  f.timestamp = timestamp;
  Packet p = test::MakeLeader(f);
  PutBe16(p.data() + p.size() - kImageLeaderLength + 2, payloadType);
  return p;
}

Packet GvspModelGenerator::Payload(uint64_t id, bool extended, uint32_t packetId, uint8_t format, uint32_t length,
                                   uint8_t fill) {
  FrameSpec f;
  f.blockId = id;
  f.extended = extended;
  Packet p = test::MakeHeaderOnly(f, format, packetId, length);
  for (uint32_t i = 0; i < length; ++i) p[p.size() - length + i] = uint8_t(fill + i * 3);
  return p;
}

Packet GvspModelGenerator::Trailer(uint64_t id, bool extended, uint32_t packetId, uint16_t payloadType,
                                   uint32_t value) {
  FrameSpec f;
  f.blockId = id;
  f.extended = extended;
  return test::MakeTrailer(f, packetId, payloadType, value);
}

namespace {

struct Rng {
  std::mt19937_64 g;
  explicit Rng(uint64_t seed) : g(seed) {}
  uint64_t operator()(uint64_t n) { return n ? g() % n : 0; }
  bool Chance(uint32_t percent) { return g() % 100 < percent; }
  template <class T, size_t N>
  T Pick(const T (&v)[N]) { return v[g() % N]; }
};

}  // namespace

namespace {

// A while drawn evenly on a log scale between lo and hi.
int64_t LogSpread(Rng& r, int64_t lo, int64_t hi) {
  const double u = double(r(1000000)) / 1e6;
  return int64_t(double(lo) * std::pow(double(hi) / double(lo), u));
}

uint32_t PacketsOf(const Settings& set, uint32_t height, bool extended) {
  const uint32_t ppp = set.maxPktData - (extended ? 20 : 8);
  return 2 + (64 * height + ppp - 1) / ppp;
}

// The camera as the first form of the model drew it: frames 5 to 75 ms
// apart, rare outages, restarts and trigger gaps, one frame size.
int64_t ClassicCamera(Rng& r, Sequence& s, uint64_t id, bool extended) {
  Settings& set = s.set;
  const uint32_t frames = 6 + uint32_t(r(40));
  const int64_t interval = 5 + int64_t(r(45));
  const uint32_t losses[] = {0, 1, 3, 8, 15};
  const uint32_t loss = r.Pick(losses);
  const int64_t spread = int64_t(r(4));
  int64_t t = 50;
  for (uint32_t i = 0; i < frames; ++i) {
    const uint64_t e = r(100);
    if (i > 0 && e < 3) {  // an outage: the camera's ids went on meanwhile
      t += 100 + int64_t(r(700));
      id = GvspModelGenerator::Advance(id, extended, 2 + r(r.Chance(50) ? 60 : 3000));
    } else if (i > 0 && e < 5 && BlockDistance(1, id, extended) > 65) {  // id is the next one: the last sent lies one below
      t += std::max<int64_t>(20, set.timeoutMs) + int64_t(r(300));
      id = 1;
    } else if (i > 0 && e < 9) {  // triggered: silence between frames
      t += 250 + int64_t(r(1200));
    }
    std::set<uint32_t> drop;
    const uint32_t n = PacketsOf(set, set.height, extended);
    for (uint32_t p = 0; p < n; ++p)
      if (r.Chance(loss)) drop.insert(p);
    GvspModelGenerator::AddBlock(s, id, extended, t, drop, spread);
    t += interval + int64_t(r(interval / 2 + 1));
    id = GvspModelGenerator::NextId(id, extended);
  }
  return t;
}

// A camera of any speed, down to a twentieth of a millisecond between frames
// (several frames in one ms, delivered in order): burst losses that run past
// the id window while the camera goes on, outages of any length, restarts
// from id 1 after any pause, short acquisitions repeated, packets sent twice,
// and frames of several heights.
int64_t ModernCamera(Rng& r, Sequence& s, uint64_t id, bool extended) {
  Settings& set = s.set;
  int64_t intervalUs;
  switch (r(4)) {
    case 0: intervalUs = 50 + int64_t(r(450)); break;
    case 1: intervalUs = 500 + int64_t(r(4500)); break;
    default: intervalUs = 5000 + int64_t(r(45000)); break;
  }
  const bool fast = intervalUs < 500;
  uint32_t frames = fast ? 20 + uint32_t(r(100)) : 6 + uint32_t(r(60));
  const uint32_t losses[] = {0, 1, 3, 8, 15};
  const uint32_t loss = r.Pick(losses);
  const uint32_t bursts[] = {0, 0, 2, 6};
  const uint32_t burst = r.Pick(bursts);
  const uint32_t outages[] = {0, 2, 5};
  const uint32_t outage = r.Pick(outages);
  const uint32_t restarts[] = {0, 0, 2, 5};
  const uint32_t restart = r.Pick(restarts);
  const uint32_t triggers[] = {0, 0, 4};
  const uint32_t trigger = r.Pick(triggers);
  const uint32_t twice[] = {0, 0, 1, 5};
  const uint32_t duplicate = r.Pick(twice);
  // Short acquisitions: start, N frames, stop, again from id 1.
  const bool shortRuns = r.Chance(20);
  const uint32_t runMax = r.Chance(50) ? 8 : 128;
  uint32_t runLeft = shortRuns ? 1 + uint32_t(r(runMax)) : 0;
  if (shortRuns) id = 1;
  const uint32_t heightChoices[] = {48, 30, 96, 8, 64};
  uint32_t heights[3] = {set.height, r.Pick(heightChoices), r.Pick(heightChoices)};
  const uint32_t sizes = 1 + uint32_t(r(r.Chance(60) ? 1 : 3));
  const uint32_t resize = r.Chance(50) ? 5 : 30;  // chance of another size at a frame
  for (uint32_t k = 0; k < sizes; ++k) set.height = std::max(set.height, heights[k]);
  uint32_t height = heights[0];
  const int64_t spreadUs = fast ? 0 : int64_t(r(4)) * 1000;
  int64_t us = 50000;
  for (uint32_t i = 0; i < frames; ++i) {
    // A camera stops and starts again in no less than a block time-out: one
    // counting again sooner onto ids whose blocks still wait for answers has
    // its answers and its new blocks' packets taken for one another.
    const int64_t restartMin = std::max<int64_t>(5, set.timeoutMs);
    if (i > 0 && shortRuns && --runLeft == 0) {
      us += LogSpread(r, restartMin, 3000) * 1000;
      id = 1;
      runLeft = 1 + uint32_t(r(runMax));
    } else if (i > 0 && r.Chance(outage)) {
      const int64_t ms = LogSpread(r, 1, 2000);
      us += ms * 1000;
      // The camera went on sending, every packet lost, or stopped.
      if (r.Chance(60)) id = GvspModelGenerator::Advance(id, extended, uint64_t(ms * 1000 / intervalUs) + 1);
    } else if (i > 0 && r.Chance(restart)) {
      us += LogSpread(r, restartMin, 3000) * 1000;
      id = 1;
    } else if (i > 0 && r.Chance(trigger)) {
      us += (250 + int64_t(r(1200))) * 1000;
    }
    if (sizes > 1 && r.Chance(resize)) height = heights[r(sizes)];
    const uint32_t n = PacketsOf(set, height, extended);
    std::set<uint32_t> drop;
    for (uint32_t p = 0; p < n; ++p)
      if (r.Chance(loss)) drop.insert(p);
    bool burstNow = r.Chance(burst);
    if (burstNow)  // a burst loss usually starts in the middle of a frame
      for (uint32_t p = r.Chance(80) ? 1 + uint32_t(r(n - 1)) : 0; p < n; ++p) drop.insert(p);
    const int serial = GvspModelGenerator::AddBlock(s, id, extended, us / 1000, drop, spreadUs / 1000, height);
    for (uint32_t p = 0; p < n; ++p)
      if (!drop.count(p) && r.Chance(duplicate))
        GvspModelGenerator::AddPacket(s, serial, p, us / 1000 + spreadUs / 1000 * p / (n - 1) + int64_t(r(3)));
    us += intervalUs + int64_t(r(uint64_t(intervalUs / 4 + 1)));
    id = GvspModelGenerator::NextId(id, extended);
    if (burstNow) {
      // Every packet lost while the camera's ids go on, often past the window.
      const uint64_t skipped = r.Chance(50) ? 1 + r(40) : 64 + r(300);
      id = GvspModelGenerator::Advance(id, extended, skipped);
      us += int64_t(skipped) * intervalUs;
      if (shortRuns) runLeft = std::max<uint32_t>(runLeft, 2);
    }
  }
  return us / 1000 + 1;
}

// A camera in chunk mode: a block's data is its image less the last row,
// then that row holds the image chunk's tag and frame-information chunks
// (the geometry among them), so that the block keeps its packet count. What
// comes out is the image chunk, with the geometry the chunks tell.
void ToChunkData(CameraBlock& b) {
  const uint32_t width = b.spec.width, rows = b.spec.height - 1;
  std::vector<uint8_t> data = b.image;
  uint8_t* tail = data.data() + width * rows;
  auto tag = [&tail](uint32_t id, uint32_t length) {
    PutBe32(tail, id);
    PutBe32(tail + 4, length);
    tail += kChunkTagLength;
  };
  tag(kChunkIdImage, width * rows);
  PutBe32(tail, uint32_t(b.spec.blockId));
  tail += 4;
  tag(kChunkIdFrameInfo3, 4);
  PutBe32(tail, 0x5A5A0000u + rows);
  tail += 4;
  tag(kChunkIdFrameInfo4, 4);
  PutBe32(tail, 0x01020304u);
  PutBe32(tail + 4, uint32_t(b.spec.timestamp));
  tail += 8;
  tag(kChunkIdFrameInfo8, 8);
  // Width in 12 bits, height in 16, as the geometry chunk packs them.
  const uint8_t geometry[8] = {0, 0x12, 0x34, 0x56, uint8_t((rows >> 12) & 0x0F), uint8_t(rows >> 4),
                               uint8_t((rows & 0x0F) << 4 | ((width >> 8) & 0x0F)), uint8_t(width)};
  std::copy(geometry, geometry + 8, tail);
  tail += 8;
  tag(kChunkIdFrameInfo9, 8);
  b.packets = test::MakeFrame(b.spec, data);
  // The chunk leader tells its payload type and time stamp; the trailer the chunk data's length.
  Packet leader = test::MakeHeaderOnly(b.spec, kFormatLeader, 0, kChunkLeaderLength);
  uint8_t* body = leader.data() + leader.size() - kChunkLeaderLength;
  PutBe16(body + 2, kPayloadChunk);
  PutBe32(body + 4, uint32_t(b.spec.timestamp >> 32));
  PutBe32(body + 8, uint32_t(b.spec.timestamp));
  b.packets.front() = leader;
  b.packets.back() = test::MakeTrailer(b.spec, uint32_t(b.packets.size() - 1), kPayloadChunk, uint32_t(data.size()));
  b.image.resize(width * rows);
  b.spec.height = rows;
  b.spec.pixelFormat = 0;
  // The receiver reads no time stamp from a chunk leader: the frame tells none.
  b.spec.timestamp = 0;
}

}  // namespace

Sequence GvspModelGenerator::Random(uint64_t seed, bool plain, bool pending, bool chunks) {
  return Draw(seed, plain, pending, true, chunks);
}

Sequence GvspModelGenerator::Draw(uint64_t seed, bool plain, bool pending, bool mayHaveBeside, bool chunks) {
  Rng r(seed);
  Sequence s;
  s.seed = seed;
  s.name = "seed " + std::to_string(seed);
  Settings& set = s.set;
  set.resendOn = r.Chance(75);
  const uint32_t maxes[] = {0, 1, 3, 20, 20, 20, 1000};
  set.maxResend = r.Pick(maxes);
  const uint32_t timeouts[] = {20, 30, 50, 50, 100, 150, 250};
  set.timeoutMs = r.Pick(timeouts);
  set.nodeCount = 1 + uint32_t(r(8));
  const uint32_t sizes[] = {1008, 1008, 508, 1508, 776};
  set.maxPktData = r.Pick(sizes);
  set.stepMs = 1 + int64_t(r(5));
  set.readEachAtOnce = r.Chance(50);
  set.streamFormatKnown = r.Chance(70);
  set.path = r.Chance(25) ? Settings::Path::Batch : Settings::Path::Datagram;
  set.readAtHandOut = r.Chance(50);
  if (set.path == Settings::Path::Batch && r.Chance(50)) {
    set.holdUpPercent = 1 + uint32_t(r(10));
    set.holdUpMaxMs = 1 + int64_t(r(r.Chance(50) ? 5 : uint64_t(set.timeoutMs) * 2));
  }
  if (plain) {
    set.nodeCount = 8;
    set.readEachAtOnce = true;
  }

  const bool extended = r.Chance(25);
  uint64_t id;
  if (!extended) {
    const uint64_t starts[] = {0xFFFF - r(40), 1, 1 + r(0xFFFF), 0x8000 - r(3), 0xFFFF};
    id = r.Pick(starts);
  } else {
    const uint64_t starts[] = {0xFFFFFFFFull - r(40), (1 + r(5)) * 0x100000000ull - r(4), 1 + r(1ull << 40), 1,
                               0xFFF0 + r(40)};
    id = r.Pick(starts);
  }
  const uint32_t heights[] = {48, 48, 30, 96};
  const uint32_t height = set.height = r.Pick(heights);
  const uint32_t reorders[] = {0, 0, 2, 6};
  const uint32_t reorder = r.Pick(reorders);
  int64_t t = r.Chance(35) ? ClassicCamera(r, s, id, extended) : ModernCamera(r, s, id, extended);
  // Kinds of honest camera drawn apart from the rest, so that the sequences
  // of the seeds that have none of them stay as they were (honest runs only).
  Rng more(seed ^ 0x6E657773ull);
  if (plain && more.Chance(10) && s.blocks.size() > 2) {
    // The camera's clock set back while it streams (a time stamp reset).
    const size_t from = 1 + size_t(more(s.blocks.size() - 1));
    for (size_t k = from; k < s.blocks.size(); ++k) {
      CameraBlock& b = s.blocks[k];
      b.spec.timestamp = 0x100 + uint64_t(k) * 10;
      b.packets = test::MakeFrame(b.spec, b.image);
    }
  }
  if (plain && more.Chance(10) && s.blocks.size() <= 40) {
    // Leaders sent as the exposure starts, the image when it is read out: a
    // triggered camera (frames 400 ms apart at least), its exposures longer
    // than the block time-out at times.
    const int64_t exposure = LogSpread(more, 5, 600);
    const int64_t gap = exposure + 400;
    for (Delivery& d : s.deliveries)
      if (d.kind == Kind::Camera) d.ms += int64_t(d.block + 1) * gap + (d.packetId != 0 ? exposure : 0);
    for (size_t b = 0; b < s.blocks.size(); ++b) s.blocks[b].sentMs += int64_t(b + 1) * gap;
    t += int64_t(s.blocks.size() + 1) * gap;
  }
  if (plain && more.Chance(15)) {
    // A quick restart, from 1 ms after the last frame on: its first frame
    // loses its leader, or the frame before stopped after its leader.
    const bool stoppedAfterLeader = more.Chance(50);
    const uint32_t n = PacketsOf(set, set.height, extended);
    std::set<uint32_t> allButLeader;
    for (uint32_t p = 1; p < n; ++p) allButLeader.insert(p);
    if (stoppedAfterLeader) {
      t += 5 + int64_t(more(20));
      AddBlock(s, 1, extended, t, allButLeader);
      t += 20 + int64_t(more(90));
    } else {
      t += LogSpread(more, 1, std::max<int64_t>(2, set.timeoutMs));
    }
    for (uint64_t b = 1; b <= 3; ++b, t += 5 + int64_t(more(20)))
      AddBlock(s, b, extended, t, b == 1 ? std::set<uint32_t>{0} : std::set<uint32_t>{});
  }
  // Kinds of camera drawn from a hash of their own, in both modes, so that
  // the seeds that draw none of them stay as they were.
  Rng kinds(seed ^ 0x6B696E64ull);
  const bool unmarked = kinds.Chance(10) && pending;
  const bool large = kinds(400) == 1;  // each costs as much as dozens of ordinary seeds
  const bool chunk = kinds.Chance(8) && chunks;
  const bool beside = kinds.Chance(2) && mayHaveBeside;
  // Answers with status 0, as GigE Vision lets a camera send them.
  if (unmarked) set.answersMarked = false;
  if (large) {
    // Frames of 1000 packets and more (a large sensor on small packets), sent
    // at about a gigabit, after the rest.
    const uint32_t ppp = set.maxPktData - (extended ? kExtendedHeaderLength : kStandardHeaderLength);
    uint64_t next = s.blocks.empty() ? id : NextId(s.blocks.back().spec.blockId, extended);
    for (uint32_t k = 1 + uint32_t(kinds(2)); k > 0; --k) {
      const uint32_t rows = (1000 + uint32_t(kinds(600))) * ppp / 64;
      set.height = std::max(set.height, rows);
      const uint32_t n = PacketsOf(set, rows, extended);
      const uint32_t perMille[] = {0, 1, 10, 50};
      const uint32_t loss = kinds.Pick(perMille);
      std::set<uint32_t> drop;
      for (uint32_t p = 0; p < n; ++p)
        if (kinds(1000) < loss) drop.insert(p);
      if (kinds.Chance(20))  // a burst loss to its end
        for (uint32_t p = uint32_t(kinds(n)); p < n; ++p) drop.insert(p);
      t += 2 + int64_t(kinds(60));
      const int64_t spread = int64_t(n) * set.maxPktData / 125000 + 1;
      AddBlock(s, next, extended, t, drop, spread, rows);
      t += spread;
      next = NextId(next, extended);
    }
  }
  std::stable_sort(s.deliveries.begin(), s.deliveries.end(),
                   [](const Delivery& a, const Delivery& b) { return a.ms < b.ms; });
  // Reorder of neighbours, also across a block's end.
  // Only packets sent close together trade places: none arrives before it was sent by much.
  for (size_t k = 0; k + 1 < s.deliveries.size(); ++k)
    if (s.deliveries[k + 1].ms - s.deliveries[k].ms <= 2 && r.Chance(reorder)) {
      std::swap(s.deliveries[k].block, s.deliveries[k + 1].block);
      std::swap(s.deliveries[k].packetId, s.deliveries[k + 1].packetId);
    }
  // Strays and forgeries from the same source.
  if (r.Chance(45) && !plain) {
    const uint32_t count = 1 + uint32_t(r(r.Chance(30) ? 40 : 6));
    const int64_t last = t;
    for (uint32_t k = 0; k < count; ++k) {
      const int64_t ms = 40 + int64_t(r(uint64_t(last)));
      // The camera's block at that time.
      uint64_t cur = s.blocks[0].spec.blockId;
      uint32_t n = uint32_t(s.blocks[0].packets.size());
      for (const CameraBlock& b : s.blocks)
        if (b.sentMs <= ms) {
          cur = b.spec.blockId;
          n = uint32_t(b.packets.size());
        }
      const bool ext = r.Chance(85) ? extended : !extended;
      auto near = [&](int64_t d) {
        if (d >= 0) return Advance(cur, extended, uint64_t(d));
        uint64_t v = cur;
        for (int64_t j = 0; j < -d; ++j) v = (!extended && v == 1) ? 0xFFFF : v - 1;
        return v == 0 ? 1 : v;
      };
      const int64_t nears[] = {0, 0, 1, 1, 2, 3, 5, -1, -2, -5, 63, 64, 65, 66, -64, -65};
      const uint64_t nearId = near(r.Pick(nears));
      const uint64_t farId = extended ? cur + (1ull << 20) + r(1ull << 40) : near(100 + int64_t(r(30000)));
      const uint64_t anyId = r.Chance(50) ? nearId : farId;
      const uint16_t statuses[] = {0x8001, 0x0002, 0xFFFF, 0x0101};
      const size_t before = s.deliveries.size();
      switch (r(11)) {
        case 0:
          AddStray(s, ms, Leader(farId, ext, 64, height, test::kMono8, kPayloadImage, 0xABC0 + k), "forged leader, far");
          break;
        case 1:
          AddStray(s, ms, Leader(nearId, ext, 64, height, test::kMono8, kPayloadImage, 0xABC0 + k), "forged leader, near");
          break;
        case 2: {
          const uint8_t formats[] = {kFormatPayload, kFormatH264, kFormatMultiZone};
          AddStray(s, ms,
                   Payload(nearId, ext, 1 + uint32_t(r(n + 1)), r.Pick(formats), 1 + uint32_t(r(set.maxPktData - 20)),
                           uint8_t(r(256))),
                   "forged payload");
          break;
        }
        case 3: {
          Packet p = r.Chance(50) ? Leader(anyId, ext, 64, height, test::kMono8)
                                  : Payload(anyId, ext, 1 + uint32_t(r(n)), kFormatPayload, 100, 0x33);
          PutBe16(p.data(), r.Pick(statuses));
          AddStray(s, ms, p, "bad status");
          break;
        }
        case 4: {
          Packet p = Payload(anyId, ext, uint32_t(r(n)), kFormatPayload, 200, 0x44);
          p[4] = uint8_t((p[4] & kExtendedIdBit) | (r.Chance(20) ? 0 : 7 + r(9)));
          AddStray(s, ms, p, "format 0 or 7..15");
          break;
        }
        case 5: {
          const int kind = int(r(4));
          Packet p = kind == 0   ? Leader(anyId, ext, 0xFFFFFFFF, 1, test::kMono8)
                     : kind == 1 ? Leader(anyId, ext, 64, height, test::kMono8, 0xFFFF)
                     : kind == 2 ? Leader(anyId, ext, 64, height, test::kMono8, 0x4001)
                                 : Leader(anyId, ext, 64, height, test::kMono8, kPayloadChunk);
          AddStray(s, ms, p, "odd leader");
          break;
        }
        case 6: {
          const uint32_t hs[] = {height, 9999, 0, 1};
          AddStray(s, ms, Trailer(anyId, ext, uint32_t(r(n + 3)), kPayloadImage, r.Pick(hs)), "lone trailer");
          break;
        }
        case 7:
          AddStray(s, ms, Trailer(nearId, ext, uint32_t(r(n + 2)), kPayloadChunk, 0xFFFFFF), "chunk trailer, long");
          break;
        case 8: {
          const uint32_t ids[] = {n, n + 5, 0xFFFFFF};
          AddStray(s, ms, Payload(cur, ext, r.Pick(ids), kFormatPayload, 300, 0x55), "packet past the end");
          break;
        }
        case 9:
          AddStray(s, ms, Leader(cur, ext, 64, height, test::kMono8, kPayloadImage, 0xBAD0 + k),
                   "forged leader of the camera's block");
          break;
        default:
          AddStray(s, ms, Payload(cur, ext, 1 + uint32_t(r(n - 2)), kFormatPayload, set.maxPktData - (ext ? 20 : 8),
                                  uint8_t(r(256))),
                   "forged payload of the camera's block");
          break;
      }
      // A forgery sent again and again, every few ms.
      if (s.deliveries.size() > before && r.Chance(25)) {
        const Delivery d = s.deliveries.back();
        const int64_t every = 2 + int64_t(r(19));
        const uint32_t times = 1 + uint32_t(r(30));
        for (uint32_t j = 1; j <= times; ++j) AddStray(s, ms + every * j, d.bytes, d.note + " (again)");
      }
    }
  }
  if (!set.readEachAtOnce) {
    const int64_t period = 10 + int64_t(r(300));
    for (int64_t ms = 50; ms < t + 600; ms += period / 2 + int64_t(r(uint64_t(period))))
      s.reads.push_back({ms, r.Chance(30) ? 0u : 1 + uint32_t(r(3))});
  }
  if (chunk) {
    set.chunk = true;
    for (CameraBlock& b : s.blocks) ToChunkData(b);
  }
  if (beside) {
    // Another camera at the same time, through a receiver of its own.
    s.beside.push_back(Draw((seed * 0x9E3779B97F4A7C15ull) ^ 0x62657369ull, plain, pending, false, chunks));
    s.beside.back().name = s.name + ", the camera beside (seed " + std::to_string(s.beside.back().seed) + ")";
  }
  Finish(s);
  return s;
}

}  // namespace model
}  // namespace gvsp
}  // namespace lm
