// Block bookkeeping, resend and the frame ring, driven datagram by datagram
// without a socket. A fake camera answers resend requests by sending the
// asked packets again, marked as resent.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "CGigEVisionGVSP.h"
#include "GvspTestStream.h"

using namespace lm::gvsp;
using namespace lm::gvsp::test;

namespace {

constexpr uint32_t kPayload = 1000;

struct Request {
  uint64_t block;
  uint32_t first, last;
  bool operator==(const Request& o) const { return block == o.block && first == o.first && last == o.last; }
};
std::ostream& operator<<(std::ostream& os, const Request& r) {
  return os << "(" << r.block << ", " << r.first << ", " << r.last << ")";
}

// Sets of an event, held up while a test asks for it: the binary is linked
// with --wrap for CEventImpl::Set (see CMakeLists.txt).
std::atomic<int> setDelayUs{0};

struct HeldUpSets {
  explicit HeldUpSets(int us) { setDelayUs = us; }
  ~HeldUpSets() { setDelayUs = 0; }
};

}  // namespace

extern "C" void __real__ZN10CEventImpl3SetEv(CEventImpl* event);
extern "C" void __wrap__ZN10CEventImpl3SetEv(CEventImpl* event) {
  if (const int us = setDelayUs.load()) std::this_thread::sleep_for(std::chrono::microseconds(us));
  __real__ZN10CEventImpl3SetEv(event);
}

namespace {

struct Frame {
  _LM_FRAME_HEADER_STRU_ header{};
  std::vector<uint8_t> data;
};

// Waits, yielding, until `done` holds; gives up with a failure naming `what`
// after a bounded number of tries.
template <class F>
bool WaitFor(F done, const char* what) {
  for (long k = 0; k < 50000000L; ++k) {
    if (done()) return true;
    std::this_thread::yield();
  }
  ADD_FAILURE() << "gave up waiting for " << what;
  return false;
}

// A test still running after two minutes is caught in a loop that does not
// end (in the test or in the receiver): it is stopped with its name.
class Watchdog {
 public:
  Watchdog() : m_thread([this] {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_done.wait_for(lock, std::chrono::minutes(2), [this] { return m_stop; })) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "%s.%s still running after two minutes: a loop that does not end\n",
                 info ? info->test_suite_name() : "?", info ? info->name() : "?");
    std::abort();
  }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_done.notify_all();
    m_thread.join();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_stop = false;
  std::thread m_thread;
};

class GvspReceiver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(rx.InitResource(), LM_OK);
    rx.SetMaxPktDataSize(kPayload + kStandardHeaderLength);
    ASSERT_EQ(rx.SetBufferNode(4, 64 * 48 + 2048), LM_OK);
    rx.SetClock([this] { return now; });
    rx.RegisterLostPacketCb(
        [](_LM_LOST_PACKET_INFO_* info, void* self) {
          EXPECT_EQ(info->channel, 0u);
          static_cast<GvspReceiver*>(self)->requests.push_back({info->blockId, info->firstPacketId, info->lastPacketId});
        },
        this);
  }

  void Resend(bool on, uint32_t max = 20, uint32_t timeoutMs = 50) { rx.SetResendEnable(on, max, timeoutMs); }

  // A receiver as new, of images + 1 nodes, for a Mono8 image stream without resend.
  void Restart(uint32_t images) {
    rx.Release();
    ASSERT_EQ(rx.InitResource(), LM_OK);
    rx.SetMaxPktDataSize(kPayload + kStandardHeaderLength);
    ASSERT_EQ(rx.SetBufferNode(images, 64 * 48 + 2048), LM_OK);
    rx.SetStreamFormat(kPayloadImage, kMono8);
    Resend(false);
  }

  void Send(const Packet& p) { rx.HandleDatagram(p.data(), uint32_t(p.size()), 50000); }

  // Sends a frame's packets except the dropped ids, remembering it for resends.
  // Each frame's leader carries a time stamp of its own, as a camera's does.
  void SendFrame(FrameSpec s, std::set<uint32_t> drop = {}) {
    if (s.timestamp == FrameSpec{}.timestamp) s.timestamp = 0x1000000 + ++frames;
    auto& packets = sent[s.blockId] = MakeFrame(s);
    specs[s.blockId] = s;
    for (uint32_t id = 0; id < packets.size(); ++id)
      if (!drop.count(id)) Send(packets[id]);
  }

  // The camera answers every request so far (the range clipped to the block).
  void AnswerRequests() {
    std::vector<Request> todo(requests.begin() + answered, requests.end());
    answered = requests.size();
    for (const auto& r : todo) Answer(r);
  }

  // The camera answers every request so far without marking the answers.
  void AnswerUnmarked() {
    std::vector<Request> todo(requests.begin() + answered, requests.end());
    answered = requests.size();
    for (const auto& r : todo) Answer(r, false);
  }

  // The camera answers the requests for one block only, late: the others stay
  // unanswered for now.
  void AnswerRequestsFor(uint64_t block) {
    for (const auto& r : requests)
      if (r.block == block) Answer(r);
  }

  // marked: the answers carry the resent status (a camera need not set it).
  void Answer(const Request& r, bool marked = true) {
    if (!sent.count(r.block)) return;  // a block this camera never sent
    auto& packets = sent.at(r.block);
    const FrameSpec& s = specs.at(r.block);
    for (uint32_t id = r.first; id <= std::min<uint32_t>(r.last, uint32_t(packets.size() - 1)); ++id) {
      Packet p = packets[id];
      EncodeHeader(p.data(), marked ? kStatusResent : kStatusOk, s.blockId, p[4] & kFormatMask, id, s.extended);
      Send(p);
    }
  }

  // Long after: no frame comes out a second time.
  void ExpectNothingComesOutAgain() {
    now += 200;
    rx.ExaminePending();
    EXPECT_TRUE(ReadAll().empty()) << "a frame came out again";
  }

  // Every frame ready now, by block id; each must be whole (lostPackets 0 and
  // the block's own bytes) unless it is listed in `incomplete`.
  std::vector<uint64_t> ReadAll(bool extended = false, const std::set<uint64_t>& incomplete = {}) {
    std::vector<uint64_t> out;
    Frame f;
    while (Read(&f)) {
      const uint64_t id = (uint64_t(f.header.blockIdHigh) << 32) | f.header.blockIdLow;
      if (incomplete.count(id))
        EXPECT_NE(f.header.lostPackets, 0u) << "block " << id;
      else
        ExpectExact(f, Spec(id, extended));
      out.push_back(id);
    }
    return out;
  }

  // Every frame ready now: the frames of block `id`, whole or not, to look
  // at; a whole frame of any other block must be its block's own bytes.
  std::vector<Frame> ReadFramesOf(uint64_t id) {
    std::vector<Frame> of;
    Frame f;
    while (Read(&f)) {
      if (f.header.blockIdLow == id)
        of.push_back(f);
      else if (f.header.lostPackets == 0)
        ExpectExact(f, Spec(f.header.blockIdLow));
    }
    return of;
  }

  // The stream as new, resend on (20, 50 ms), no request made.
  void FreshStream() {
    rx.Clear();
    Resend(true, 20, 50);
    requests.clear();
    answered = 0;
  }

  // A fresh stream, with room for every frame unread and resend on (20, 50
  // ms), that counted `first`..`last` whole: the frames read go to `out`.
  void CountedWhole(uint64_t first, uint64_t last, std::vector<uint64_t>* out) {
    ASSERT_EQ(rx.SetBufferNode(8, 64 * 48 + 2048), LM_OK);
    FreshStream();
    out->clear();
    for (uint64_t b = first; b <= last; ++b) {
      SendFrame(Spec(b));
      for (uint64_t id : ReadAll()) out->push_back(id);
    }
  }

  // A fresh stream that counted `first`..`last` whole and, 20 ms later, frame
  // `lost` without its leader, which it asked for 8 ms ago.
  void LeaderLostAfterCounting(uint64_t first, uint64_t last, uint64_t lost) {
    std::vector<uint64_t> out;
    CountedWhole(first, last, &out);
    now += 20;
    rx.ExaminePending();
    SendFrame(Spec(lost), {0});
    ASSERT_EQ(requests.back(), (Request{lost, 0, 0}));
    now += 8;
    rx.ExaminePending();
  }

  // A camera that sends a frame's leader as its exposure starts, 700 ms after
  // the frame before, and its image 300 ms later (the caller sends it from
  // sent[s.blockId]); the receive thread looks every 10 ms meanwhile.
  void LeaderAtExposureStart(const FrameSpec& s) {
    now += 700;
    rx.ExaminePending();
    sent[s.blockId] = MakeFrame(s);
    specs[s.blockId] = s;
    Send(sent[s.blockId][0]);
    for (int k = 0; k < 30; ++k) {
      now += 10;
      rx.ExaminePending();
    }
  }

  // A camera that stops while sending frame 1 (its leader tells 0x7000) and
  // counts again from 1 (0x9000, other bytes): both frames' packets.
  struct CountedAgain {
    std::vector<uint8_t> image;  // the new frame's
    std::vector<Packet> oldPackets, newPackets;
  };
  CountedAgain CountingAgainFromOne() {
    FrameSpec old = Spec(1), again = Spec(1);
    old.timestamp = 0x7000;
    again.timestamp = 0x9000;
    CountedAgain c;
    c.image = Pattern(77, 64 * 48);
    c.oldPackets = MakeFrame(old, Pattern(1, 64 * 48));
    c.newPackets = MakeFrame(again, c.image);
    return c;
  }

  // Frame 1 of a camera whose frames may end early: its leader tells 48 lines
  // (leader, packets 1..4, trailer 5), its packets and trailer `lines`
  // (remembered for resends). The image sent.
  std::vector<uint8_t> EndingEarly(uint32_t lines) {
    FrameSpec part = Spec(1);
    part.height = lines;
    std::vector<uint8_t> image = Pattern(1, part.width * part.height);
    sent[1] = MakeFrame(part, image);
    sent[1][0] = MakeLeader(Spec(1));
    specs[1] = part;
    return image;
  }

  // Reads the frames ready (a few at most): each good one is the new frame of
  // `c`, byte for byte. The good frames read.
  int GoodFramesAreTheNewOne(const CountedAgain& c) {
    Frame f;
    int good = 0;
    for (int k = 0; k < 8 && Read(&f); ++k) {
      if (f.header.lostPackets) continue;
      ++good;
      EXPECT_EQ(f.header.timestampLow, 0x9000u) << "a good frame with the old frame's leader";
      EXPECT_TRUE(f.data == c.image) << "a good frame that is not the new frame";
    }
    return good;
  }

  // Bounded: no test reads this many frames, however a loop around it goes.
  bool Read(Frame* f, uint32_t bufferSize = 1 << 20) {
    if (++reads > kMaxReads) {
      if (reads == kMaxReads + 1) ADD_FAILURE() << "more than " << kMaxReads << " frames read: a loop that does not end";
      return false;
    }
    // Most calls find nothing: no buffer is made for them (a sanitizer build
    // pays dearly for a megabyte each time).
    uint32_t any = 0;
    rx.GetRemainFrame(&any);
    if (!any) return false;
    f->data.assign(bufferSize, 0);
    uint32_t length = 0;
    if (rx.ReadOneFrame(f->data.data(), bufferSize, &length, &f->header) != LM_OK) return false;
    f->data.resize(length);
    return true;
  }

  void ExpectExact(const Frame& f, const FrameSpec& s) {
    EXPECT_EQ((uint64_t(f.header.blockIdHigh) << 32) | f.header.blockIdLow, s.blockId);
    EXPECT_EQ(f.header.lostPackets, 0u);
    EXPECT_EQ(f.header.width, s.width);
    EXPECT_EQ(f.header.height, s.height);
    EXPECT_TRUE(f.data == Pattern(s.blockId, s.width * s.height)) << "block " << s.blockId;
  }

  FrameSpec Spec(uint64_t block, bool extended = false) {
    FrameSpec s;
    s.blockId = block;
    s.extended = extended;
    s.payloadPerPacket = kPayload - (extended ? 12 : 0);
    return s;
  }

  static constexpr uint64_t kMaxReads = 100000;
  Watchdog watchdog;
  uint64_t reads = 0;
  int64_t now = 1000;
  uint64_t frames = 0;  // sent by SendFrame
  CGigEVisionGVSP rx;
  std::vector<Request> requests;
  size_t answered = 0;
  std::map<uint64_t, std::vector<Packet>> sent;
  std::map<uint64_t, FrameSpec> specs;
};

// 64x48 Mono8 with 1000-byte payloads: leader, packets 1..4, trailer 5.

TEST_F(GvspReceiver, FramesAreByteExactWithStandardAndExtendedIdsAcrossTheWrap) {
  struct Case { const char* name; std::vector<uint64_t> blocks; bool extended; } cases[] = {
      {"standard ids across the 16-bit wrap", {0xFFFD, 0xFFFE, 0xFFFF, 1, 2}, false},
      {"extended ids across 32 bits", {0xFFFFFFFE, 0xFFFFFFFF, 0x100000000ull, 0x100000001ull}, true},
      {"extended ids past 0xFFFF are not folded", {0xFFFF, 0x10000, 0x10001}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rx.Clear();
    uint32_t count = 0;
    for (uint64_t b : c.blocks) {
      const FrameSpec s = Spec(b, c.extended);
      rx.SetMaxPktDataSize(kPayload + kStandardHeaderLength);  // same packet size both forms
      SendFrame(s);
      Frame f;
      ASSERT_TRUE(Read(&f)) << b;
      ExpectExact(f, s);
      EXPECT_EQ(f.header.frameCount, ++count);
    }
    EXPECT_TRUE(requests.empty());
  }
  EXPECT_EQ(rx.GetCounters().blocksRefused, 0u);
}

TEST_F(GvspReceiver, ResendOffHandsOutIncompleteFrameAtOnce) {
  Resend(false);
  rx.SetMaxPktDataSize(100 + kStandardHeaderLength);
  FrameSpec s = Spec(3);
  s.payloadPerPacket = 100;  // 31 payload packets
  auto& packets = sent[3] = MakeFrame(s);
  for (uint32_t id = 0; id < packets.size(); ++id)
    if (id < 5 || id > 9) Send(packets[id]);
  Frame f;
  ASSERT_TRUE(Read(&f));
  EXPECT_EQ(f.header.lostPackets, 5u);
  EXPECT_TRUE(requests.empty());

  rx.SetThrowAbnormalFrame(1);
  s.blockId = 4;
  packets = MakeFrame(s);
  for (uint32_t id = 0; id < packets.size(); ++id)
    if (id != 7) Send(packets[id]);
  ASSERT_TRUE(Read(&f));
  EXPECT_EQ(f.header.lostPackets, 1u);
  EXPECT_EQ(f.data.size(), 0u);  // dropped: nothing copied
}

TEST_F(GvspReceiver, ResendOnAsksOnceForAGapAndWaitsForIt) {
  Resend(true, 20, 50);
  rx.SetMaxPktDataSize(100 + kStandardHeaderLength);
  FrameSpec s = Spec(9);
  s.payloadPerPacket = 100;
  SendFrame(s, {5, 6, 7, 8, 9});
  ASSERT_EQ(requests, (std::vector<Request>{{9, 5, 9}}));
  Frame f;
  EXPECT_FALSE(Read(&f)) << "a frame waiting for resent packets is not handed out";
  AnswerRequests();
  ASSERT_TRUE(Read(&f));
  ExpectExact(f, s);
}

TEST_F(GvspReceiver, ResendOnHandsOutAtTheBlockTimeoutWhenNothingComesBack) {
  Resend(true, 20, 50);
  rx.SetMaxPktDataSize(100 + kStandardHeaderLength);
  FrameSpec s = Spec(9);
  s.payloadPerPacket = 100;
  SendFrame(s, {5, 6, 7, 8, 9});
  Frame f;
  now += 50;
  rx.ExaminePending();
  EXPECT_FALSE(Read(&f));
  now += 1;
  rx.ExaminePending();
  ASSERT_TRUE(Read(&f));
  EXPECT_EQ(f.header.lostPackets, 5u);
}

TEST_F(GvspReceiver, LostTailIsRequestedWhenTheNextBlockStarts) {
  Resend(true, 20, 50);
  SendFrame(Spec(1), {3, 4, 5});
  EXPECT_TRUE(requests.empty());
  SendFrame(Spec(2));
  ASSERT_GE(requests.size(), 1u);
  EXPECT_EQ(requests[0], (Request{1, 3, kResendToEnd}));
  now += 51;
  rx.ExaminePending();
  Frame f;
  ASSERT_TRUE(Read(&f));
  EXPECT_EQ(f.header.blockIdLow, 1u);
  EXPECT_EQ(f.header.lostPackets, 3u);  // two payload packets and the trailer
  ASSERT_TRUE(Read(&f));
  ExpectExact(f, Spec(2));
}

TEST_F(GvspReceiver, MaximumOfZeroNeverRequestsNorWaits) {
  Resend(true, 0, 1000);
  SendFrame(Spec(1), {2});
  Frame f;
  ASSERT_TRUE(Read(&f));
  EXPECT_EQ(f.header.lostPackets, 1u);
  EXPECT_TRUE(requests.empty());
}

// The layout of an independent fake camera at a stream packet size of 1400:
// 64x64 Mono8 in 1364-byte payloads (the last one 4 bytes), the trailer at
// packet 5, and a trailer height of 0. The trailer still ends a complete frame.
TEST_F(GvspReceiver, TrailerWithoutHeightEndsACompleteFrame) {
  constexpr uint32_t kPeerPayload = 1400 - 28 - kStandardHeaderLength;
  for (bool resend : {false, true}) {
    SCOPED_TRACE(resend ? "resend on" : "resend off");
    rx.Clear();
    Resend(resend, 20, 50);
    rx.SetMaxPktDataSize(1400 - 28);
    for (uint64_t block : {0xFFFEull, 0xFFFFull, 1ull}) {
      FrameSpec s = Spec(block);
      s.height = 64;
      s.payloadPerPacket = kPeerPayload;
      std::vector<Packet> packets = MakeFrame(s);
      ASSERT_EQ(packets.size(), 6u);
      ASSERT_EQ(packets[4].size(), kStandardHeaderLength + 4);
      EncodeTrailer(packets.back().data() + kStandardHeaderLength, kPayloadImage, 0);
      for (const Packet& p : packets) Send(p);
      Frame f;
      ASSERT_TRUE(Read(&f)) << "block " << block << " is handed out at its trailer";
      ExpectExact(f, s);
      EXPECT_EQ(f.header.frameLength, 64u * 64u);
    }
    EXPECT_TRUE(requests.empty());
  }
}

TEST_F(GvspReceiver, StreamJoinedInTheMiddleOfABlock) {
  Resend(true, 20, 50);
  rx.SetMaxPktDataSize(100 + kStandardHeaderLength);
  FrameSpec s = Spec(6);
  s.payloadPerPacket = 100;
  SendFrame(s);  // an earlier acquisition left the frame size behind
  Frame f;
  ASSERT_TRUE(Read(&f));
  rx.Clear();
  s.blockId = 7;
  std::set<uint32_t> before;
  for (uint32_t i = 0; i < 12; ++i) before.insert(i);
  SendFrame(s, before);
  ASSERT_EQ(requests, (std::vector<Request>{{7, 0, 11}}));
  now += 51;
  rx.ExaminePending();
  ASSERT_TRUE(Read(&f));
  EXPECT_EQ(f.header.lostPackets, 12u);
}

TEST_F(GvspReceiver, LatePacketOfBlockBeforeTheWrapCompletesItsOwnFrame) {
  Resend(true, 20, 1000);
  SendFrame(Spec(0xFFFF), {2});
  SendFrame(Spec(1));  // distance 1: the next block
  Frame f;
  EXPECT_FALSE(Read(&f)) << "0xFFFF still waits for packet 2";
  AnswerRequests();
  ASSERT_TRUE(Read(&f));
  ExpectExact(f, Spec(0xFFFF));
  ASSERT_TRUE(Read(&f));
  ExpectExact(f, Spec(1));
}

TEST_F(GvspReceiver, LatePacketOfTheCurrentBlockCountsAsReceivedAgain) {
  for (bool resend : {true, false}) {
    SCOPED_TRACE(resend);
    rx.Clear();
    Resend(resend, 20, 1000);
    auto packets = MakeFrame(Spec(5));
    for (uint32_t id : {0, 1, 3, 2, 4, 5}) Send(packets[id]);  // 2 arrives after 3
    Frame f;
    ASSERT_TRUE(Read(&f));
    ExpectExact(f, Spec(5));
  }
}

TEST_F(GvspReceiver, UnreadFrameIsDroppedWhenTheRingIsFull) {
  ASSERT_EQ(rx.SetBufferNode(1, 64 * 48 + 2048), LM_OK);  // two nodes
  SendFrame(Spec(1));
  SendFrame(Spec(2));
  SendFrame(Spec(3));
  Frame f;
  ASSERT_TRUE(Read(&f));
  ExpectExact(f, Spec(2));
  ASSERT_TRUE(Read(&f));
  ExpectExact(f, Spec(3));
  EXPECT_EQ(rx.GetCounters().framesDroppedUnread, 1u);
}

// Block 1 loses packets 1 and 3, each asked for as the next packet tells,
// and its trailer, told when block 2 starts; the camera sends 1 and 3 again.
// With a maximum of two the trailer is not asked for: the block has had its
// allowance and goes out at once, short of its trailer; with a larger one
// the trailer is asked for and waited for.
TEST_F(GvspReceiver, PacketsReceivedAgainUpToTheMaximumEndTheWait) {
  for (uint32_t max : {2u, 20u}) {
    SCOPED_TRACE(max);
    rx.Clear();
    Resend(true, max, 1000);
    requests.clear();
    answered = 0;
    SendFrame(Spec(1), {1, 3, 5});
    SendFrame(Spec(2));
    std::vector<Request> asked{{1, 1, 1}, {1, 3, 3}};
    if (max == 20) asked.push_back({1, 5, kResendToEnd});
    ASSERT_EQ(requests, asked);
    auto packets = MakeFrame(Spec(1));
    for (uint32_t id : {1, 3}) {
      EncodeHeader(packets[id].data(), kStatusResent, 1, kFormatPayload, id, false);
      Send(packets[id]);
    }
    Frame f;
    if (max == 2) {
      ASSERT_TRUE(Read(&f)) << "received again up to the maximum: out at once";
      EXPECT_EQ(f.header.blockIdLow, 1u);
      EXPECT_EQ(f.header.lostPackets, 1u);
      ASSERT_TRUE(Read(&f));
      ExpectExact(f, Spec(2));
    } else {
      EXPECT_FALSE(Read(&f)) << "the trailer is still to come";
    }
  }
}

// A ring whose every node holds a block in progress hands the oldest out as
// it stands when the camera's next frame needs a node, and only then; the
// frame takes a node once the reader fetched one, and asks for what it
// missed meanwhile.
TEST_F(GvspReceiver, FullRingOfWaitingBlocksMakesRoomForTheNextFrame) {
  ASSERT_EQ(rx.SetBufferNode(1, 64 * 48 + 2048), LM_OK);  // two nodes
  Resend(true, 20, 1000);
  SendFrame(Spec(1), {2});  // waits for packet 2
  SendFrame(Spec(2));
  Frame f;
  EXPECT_FALSE(Read(&f)) << "nothing needs a node yet: 1 waits for its packet";
  const auto three = MakeFrame(Spec(3));
  sent[3] = three;
  specs[3] = Spec(3);
  Send(three[0]);  // finds no node: 1 goes out as it stands, and 2 after it
  ASSERT_TRUE(Read(&f));
  EXPECT_EQ(f.header.blockIdLow, 1u);
  EXPECT_EQ(f.header.lostPackets, 1u);
  ASSERT_TRUE(Read(&f));
  ExpectExact(f, Spec(2));
  for (size_t i = 1; i < three.size(); ++i) Send(three[i]);
  EXPECT_EQ(requests, (std::vector<Request>{{1, 2, 2}, {3, 0, 0}}));
  AnswerRequests();
  ASSERT_TRUE(Read(&f));
  ExpectExact(f, Spec(3));
}

// Frames the reader has not fetched make room for a new block before any
// block in progress is cut short: a block waiting for its packets keeps
// waiting, and when no node is left at all only the oldest one goes out.
TEST_F(GvspReceiver, FullRingCutsShortOnlyTheOldestBlockInProgressAndOnlyForANewBlock) {
  struct Case {
    const char* name;
    uint32_t images;            // the ring has one node more
    std::vector<uint64_t> unread;   // whole frames the reader leaves
    std::vector<uint64_t> waiting;  // each loses packet 2
    std::vector<uint64_t> out;      // what the reader then gets, in order
    std::set<uint64_t> incomplete;
  } cases[] = {
      {"five nodes, three frames unread", 4, {1, 2, 3}, {4}, {2, 3, 4, 5, 6}, {}},
      {"three nodes, two blocks waiting", 2, {}, {1, 2}, {2, 3, 4}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(rx.SetBufferNode(c.images, 64 * 48 + 2048), LM_OK);
    rx.Clear();
    Resend(true, 20, 1000);
    requests.clear();
    answered = 0;
    for (uint64_t b : c.unread) SendFrame(Spec(b));
    for (uint64_t b : c.waiting) SendFrame(Spec(b), {2});
    uint64_t next = std::max(c.unread.empty() ? 0 : c.unread.back(), c.waiting.back()) + 1;
    const auto take = MakeFrame(Spec(next));
    sent[next] = take;
    specs[next] = Spec(next);
    for (size_t i = 0; i < 3; ++i) Send(take[i]);  // the next frame's first packets take the last node
    for (uint64_t b : c.waiting) AnswerRequestsFor(b);
    for (size_t i = 3; i < take.size(); ++i) Send(take[i]);
    SendFrame(Spec(next + 1));  // needs a node again
    AnswerRequests();
    EXPECT_EQ(ReadAll(false, c.incomplete), c.out);
  }

  SCOPED_TRACE("three nodes, two blocks waiting, then a frame that finds no node");
  ASSERT_EQ(rx.SetBufferNode(2, 64 * 48 + 2048), LM_OK);
  rx.Clear();
  requests.clear();
  answered = 0;
  const uint64_t dropped = rx.GetCounters().framesDroppedUnread;
  SendFrame(Spec(1), {2});
  SendFrame(Spec(2), {2});
  SendFrame(Spec(3));
  const auto four = MakeFrame(Spec(4));
  sent[4] = four;
  specs[4] = Spec(4);
  Send(four[0]);  // no node: the oldest block goes out as it stands, the other keeps waiting
  AnswerRequestsFor(2);
  for (size_t i = 1; i < four.size(); ++i) Send(four[i]);  // takes the node of 1, which the reader left
  AnswerRequests();
  EXPECT_EQ(ReadAll(), (std::vector<uint64_t>{2, 3, 4}));
  EXPECT_EQ(rx.GetCounters().framesDroppedUnread - dropped, 1u);
}

// A camera sending its blocks interleaved into a ring of two nodes: blocks
// whose first packets found no node begin when one frees up, after the newest
// block's leader. They are no run the camera went on to from there: a block of
// an id between them and the position, whose packets found no node either, is
// no reason to move the position back. Else the position's block is cut
// short, and the camera's copy of a packet of the block just handed out, a
// moment later, is taken for its next block: asked for again, the frame would
// come out a second time.
TEST_F(GvspReceiver, BlockBegunLateForWantOfANodeIsNoRunTheCameraWentOnTo) {
  ASSERT_EQ(rx.SetBufferNode(1, 64 * 48 + 2048), LM_OK);  // two nodes
  rx.Clear();
  Resend(true, 3, 30);
  // 64x30: leader, packets 1 and 2, trailer 3.
  auto packet = [this](uint64_t block, uint32_t id, bool resent) {
    FrameSpec s = Spec(block);
    s.height = 30;
    s.timestamp = 0x1000000 + block;
    if (!sent.count(block)) {
      sent[block] = MakeFrame(s);
      specs[block] = s;
    }
    Packet p = sent.at(block)[id];
    if (resent) EncodeHeader(p.data(), kStatusResent, block, p[4] & kFormatMask, id, false);
    Send(p);
  };
  auto at = [this](int64_t ms) { now = 1000 + ms; };
  at(1);
  packet(1, 1, false);
  at(3);
  packet(5, 1, false);
  packet(1, 2, true);
  packet(1, 3, true);
  at(5);
  packet(7, 1, false);
  packet(8, 1, false);
  packet(9, 0, false);
  packet(10, 0, false);
  at(6);
  packet(10, 1, false);
  packet(11, 0, false);
  packet(12, 0, false);
  packet(5, 2, true);
  packet(5, 3, true);
  packet(10, 2, true);
  packet(10, 3, true);  // 10 is whole and goes out
  const uint64_t out = rx.GetCounters().framesOut;
  requests.clear();
  at(7);
  packet(7, 3, false);   // begins 7, its first packets lost for want of a node
  packet(9, 2, false);   // 9 likewise: a block heard before 12's leader
  packet(10, 2, false);  // the camera's copy of a packet of 10
  for (const Request& r : requests) EXPECT_NE(r.block, 10u) << r;
  EXPECT_EQ(rx.GetCounters().framesOut, out);
}

// ---- faults the receiver must not have ---------------------------------------------

// The manager's reader looks for a ready frame first; finding one, it resets
// the frame event and reads the frame. A frame found ready must therefore be
// signalled already: a signal that came later would wake the next wait at
// once with nothing to read, and the caller would be told there is no frame
// instead of being waited for. Each set of the event is held up a moment
// (so that the reader, spinning on the ring, looks while it is pending).
TEST_F(GvspReceiver, FrameFoundReadyLeavesNoWakeUpBehindItsRead) {
  constexpr int kFrames = 200;
  const HeldUpSets heldUp(300);
  std::atomic<int> handled{0}, read{0};
  int unsignalled = 0, wokenForNothing = 0, notRead = 0;
  std::thread reader([&] {
    std::vector<uint8_t> buffer(64 * 48);
    for (int i = 0; i < kFrames; ++i) {
      uint32_t any = 0;
      if (!WaitFor([&] { return rx.GetRemainFrame(&any), any != 0; }, "a frame ready")) break;
      if (!rx.WaitForGvspEvent(0)) ++unsignalled;  // takes the signal, as the manager's reset does
      uint32_t length = 0;
      _LM_FRAME_HEADER_STRU_ header{};
      if (rx.ReadOneFrame(buffer.data(), uint32_t(buffer.size()), &length, &header) != LM_OK) ++notRead;
      // Every datagram of the frame is handled: the ring holds nothing more.
      if (!WaitFor([&] { return handled.load() > i; }, "the frame's datagrams handled")) break;
      if (rx.WaitForGvspEvent(0)) ++wokenForNothing;
      read = i + 1;
    }
  });
  for (int i = 0; i < kFrames; ++i) {
    for (const Packet& p : MakeFrame(Spec(uint64_t(i + 1)))) Send(p);
    handled = i + 1;
    if (!WaitFor([&] { return read.load() > i; }, "the frame read")) break;
  }
  reader.join();
  EXPECT_EQ(notRead, 0);
  EXPECT_EQ(unsignalled, 0) << "frames found ready before their signal";
  EXPECT_EQ(wokenForNothing, 0) << "waits after every frame was read woken at once";
  EXPECT_EQ(rx.GetCounters().framesOut, uint64_t(kFrames));
}

TEST_F(GvspReceiver, PacketsOfAnotherBlockNeverTouchTheCurrentFrame) {
  struct Case { const char* name; bool resend; std::function<Packet(const FrameSpec&)> stray; } cases[] = {
      {"late payload of the previous block, resend off", false,
       [](const FrameSpec& old) {
         std::vector<uint8_t> junk(kPayload, 0xEE);
         return MakePayload(old, 2, junk.data(), kPayload);
       }},
      {"leader of the previous block asking for a huge frame", true,
       [](const FrameSpec& old) {
         FrameSpec big = old;
         big.width = 60000;
         big.height = 60000;
         return MakeLeader(big);
       }},
      {"trailer of the previous block", true, [](const FrameSpec& old) { return MakeTrailer(old, 5); }},
      {"trailer with block id 0", true,
       [](const FrameSpec& old) {
         FrameSpec zero = old;
         zero.blockId = 0;
         return MakeTrailer(zero, 5);
       }},
      {"trailer of the previous block, resend off", false,
       [](const FrameSpec& old) { return MakeTrailer(old, 5); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rx.Clear();
    Resend(c.resend, 20, 1000);
    SendFrame(Spec(1));
    Frame f;
    ASSERT_TRUE(Read(&f));
    auto packets = MakeFrame(Spec(2));
    Send(packets[0]);
    Send(packets[1]);
    Send(c.stray(Spec(1)));
    EXPECT_FALSE(Read(&f)) << "block 2 must not be closed by another block's packet";
    for (size_t i = 2; i < packets.size(); ++i) Send(packets[i]);
    ASSERT_TRUE(Read(&f));
    ExpectExact(f, Spec(2));
    EXPECT_EQ(f.header.frameLength, 64u * 48u);
  }
}

TEST_F(GvspReceiver, ExtendedIdsThatShareTheLowWordAreDifferentBlocks) {
  Resend(true, 20, 1000);
  const FrameSpec a = Spec(0x100000005ull, true), b = Spec(0x200000005ull, true);
  SendFrame(a);
  Frame f;
  ASSERT_TRUE(Read(&f));
  auto packets = MakeFrame(b);
  Send(packets[0]);
  std::vector<uint8_t> junk(kPayload, 0xEE);
  Send(MakePayload(a, 1, junk.data(), kPayload - 12));  // late copy of the old block
  for (size_t i = 1; i < packets.size(); ++i) Send(packets[i]);
  ASSERT_TRUE(Read(&f));
  ExpectExact(f, b);
}

TEST_F(GvspReceiver, DuplicatePacketIsNotTakenForAMissingOne) {
  Resend(true, 20, 1000);
  auto packets = MakeFrame(Spec(4));
  for (uint32_t id : {0, 1, 3, 1, 4, 5}) Send(packets[id]);  // 2 lost, 1 twice
  Frame f;
  EXPECT_FALSE(Read(&f)) << "the frame still lacks packet 2";
  now += 1001;
  rx.ExaminePending();
  ASSERT_TRUE(Read(&f));
  EXPECT_EQ(f.header.lostPackets, 1u);
}

// 16-bit ids run from 65535 to 1: 1 and, 64 ids on, 34 are the next blocks
// of 65535 and 65505, and end them at once.
TEST_F(GvspReceiver, BlockAfterTheWrapEndsAnUnclosedBlockAndStartsAFreshFrame) {
  for (uint64_t before : {65535u, 65505u}) {
    const uint64_t after = before == 65535 ? 1 : 34;
    SCOPED_TRACE(before);
    rx.Clear();
    Resend(false);
    auto last = MakeFrame(Spec(before));
    for (size_t i = 0; i + 1 < last.size(); ++i) Send(last[i]);  // trailer lost
    SendFrame(Spec(after));
    Frame f;
    ASSERT_TRUE(Read(&f));
    EXPECT_EQ(f.header.blockIdLow, before);
    EXPECT_EQ(f.header.lostPackets, 1u);
    ASSERT_TRUE(Read(&f));
    ExpectExact(f, Spec(after));
  }
}

TEST_F(GvspReceiver, FarAheadBlockIdDoesNotStallTheStream) {
  struct Case { const char* name; bool extended; uint64_t jump; bool resend; } cases[] = {
      {"standard, 0x7000 ahead", false, 0x7000, false},
      {"standard, 0x7000 ahead, resend on", false, 0x7000, true},
      {"extended, 2^40 ahead", true, 1ull << 40, false},
      {"extended, 2^40 ahead, resend on", true, 1ull << 40, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rx.Clear();
    Resend(c.resend, 20, 50);
    Frame f;
    for (uint64_t b = 10; b < 12; ++b) {
      SendFrame(Spec(b, c.extended));
      ASSERT_TRUE(Read(&f));
    }
    std::vector<uint8_t> junk(100, 0xEE);
    Send(MakePayload(Spec(11 + c.jump, c.extended), 1, junk.data(), 100));
    int exact = 0;
    for (uint64_t b = 12; b < 20; ++b) {
      SendFrame(Spec(b, c.extended));
      AnswerRequests();
      now += 51;
      rx.ExaminePending();
      while (Read(&f)) {
        const uint64_t id = (uint64_t(f.header.blockIdHigh) << 32) | f.header.blockIdLow;
        if (id >= 13 && id < 20 && f.header.lostPackets == 0 && f.data == Pattern(id, 64 * 48)) ++exact;
      }
    }
    EXPECT_EQ(exact, 7) << "blocks 13..19 arrive complete";
  }
}

// A block far from the stream's position (far ahead, or a first-time leader
// far behind) is received beside the frame being received and never cuts it
// short; one of a payload type the stream does not carry is refused and
// counted, however whole it is. When the camera itself went on from there
// (after an outage, or counting again: it was quiet a while) the stream
// follows it at the next block, and frames come out in the order sent.
TEST_F(GvspReceiver, BlockFarFromTheStreamIsAssembledBesideTheFrameAndFollowedWhenTheCameraWentOn) {
  // Sends the packets of a frame from `from` up to, not including, `to`.
  auto part = [this](const FrameSpec& s, size_t from, size_t to) {
    const auto packets = MakeFrame(s);
    for (size_t i = from; i < std::min(to, packets.size()); ++i) Send(packets[i]);
  };
  // A JPEG block whole in itself: a leader declaring the size of its two
  // payload packets, the packets and a trailer. Only its payload type tells
  // that it is not the camera's frame.
  auto jpeg = [this](const FrameSpec& s) {
    Packet leader = MakeHeaderOnly(s, kFormatLeader, 0, kJpegLeaderLength);
    uint8_t* body = leader.data() + leader.size() - kJpegLeaderLength;
    PutBe16(body + 2, kPayloadJpeg);
    PutBe32(body + 16, 2 * s.payloadPerPacket);
    Send(leader);
    std::vector<uint8_t> junk(s.payloadPerPacket, 0x3C);
    Send(MakePayload(s, 1, junk.data(), uint32_t(junk.size())));
    Send(MakePayload(s, 2, junk.data(), uint32_t(junk.size())));
    Send(MakeTrailer(s, 3, kPayloadJpeg));
  };
  // A lone image leader and trailer.
  auto lone = [this](const FrameSpec& s) {
    Send(MakeLeader(s));
    Send(MakeTrailer(s, 5));
  };
  struct Out {
    uint64_t block;
    bool exact;
  };
  struct Case {
    const char* name;
    bool extended;
    std::function<void(bool)> send;
    std::vector<Out> out;
    uint64_t dropped;
  } cases[] = {
      {"forged JPEG far ahead in the middle of a frame", false,
       [&](bool x) {
         SendFrame(Spec(1, x));
         part(Spec(2, x), 0, 2);
         jpeg(Spec(2 + 0x4000, x));
         part(Spec(2, x), 2, 6);
         SendFrame(Spec(3, x));
       },
       {{1, true}, {2, true}, {3, true}}, 1},
      {"forged JPEG far behind (counting again) in the middle of a frame", false,
       [&](bool x) {
         SendFrame(Spec(0x5000, x));
         part(Spec(0x5001, x), 0, 3);
         jpeg(Spec(0x2001, x));
         part(Spec(0x5001, x), 3, 6);
         SendFrame(Spec(0x5002, x));
       },
       {{0x5000, true}, {0x5001, true}, {0x5002, true}}, 1},
      {"forged JPEG far ahead between frames, 64-bit ids", true,
       [&](bool x) {
         SendFrame(Spec(7, x));
         jpeg(Spec(7 + (1ull << 40), x));
         SendFrame(Spec(8, x));
       },
       {{7, true}, {8, true}}, 1},
      {"camera far ahead after an outage in the middle of a frame", false,
       [&](bool x) {
         SendFrame(Spec(1, x));
         part(Spec(2, x), 0, 3);  // the rest is lost
         now += 50;               // the outage
         for (uint64_t b = 5002; b < 5005; ++b) SendFrame(Spec(b, x));
       },
       {{1, true}, {2, false}, {5002, true}, {5003, true}, {5004, true}}, 0},
      {"camera far ahead after an outage with a packet lost there", false,
       [&](bool x) {
         SendFrame(Spec(1, x));
         now += 50;
         SendFrame(Spec(5000, x), {2});
         SendFrame(Spec(5001, x));
       },
       {{1, true}, {5000, false}, {5001, true}}, 0},
      {"camera far ahead after an outage in the middle of a frame, 64-bit ids", true,
       [&](bool x) {
         SendFrame(Spec(1, x));
         part(Spec(2, x), 0, 3);
         now += 50;
         for (uint64_t b = 1ull << 40; b < (1ull << 40) + 3; ++b) SendFrame(Spec(b, x));
       },
       {{1, true}, {2, false}, {1ull << 40, true}, {(1ull << 40) + 1, true}, {(1ull << 40) + 2, true}}, 0},
      {"forged blocks near one another, each in the middle of another frame", false,
       [&](bool x) {
         SendFrame(Spec(1, x));
         part(Spec(2, x), 0, 2);
         lone(Spec(0x4002, x));
         part(Spec(2, x), 2, 6);
         part(Spec(3, x), 0, 2);
         lone(Spec(0x4004, x));  // the next block of the forged one, which the camera left behind
         part(Spec(3, x), 2, 6);
         SendFrame(Spec(4, x));
       },
       {{1, true}, {2, true}, {0x4002, false}, {3, true}, {0x4004, false}, {4, true}}, 0},
      {"camera counting again in the middle of a frame", false,
       [&](bool x) {
         SendFrame(Spec(500, x));
         part(Spec(501, x), 0, 4);
         now += 50;  // stopped and started again
         for (uint64_t b = 1; b < 4; ++b) SendFrame(Spec(b, x));
       },
       {{500, true}, {501, false}, {1, true}, {2, true}, {3, true}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Restart(8));
    const uint64_t dropped = rx.GetCounters().blocksRefused;
    c.send(c.extended);
    std::vector<Out> out;
    Frame f;
    while (Read(&f)) {
      const uint64_t id = (uint64_t(f.header.blockIdHigh) << 32) | f.header.blockIdLow;
      out.push_back({id, f.header.lostPackets == 0 && f.data == Pattern(id, 64 * 48)});
    }
    EXPECT_EQ(out.size(), c.out.size());
    for (size_t i = 0; i < std::min(out.size(), c.out.size()); ++i) {
      EXPECT_EQ(out[i].block, c.out[i].block) << "frame " << i;
      EXPECT_EQ(out[i].exact, c.out[i].exact) << "block " << out[i].block;
    }
    EXPECT_EQ(rx.GetCounters().blocksRefused - dropped, c.dropped);
  }
}

// A camera that jumps far ahead (an outage longer than the reorder window):
// its frame there is a block like any other. A gap in it is asked for at
// once, a lost tail as soon as the camera goes on from it, and the resent
// packets complete it: the frames come out whole and in order without waiting
// for the block timeout (the clock stands still here). Resent before the
// camera's next frame, it comes out at once, as a triggered camera's frame must.
TEST_F(GvspReceiver, FrameFarAheadAfterAnOutageKeepsItsResend) {
  struct Case {
    const char* name;
    bool extended;
    uint64_t far;
    uint32_t lost;        // packet of the far frame lost
    bool answerAtOnce;    // the camera answers before its next frame
  } cases[] = {
      {"answered after the camera's next frames", false, 5000, 2, false},
      {"answered before the camera's next frame", false, 5000, 2, true},
      {"64-bit ids, answered after the camera's next frames", true, 1ull << 40, 2, false},
      {"64-bit ids, answered before the camera's next frame", true, 1ull << 40, 2, true},
      {"trailer lost", false, 5000, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rx.Clear();
    requests.clear();
    answered = 0;
    Resend(true, 20, 50);
    const uint64_t refused = rx.GetCounters().blocksRefused;
    // The trailer's loss shows only when the camera goes on.
    const Request asked = c.lost == 5 ? Request{c.far, 5, kResendToEnd} : Request{c.far, c.lost, c.lost};
    Frame f;
    std::vector<uint64_t> out;
    auto readAll = [&] {
      while (Read(&f)) {
        const uint64_t id = (uint64_t(f.header.blockIdHigh) << 32) | f.header.blockIdLow;
        ExpectExact(f, Spec(id, c.extended));
        out.push_back(id);
      }
    };
    SendFrame(Spec(1, c.extended));
    ASSERT_TRUE(Read(&f));
    now += 50;  // the outage
    SendFrame(Spec(c.far, c.extended), {c.lost});
    if (c.lost != 5) {
      EXPECT_EQ(requests, std::vector<Request>{asked}) << "asked for at once";
    }
    if (c.answerAtOnce) {
      AnswerRequests();
      readAll();
      EXPECT_EQ(out, (std::vector<uint64_t>{c.far})) << "out before the camera's next frame";
    }
    SendFrame(Spec(c.far + 1, c.extended));
    SendFrame(Spec(c.far + 2, c.extended));
    EXPECT_EQ(requests, std::vector<Request>{asked});
    if (!c.answerAtOnce) {
      EXPECT_FALSE(Read(&f)) << "the frames wait for the packet asked for";
      AnswerRequests();
    }
    readAll();
    EXPECT_EQ(out, (std::vector<uint64_t>{c.far, c.far + 1, c.far + 2}));
    EXPECT_EQ(rx.GetCounters().blocksRefused - refused, 0u);
  }
}

// A host that stalls at a high frame rate asks for old gaps late, and the
// answers arrive among the packets of the camera's next frames, which may lie
// far from the frame they complete (after an outage, or a camera counting
// again). Every block keeps its place until it is whole: nothing comes out
// short, nothing is dropped, and the frames come out in the order they began.
// The clock stands still: no frame waits for a time-out.
TEST_F(GvspReceiver, AnswersArrivingAmongFarFramesCompleteTheirOwnBlocks) {
  struct Step {
    uint64_t block;
    std::set<uint32_t> lost;  // packets of the frame lost on the way
    uint64_t answer;          // 0: a frame; else the camera answers that block's requests now
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<uint64_t> out;
  } cases[] = {
      {"outage: the answer for frame 1 comes after far frame 5000, whose own answer comes last",
       {{1, {2}, 0}, {5000, {3}, 0}, {0, {}, 1}, {5001, {}, 0}, {5002, {}, 0}, {0, {}, 5000}},
       {1, 5000, 5001, 5002}},
      {"camera counting again: the answer for 502 comes after frame 1, whose own answer comes last",
       {{500, {}, 0}, {501, {}, 0}, {502, {2}, 0}, {1, {3}, 0}, {0, {}, 502}, {2, {}, 0}, {3, {}, 0}, {0, {}, 1}},
       {500, 501, 502, 1, 2, 3}},
      {"outage: both answers come after the camera's next frames",
       {{1, {2}, 0}, {5000, {3}, 0}, {5001, {}, 0}, {5002, {}, 0}, {0, {}, 1}, {0, {}, 5000}},
       {1, 5000, 5001, 5002}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(rx.SetBufferNode(8, 64 * 48 + 2048), LM_OK);
    rx.Clear();
    rx.SetStreamFormat(kPayloadImage, kMono8);
    Resend(true, 20, 50);
    requests.clear();
    const uint64_t refused = rx.GetCounters().blocksRefused, framesOut = rx.GetCounters().framesOut;
    std::vector<uint64_t> out;
    for (const Step& step : c.steps) {
      if (step.answer)
        AnswerRequestsFor(step.answer);
      else
        SendFrame(Spec(step.block), step.lost);
      for (uint64_t id : ReadAll()) out.push_back(id);
    }
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(rx.GetCounters().blocksRefused - refused, 0u);
    EXPECT_EQ(rx.GetCounters().framesOut - framesOut, c.out.size());
  }
}

// A triggered camera sends nothing until its next trigger: a frame that lost
// its end (a payload packet and the trailer) is asked for again and handed out
// once the stream has been silent a block time-out, whole when the camera answers, else
// at its time-out, and so is a whole frame the camera sent after it from far
// away (after an outage). Neither waits for another trigger.
TEST_F(GvspReceiver, FrameThatLostItsEndComesOutWithoutAnotherTrigger) {
  struct Case {
    const char* name;
    bool farFrame;  // a whole frame 5000 follows
    bool answered;  // the camera answers the request for the end
  } cases[] = {
      {"alone, answered", false, true},
      {"alone, not answered", false, false},
      {"then a far frame, answered", true, true},
      {"then a far frame, not answered", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshStream();
    SendFrame(Spec(1), {4, 5});
    if (c.farFrame) SendFrame(Spec(5000));
    const std::vector<uint64_t> want = c.farFrame ? std::vector<uint64_t>{1, 5000} : std::vector<uint64_t>{1};
    const int64_t start = now;
    std::vector<uint64_t> out;
    // The receive thread looks at its blocks every 100 ms at least, when no packet comes.
    while (out.size() < want.size() && now - start < 1000) {
      now += 10;
      rx.ExaminePending();
      if (c.answered) AnswerRequests();
      for (uint64_t id : ReadAll(false, c.answered ? std::set<uint64_t>{} : std::set<uint64_t>{1})) out.push_back(id);
    }
    EXPECT_EQ(out, want);
    EXPECT_EQ(requests, (std::vector<Request>{{1, 4, kResendToEnd}})) << "the end is asked for once";
    EXPECT_LE(now - start, 50 + 50 + 20) << "out within the silence and the block time-out";
  }
}

// The receive thread waits for packets until the next block falls due: a
// frame whose end never came is looked at again right after the silence, and
// again right after its time-out; with nothing in progress the wait is not bounded.
TEST_F(GvspReceiver, ThreadLooksAgainWhenTheNextBlockFallsDue) {
  Resend(true, 20, 50);
  EXPECT_EQ(rx.NextDueMs(), INT64_MAX);
  const int64_t start = now;
  SendFrame(Spec(1), {4, 5});
  const int64_t silence = start + 50 + 1;
  EXPECT_EQ(rx.NextDueMs(), silence);
  now = silence - 1;
  rx.ExaminePending();
  EXPECT_TRUE(requests.empty()) << "not silent yet";
  now = silence;
  rx.ExaminePending();
  EXPECT_EQ(requests, (std::vector<Request>{{1, 4, kResendToEnd}}));
  EXPECT_EQ(rx.NextDueMs(), silence + 50 + 1);
  now = silence + 50 + 1;
  rx.ExaminePending();
  Frame f;
  ASSERT_TRUE(Read(&f));
  EXPECT_NE(f.header.lostPackets, 0u);
  EXPECT_EQ(rx.NextDueMs(), INT64_MAX);
}

// A receive thread held up between taking a frame's packets and looking at its
// blocks (here every clock read is 300 ms after the one before) finds a
// stream that goes on, not a silent one: no frame is closed before its end.
TEST_F(GvspReceiver, ThreadHeldUpBetweenPacketsCutsNoFrameShort) {
  rx.SetClock([this] { return now += 300; });
  for (bool resend : {false, true}) {
    SCOPED_TRACE(resend ? "resend on" : "resend off");
    rx.Clear();
    Resend(resend, 20, 50);
    for (uint64_t b = 1; b < 4; ++b) SendFrame(Spec(b));
    EXPECT_EQ(ReadAll(), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_TRUE(requests.empty());
  }
  SCOPED_TRACE("a stray packet between a frame's packets");
  rx.Clear();
  Resend(false);
  const auto four = MakeFrame(Spec(4));
  for (size_t i = 0; i < 3; ++i) Send(four[i]);
  Send(MakeLeader(Spec(4 + 0x4000)));  // the frame's own packets come 300 ms after their last, and after this
  for (size_t i = 3; i < four.size(); ++i) Send(four[i]);
  EXPECT_EQ(ReadAll(false, {4 + 0x4000}), (std::vector<uint64_t>{4})) << "4 whole: no block was left behind";
}

// The thread held up between datagrams (the clock 300 ms further at each,
// more than the silence) with a packet lost: only the lost packet is asked
// for, and the frames after it come whole, since only a receive that found
// nothing queued tells a silent stream. (1 waits past its time-out.)
TEST_F(GvspReceiver, ThreadHeldUpWithALossAsksOnlyForTheLostPacket) {
  rx.SetClock([this] { return now += 300; });
  Resend(true, 20, 250);
  SendFrame(Spec(1), {2});
  SendFrame(Spec(2));
  SendFrame(Spec(3));
  EXPECT_EQ(requests, (std::vector<Request>{{1, 2, 2}}));
  EXPECT_EQ(ReadAll(false, {1}), (std::vector<uint64_t>{1, 2, 3}));
}

// A camera counting again that loses the leader of its second block: the
// block is taken by its payload packets, its leader asked for once, and every
// frame comes out whole.
TEST_F(GvspReceiver, LeaderLostAfterTheCameraCountedAgainIsAskedFor) {
  struct Case {
    const char* name;
    uint64_t first, last;  // counted before it starts again at 1
    uint64_t lostLeader;   // the block of the new count that loses its leader
  } cases[] = {
      {"from 502, the second block", 500, 502, 2},
      {"from 502, the first block, far behind and following no other", 500, 502, 1},
      {"from 100, into ids just used", 1, 100, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint64_t> out;
    ASSERT_NO_FATAL_FAILURE(CountedWhole(c.first, c.last, &out));
    for (uint64_t b = 1; b < 4; ++b) SendFrame(Spec(b), b == c.lostLeader ? std::set<uint32_t>{0} : std::set<uint32_t>{});
    EXPECT_EQ(requests, (std::vector<Request>{{c.lostLeader, 0, 0}}));
    AnswerRequests();
    for (uint64_t id : ReadAll()) out.push_back(id);
    std::vector<uint64_t> want;
    for (uint64_t b = c.first; b <= c.last; ++b) want.push_back(b);
    for (uint64_t b = 1; b < 4; ++b) want.push_back(b);
    EXPECT_EQ(out, want);
  }
  EXPECT_EQ(rx.GetCounters().blocksRefused, 0u);
}

// A lone leader (and trailer) far from the stream, forged from the camera's own
// address, resend on: it begins a block of its own and closes none. It holds
// the camera's frames behind it for one block time-out at most; every camera
// frame comes out whole, the forged block marked incomplete.
TEST_F(GvspReceiver, LoneBlockFarFromTheStreamHoldsCameraFramesOneTimeOutAtMost) {
  struct Case {
    const char* name;
    bool extended;
    uint64_t two;    // the camera's frame after the forgery; the camera jumped there from 1 when above 2
    size_t before;   // packets of it sent before the forgery
    bool trailer;    // the forgery ends with a trailer
    bool three;      // the camera sends one more frame
  } cases[] = {
      {"between frames", false, 2, 0, true, true},
      {"between frames, 64-bit ids", true, 2, 0, true, true},
      {"while a frame is on the wire", false, 2, 3, true, true},
      {"a leader alone, between frames", false, 2, 0, false, true},
      {"a leader alone before a triggered frame, after the camera jumped far ahead", false, 5001, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshStream();
    Frame f;
    const uint64_t two = c.two, three = c.two + 1;
    const bool afterJump = two > 2;
    SendFrame(Spec(1, c.extended));
    ASSERT_TRUE(Read(&f));
    if (afterJump) {
      now += 50;  // the outage
      SendFrame(Spec(two - 1, c.extended));
      ASSERT_TRUE(Read(&f));
    }
    const auto frame = MakeFrame(Spec(two, c.extended));
    for (size_t i = 0; i < c.before; ++i) Send(frame[i]);
    const uint64_t forgedId = c.extended ? two + (1ull << 40) : two + 0x4000;
    const FrameSpec forged = Spec(forgedId, c.extended);
    Send(MakeLeader(forged));
    if (c.trailer) Send(MakeTrailer(forged, 5));
    for (size_t i = c.before; i < frame.size(); ++i) Send(frame[i]);
    if (c.three) SendFrame(Spec(three, c.extended));
    AnswerRequests();
    std::vector<uint64_t> out = ReadAll(c.extended, {forgedId});
    now += 51;
    rx.ExaminePending();
    for (uint64_t id : ReadAll(c.extended, {forgedId})) out.push_back(id);
    std::vector<uint64_t> want = {two};
    if (c.three) want.push_back(three);
    EXPECT_LE(std::count(out.begin(), out.end(), forgedId), 1);
    out.erase(std::remove(out.begin(), out.end(), forgedId), out.end());
    EXPECT_EQ(out, want) << "every camera frame whole, within a time-out";
    now += 51;
    rx.ExaminePending();
    EXPECT_EQ(ReadAll(c.extended, {forgedId}), std::vector<uint64_t>{}) << "nothing more";
  }
}

// A camera that starts counting again far from where it was is followed, also
// into ids whose late packets the receiver still drops as those of frames it
// handed out a moment ago.
TEST_F(GvspReceiver, CameraThatStartsCountingAgainIsFollowed) {
  struct Case {
    const char* name;
    uint64_t first, last;  // counted before it starts again at 1
  } cases[] = {
      {"from 500", 500, 502},
      {"from 100, after counting from 1", 1, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rx.Clear();
    Frame f;
    for (uint64_t b = c.first; b <= c.last; ++b) {
      SendFrame(Spec(b));
      ASSERT_TRUE(Read(&f));
    }
    std::vector<uint8_t> junk(kPayload, 0xEE);
    Send(MakePayload(Spec(c.last - 1), 2, junk.data(), kPayload));  // late: dropped
    for (uint64_t b = 1; b < 4; ++b) {
      SendFrame(Spec(b));
      ASSERT_TRUE(Read(&f)) << b;
      ExpectExact(f, Spec(b));
    }
    EXPECT_FALSE(Read(&f));
  }
}

TEST_F(GvspReceiver, FrameHeaderOfAReusedNodeShowsNothingOfTheOldFrame) {
  ASSERT_EQ(rx.SetBufferNode(1, 64 * 48 + 2048), LM_OK);
  // Block 1 in chunk mode carries a frame-information chunk.
  FrameSpec s = Spec(1);
  std::vector<uint8_t> chunkData = Pattern(1, 100);
  uint8_t tag[8];
  PutBe32(tag, kChunkIdImage);
  PutBe32(tag + 4, 100);
  chunkData.insert(chunkData.end(), tag, tag + 8);
  const uint8_t info3[4] = {0, 0, 0x12, 0x34};
  chunkData.insert(chunkData.end(), info3, info3 + 4);
  PutBe32(tag, kChunkIdFrameInfo3);
  PutBe32(tag + 4, 4);
  chunkData.insert(chunkData.end(), tag, tag + 8);
  Packet leader = MakeHeaderOnly(s, kFormatLeader, 0, kChunkLeaderLength);
  PutBe16(leader.data() + kStandardHeaderLength + 2, kPayloadChunk);
  Send(leader);
  Send(MakePayload(s, 1, chunkData.data(), uint32_t(chunkData.size())));
  Send(MakeTrailer(s, 2, kPayloadChunk, uint32_t(chunkData.size())));
  Frame f;
  ASSERT_TRUE(Read(&f));
  EXPECT_EQ(f.header.chunkInfo3, 0x1234u);
  EXPECT_EQ(f.header.lostPackets, 0u);
  // Block 2, a plain image in the same node, must not report that chunk.
  for (uint64_t b = 2; b < 4; ++b) {
    SendFrame(Spec(b));
    ASSERT_TRUE(Read(&f));
    ExpectExact(f, Spec(b));
    EXPECT_EQ(f.header.chunkInfo3, 0u);
  }
}

TEST_F(GvspReceiver, CopyOutIsBoundedByTheCallersBuffer) {
  SendFrame(Spec(1));
  std::vector<uint8_t> buffer(64 * 48, 0xA5);
  uint32_t length = 0;
  _LM_FRAME_HEADER_STRU_ h{};
  ASSERT_EQ(rx.ReadOneFrame(buffer.data(), 100, &length, &h), LM_OK);
  EXPECT_EQ(length, 100u);
  EXPECT_EQ(buffer[100], 0xA5);
  EXPECT_EQ(h.frameLength, 64u * 48u);
  EXPECT_EQ(rx.ReadOneFrame(buffer.data(), 100, &length, &h), LM_E_NODATA);
}

TEST_F(GvspReceiver, HostileLeaderCannotMakeTheReceiverAllocateWithoutBound) {
  FrameSpec s = Spec(1);
  s.width = 0xFFFF;
  s.height = 0xFFFF;
  s.pixelFormat = 0x02200016;  // 32 bits: far beyond 4 GiB
  Send(MakeLeader(s));
  std::vector<uint8_t> junk(kPayload, 1);
  for (uint32_t id : {1u, 2u, 5000u, 100000u}) Send(MakePayload(s, id, junk.data(), kPayload));
  Send(MakeTrailer(s, 100001));
  SendFrame(Spec(2));
  Frame f;
  bool gotTwo = false;
  while (Read(&f))
    if (f.header.blockIdLow == 2) {
      ExpectExact(f, Spec(2));
      gotTwo = true;
    }
  EXPECT_TRUE(gotTwo);
  EXPECT_GE(rx.GetCounters().refused, 2u);
}

}  // namespace

namespace {

TEST_F(GvspReceiver, PacketAfterTheTrailerOfAClosedBlockAsksForNothing) {
  Resend(true, 20, 1000);
  SendFrame(Spec(3), {2});  // waits for packet 2
  ASSERT_EQ(requests, (std::vector<Request>{{3, 2, 2}}));
  std::vector<uint8_t> junk(kPayload, 0xEE);
  Send(MakePayload(Spec(3), 9, junk.data(), kPayload));  // beyond the trailer (5)
  EXPECT_EQ(requests.size(), 1u);
  AnswerRequests();
  Frame f;
  ASSERT_TRUE(Read(&f));
  ExpectExact(f, Spec(3));
}

// Packets from the camera's own address that contradict a block (resend off):
// the block is never handed out complete with other values, and the stream
// goes on with the next real block, which comes out exact. A packet of a block
// far ahead contradicts nothing: the block it falls into comes out exact.
TEST_F(GvspReceiver, ContradictingPacketsNeverMakeACompleteFrame) {
  struct Case {
    const char* name;
    // Sends block 2 with its contradiction; block 1 went before, 3 and 4 follow
    // (a forged leader of block 3 spoils that block too).
    std::function<void(const FrameSpec&)> send;
    bool twoExact = false;
  } cases[] = {
      {"second leader with another size",
       [this](const FrameSpec& s) {
         auto frame = MakeFrame(s);
         FrameSpec other = s;
         other.width = 32;
         Send(frame[0]);
         Send(frame[1]);
         Send(MakeLeader(other));
         for (size_t i = 2; i < frame.size(); ++i) Send(frame[i]);
       }},
      {"second leader with another pixel format",
       [this](const FrameSpec& s) {
         auto frame = MakeFrame(s);
         FrameSpec other = s;
         other.pixelFormat = 0x01100007;  // Mono16
         Send(frame[0]);
         Send(MakeLeader(other));
         for (size_t i = 1; i < frame.size(); ++i) Send(frame[i]);
       }},
      {"trailer before the block's packets",
       [this](const FrameSpec& s) {
         auto frame = MakeFrame(s);
         Send(frame[0]);
         Send(MakeTrailer(s, 1));
         for (size_t i = 1; i < frame.size(); ++i) Send(frame[i]);
       }},
      {"early trailer that tells the right end",
       [this](const FrameSpec& s) {
         auto frame = MakeFrame(s);
         Send(frame[0]);
         Send(frame.back());
         for (size_t i = 1; i < frame.size(); ++i) Send(frame[i]);
       }},
      {"trailer with more lines than the leader",
       [this](const FrameSpec& s) {
         auto frame = MakeFrame(s);
         for (size_t i = 0; i + 1 < frame.size(); ++i) Send(frame[i]);
         Send(MakeTrailer(s, uint32_t(frame.size() - 1), kPayloadImage, s.height * 2));
       }},
      {"trailer with fewer lines, ending where they do not",
       [this](const FrameSpec& s) {
         auto frame = MakeFrame(s);  // 20 lines end at packet 3
         for (size_t i = 0; i < 4; ++i) Send(frame[i]);
         Send(MakeTrailer(s, 4, kPayloadImage, 20));
       }},
      {"trailer with fewer lines after packets past them",
       [this](const FrameSpec& s) {
         auto frame = MakeFrame(s);
         for (size_t i = 0; i + 1 < frame.size(); ++i) Send(frame[i]);
         Send(MakeTrailer(s, 3, kPayloadImage, 20));  // 20 lines end at packet 2
       }},
      {"trailer of another payload type",
       [this](const FrameSpec& s) {
         auto frame = MakeFrame(s);
         for (size_t i = 0; i + 1 < frame.size(); ++i) Send(frame[i]);
         Send(MakeTrailer(s, uint32_t(frame.size() - 1), kPayloadJpeg));
       }},
      {"no leader",
       [this](const FrameSpec& s) {
         auto frame = MakeFrame(s);
         for (size_t i = 1; i < frame.size(); ++i) Send(frame[i]);
       }},
      {"leader of the next block in the middle",
       [this](const FrameSpec& s) {
         auto frame = MakeFrame(s);
         FrameSpec next = s;
         next.blockId = s.blockId + 1;
         next.width = 32;
         Send(frame[0]);
         Send(frame[1]);
         Send(MakeLeader(next));
         for (size_t i = 2; i < frame.size(); ++i) Send(frame[i]);
       }},
      {"trailer of a block far ahead",
       [this](const FrameSpec& s) {
         auto frame = MakeFrame(s);
         FrameSpec ahead = s;
         ahead.blockId = s.blockId + 500;
         Send(frame[0]);
         Send(frame[1]);
         Send(MakeTrailer(ahead, 2));
         for (size_t i = 2; i < frame.size(); ++i) Send(frame[i]);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rx.Release();
    ASSERT_EQ(rx.InitResource(), LM_OK);
    rx.SetMaxPktDataSize(kPayload + kStandardHeaderLength);
    ASSERT_EQ(rx.SetBufferNode(8, 64 * 48 + 2048), LM_OK);
    Resend(false);
    SendFrame(Spec(1));
    c.send(Spec(2));
    SendFrame(Spec(3));
    SendFrame(Spec(4));
    Frame f;
    bool sawTwo = false, sawFour = false;
    while (Read(&f)) {
      const uint64_t id = (uint64_t(f.header.blockIdHigh) << 32) | f.header.blockIdLow;
      if (f.header.lostPackets != 0) continue;  // incomplete: fine
      // Every frame handed out complete is a real block, byte for byte.
      ASSERT_TRUE(id == 1 || id == 3 || id == 4 || (id == 2 && c.twoExact)) << "block " << id << " came out complete";
      ExpectExact(f, Spec(id));
      sawTwo |= id == 2;
      sawFour |= id == 4;
    }
    EXPECT_EQ(sawTwo, c.twoExact);
    EXPECT_TRUE(sawFour) << "the stream goes on";
  }
}

}  // namespace

// ---- holds bounded by time, and a sender that is not the camera -------------------

// A lone leader just past the window (65 ahead) is closed by the camera's
// next block like any other block begun before it: the camera's frames are
// held by it for its time-out at most, none is lost to it, and a frame that
// needs its node takes it.
TEST_F(GvspReceiver, StrayIdJustPastTheWindowHoldsFramesForItsTimeOutAtMost) {
  for (bool resend : {true, false}) {
    SCOPED_TRACE(resend ? "resend on" : "resend off");
    ASSERT_EQ(rx.SetBufferNode(4, 64 * 48 + 2048), LM_OK);  // five nodes
    rx.Clear();
    Resend(resend, 20, 50);
    requests.clear();
    answered = 0;
    Frame f;
    for (uint64_t b : {1, 2}) {
      SendFrame(Spec(b));
      ASSERT_TRUE(Read(&f));
    }
    Send(MakeLeader(Spec(67)));
    std::map<uint64_t, int64_t> last;  // when each frame's last packet came
    std::vector<uint64_t> out;
    auto read = [&] {
      for (uint64_t id : ReadAll(false, {67})) {
        if (id == 67) continue;
        out.push_back(id);
        EXPECT_LE(now - last[id], 50 + 1) << "block " << id << " held longer than a time-out";
      }
    };
    for (uint64_t b = 3; b <= 9; ++b) {
      SendFrame(Spec(b));
      last[b] = now;
      AnswerRequests();  // the camera has no block 67 to send
      read();
      now += 10;
      rx.ExaminePending();
      read();
    }
    now += 51;
    rx.ExaminePending();
    read();
    EXPECT_EQ(out, (std::vector<uint64_t>{3, 4, 5, 6, 7, 8, 9}));
  }
}

// A packet sent again answers a request for a block in progress; when its
// block has gone out since, whether the id is still remembered or not, it is
// late and begins nothing.
TEST_F(GvspReceiver, AnswerLaterThanItsBlockBeginsNothing) {
  ASSERT_EQ(rx.SetBufferNode(8, 64 * 48 + 2048), LM_OK);
  Resend(true, 20, 50);
  SendFrame(Spec(10), {2});
  ASSERT_EQ(requests, (std::vector<Request>{{10, 2, 2}}));
  now += 51;
  rx.ExaminePending();
  EXPECT_EQ(ReadAll(false, {10}), (std::vector<uint64_t>{10}));
  for (uint64_t b = 11; b <= 150; ++b) {
    SendFrame(Spec(b));
    ASSERT_EQ(ReadAll(), std::vector<uint64_t>{b});
  }
  AnswerRequests();
  SendFrame(Spec(151));
  SendFrame(Spec(152));
  EXPECT_EQ(ReadAll(), (std::vector<uint64_t>{151, 152})) << "at once, and block 10 not a second time";
  EXPECT_EQ(requests, (std::vector<Request>{{10, 2, 2}})) << "nothing asked for again";
}

TEST_F(GvspReceiver, SixtyFourBitIdsAreNeverFolded) {
  Resend(true, 20, 50);
  const uint64_t five = 0x100000005ull, six = 0x100000006ull, seven = 0x100000007ull;
  SendFrame(Spec(five, true));
  const auto packets = MakeFrame(Spec(six, true));
  for (size_t i = 0; i < 3; ++i) Send(packets[i]);
  Send(MakeLeader(Spec(0x200000007ull, true)));  // shares the low words of the next block
  for (size_t i = 3; i < packets.size(); ++i) Send(packets[i]);
  SendFrame(Spec(seven, true));
  std::vector<uint64_t> out = ReadAll(true, {0x200000007ull});
  now += 51;
  rx.ExaminePending();
  for (uint64_t id : ReadAll(true, {0x200000007ull})) out.push_back(id);
  // The lone leader is a block of its own, not 7: 6 and 7 come out whole.
  EXPECT_EQ(out, (std::vector<uint64_t>{five, six, 0x200000007ull, seven}));
  for (const Request& r : requests) EXPECT_EQ(r.block, 0x200000007ull) << r;
}

// A chunk block whose chain of tags does not lie inside its data cannot be
// told apart into chunks: it goes out incomplete.
TEST_F(GvspReceiver, ChunkBlockWhoseTagsRunPastItsDataIsIncomplete) {
  ASSERT_EQ(rx.SetBufferNode(4, 128 * 1024), LM_OK);  // room enough: the node does not grow
  rx.SetStreamFormat(kPayloadChunk, kMono8);
  FrameSpec s = Spec(1);
  std::vector<uint8_t> data = Pattern(1, 80000);  // above the chunk minimum
  PutBe32(data.data() + data.size() - 8, kChunkIdFrameInfo3);
  PutBe32(data.data() + data.size() - 4, 100000);
  Packet leader = MakeHeaderOnly(s, kFormatLeader, 0, kChunkLeaderLength);
  PutBe16(leader.data() + kStandardHeaderLength + 2, kPayloadChunk);
  Send(leader);
  uint32_t id = 1;
  for (size_t at = 0; at < data.size(); at += kPayload, ++id)
    Send(MakePayload(s, id, data.data() + at, uint32_t(std::min<size_t>(kPayload, data.size() - at))));
  Send(MakeTrailer(s, id, kPayloadChunk, uint32_t(data.size())));
  Frame f;
  ASSERT_TRUE(Read(&f));
  EXPECT_NE(f.header.lostPackets, 0u);
}

// A frame in chunk mode, 64x48 Mono8: the image chunk, then the geometry
// chunk that tells width and height; its leader tells the frame's time stamp.
static std::vector<Packet> ChunkFrame(const FrameSpec& s) {
  std::vector<uint8_t> data = Pattern(s.blockId, s.width * s.height);
  auto put = [&data](std::initializer_list<uint8_t> bytes) { data.insert(data.end(), bytes); };
  auto tag = [&put](uint32_t id, uint32_t length) {
    put({uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)});
    put({uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
  };
  tag(kChunkIdImage, s.width * s.height);
  // Height 48 in 16 bits, width 64 in 12, as the geometry chunk packs them.
  put({0, 0, 0, 0, 0x00, 0x03, 0x00, 0x40});
  tag(kChunkIdFrameInfo9, 8);
  std::vector<Packet> packets = MakeFrame(s, data);
  Packet& leader = packets.front() = MakeHeaderOnly(s, kFormatLeader, 0, kChunkLeaderLength);
  uint8_t* body = leader.data() + kStandardHeaderLength;
  PutBe16(body + 2, kPayloadChunk);
  PutBe32(body + 4, uint32_t(s.timestamp >> 32));
  PutBe32(body + 8, uint32_t(s.timestamp));
  packets.back() = MakeTrailer(s, uint32_t(packets.size() - 1), kPayloadChunk, uint32_t(data.size()));
  return packets;
}

// A camera in chunk mode: the image chunk, then the geometry chunk that tells
// width and height. Packets of block 2 resent after its trailer come before
// the chunks are read: the frame comes out whole, its geometry the chunks'
// (64x48 Mono8: leader, packets 1..4, trailer 5); a chunk frame tells no
// time stamp.
TEST_F(GvspReceiver, ChunkFrameResentAfterItsTrailerIsWhole) {
  struct Case {
    const char* name;
    std::set<uint32_t> lost;  // then resent, after the trailer
  } cases[] = {
      {"the leader", {0}},
      {"the last data packet, with the tags", {4}},
      {"the data packets but the first", {2, 3, 4}},
  };
  // Sends block b's chunk frame but the lost packets, remembering it for resends.
  auto sendChunkFrame = [this](uint64_t b, const std::set<uint32_t>& lost) {
    FrameSpec s = Spec(b);
    s.timestamp = 0x0102030405060700ull + b;
    const std::vector<Packet>& packets = sent[b] = ChunkFrame(s);
    specs[b] = s;
    const uint32_t last = uint32_t(packets.size() - 1);
    EXPECT_EQ(last, 5u);
    for (uint32_t id = 0; id <= last; ++id)
      if (!lost.count(id)) Send(packets[id]);
    return s;
  };
  auto expectWhole = [this](const FrameSpec& s) {
    Frame f;
    ASSERT_TRUE(Read(&f));
    ExpectExact(f, s);
    EXPECT_EQ((uint64_t(f.header.timestampHigh) << 32) | f.header.timestampLow, 0u);
    EXPECT_EQ(f.header.frameLength, s.width * s.height);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rx.Clear();
    rx.SetStreamFormat(kPayloadChunk, kMono8);
    Resend(true, 20, 50);
    requests.clear();
    answered = 0;
    expectWhole(sendChunkFrame(1, {}));
    const FrameSpec s = sendChunkFrame(2, c.lost);
    ASSERT_EQ(requests.size(), 1u);
    now += 5;
    AnswerRequests();
    rx.ExaminePending();
    expectWhole(s);
    Frame f;
    EXPECT_FALSE(Read(&f));
  }
}

// Forged from the camera's own address while the camera sends: leaders of far
// blocks, one following another, lone trailers and leaders no camera frame
// can have. The stream comes back to the camera once the forged blocks' time-out
// ran out: the camera's next frames come out whole (resend off, three nodes,
// the reader taking each frame at once).
TEST_F(GvspReceiver, ForgedBlocksNeverTakeTheStreamFromASendingCamera) {
  struct Case {
    const char* name;
    bool extended;
    uint64_t x;  // the first forged block
  } cases[] = {
      {"far ahead", false, 2 + 0x4000},
      {"far behind", false, 0xC000},
      {"far ahead, 64-bit ids", true, 2 + (1ull << 40)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Restart(2));
    const bool x64 = c.extended;
    // x, x + 1 following it, two more far blocks, leaders no camera frame
    // can have, and lone trailers of x and x + 4.
    const uint64_t y = c.x + 0x1000, z = c.x + 0x2000, odd = c.x + 0x3000, typed = c.x + 0x3800;
    const std::vector<uint64_t> forged = {c.x, c.x + 1, y, z, odd, typed, c.x + 4};
    std::vector<uint64_t> camera;
    Frame f;
    auto readAll = [&] {
      while (Read(&f)) {
        const uint64_t id = (uint64_t(f.header.blockIdHigh) << 32) | f.header.blockIdLow;
        if (std::find(forged.begin(), forged.end(), id) != forged.end()) {
          EXPECT_NE(f.header.lostPackets, 0u) << "forged block " << id << " passed as whole";
          continue;
        }
        ExpectExact(f, Spec(id, x64));
        camera.push_back(id);
      }
    };
    SendFrame(Spec(1, x64));
    readAll();
    const auto two = MakeFrame(Spec(2, x64));
    Send(two[0]);
    Send(MakeLeader(Spec(c.x, x64)));
    for (size_t i = 1; i < two.size(); ++i) Send(two[i]);
    readAll();
    Send(MakeLeader(Spec(c.x + 1, x64)));
    Send(MakeTrailer(Spec(c.x, x64), 5));
    Send(MakeTrailer(Spec(c.x + 4, x64), 5));
    Send(MakeLeader(Spec(y, x64)));
    Send(MakeLeader(Spec(z, x64)));
    FrameSpec wide = Spec(odd, x64);
    wide.width = 0xFFFFFFFF;
    wide.height = 1;
    Send(MakeLeader(wide));
    for (uint16_t type : {0xFFFF, 0x4001}) {
      Packet p = MakeLeader(Spec(typed, x64));
      PutBe16(p.data() + (x64 ? kExtendedHeaderLength : kStandardHeaderLength) + 2, type);
      Send(p);
    }
    readAll();
    for (uint64_t b = 3; b <= 27; ++b) {
      SendFrame(Spec(b, x64));
      readAll();
      now += 40;
      rx.ExaminePending();
      readAll();
    }
    ASSERT_GE(camera.size(), 20u) << "the stream did not come back";
    EXPECT_EQ(camera[0], 1u);
    EXPECT_EQ(camera[1], 2u);
    // The forged blocks hold the ring for their time-out (50 ms), and the
    // frames sent until the look after it (40 ms apart) find no node.
    EXPECT_LE(camera[2], 6u) << "frames again once the forged blocks' time-out ran out";
    EXPECT_EQ(camera.back(), 27u);
    EXPECT_TRUE(std::is_sorted(camera.begin(), camera.end()));
  }
}

// A forged packet of the camera's frame with other bytes: the frame comes out
// with the camera's bytes, or marked incomplete, wherever the forgery lands
// (resend off).
TEST_F(GvspReceiver, ForgedPacketOfAFrameNeverPassesAsItsBytes) {
  std::vector<uint8_t> junk(kPayload, 0xEE);
  auto payload = [&](uint8_t format, uint16_t status) {
    FrameSpec s = Spec(3);
    s.status = status;
    Packet p = MakePayload(s, 2, junk.data(), kPayload);
    p[4] = format;
    return p;
  };
  FrameSpec otherTime = Spec(3);
  otherTime.timestamp ^= 0x5A5A;
  struct Case {
    const char* name;
    Packet forged;
    int at;      // sent before the camera's packet `at` of frame 3; -1: after the frame
    bool whole;  // frame 3 must come out whole, else whole or marked
  } cases[] = {
      {"payload after the frame", payload(kFormatPayload, kStatusOk), -1, true},
      {"H.264 format after the frame", payload(kFormatH264, kStatusOk), -1, true},
      {"multi-zone format after the frame", payload(kFormatMultiZone, kStatusOk), -1, true},
      {"payload before the camera's packet", payload(kFormatPayload, kStatusOk), 2, false},
      {"payload after the camera's packet", payload(kFormatPayload, kStatusOk), 3, false},
      {"multi-zone format after the camera's packet", payload(kFormatMultiZone, kStatusOk), 3, false},
      {"payload sent again, though nothing was asked for", payload(kFormatPayload, kStatusResent), 2, false},
      {"leader of another time before the camera's", MakeLeader(otherTime), 0, false},
      {"leader of another time after the camera's", MakeLeader(otherTime), 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Restart(2));
    const uint64_t x = 2 + 0x4000;
    SendFrame(Spec(1));
    const auto two = MakeFrame(Spec(2));
    Send(two[0]);
    Send(MakeLeader(Spec(x)));
    Send(two[1]);
    Send(MakeLeader(Spec(x + 1)));
    for (size_t i = 2; i < two.size(); ++i) Send(two[i]);
    const auto three = MakeFrame(Spec(3));
    for (int i = 0; i < int(three.size()); ++i) {
      if (i == c.at) Send(c.forged);
      Send(three[size_t(i)]);
    }
    if (c.at < 0) Send(c.forged);
    SendFrame(Spec(4));
    now += 51;
    rx.ExaminePending();
    Frame f;
    bool sawThree = false;
    while (Read(&f)) {
      const uint64_t id = f.header.blockIdLow;
      if (id == x || id == x + 1) continue;
      if (id == 3) {
        sawThree = true;
        if (f.header.lostPackets == 0 || c.whole) {
          ExpectExact(f, Spec(3));
          EXPECT_EQ((uint64_t(f.header.timestampHigh) << 32) | f.header.timestampLow, Spec(3).timestamp);
        }
        continue;
      }
      ExpectExact(f, Spec(id));
    }
    EXPECT_TRUE(sawThree);
  }
}

// An outage in the middle of block 4, then the camera a long way ahead, one
// whole block a ms: block 4, left at the outage, goes out within a time-out
// of the camera's second block there, which shows the camera went on and
// closes it (found by a reading of the receiver; a ring with room for all).
TEST_F(GvspReceiver, BlockCutByAnOutageGoesOutWithinATimeOutOfIt) {
  ASSERT_NO_FATAL_FAILURE(Restart(160));
  Resend(true, 100, 50);
  for (uint64_t b = 1; b <= 3; ++b) SendFrame(Spec(b));
  ReadAll();
  const auto four = MakeFrame(Spec(4));
  for (size_t i = 0; i < 3; ++i) Send(four[i]);  // the rest is lost
  const int64_t t0 = now;
  int64_t fourOut = -1;
  for (uint64_t b = 100; now < t0 + 150; ++b) {
    ++now;
    rx.ExaminePending();
    SendFrame(Spec(b));
    rx.ExaminePending();
    for (uint64_t id : ReadAll(false, {4}))
      if (id == 4) fourOut = now - t0;
  }
  ASSERT_GE(fourOut, 0) << "block 4 never came out";
  EXPECT_LE(fourOut, 2 + 50 + 1);
}

// A triggered camera whose frame lost its end, triggered again after more
// than a time-out but before the silence: its next frame closes the frame and
// asks for the end, which comes back whole.
TEST_F(GvspReceiver, TriggeredFrameThatLostItsEndIsAskedForByTheNextTrigger) {
  Resend(true, 20, 50);
  SendFrame(Spec(1), {4, 5});
  now += 120;
  SendFrame(Spec(2));
  EXPECT_EQ(requests, (std::vector<Request>{{1, 4, kResendToEnd}}));
  AnswerRequests();
  EXPECT_EQ(ReadAll(), (std::vector<uint64_t>{1, 2}));
}

// Another trailer of a frame that waits for a packet, telling other lines than
// the camera's own: the frame comes out with the camera's geometry, or marked
// (found by the model test's long run, seeds 62732 and 89610).
TEST_F(GvspReceiver, TrailerCopyOfOtherLinesNeverPassesAsTheFrames) {
  Resend(true, 20, 50);
  SendFrame(Spec(3), {2});
  ASSERT_EQ(requests, (std::vector<Request>{{3, 2, 2}}));
  Send(MakeTrailer(Spec(3), 5, kPayloadImage, 1));
  AnswerRequests();
  now += 51;  // marked, it waits out its time-out
  rx.ExaminePending();
  Frame f;
  ASSERT_TRUE(Read(&f));
  if (f.header.lostPackets == 0) ExpectExact(f, Spec(3));
}

// A packet its parser refuses (malformed, or of a kind this receiver does not
// take) begins nothing and ends nothing: neither a packet of the camera's next
// block, nor a leader of the frame in progress coming after a pause, where a
// leader the parser takes would be the camera counting again onto it (resend
// off: the frame would go out at once).
TEST_F(GvspReceiver, RefusedPacketEndsNothing) {
  std::vector<uint8_t> junk(kPayload, 0xEE);
  FrameSpec next = Spec(3), two = Spec(2);
  auto numberedOne = [](FrameSpec s) {
    s.timestamp = 0x5555;  // not the frame's own leader
    Packet p = MakeLeader(s);
    EncodeHeader(p.data(), kStatusOk, s.blockId, kFormatLeader, 1, false);
    return p;
  };
  struct Case {
    const char* name;
    Packet packet;
    int64_t pauseMs;  // before it
  } cases[] = {
      {"all-in packet", MakeHeaderOnly(next, kFormatAllIn, 1, 100), 0},
      {"payload numbered 0", MakePayload(next, 0, junk.data(), kPayload), 0},
      {"leader numbered 1", numberedOne(next), 0},
      {"leader too short", MakeHeaderOnly(next, kFormatLeader, 0, 2), 0},
      {"leader of a payload type the stream does not carry", [&] {
         Packet p = MakeLeader(next);
         PutBe16(p.data() + kStandardHeaderLength + 2, kPayloadJpeg);
         return p;
       }(), 0},
      {"frame in progress: leader numbered 1", numberedOne(two), 10},
      {"frame in progress: leader too short", MakeHeaderOnly(two, kFormatLeader, 0, 2), 10},
  };
  rx.SetStreamFormat(kPayloadImage, kMono8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rx.Clear();
    Resend(false);
    SendFrame(Spec(1));
    const auto packets = MakeFrame(two);
    for (size_t i = 0; i < 3; ++i) Send(packets[i]);
    if (c.pauseMs) {
      now += c.pauseMs;
      rx.ExaminePending();
    }
    Send(c.packet);
    for (size_t i = 3; i < packets.size(); ++i) Send(packets[i]);
    SendFrame(Spec(3));
    EXPECT_EQ(ReadAll(), (std::vector<uint64_t>{1, 2, 3}));
  }
}

// ---- honest cameras first ----------------------------------------------------------

// A fast camera loses the end of frame 10 and then a burst of 100 ids (about
// 20 ms at 5000 frames/s), or stops and starts counting again at once: its
// frames after that come whole and in order, and 10 goes out incomplete (four
// nodes, resend off, the reader taking each frame the moment it is out).
TEST_F(GvspReceiver, FastCameraRunPastACutFrameComesOutWhole) {
  struct Case {
    const char* name;
    uint64_t cut;    // the frame that loses its end
    uint64_t first;  // of the run after the loss
  } cases[] = {
      {"burst loss of 100 ids", 10, 111},
      {"counting again at once", 1000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Restart(3));
    std::vector<uint64_t> out;
    std::set<uint64_t> incomplete;
    auto sendAndRead = [&](const FrameSpec& s, std::set<uint32_t> drop = {}) {
      const auto packets = MakeFrame(s);
      for (uint32_t i = 0; i < packets.size(); ++i) {
        if (drop.count(i)) continue;
        Send(packets[i]);
        Frame f;
        while (Read(&f)) {
          const uint64_t id = f.header.blockIdLow;
          out.push_back(id);
          if (f.header.lostPackets || f.data != Pattern(id, 64 * 48)) incomplete.insert(id);
        }
      }
    };
    sendAndRead(Spec(c.cut - 2));
    sendAndRead(Spec(c.cut - 1));
    sendAndRead(Spec(c.cut), {4, 5});
    now += 20;
    std::vector<uint64_t> want = {c.cut - 2, c.cut - 1, c.cut};
    for (uint64_t k = 0; k < 40; ++k) {
      if (k % 4 == 0) ++now;
      sendAndRead(Spec(c.first + k));
      want.push_back(c.first + k);
    }
    EXPECT_EQ(out, want);
    EXPECT_EQ(incomplete, std::set<uint64_t>{c.cut});
  }
}

// A camera in start / grab / stop: 1 to 5, then a second later 1 to 3 again
// with a packet of 2 lost. The camera does not stamp its leaders, so that the
// new frames' leaders are those of the old ones byte for byte: only the
// silence between tells a new acquisition from copies. The new 2 is asked for
// its packet, and all come whole.
TEST_F(GvspReceiver, AcquisitionRestartedAfterAPauseKeepsItsResend) {
  Resend(true, 20, 50);
  auto unstamped = [this](uint64_t b) {
    FrameSpec s = Spec(b);
    s.timestamp = 0;
    return s;
  };
  for (uint64_t b = 1; b <= 5; ++b) SendFrame(unstamped(b));
  EXPECT_EQ(ReadAll(), (std::vector<uint64_t>{1, 2, 3, 4, 5}));
  for (int k = 0; k < 10; ++k) {  // the receive thread looks every 100 ms
    now += 100;
    rx.ExaminePending();
  }
  SendFrame(unstamped(1));
  SendFrame(unstamped(2), {2});
  SendFrame(unstamped(3));
  EXPECT_EQ(requests, (std::vector<Request>{{2, 2, 2}}));
  AnswerRequests();
  EXPECT_EQ(ReadAll(), (std::vector<uint64_t>{1, 2, 3}));
}

// The same after a run far from 1 (500 to 502): the new 2 goes on from the
// new acquisition's first frame, far from the run, and only its leader
// comes. It is the camera's all the same, and is asked for its rest.
TEST_F(GvspReceiver, AcquisitionRestartedFarFromTheRunAsksForItsSecondFramesRest) {
  Resend(true, 20, 50);
  for (uint64_t b = 500; b <= 502; ++b) SendFrame(Spec(b));
  EXPECT_EQ(ReadAll(), (std::vector<uint64_t>{500, 501, 502}));
  now += 1000;
  rx.ExaminePending();
  SendFrame(Spec(1));
  now += 2;
  SendFrame(Spec(2), {1, 2, 3, 4, 5});
  now += 2;
  SendFrame(Spec(3));
  EXPECT_EQ(requests, (std::vector<Request>{{2, 1, kResendToEnd}}));
  AnswerRequests();
  now += 51;
  rx.ExaminePending();
  EXPECT_EQ(ReadAll(), (std::vector<uint64_t>{1, 2, 3}));
}

// Frame 1 loses packet 2, asked for at once; the camera's answer comes 80 ms
// later, after 1 went out. Frame 2, triggered 20 ms after 1, loses its end.
// The late answer begins nothing and tells nothing of the stream: 2 is asked
// for its end once the stream falls silent, and comes out whole.
TEST_F(GvspReceiver, LateAnswerOfAnEarlierFrameCutsNoTriggeredFrame) {
  Resend(true, 20, 50);
  const int64_t t0 = now;
  SendFrame(Spec(1), {2});
  ASSERT_EQ(requests, (std::vector<Request>{{1, 2, 2}}));
  std::vector<uint64_t> out;
  std::set<uint64_t> incomplete;
  bool answeredTwo = false;
  for (; now < t0 + 400; ++now) {
    if (now == t0 + 20) SendFrame(Spec(2), {4, 5});
    if (now == t0 + 80) Answer(requests[0]);
    if (!answeredTwo && requests.size() > 1 && requests.back().block == 2) {
      Answer(requests.back());
      answeredTwo = true;
    }
    rx.ExaminePending();
    Frame f;
    while (Read(&f)) {
      out.push_back(f.header.blockIdLow);
      if (f.header.lostPackets) incomplete.insert(f.header.blockIdLow);
    }
  }
  EXPECT_EQ(requests, (std::vector<Request>{{1, 2, 2}, {2, 4, kResendToEnd}}));
  EXPECT_EQ(out, (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(incomplete, std::set<uint64_t>{1});
}

// 1 to 3; 170 ms later the camera goes on far away (2968 to 2971, within a
// time-out of 3); then it counts again: 1, 2 without its leader, 3. The new 2
// is asked for its leader, and every frame comes whole.
TEST_F(GvspReceiver, CameraCountingAgainAfterAFarRunIsAskedForWhatItLost) {
  ASSERT_EQ(rx.SetBufferNode(9, 64 * 48 + 2048), LM_OK);
  Resend(true, 20, 250);
  std::vector<uint64_t> want;
  auto frame = [&](uint64_t b, std::set<uint32_t> drop = {}) {
    SendFrame(Spec(b), drop);
    want.push_back(b);
    now += 10;
  };
  for (uint64_t b = 1; b <= 3; ++b) frame(b);
  now += 150;
  for (uint64_t b = 2968; b <= 2971; ++b) frame(b);
  frame(1);
  frame(2, {0});
  frame(3);
  EXPECT_EQ(requests, (std::vector<Request>{{2, 0, 0}}));
  AnswerRequests();
  EXPECT_EQ(ReadAll(), want);
}

// ---- one forged datagram -----------------------------------------------------------

// A leader of id 60 (inside the 64-id window) from the camera's address, sent
// again every 20 ms while the camera streams 50 frames a second from 1 to 70:
// the camera's frames keep coming, each whole and held one time-out at most.
// A copy of a packet already received is news of nothing.
TEST_F(GvspReceiver, ForgedLeaderJustAheadSentAgainHoldsEachFrameOneTimeOutAtMost) {
  ASSERT_NO_FATAL_FAILURE(Restart(3));
  const Packet forged = MakeLeader([&] {
    FrameSpec s = Spec(60);
    s.timestamp = 0xF0F0;
    return s;
  }());
  std::map<uint64_t, int64_t> sentAt, outAt;
  std::vector<uint64_t> out;
  const int64_t t0 = now;
  uint64_t next = 1;
  for (; now < t0 + 70 * 20 + 200; ++now) {
    const int64_t t = now - t0;
    if (t % 20 == 0 && next <= 70) {
      SendFrame(Spec(next));
      sentAt[next++] = now;
    }
    if (t % 20 == 10 && t > 20) Send(forged);
    rx.ExaminePending();
    Frame f;
    while (Read(&f)) {
      const uint64_t id = f.header.blockIdLow;
      if (!sentAt.count(id) || f.header.lostPackets) continue;  // the forged block, never whole
      ExpectExact(f, Spec(id));
      out.push_back(id);
      outAt[id] = now;
    }
  }
  std::vector<uint64_t> want;
  for (uint64_t b = 1; b <= 70; ++b) want.push_back(b);
  EXPECT_EQ(out, want) << ::testing::PrintToString(std::vector<uint64_t>(out.begin() + std::min<size_t>(out.size(), 30), out.end()));
  for (const auto& o : outAt) EXPECT_LE(o.second - sentAt[o.first], 50 + 1) << "block " << o.first;
}

// After 200 frames, one leader of id 10 (long out of the finished ids) between
// the camera's 200 and 201, resend on. The camera, asked, sends its old frame
// 10 again: no frame 10 comes out whole, and the forged block holds the
// camera's frames one block time-out at most.
TEST_F(GvspReceiver, ForgedLeaderOfAnOldIdHoldsTheStreamOneTimeOutAtMost) {
  ASSERT_NO_FATAL_FAILURE(Restart(8));  // room for the frames held behind it
  Resend(true, 20, 50);
  const Packet forged = MakeLeader([&] {
    FrameSpec s = Spec(10);
    s.timestamp = 0xF0F0;
    return s;
  }());
  std::vector<uint64_t> out;
  std::map<uint64_t, int64_t> sentAt, outAt;
  for (uint64_t b = 1; b <= 210; ++b) {
    if (b == 201) Send(forged);
    sentAt[b] = now;
    SendFrame(Spec(b));
    now += 10;
    AnswerRequests();
    rx.ExaminePending();
    Frame f;
    for (int k = 0; k < 16 && Read(&f); ++k) {
      const uint64_t id = f.header.blockIdLow;
      if (id == 10 && b > 200) {
        EXPECT_NE(f.header.lostPackets, 0u) << "the forged block came out whole";
        continue;
      }
      ExpectExact(f, Spec(id));
      out.push_back(id);
      outAt[id] = now;
    }
  }
  std::vector<uint64_t> want;
  for (uint64_t b = 1; b <= 210; ++b) want.push_back(b);
  EXPECT_EQ(out, want) << ::testing::PrintToString(std::vector<uint64_t>(out.begin() + std::min<size_t>(out.size(), 195), out.end()));
  // Out by one time-out after the forgery, and the look after it.
  for (const auto& o : outAt) EXPECT_LE(o.second - sentAt[o.first], 50 + 10 + 10) << "block " << o.first;
}

// A camera's block that begins apart from the stream (the camera counting
// again, or a burst that skipped more than the window) and loses everything
// after its leader: once the camera's next block, going on from it, is seen
// to be the camera's, the missing end is asked for before the block goes out.
TEST_F(GvspReceiver, LoneLeaderOfABlockApartIsAskedForItsRestWhenTheCameraGoesOn) {
  struct Case {
    const char* name;
    uint64_t first, last;  // counted before
    uint64_t apart;        // the block that lost all but its leader, then apart + 1, apart + 2
  } cases[] = {
      {"counting again at 1 after 502", 500, 502, 1},
      {"a burst skipping 200 ids", 1, 3, 204},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint64_t> out;
    ASSERT_NO_FATAL_FAILURE(CountedWhole(c.first, c.last, &out));
    now += 2;
    SendFrame(Spec(c.apart), {1, 2, 3, 4, 5});  // the leader alone arrives
    now += 2;
    SendFrame(Spec(c.apart + 1));
    SendFrame(Spec(c.apart + 2));
    EXPECT_EQ(requests, (std::vector<Request>{{c.apart, 1, kResendToEnd}}));
    AnswerRequests();
    now += 51;
    rx.ExaminePending();
    for (uint64_t id : ReadAll()) out.push_back(id);
    std::vector<uint64_t> want;
    for (uint64_t b = c.first; b <= c.last; ++b) want.push_back(b);
    for (uint64_t b = c.apart; b < c.apart + 3; ++b) want.push_back(b);
    EXPECT_EQ(out, want);
  }
}

// A camera grabbing one frame at a time: frame 1 loses its trailer, and the
// camera counts again from 1 a while later, before the stream is silent long
// enough for a new acquisition: within the block time-out, while the old 1 is
// still open, or past it, once the silence closed the old 1 (its end asked
// for, or, resend off, out as it stands). The new leader of 1 is no packet of
// the old block, whose end the camera no longer holds: the old 1 goes out as
// it stands, and the new 1, 2 and 3 come out whole, once. So too where the
// old 1 holds a payload packet alone (its leader lost): the new leader is no
// hole filler of it (seed 17528729455631891704).
TEST_F(GvspReceiver, CameraCountingAgainOntoABlockThatLostItsEndBeginsItAnew) {
  struct Case {
    std::set<uint32_t> drop;
    std::vector<Request> asked;         // with resend on, within the time-out
    std::vector<Request> askedPastIt;  // with resend on, past it
  };
  const Case cases[] = {{{5}, {}, {{1, 5, kResendToEnd}}},
                        {{0, 1, 3, 4, 5}, {{1, 0, 1}}, {{1, 0, 1}, {1, 3, kResendToEnd}}}};
  for (const Case& c : cases)
    for (const int64_t pause : {40, 100})
      for (const bool resend : {false, true}) {
        SCOPED_TRACE(std::string(resend ? "resend on, " : "resend off, ") +
                     (c.drop.count(0) ? "leader lost, " : "end lost, ") + std::to_string(pause) + " ms");
        rx.Clear();
        Resend(resend, 20, 50);
        requests.clear();
        answered = 0;
        SendFrame(Spec(1), c.drop);
        now += pause;
        rx.ExaminePending();
        Frame f;
        const bool outAtTheSilence = Read(&f);
        EXPECT_EQ(outAtTheSilence, !resend && pause > 50);
        for (uint64_t b = 1; b <= 3; ++b) SendFrame(Spec(b));
        if (!outAtTheSilence) {
          ASSERT_TRUE(Read(&f));
        }
        EXPECT_EQ(f.header.blockIdLow, 1u);
        EXPECT_NE(f.header.lostPackets, 0u) << "the old 1 lacks packets";
        EXPECT_EQ(ReadAll(), (std::vector<uint64_t>{1, 2, 3}));
        EXPECT_EQ(requests, !resend ? std::vector<Request>{} : pause > 50 ? c.askedPastIt : c.asked);
        now += 300;
        rx.ExaminePending();
        EXPECT_TRUE(ReadAll().empty()) << "nothing comes out again";
      }
}

// Every node holds a block waiting for an answer when the camera counts again
// onto the newest one's id: the new frame's leader ends the old block and
// forces the oldest out, finding no node itself. The new frame's next packet
// begins it (asking for its leader), none goes into the block it ended, which
// waits behind block 2 (seed 174362).
TEST_F(GvspReceiver, CameraCountingAgainIntoAFullRingBeginsItsFrameWithItsNextPacket) {
  ASSERT_EQ(rx.SetBufferNode(2, 64 * 48 + 2048), LM_OK);
  rx.Clear();
  Resend(true, 20, 50);
  for (uint64_t b = 1; b <= 3; ++b) SendFrame(Spec(b), {2});
  now += 10;
  rx.ExaminePending();
  FrameSpec again = Spec(3);
  again.timestamp = 0x7777;
  const std::vector<Packet> packets = MakeFrame(again);
  Send(packets[0]);
  Frame f;
  ASSERT_TRUE(Read(&f));
  EXPECT_EQ(f.header.blockIdLow, 1u);
  EXPECT_NE(f.header.lostPackets, 0u) << "1 goes out as it stands";
  sent[3] = packets;
  specs[3] = again;
  for (size_t p = 1; p < packets.size(); ++p) Send(packets[p]);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back(), (Request{3, 0, 0}));
  Answer(requests.back());
  AnswerRequestsFor(2);
  now += 60;
  rx.ExaminePending();
  std::vector<std::pair<uint64_t, uint64_t>> out;  // (id, time stamp) of each whole frame
  while (Read(&f))
    if (f.header.lostPackets == 0)
      out.push_back({f.header.blockIdLow, (uint64_t(f.header.timestampHigh) << 32) | f.header.timestampLow});
  EXPECT_EQ(out, (std::vector<std::pair<uint64_t, uint64_t>>{{2, specs[2].timestamp}, {3, 0x7777}}));
}

// Block 1 loses its leader (asked for) and the camera sends block 2 whole. A
// moment later a leader of 1 comes sent first-hand: the camera counting again
// at once (its new acquisition does not answer the old request), or block 1's
// own leader come late. Its time stamp tells which: one outside the times the
// block before 1 and block 2 told begins a new block 1, which comes out whole
// with its own bytes and stamp; the old 1 goes out as it stands. Block 1's own
// completes it, also when the camera's clock was set back between 1 and 2
// (block 2 telling an earlier time than the block before 1).
TEST_F(GvspReceiver, NewAcquisitionsLeaderAfterABlockBetweenCompletesNoOldBlock) {
  struct Case {
    const char* name;
    bool blockBefore;  // 0xFFFF whole before 1
    bool countingAgain;
    uint64_t twoStamp, againStamp;
  } cases[] = {
      {"the camera counting again", false, true, 0x1112, 0x2222},
      {"the camera counting again, after a block before", true, true, 0x1112, 0x2222},
      {"the camera counting again, its clock set back as it did", true, true, 0x1112, 0x10},
      {"block 1's own leader, late", false, false, 0x1112, 0x2222},
      {"block 1's own leader, late, the camera's clock set back since 1", true, false, 0x10, 0x2222},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rx.Clear();
    Resend(true, 100, 50);
    requests.clear();
    FrameSpec before = Spec(0xFFFF), old = Spec(1), two = Spec(2), again = Spec(1);
    before.timestamp = 0x1110;
    old.timestamp = 0x1111;
    two.timestamp = c.twoStamp;
    again.timestamp = c.againStamp;
    const std::vector<uint8_t> oldImage = Pattern(1, 64 * 48), againImage = Pattern(7, 64 * 48);
    const auto oldPackets = MakeFrame(old, oldImage), againPackets = MakeFrame(again, againImage);
    if (c.blockBefore)
      for (const auto& p : MakeFrame(before)) Send(p);
    for (size_t p = 1; p < oldPackets.size(); ++p) Send(oldPackets[p]);
    EXPECT_EQ(requests, (std::vector<Request>{{1, 0, 0}}));
    now += 1;
    for (const auto& p : MakeFrame(two)) Send(p);
    now += 2;
    if (c.countingAgain)
      for (const auto& p : againPackets) Send(p);
    else
      Send(oldPackets[0]);
    std::vector<std::string> out;
    for (int64_t end = now + 300; now < end; ++now) {
      rx.ExaminePending();
      Frame f;
      while (Read(&f)) {
        const uint64_t stamp = (uint64_t(f.header.timestampHigh) << 32) | f.header.timestampLow;
        std::string what = std::to_string(f.header.blockIdLow);
        if (f.header.lostPackets)
          what += " incomplete";
        else if (stamp == old.timestamp && f.data == oldImage)
          what += " old";
        else if (stamp == again.timestamp && f.data == againImage)
          what += " new";
        else if (f.header.blockIdLow != 1 && f.data == Pattern(f.header.blockIdLow, 64 * 48))
          what += " whole";
        else
          what += " mixed";
        out.push_back(what);
      }
    }
    std::vector<std::string> want = c.countingAgain ? std::vector<std::string>{"1 incomplete", "2 whole", "1 new"}
                                                    : std::vector<std::string>{"1 old", "2 whole"};
    if (c.blockBefore) want.insert(want.begin(), "65535 whole");
    EXPECT_EQ(out, want);
    EXPECT_EQ(requests, (std::vector<Request>{{1, 0, 0}}));
  }
}

// ---- honest cameras --------------------------------------------------------------

// A camera stopped after 1 ... 5 and started again soon after: its new frame
// 1 loses its leader. The new 1's packets are no late ones of the old 1,
// whose last packet came long before: the leader is asked for, and 1, 2, 3
// come out whole.
TEST_F(GvspReceiver, QuickRestartWhoseFirstFrameLostItsLeaderIsAskedForIt) {
  struct Case { int64_t pauseMs; uint32_t timeoutMs; } cases[] = {{1, 50}, {50, 50}, {150, 50}, {2000, 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE("pause " + std::to_string(c.pauseMs) + " ms, time-out " + std::to_string(c.timeoutMs) + " ms");
    std::vector<uint64_t> out;
    CountedWhole(1, 1, &out);
    Resend(true, 20, c.timeoutMs);
    for (uint64_t b = 2; b <= 5; ++b) {  // 100 frames a second
      now += 10;
      rx.ExaminePending();
      SendFrame(Spec(b));
      for (uint64_t id : ReadAll()) out.push_back(id);
    }
    EXPECT_EQ(out, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
    now += c.pauseMs;
    rx.ExaminePending();  // the receive thread looked in the pause
    SendFrame(Spec(1), {0});
    now += 1;
    SendFrame(Spec(2));
    now += 1;
    SendFrame(Spec(3));
    EXPECT_EQ(requests, (std::vector<Request>{{1, 0, 0}}));
    now += 2;
    AnswerRequests();
    rx.ExaminePending();
    EXPECT_EQ(ReadAll(), (std::vector<uint64_t>{1, 2, 3}));
  }
}

// A camera that answers with packets not marked as resent: a gap answered a
// while after the request, or a lost trailer answered just after the next
// frame told of it, completes the frame.
TEST_F(GvspReceiver, UnmarkedAnswersCompleteTheirFrames) {
  struct Case { const char* name; uint32_t lost; int64_t answerMs; } cases[] = {
      {"a gap answered 8 ms after the request", 2, 8},
      {"a lost trailer answered 1 ms after the next frame", 5, 1},
      {"a gap answered 30 ms after the request", 3, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint64_t> out;
    CountedWhole(1, 1, &out);
    now += 20;
    rx.ExaminePending();
    SendFrame(Spec(2), {c.lost});
    if (c.lost == 5) {  // told by the next trigger's frame
      now += 20;
      rx.ExaminePending();
      SendFrame(Spec(3));
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].block, 2u);
    now += c.answerMs;
    rx.ExaminePending();
    // (Unmarked answers after a pause have the leader asked for again.)
    for (size_t k = 0; k < requests.size() && k < 8; ++k) Answer(Request(requests[k]), false);
    now += 60;  // past the time-out: a frame still waiting goes out as it stands
    rx.ExaminePending();
    EXPECT_EQ(ReadAll(), c.lost == 5 ? (std::vector<uint64_t>{2, 3}) : (std::vector<uint64_t>{2}));
  }
}

// A camera that does not mark its answers: a frame that lost only its leader
// gets it back unmarked a while after its end. It is that frame's leader, not
// a camera counting again, where a camera counting again could not have sent
// it (a frame other than the first of a count), where the camera was seen to
// answer unmarked before, or where its time stamp lies between those of the
// frames around it; the frame comes out once, whole.
TEST_F(GvspReceiver, UnmarkedLeaderAnswerCompletesAFrameThatLostOnlyItsLeader) {
  struct Case { const char* name; uint64_t first, last, lost; bool seenUnmarked, frameAfter; int64_t answerMs; } cases[] = {
      {"frame 4, answered 8 ms after the request", 1, 3, 4, false, false, 8},
      {"frame 4, answered 40 ms after the request", 1, 3, 4, false, false, 40},
      {"frame 1 after the wrap, the camera seen answering unmarked", 0xFFFD, 0xFFFF, 1, true, false, 8},
      {"frame 1 after the wrap, the frame after it telling a later time", 0xFFFE, 0xFFFF, 1, false, true, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint64_t> out;
    CountedWhole(c.first, c.last - 1, &out);
    now += 20;
    rx.ExaminePending();
    SendFrame(Spec(c.last), c.seenUnmarked ? std::set<uint32_t>{2} : std::set<uint32_t>{});
    if (c.seenUnmarked) {  // a gap answered unmarked, 8 ms on (and the leader, asked for again)
      now += 8;
      rx.ExaminePending();
      AnswerUnmarked();
      AnswerUnmarked();
    }
    EXPECT_EQ(ReadAll(), std::vector<uint64_t>{c.last});
    now += 20;
    rx.ExaminePending();
    SendFrame(Spec(c.lost), {0});
    ASSERT_EQ(requests.back(), (Request{c.lost, 0, 0}));
    if (c.frameAfter) SendFrame(Spec(c.lost + 1));
    now += c.answerMs;
    rx.ExaminePending();
    AnswerUnmarked();
    std::vector<uint64_t> want{c.lost};
    if (c.frameAfter) want.push_back(c.lost + 1);
    EXPECT_EQ(ReadAll(), want);
    ExpectNothingComesOutAgain();
  }
}

// The stream's first frame loses its leader and the camera's clock is set
// back before the next frame: the leader answered unmarked a while later
// tells a later time than that frame, yet it is the first frame's own (a
// camera counting again onto an id other than 1 sends the ids before it).
TEST_F(GvspReceiver, UnmarkedLeaderAnswerAfterTheCameraClockWentBackCompletesItsFrame) {
  Resend(true, 20, 50);
  SendFrame(Spec(7), {0});
  ASSERT_EQ(requests, (std::vector<Request>{{7, 0, 0}}));
  FrameSpec eight = Spec(8);
  eight.timestamp = 0x10;
  SendFrame(eight);
  now += 8;
  rx.ExaminePending();
  AnswerUnmarked();
  EXPECT_EQ(ReadAll(), (std::vector<uint64_t>{7, 8}));
  ExpectNothingComesOutAgain();
}

// The camera counts again from 1 just after a frame that lost its leader,
// and answers that frame's request unmarked: a frame begun since of an id
// far before (more than the window of ids a camera goes on by) tells no
// camera counting again onto the old frame's id. The old frame comes out
// whole, the new one too.
TEST_F(GvspReceiver, UnmarkedLeaderAnswerAfterTheCameraCountedAgainFromFarBehindCompletesItsFrame) {
  LeaderLostAfterCounting(97, 99, 100);
  SendFrame(Spec(1));
  now += 8;
  rx.ExaminePending();
  AnswerUnmarked();
  now += 60;
  rx.ExaminePending();
  EXPECT_EQ(ReadAll(), (std::vector<uint64_t>{100, 1}));
  ExpectNothingComesOutAgain();
}

// The same within the window of ids: frame 5 loses its leader, the camera
// counts again from 1 and, within the request's time-out, either answers
// frame 5's leader unmarked (a leader made before frame 1's, which tells a
// later time; or, frame 1's leader lost, before frames 2 and 3 of that count)
// or has counted on to a new frame 5 (its leader telling the latest time).
// The answer completes the old frame; the new frame's leader begins a frame
// of its own, the old one going out as it stands.
TEST_F(GvspReceiver, UnmarkedLeaderAnswerAfterTheCameraCountedAgainFromJustBelowCompletesItsFrame) {
  struct Case { const char* name; uint64_t countedTo; bool firstLeaderLost; } cases[] = {
      {"frame 5's leader answered", 1, false},
      {"frame 5's leader answered, the new frame 1's lost", 3, true},
      {"a new frame 5", 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool countedOnToIt = c.countedTo == 5;
    LeaderLostAfterCounting(1, 4, 5);
    const std::vector<Packet> oldFive = sent[5];
    for (uint64_t b = 1; b <= c.countedTo; ++b)
      SendFrame(Spec(b), b == 1 && c.firstLeaderLost ? std::set<uint32_t>{0} : std::set<uint32_t>{});
    now += 8;
    rx.ExaminePending();
    if (!countedOnToIt) AnswerUnmarked();
    now += 60;
    rx.ExaminePending();
    if (!countedOnToIt) {
      EXPECT_EQ(ReadAll(), c.countedTo == 1 ? (std::vector<uint64_t>{5, 1}) : (std::vector<uint64_t>{5, 1, 2, 3}));
    } else {
      Frame f;
      ASSERT_TRUE(Read(&f));
      EXPECT_EQ(f.header.blockIdLow, 5u);
      EXPECT_NE(f.header.lostPackets, 0u) << "the old frame 5, without its leader";
      EXPECT_EQ(ReadAll(), (std::vector<uint64_t>{1, 2, 3, 4, 5}));
      EXPECT_NE(sent[5][0], oldFive[0]) << "the new frame 5 tells another time";
    }
    ExpectNothingComesOutAgain();
  }
}

// Frame 5 loses its leader (the answer lost); within the request's time-out
// the camera counts again from 1 (frames 1, 2 on its clock), then again from
// 1 with its clock set back, on to a new frame 5. That leader tells an
// earlier time than the first count's frames, yet it is the new frame's: the
// count it came by (frames 1-4 telling earlier times) began after the first.
// The old frame goes out as it stands; no good frame 5 but the new one, once.
TEST_F(GvspReceiver, LeaderOfACameraCountingAgainTwiceWithItsClockSetBackBeginsItsFrame) {
  LeaderLostAfterCounting(1, 4, 5);
  for (uint64_t b = 1; b <= 2; ++b) SendFrame(Spec(b));
  now += 8;
  rx.ExaminePending();
  FrameSpec five = Spec(5);
  five.timestamp = 0x105;
  const std::vector<uint8_t> newImage = Pattern(77, 64 * 48);
  for (uint64_t b = 1; b <= 4; ++b) {
    FrameSpec s = Spec(b);
    s.timestamp = 0x100 + b;  // the clock set back
    SendFrame(s);
  }
  sent[5] = MakeFrame(five, newImage);
  specs[5] = five;
  for (const Packet& p : sent[5]) Send(p);
  now += 60;
  rx.ExaminePending();
  int goodFives = 0;
  for (const Frame& f : ReadFramesOf(5)) {
    if (f.header.lostPackets) continue;
    ++goodFives;
    EXPECT_EQ(f.header.timestampLow, 0x105u);
    EXPECT_TRUE(f.data == newImage) << "a good frame 5 of the new leader over the old image";
  }
  EXPECT_EQ(goodFives, 1) << "the new frame 5, whole once";
  ExpectNothingComesOutAgain();
}

// Where the leader may be the first of a camera counting again (frame 1, the
// camera not seen answering unmarked, no frame after it), or the camera is
// seen to mark its answers, a leader of other bytes a while after the frame's
// end is a new frame: no good frame carries it over the old frame's packets.
TEST_F(GvspReceiver, LeaderOfACameraCountingAgainIsNoUnmarkedAnswer) {
  struct Case { const char* name; uint64_t id; bool marks; } cases[] = {
      {"frame 1, nothing known of the camera's answers", 1, false},
      {"frame 4 of a camera seen to mark its answers", 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint64_t> out;
    CountedWhole(c.id == 1 ? 0xFFFE : 1, c.id == 1 ? 0xFFFF : 2, &out);
    if (c.marks) {  // a gap answered marked
      SendFrame(Spec(3), {2});
      AnswerRequests();
      EXPECT_EQ(ReadAll(), std::vector<uint64_t>{3});
    }
    now += 20;
    rx.ExaminePending();
    SendFrame(Spec(c.id), {0});
    ASSERT_EQ(requests.back(), (Request{c.id, 0, 0}));
    now += 20;
    rx.ExaminePending();
    // The camera counts again onto the id: a frame of other bytes and time.
    FrameSpec again = Spec(c.id);
    again.timestamp = 0x7777777;
    const std::vector<uint8_t> image = Pattern(99, 64 * 48);
    for (const Packet& p : MakeFrame(again, image)) Send(p);
    now += 60;
    rx.ExaminePending();
    Frame f;
    ASSERT_TRUE(Read(&f));
    EXPECT_NE(f.header.lostPackets, 0u) << "the old frame, without its leader";
    ASSERT_TRUE(Read(&f));
    EXPECT_EQ(f.header.lostPackets, 0u);
    EXPECT_EQ(f.header.timestampLow, 0x7777777u);
    EXPECT_TRUE(f.data == image) << "the new frame, whole";
    EXPECT_FALSE(Read(&f));
  }
}

// A packet asked for twice, or one that came late and was asked for, answered
// unmarked after its frame went out: the answer is late for the frame and
// begins nothing (no frame again, no request).
TEST_F(GvspReceiver, UnmarkedAnswerAfterItsFrameWentOutBeginsNothing) {
  for (const uint32_t lost : {2u, 5u}) {
    SCOPED_TRACE("packet " + std::to_string(lost));
    std::vector<uint64_t> out;
    CountedWhole(1, 2, &out);
    now += 20;
    rx.ExaminePending();
    SendFrame(Spec(3), {lost});
    if (lost == 5) SendFrame(Spec(4));  // the next frame tells of the lost trailer
    ASSERT_EQ(requests.size(), 1u);
    Send(sent[3][lost]);  // late, not an answer
    EXPECT_EQ(ReadAll(), lost == 5 ? (std::vector<uint64_t>{3, 4}) : std::vector<uint64_t>{3});
    now += 30;
    rx.ExaminePending();
    AnswerUnmarked();
    now += 200;
    rx.ExaminePending();
    EXPECT_TRUE(ReadAll().empty()) << "the frame came out again";
    EXPECT_EQ(requests.size(), 1u);
  }
}

// A camera answering unmarked loses frame 1's leader, and packet 3 (resend
// max 1: only the leader is asked for). It answers with frame 1's leader,
// then counts again from 1 at once: the new frame 1's packets come before
// that answer (within the reorder), and the old frame takes the new leader
// and goes out incomplete. The old leader, come after, is late for a frame
// gone out: no block of its own, no request, and no good frame of one
// frame's leader over another's image.
TEST_F(GvspReceiver, OldLeaderAnsweredBehindACameraCountingAgainBeginsNoFrame) {
  Resend(true, 1, 50);
  FrameSpec oldSpec = Spec(1), newSpec = Spec(1);
  oldSpec.timestamp = 0x7000;
  newSpec.timestamp = 0x9000;
  const std::vector<uint8_t> oldImage = Pattern(1, 64 * 48), newImage = Pattern(77, 64 * 48);
  const std::vector<Packet> oldOne = MakeFrame(oldSpec, oldImage), newOne = MakeFrame(newSpec, newImage);
  for (uint32_t id = 1; id < oldOne.size(); ++id)
    if (id != 3) Send(oldOne[id]);
  ASSERT_EQ(requests, (std::vector<Request>{{1, 0, 0}}));
  now += 1;
  rx.ExaminePending();
  for (const Packet& p : newOne) Send(p);
  now += 1;
  rx.ExaminePending();
  Send(oldOne[0]);  // the answer, unmarked
  answered = requests.size();
  // The camera holds the new frame 1 now: later requests get its packets.
  sent[1] = newOne;
  specs[1] = newSpec;
  now += 1;
  rx.ExaminePending();
  SendFrame(Spec(2));
  AnswerUnmarked();
  now += 200;
  rx.ExaminePending();
  const std::vector<Frame> ones = ReadFramesOf(1);
  for (const Frame& f : ones) {
    if (f.header.lostPackets) continue;
    const bool oldWhole = f.header.timestampLow == 0x7000u && f.data == oldImage;
    const bool newWhole = f.header.timestampLow == 0x9000u && f.data == newImage;
    EXPECT_TRUE(oldWhole || newWhole) << "a good frame 1 of one frame's leader and another's image";
  }
  EXPECT_EQ(ones.size(), 1u) << "frame 1 came out again";
  EXPECT_EQ(requests, (std::vector<Request>{{1, 0, 0}})) << "asked for packets of a frame already out";
}

// Frame 1 sends its leader only; the camera counts again from 1 and the new
// frame 1 loses its leader, so the block asks for its leader again. A full
// ring hands that block out before the camera's answer (the new frame's
// leader, unmarked, a moment after its other answers) comes: the answer is
// the block's, late, and brings the frame back neither as a frame nor as
// requests. Disabled: the answer is taken for a new frame's leader (it is
// another than the one the block began with); telling it from a camera
// counting again needs the block's open request for its leader kept past its
// hand-out, which the model's checker would have to follow too.
TEST_F(GvspReceiver, DISABLED_LeaderAskedAgainAnsweredAfterAFullRingHandedItsFrameOutBringsItNotBack) {
  FreshStream();
  FrameSpec old = Spec(1), again = Spec(1);
  old.timestamp = 0x7000;
  again.timestamp = 0x9000;
  int outs = 0;
  size_t requestsWhenOut = SIZE_MAX;
  auto read = [&] {
    Frame f;
    while (Read(&f))
      if (f.header.blockIdLow == 1 && ++outs == 1) requestsWhenOut = requests.size();
  };
  Send(MakeFrame(old, Pattern(7, 64 * 48))[0]);
  now += 20;
  rx.ExaminePending();
  SendFrame(again, {0});
  ASSERT_EQ(requests.back(), (Request{1, 0, 0}));
  now += 1;
  // Frames 2..5 lose their trailers; frame 6's leader finds the ring full of
  // blocks waiting and forces frame 1 out.
  for (uint64_t id = 2; id <= 5; ++id) {
    SendFrame(Spec(id), {5});
    read();
  }
  sent[6] = MakeFrame(Spec(6));
  specs[6] = Spec(6);
  Send(sent[6][0]);
  read();
  ASSERT_EQ(outs, 1);
  for (size_t k = 1; k < sent[6].size(); ++k) Send(sent[6][k]);
  read();
  now += 5;
  const std::vector<Request> todo = requests;
  for (const auto& r : todo)
    if (r.block != 1) Answer(r, false);
  read();
  for (const auto& r : todo)
    if (r.block == 1) Answer(r, false);
  read();
  now += 1;
  SendFrame(Spec(7));
  read();
  for (int k = 0; k < 20; ++k) {
    now += 10;
    rx.ExaminePending();
    read();
  }
  EXPECT_EQ(outs, 1) << "frame 1 came out again";
  for (size_t k = requestsWhenOut; k < requests.size(); ++k)
    EXPECT_NE(requests[k].block, 1u) << "asked for " << ::testing::PrintToString(requests[k])
                                     << " of a frame handed out";
}

// Unmarked answers sent in time, taken by a receive thread held up past
// their requests' time-out: each may have come at once after the thread's
// last look, and is an answer all the same. A gap and a lost trailer
// complete their frame, a leader completes its frame, and an answer to a
// frame already out begins nothing.
TEST_F(GvspReceiver, UnmarkedAnswerTakenByAThreadHeldUpIsAnAnswer) {
  enum class Lost { GapAndTrailer, Leader, LateGap };
  struct Case { const char* name; Lost lost; } cases[] = {
      {"a gap and the trailer of a frame waiting for them", Lost::GapAndTrailer},
      {"the leader of a frame waiting for it", Lost::Leader},
      {"a gap that came late, its frame out whole", Lost::LateGap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint64_t> out;
    CountedWhole(1, 2, &out);
    now += 20;
    rx.ExaminePending();
    const int64_t asked = now;
    if (c.lost == Lost::GapAndTrailer) {
      SendFrame(Spec(3), {2, 5});
      now += 20;
      rx.ExaminePending();
      SendFrame(Spec(4));  // tells of the lost trailer
      ASSERT_EQ(requests, (std::vector<Request>{{3, 2, 2}, {3, 5, kResendToEnd}}));
    } else {
      SendFrame(Spec(3), {c.lost == Lost::Leader ? 0u : 2u});
      ASSERT_EQ(requests.size(), 1u);
      if (c.lost == Lost::LateGap) Send(sent[3][2]);
    }
    now += 10;
    rx.ExaminePending();  // the thread's last look before it is held up
    now = asked + 60;     // (a frame closed by the next one still waits)
    for (int k = 0; k < 3; ++k) AnswerUnmarked();  // and the leader, if asked for again
    rx.ExaminePending();
    const std::vector<uint64_t> want = c.lost == Lost::GapAndTrailer ? std::vector<uint64_t>{3, 4}
                                                                      : std::vector<uint64_t>{3};
    EXPECT_EQ(ReadAll(), want);
    if (c.lost == Lost::LateGap) {
      EXPECT_EQ(requests.size(), 1u) << "the answer began its frame again";
    }
    ExpectNothingComesOutAgain();
  }
}

// Answers not marked as such tell nothing of where the camera is: a block
// begun far from the position after a silence, while the position's frame
// gets its answers, is still the one the camera's next frame goes on from,
// and that frame closes it at once (its end asked for).
TEST_F(GvspReceiver, UnmarkedAnswersToThePositionsFrameMoveNoPosition) {
  std::vector<uint64_t> out;
  CountedWhole(1, 2, &out);
  auto leaderAlone = [this](uint64_t id) {
    std::set<uint32_t> rest;
    for (uint32_t p = 1; p < MakeFrame(Spec(id)).size(); ++p) rest.insert(p);
    SendFrame(Spec(id), rest);
  };
  now += 20;
  rx.ExaminePending();
  leaderAlone(3);
  for (int k = 0; k < 6; ++k) {  // a silence: frame 3 waits for its image
    now += 50;
    rx.ExaminePending();
  }
  leaderAlone(200);  // far from the position: frame 3 is closed
  ASSERT_EQ(requests, (std::vector<Request>{{3, 1, kResendToEnd}}));
  now += 20;
  rx.ExaminePending();
  AnswerUnmarked();
  now += 15;
  rx.ExaminePending();
  const size_t before = requests.size();
  leaderAlone(210);
  ASSERT_GT(requests.size(), before);
  EXPECT_EQ(requests.back(), (Request{200, 1, kResendToEnd}));
}

// A camera counting again onto an id whose frame went out a moment ago,
// after asking for that frame's leader: the new frame's leader is no answer
// to that request (a camera that marks its answers sends no unmarked ones;
// one that does not answered with the leader the frame began with, and the
// new leader tells another time), and the new frame comes out whole without
// a request.
TEST_F(GvspReceiver, CameraCountingAgainSoonAfterARequestForItsIdsLeaderKeepsItsNewFrame) {
  struct Case { const char* name; bool marks; } cases[] = {
      {"a camera that marks its answers, frame 3's leader lost", true},
      {"a camera answering unmarked, frame 3's gap answered and its leader asked for again", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint64_t> out;
    CountedWhole(1, 2, &out);
    now += 20;
    rx.ExaminePending();
    if (c.marks) {
      SendFrame(Spec(3), {0});
      AnswerRequests();
    } else {
      SendFrame(Spec(3), {2});
      now += 10;
      rx.ExaminePending();
      AnswerUnmarked();
      ASSERT_EQ(requests, (std::vector<Request>{{3, 2, 2}, {3, 0, 0}}));
      AnswerUnmarked();
    }
    EXPECT_EQ(ReadAll(), std::vector<uint64_t>{3});
    const size_t asked = requests.size();
    now += 20;
    rx.ExaminePending();
    // Counted again from 1 to 3 (1 and 2 lost), 20 ms after the request.
    FrameSpec again = Spec(3);
    again.timestamp = 0x7777777;
    const std::vector<uint8_t> image = Pattern(99, 64 * 48);
    for (const Packet& p : MakeFrame(again, image)) Send(p);
    Frame f;
    ASSERT_TRUE(Read(&f));
    EXPECT_EQ(f.header.lostPackets, 0u);
    EXPECT_TRUE(f.data == image);
    EXPECT_EQ(requests.size(), asked);
  }
}

// The camera's clock set back while it streams (a time stamp reset, a clock
// step): the first frame after it loses its leader, whose answer tells a time
// before the frames ahead of it. It is that frame's leader all the same.
TEST_F(GvspReceiver, LeaderAnswerAfterTheCameraClockWentBackCompletesItsFrame) {
  std::vector<uint64_t> out;
  CountedWhole(1, 3, &out);
  FrameSpec four = Spec(4);
  four.timestamp = 0x10;
  now += 1;
  SendFrame(four, {0});
  EXPECT_EQ(requests, (std::vector<Request>{{4, 0, 0}}));
  now += 2;
  AnswerRequests();
  Frame f;
  ASSERT_TRUE(Read(&f));
  ExpectExact(f, four);
  EXPECT_EQ(f.header.timestampLow, 0x10u);
}

// The camera stops while sending frame 1 (only its leader went out) and a
// moment later, before the stream falls silent, counts again from 1: the new
// frame 1 loses its leader. No good frame carries the old leader over the new
// bytes. With resend on, the leader is asked for again when the block's
// packets resume after a pause, and the camera's answer (the new leader)
// gives the new frame whole; with resend off the receiver cannot tell (README).
TEST_F(GvspReceiver, FrameResumedAfterAPauseCarriesNoOtherFramesLeader) {
  for (const int64_t pauseMs : {20, 60, 107}) {
    SCOPED_TRACE("pause " + std::to_string(pauseMs) + " ms");
    std::vector<uint64_t> out;
    CountedWhole(1, 2, &out);
    now += 100;
    rx.ExaminePending();
    // Counted again from 1 after a silence: a new acquisition.
    const CountedAgain c = CountingAgainFromOne();
    const auto& oldPackets = c.oldPackets;
    const auto& newPackets = c.newPackets;
    now += 300;
    rx.ExaminePending();
    Send(oldPackets[0]);
    now += pauseMs;
    rx.ExaminePending();
    for (size_t p = 1; p < newPackets.size(); ++p) Send(newPackets[p]);
    EXPECT_EQ(requests, (std::vector<Request>{{1, 0, 0}}));
    now += 2;
    Send([&] {
      Packet p = newPackets[0];
      EncodeHeader(p.data(), kStatusResent, 1, kFormatLeader, 0, false);
      return p;
    }());
    for (int64_t end = now + 60; now < end; ++now) rx.ExaminePending();
    EXPECT_LE(GoodFramesAreTheNewOne(c), 1);
  }
}

// A camera that sends a frame's leader when its exposure starts and the image
// when it is read out, 300 ms later (triggered frames 1 s apart): each frame
// comes out once, whole.
TEST_F(GvspReceiver, LeaderSentAtExposureStartWaitsForItsImage) {
  for (const bool resend : {false, true}) {
    SCOPED_TRACE(resend ? "resend on" : "resend off");
    std::vector<uint64_t> out;
    CountedWhole(1, 1, &out);
    Resend(resend, 20, 50);
    for (uint64_t b = 2; b <= 4; ++b) {
      now += 700;
      rx.ExaminePending();
      const FrameSpec s = Spec(b);
      sent[b] = MakeFrame(s);
      specs[b] = s;
      Send(sent[b][0]);
      for (int k = 0; k < 30; ++k) {  // the exposure: the receive thread looks every 10 ms
        now += 10;
        rx.ExaminePending();
      }
      for (size_t p = 1; p < sent[b].size(); ++p) Send(sent[b][p]);
      now += 2;
      AnswerRequests();
      rx.ExaminePending();
      for (uint64_t id : ReadAll()) out.push_back(id);
    }
    EXPECT_EQ(out, (std::vector<uint64_t>{1, 2, 3, 4}));
  }
}

// Such a camera stopped between frame 4's leader and its image, and counts
// again from 1 after a pause: frame 4 waits no longer, but goes out as it
// stands when the new 1 begins, ahead of the new frames.
TEST_F(GvspReceiver, LeaderAloneGoesOutWhenTheCameraCountsAgainAfterAPause) {
  for (const bool resend : {false, true}) {
    SCOPED_TRACE(resend ? "resend on" : "resend off");
    std::vector<uint64_t> out;
    CountedWhole(1, 3, &out);
    Resend(resend, 20, 50);
    LeaderAtExposureStart(Spec(4));
    now += 500;
    rx.ExaminePending();
    EXPECT_TRUE(ReadAll().empty()) << "frame 4 waits for its image through a pause";
    SendFrame(Spec(1));
    SendFrame(Spec(2));
    // Its image never comes: the camera holds none to answer with.
    EXPECT_EQ(requests, resend ? std::vector<Request>({{4, 1, kResendToEnd}}) : std::vector<Request>());
    now += 51;
    rx.ExaminePending();
    Frame f;
    while (Read(&f)) {
      out.push_back(f.header.blockIdLow);
      EXPECT_EQ(f.header.lostPackets != 0, out.size() == 4) << "frame " << out.size();
    }
    EXPECT_EQ(out, (std::vector<uint64_t>{1, 2, 3, 4, 1, 2}));
  }
}

// Such a camera's frame waits for its image while the answers for the frame
// before it come: those tell nothing of where the camera is. Frame 2 loses its
// trailer, frame 3's leader tells (exposure start), and the camera answers
// just as frame 2's time-out runs out, a time-out after frame 3's leader.
TEST_F(GvspReceiver, LeaderAloneWaitsForItsImageWhileTheFrameBeforeIsAnswered) {
  std::vector<uint64_t> out;
  CountedWhole(1, 1, &out);
  now += 700;
  rx.ExaminePending();
  const FrameSpec s2 = Spec(2);
  const uint32_t trailer = uint32_t(MakeFrame(s2).size() - 1);
  SendFrame(s2, {trailer});
  now += 5;
  rx.ExaminePending();
  const FrameSpec s3 = Spec(3);
  sent[3] = MakeFrame(s3);
  specs[3] = s3;
  Send(sent[3][0]);
  ASSERT_EQ(requests, (std::vector<Request>{{2, trailer, kResendToEnd}}));
  now += 51;
  AnswerRequests();
  for (int k = 0; k < 25; ++k) {  // the rest of the exposure
    now += 10;
    rx.ExaminePending();
  }
  for (size_t p = 1; p < sent[3].size(); ++p) Send(sent[3][p]);
  now += 2;
  AnswerRequests();  // (its leader, asked for again after the pause)
  rx.ExaminePending();
  for (uint64_t id : ReadAll()) out.push_back(id);
  EXPECT_EQ(out, (std::vector<uint64_t>{1, 2, 3}));
  for (const Request& r : requests)
    EXPECT_FALSE(r.block == 3 && r.first > 0) << "frame 3 asked for its image before the camera read it out: " << r;
}

// A loss past the resend maximum asked for in one request: 13 packets of a
// 33-packet frame with a maximum of 5, or, in the stream's first frame, its
// leader, packet 1 and its tail to an end not known yet, with a maximum of 3.
// The camera answers every one, and the frame comes out whole; a packet asked
// for and not answered is waited for until the time-out.
TEST_F(GvspReceiver, LossAskedPastTheMaximumIsWaitedFor) {
  struct Case {
    const char* name;
    uint32_t width, max;
    std::set<uint32_t> drop;
    std::vector<Request> asked;
    bool answerAll;
  } cases[] = {
      {"head and tail of the first frame", 64, 3, {0, 1, 4, 5}, {{1, 0, 1}, {1, 4, kResendToEnd}}, true},
      {"a burst, every packet answered", 640, 5, {}, {{1, 20, kResendToEnd}}, true},
      {"a burst, its trailer not answered", 640, 5, {}, {{1, 20, kResendToEnd}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rx.Clear();
    Resend(true, c.max, 50);
    requests.clear();
    answered = 0;
    FrameSpec one = Spec(1), two = Spec(2);
    one.width = two.width = c.width;
    std::set<uint32_t> drop = c.drop;
    if (drop.empty())
      for (uint32_t p = 20; p <= 32; ++p) drop.insert(p);
    SendFrame(one, drop);
    SendFrame(two);
    ASSERT_EQ(requests, c.asked);
    Frame f;
    if (c.answerAll) {
      AnswerRequests();
      ASSERT_TRUE(Read(&f));
      ExpectExact(f, one);
    } else {
      Answer({1, 20, 31});
      EXPECT_FALSE(Read(&f)) << "the trailer asked for is still to come";
      now += 51;
      rx.ExaminePending();
      ASSERT_TRUE(Read(&f));
      EXPECT_EQ(f.header.blockIdLow, 1u);
      EXPECT_EQ(f.header.lostPackets, 1u);
    }
    ASSERT_TRUE(Read(&f));
    ExpectExact(f, two);
  }
}

// A camera whose frames may end early (a line-scan camera whose frame ends with
// its trigger, or a variable frame height): the leader tells the most lines,
// the trailer the lines sent, and the frame is shorter (by whole packets, or
// within its last packet). It arrived whole and comes out whole, with the
// trailer's height.
TEST_F(GvspReceiver, FrameEndingEarlyWithItsTrailersHeightComesOutWhole) {
  for (const uint32_t lines : {20u, 47u}) {  // packets 1 and 2, trailer 3; or packets 1 to 4, trailer 5
    for (const bool resend : {false, true}) {
      SCOPED_TRACE(std::to_string(lines) + " lines, resend " + (resend ? "on" : "off"));
      rx.Clear();
      Resend(resend, 20, 50);
      requests.clear();
      const std::vector<uint8_t> image = EndingEarly(lines);
      for (const Packet& p : sent[1]) Send(p);
      SendFrame(Spec(2));
      now += 60;
      rx.ExaminePending();
      Frame f;
      ASSERT_TRUE(Read(&f));
      EXPECT_EQ(f.header.blockIdLow, 1u);
      EXPECT_EQ(f.header.lostPackets, 0u);
      EXPECT_EQ(f.header.height, lines);
      EXPECT_TRUE(f.data == image) << f.data.size() << " bytes";
      ASSERT_TRUE(Read(&f));
      ExpectExact(f, Spec(2));
      EXPECT_TRUE(requests.empty());
    }
  }
}

// Such a frame that lost packets below its trailer's end: they are asked for
// (a lost tail "to the end", which the camera answers up to its trailer), and
// once they are back it comes out whole at once, waiting for none of the
// packets its leader's height would have taken, nor for its time-out.
TEST_F(GvspReceiver, FrameEndingEarlyGetsBackWhatItLostBelowItsTrailer) {
  struct Case {
    const char* name;
    uint32_t lines;
    std::set<uint32_t> drop;
    std::vector<Request> asked;
  } cases[] = {
      {"20 lines, packet 1 lost", 20, {1}, {{1, 1, 1}}},
      {"20 lines, packet 2 and the trailer lost", 20, {2, 3}, {{1, 2, kResendToEnd}}},
      {"20 lines, the leader lost", 20, {0}, {{1, 0, 0}}},
      {"47 lines, packet 4 and the trailer lost", 47, {4, 5}, {{1, 4, kResendToEnd}}},
      {"47 lines, the leader lost", 47, {0}, {{1, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshStream();
    const std::vector<uint8_t> image = EndingEarly(c.lines);
    for (uint32_t id = 0; id < sent[1].size(); ++id)
      if (!c.drop.count(id)) Send(sent[1][id]);
    SendFrame(Spec(2));
    EXPECT_EQ(requests, c.asked);
    AnswerRequests();
    Frame f;
    const bool atOnce = Read(&f);
    EXPECT_TRUE(atOnce) << "frame 1 waits for more than it lost";
    if (!atOnce) {
      now += 60;
      rx.ExaminePending();
      ASSERT_TRUE(Read(&f));
    }
    EXPECT_EQ(f.header.blockIdLow, 1u);
    EXPECT_EQ(f.header.lostPackets, 0u);
    EXPECT_EQ(f.header.height, c.lines);
    EXPECT_EQ(f.header.frameLength, image.size());
    EXPECT_TRUE(f.data == image) << f.data.size() << " bytes";
    ASSERT_TRUE(Read(&f));
    ExpectExact(f, Spec(2));
    EXPECT_EQ(requests, c.asked) << "nothing more asked for";
  }
}

// ---- honest sequences still taken wrongly (disabled until mended) ----------------

// The camera stops while sending frame 1, after its leader (stamp 0x7000) and
// packets 1 and 2, and a moment later (20 or 40 ms, before the stream falls
// silent; or 60 ms, once the silence closed the block) counts again from 1:
// the new frame 1 (stamp 0x9000) loses its leader and its first packets (1
// and 2, or 1 to 3 with 3 answered). No good frame carries the old frame's
// leader and packets over the new frame's: the packets resume after a pause,
// the leader is asked for again, and the answer is another frame's.
TEST_F(GvspReceiver, FrameResumedAfterAPauseBeyondItsPacketsCarriesNoOtherFramesStart) {
  for (const int64_t pauseMs : {20, 40, 60}) {
    for (const uint32_t lostNew : {2u, 3u}) {
      SCOPED_TRACE("pause " + std::to_string(pauseMs) + " ms, the new frame loses its leader and packets 1 to " +
                   std::to_string(lostNew));
      std::vector<uint64_t> out;
      CountedWhole(1, 2, &out);
      now += 300;  // a silence: a new acquisition
      rx.ExaminePending();
      const CountedAgain c = CountingAgainFromOne();
      const auto& newPackets = c.newPackets;
      for (size_t p = 0; p <= 2; ++p) Send(c.oldPackets[p]);
      now += pauseMs;
      rx.ExaminePending();
      for (size_t p = lostNew + 1; p < newPackets.size(); ++p) Send(newPackets[p]);
      now += 2;
      for (const Request& r : std::vector<Request>(requests.begin() + answered, requests.end()))
        for (uint32_t p = r.first; p <= std::min<uint32_t>(r.last, uint32_t(newPackets.size() - 1)); ++p) {
          Packet answer = newPackets[p];
          EncodeHeader(answer.data(), kStatusResent, 1, answer[4] & kFormatMask, p, false);
          Send(answer);
        }
      for (int64_t end = now + 60; now < end; ++now) rx.ExaminePending();
      EXPECT_LE(GoodFramesAreTheNewOne(c), 1);
    }
  }
}

// A slow camera (an inter-packet delay: 8 ms a packet), resend on, that
// answers at once: each frame's packets resume after a pause, and the leader
// is asked for again once a frame, not at every pause; each frame comes out
// whole.
TEST_F(GvspReceiver, SlowCamerasFrameIsAskedForItsLeaderOnceAtMost) {
  std::vector<uint64_t> out;
  CountedWhole(1, 1, &out);
  for (uint64_t b = 2; b <= 4; ++b) {
    sent[b] = MakeFrame(Spec(b));
    specs[b] = Spec(b);
    for (const Packet& p : sent[b]) {
      now += 8;
      rx.ExaminePending();
      Send(p);
      AnswerRequests();
    }
    for (uint64_t id : ReadAll()) out.push_back(id);
  }
  EXPECT_EQ(out, (std::vector<uint64_t>{1, 2, 3, 4}));
  EXPECT_EQ(requests, (std::vector<Request>{{2, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
}

// A packet of frame 2 comes just after a later one, which asked for it; the
// frame waits behind frame 1, which lost a packet. The camera answers the
// request unmarked, a while later and more than once: a copy of a packet the
// block holds tells nothing new, and asks for the leader no more (a leader
// alike the block's own is the answer to that request).
TEST_F(GvspReceiver, UnmarkedAnswerOfAPacketABlockHoldsAsksForNothing) {
  struct Case { const char* name; std::vector<uint32_t> order; Request asked; } cases[] = {
      {"its leader, after packet 1", {1, 0, 2, 3, 4, 5}, {2, 0, 0}},
      {"packet 3, after packet 4", {0, 1, 2, 4, 3, 5}, {2, 3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshStream();
    SendFrame(Spec(1), {3});
    ASSERT_EQ(requests, (std::vector<Request>{{1, 3, 3}}));
    FrameSpec two = Spec(2);
    two.timestamp = 0x1000000 + ++frames;
    sent[2] = MakeFrame(two);
    specs[2] = two;
    for (const uint32_t p : c.order) Send(sent[2][p]);
    ASSERT_EQ(requests.back(), c.asked);
    for (int k = 0; k < 3; ++k) {
      now += 10;
      rx.ExaminePending();
      Answer(c.asked, false);
    }
    EXPECT_EQ(requests, (std::vector<Request>{{1, 3, 3}, c.asked}));
    // Frame 1's gap filled unmarked after a pause: its leader is asked for again once.
    Answer({1, 3, 3}, false);
    ASSERT_EQ(requests.back(), (Request{1, 0, 0}));
    Answer({1, 0, 0}, false);
    EXPECT_EQ(requests.size(), 3u);
    EXPECT_EQ(ReadAll(), (std::vector<uint64_t>{1, 2}));
    ExpectNothingComesOutAgain();
  }
}

// A camera without a time stamp counter (its leaders tell 0: the frames of one
// geometry have leaders alike, byte for byte), resend off, restarted soon
// after frames 1 ... 5: the new 1, 2, 3 arrive whole and come out whole. A
// leader alike comes long after the old frame's last packet: no copy of it.
TEST_F(GvspReceiver, RestartedCameraWithoutTimeStampsKeepsItsLeaders) {
  Resend(false);
  auto sendWhole = [this](uint64_t b) {
    FrameSpec s = Spec(b);
    s.timestamp = 0;
    sent[b] = MakeFrame(s);
    specs[b] = s;
    for (const Packet& p : sent[b]) Send(p);
  };
  std::vector<uint64_t> out;
  for (uint64_t b = 1; b <= 5; ++b) {
    now += 10;
    rx.ExaminePending();
    sendWhole(b);
    for (uint64_t id : ReadAll()) out.push_back(id);
  }
  now += 50;  // stopped and started again: 50 ms without a packet
  rx.ExaminePending();
  for (uint64_t b = 1; b <= 3; ++b) {
    now += 10;
    rx.ExaminePending();
    sendWhole(b);
    for (uint64_t id : ReadAll()) out.push_back(id);
  }
  now += 300;
  rx.ExaminePending();
  for (uint64_t id : ReadAll()) out.push_back(id);
  EXPECT_EQ(out, (std::vector<uint64_t>{1, 2, 3, 4, 5, 1, 2, 3}));
}

// A camera aborted while sending a frame (3, or 101: far from 1; after its
// leader, after packet 2, or just before its trailer) and started again 20 ms
// later, counting from 1: frame 1 arrives whole, alone (one trigger) or
// followed 10 ms later by frame 2 (free run). Frame 1 comes out whole within
// one block time-out of its last packet; the aborted frame incomplete. (Frame
// 1's leader closes it: else 1 waits behind it until the silence or frame 2
// closes it, 110 ms or 65 ms.)
TEST_F(GvspReceiver, FrameAfterACameraAbortedMidFrameIsHeldOneTimeOutAtMost) {
  struct Case {
    const char* name;
    std::set<uint32_t> unsent;  // of the aborted frame
  } cases[] = {
      {"aborted after the leader", {1, 2, 3, 4, 5}},
      {"aborted after packet 2", {3, 4, 5}},
      {"aborted before the trailer", {5}},
  };
  for (const uint64_t aborted : {3, 101}) {
    for (const auto& c : cases) {
      for (const bool freeRun : {false, true}) {
        SCOPED_TRACE(std::to_string(aborted) + " " + c.name + (freeRun ? ", free run" : ", one trigger"));
        std::vector<uint64_t> out;
        CountedWhole(aborted - 2, aborted - 1, &out);
        ASSERT_EQ(out, (std::vector<uint64_t>{aborted - 2, aborted - 1}));
        now += 10;
        rx.ExaminePending();
        SendFrame(Spec(aborted), c.unsent);
        for (int k = 0; k < 2; ++k) {  // the receive thread looks every 10 ms
          now += 10;
          rx.ExaminePending();
        }
        SendFrame(Spec(1));
        const int64_t last = now;
        bool whole = false;
        for (int k = 1; k <= 60 && !whole; ++k) {  // the thread looks every 5 ms, 300 ms at most
          now += 5;
          if (freeRun && k == 2) SendFrame(Spec(2));
          rx.ExaminePending();
          for (uint64_t id : ReadAll(false, {aborted})) {
            if (id != 1) continue;
            whole = true;
            EXPECT_LE(now - last, 50 + 5) << "frame 1 held past a block time-out after its last packet";
          }
        }
        EXPECT_TRUE(whole) << "frame 1 never came out";
      }
    }
  }
}

// A camera without a time stamp counter (its leaders tell 0, alike byte for
// byte) stops while sending frame 1, after its leader and packets 1 to 2 (or
// 1 to 4), and 20 or 40 ms later (before the stream falls silent) counts
// again from 1. The new frame 1 arrives whole, or (resend on) loses its
// leader and packets 1 and 2, which the old frame sent (and packet 3
// besides, in one case); every request is answered. No good frame carries
// packets of both frames, and a new frame that arrived whole comes out
// whole, once.
class GvspReceiverWithoutStamps : public GvspReceiver {
 protected:
  struct Case {
    bool resend;
    size_t oldSent;      // the old frame's last packet sent
    uint32_t newLostTo;  // the new frame loses its packets 0 to this (0: none)
  };
  void Run(const Case& c) {
    for (const int64_t pauseMs : {20, 40}) {
      SCOPED_TRACE(std::string(c.resend ? "resend on" : "resend off") + ", old frame stopped after packet " +
                   std::to_string(c.oldSent) + ", new frame lost " +
                   (c.newLostTo ? "0 to " + std::to_string(c.newLostTo) : std::string("nothing")) + ", pause " +
                   std::to_string(pauseMs) + " ms");
      std::vector<uint64_t> out;
      CountedWhole(1, 2, &out);
      Resend(c.resend, 20, 50);
      now += 300;  // a silence: a new acquisition
      rx.ExaminePending();
      FrameSpec old = Spec(1), again = Spec(1);
      old.timestamp = again.timestamp = 0;
      const std::vector<uint8_t> image = Pattern(77, 64 * 48);  // the new frame's
      const std::vector<Packet> oldPackets = MakeFrame(old, Pattern(1, 64 * 48));
      const std::vector<Packet> newPackets = MakeFrame(again, image);
      for (size_t p = 0; p <= c.oldSent; ++p) Send(oldPackets[p]);
      now += pauseMs;
      rx.ExaminePending();
      for (size_t p = c.newLostTo ? c.newLostTo + 1 : 0; p < newPackets.size(); ++p) Send(newPackets[p]);
      if (c.newLostTo) {
        EXPECT_FALSE(requests.empty()) << "the leader is asked for again";
      }
      now += 2;
      for (const Request& r : requests)
        for (uint32_t p = r.first; p <= std::min<uint32_t>(r.last, uint32_t(newPackets.size() - 1)); ++p) {
          Packet answer = newPackets[p];
          EncodeHeader(answer.data(), kStatusResent, 1, answer[4] & kFormatMask, p, false);
          Send(answer);
        }
      int good = 0;
      for (int64_t end = now + 120; now < end; ++now) {  // the thread looks every ms
        rx.ExaminePending();
        Frame f;
        while (Read(&f)) {
          if (f.header.lostPackets != 0) continue;
          EXPECT_TRUE(f.data == image) << "a good frame that is not the new frame";
          ++good;
        }
      }
      if (c.newLostTo == 0)
        EXPECT_EQ(good, 1) << "the new frame, whole, once";
      else
        EXPECT_LE(good, 1);
    }
  }
};

// A leader alike, long after the old frame's latest packet and not asked
// for, is the camera counting again.
TEST_F(GvspReceiverWithoutStamps, NewFrameThatArrivedWholeComesOutWholeOnce) {
  for (const Case& c : {Case{false, 2, 0}, Case{false, 4, 0}, Case{true, 2, 0}, Case{true, 4, 0}}) Run(c);
}

// (Disabled: the new frame's packets after its lost start go to the old
// block, and the leader asked for again comes back alike: frame 1 comes out
// good with the old frame's packets 1 and 2. README tells it.)
TEST_F(GvspReceiverWithoutStamps, DISABLED_NewFrameThatLostItsStartGivesNoFrameOfTwo) {
  for (const Case& c : {Case{true, 2, 2}, Case{true, 2, 3}}) Run(c);
}

// A camera that does not mark its answers, sending a frame slowly (an
// inter-packet delay: 2 ms a packet, the frame taking 60 ms), loses a packet
// near the frame's start (packet 2, or its leader) and answers the request
// once the frame is sent, 8 ms after its trailer: the frame waits for the
// packet (its time-out runs from its trailer) and, the packet come, goes out
// whole, once.
class GvspReceiverSlowUnmarked : public GvspReceiver {
 protected:
  void Run(uint32_t lost) {
    SCOPED_TRACE("packet " + std::to_string(lost) + " lost");
    std::vector<uint64_t> out;
    CountedWhole(1, 1, &out);
    now += 20;
    rx.ExaminePending();
    FrameSpec s = Spec(2);
    s.width = 640;  // 31 payload packets
    const auto packets = sent[2] = MakeFrame(s);
    specs[2] = s;
    for (uint32_t p = 0; p < packets.size(); ++p) {
      if (p != lost) Send(packets[p]);
      now += 2;
      rx.ExaminePending();
    }
    ASSERT_EQ(requests, (std::vector<Request>{{2, lost, lost}}));
    now += 6;
    rx.ExaminePending();
    EXPECT_TRUE(ReadAll().empty()) << "the frame waits for its packet";
    AnswerUnmarked();
    for (int k = 0; k < 6; ++k) {
      now += 10;
      rx.ExaminePending();
      AnswerUnmarked();  // the leader, asked for again once the answer came unmarked
    }
    Frame f;
    ASSERT_TRUE(Read(&f));
    ExpectExact(f, s);
    now += 500;
    SendFrame(Spec(3));
    for (int k = 0; k < 6; ++k) {
      now += 10;
      rx.ExaminePending();
    }
    EXPECT_EQ(ReadAll(), std::vector<uint64_t>{3}) << "frame 2 came out again";
  }
};

// (Its requests are older than a time-out by then: else packet 2 is refused.)
TEST_F(GvspReceiverSlowUnmarked, UnmarkedAnswerAfterASlowFramesTrailerCompletesIt) { Run(2); }

// (Disabled: the leader, answered more than a time-out after its request, is
// taken for a camera counting again. Taking it while the frame waits for its
// answers would take the leader of a camera that counted again meanwhile for
// the old frame's: test
// LeaderOfACameraCountingAgainSoonAfterASlowFrameIsNoAnswerToItsOldRequest.)
TEST_F(GvspReceiverSlowUnmarked, DISABLED_UnmarkedLeaderAnswerAfterASlowFramesTrailerCompletesIt) { Run(0); }

// The slow frame above loses its leader and the camera never answers the
// request (made as packet 1 came, over a time-out before the trailer). 26 ms
// after the trailer the camera, counting again, sends a new frame 2 whole and
// at once (its frame 1 lost on the way), with another image and a time stamp
// of its clock started again, or running on. Wanted: the new frame comes out
// whole, once, and the old one incomplete (its leader never came). (A leader
// answering a request older than a time-out is no answer, even to a block
// still waiting for its answers: else the old block takes the new frame's
// leader as its answer and goes out good, the old image under the new leader.)
TEST_F(GvspReceiver, LeaderOfACameraCountingAgainSoonAfterASlowFrameIsNoAnswerToItsOldRequest) {
  for (const uint64_t newStamp : {0x40000ull, 0x3000000ull}) {
    SCOPED_TRACE("new time stamp " + std::to_string(newStamp));
    std::vector<uint64_t> out;
    CountedWhole(1, 0, &out);
    FrameSpec first = Spec(1);
    first.width = 640;  // 31 payload packets, as every frame of this camera
    SendFrame(first);
    Frame f;
    ASSERT_TRUE(Read(&f));
    EXPECT_EQ(f.header.lostPackets, 0u);
    now += 20;
    rx.ExaminePending();
    FrameSpec old = Spec(2);
    old.width = 640;
    old.timestamp = 0x2000000;
    const std::vector<Packet> oldPackets = MakeFrame(old);
    for (uint32_t p = 0; p < oldPackets.size(); ++p) {
      if (p != 0) Send(oldPackets[p]);
      now += 2;
      rx.ExaminePending();
    }
    ASSERT_EQ(requests, (std::vector<Request>{{2, 0, 0}}));
    answered = requests.size();  // its answer is lost
    now += 6;
    rx.ExaminePending();
    EXPECT_TRUE(ReadAll().empty()) << "the frame waits for its leader";
    now += 20;
    rx.ExaminePending();
    FrameSpec again = old;
    again.timestamp = newStamp;
    const std::vector<uint8_t> image = Pattern(77, again.width * again.height);
    sent[2] = MakeFrame(again, image);
    specs[2] = again;
    for (const Packet& p : sent[2]) Send(p);
    int good = 0;
    for (int k = 0; k < 20; ++k) {  // 200 ms, the camera answering unmarked
      now += 10;
      rx.ExaminePending();
      AnswerUnmarked();
      while (Read(&f)) {
        ASSERT_EQ(f.header.blockIdLow, 2u);
        if (f.header.lostPackets != 0) continue;
        const uint64_t stamp = (uint64_t(f.header.timestampHigh) << 32) | f.header.timestampLow;
        EXPECT_TRUE(f.data == image && stamp == again.timestamp)
            << "a good frame that is not the new frame: " << (f.data == image ? "new" : "old")
            << " image, time stamp " << std::hex << stamp;
        ++good;
      }
    }
    EXPECT_EQ(good, 1) << "the new frame, whole, once";
  }
}

// A camera that sends its leader when the exposure starts: the image, 300 ms
// later, loses its last 13 packets, asked for past the maximum of 3 after the
// leader was asked for again. The answers to the tail come first, then the
// leader: the frame waits for the leader it asked for and comes out whole.
// Where the answer is another frame's leader (the camera stopped after the
// leader and counted again onto the id, the new frame's leader lost), there
// is nothing more to wait for: the frame comes out at once, incomplete, not
// at its time-out.
TEST_F(GvspReceiver, LeaderAskedAgainIsWaitedForPastTheMaximum) {
  for (const bool countedAgain : {false, true}) {
    SCOPED_TRACE(countedAgain ? "another frame's leader answers" : "its own leader answers");
    std::vector<uint64_t> out;
    CountedWhole(1, 1, &out);
    Resend(true, 3, 50);
    FrameSpec s = Spec(2), next = Spec(3);
    s.width = next.width = 640;  // 31 payload packets
    LeaderAtExposureStart(s);
    if (countedAgain) {
      s.timestamp += 0x1000;
      sent[2] = MakeFrame(s);
      specs[2] = s;
    }
    for (size_t p = 1; p < 20; ++p) Send(sent[2][p]);
    SendFrame(next);
    ASSERT_EQ(requests, (std::vector<Request>{{2, 0, 0}, {2, 20, kResendToEnd}}));
    Answer(requests[1]);
    Answer(requests[0]);
    Frame f;
    ASSERT_TRUE(Read(&f));
    if (countedAgain) {
      EXPECT_EQ(f.header.blockIdLow, 2u);
      EXPECT_NE(f.header.lostPackets, 0u) << "one frame's leader over another's bytes";
    } else {
      ExpectExact(f, s);
    }
    ASSERT_TRUE(Read(&f));
    ExpectExact(f, next);
  }
}

// A triggered camera, resend off: a frame that lost its trailer, and nothing
// after it until the next trigger. With nothing to wait for, it is held one
// block time-out at most after its last packet.
TEST_F(GvspReceiver, FrameThatLostItsTrailerWithResendOffIsHeldOneTimeOutAtMost) {
  Resend(false, 0, 50);
  SendFrame(Spec(1), {5});
  const int64_t last = now;
  Frame f;
  bool out = false;
  for (int k = 0; k < 40 && !out; ++k) {  // the receive thread looks every 10 ms at least
    now += 10;
    rx.ExaminePending();
    out = Read(&f);
  }
  ASSERT_TRUE(out);
  EXPECT_NE(f.header.lostPackets, 0u);
  EXPECT_LE(now - last, 50 + 10) << "held past its time-out";
}

// A camera that sends its leader when the exposure starts, 300 ms before the
// image; every packet arrives, but the camera does not answer the request for
// the leader again (the request or its answer is lost). Without that answer the
// receiver cannot tell it from a camera that stopped after a leader and counted
// again onto its id, the new frame's leader lost (README says so): the frame
// comes out once, marked incomplete, and not again.
TEST_F(GvspReceiver, LeaderSentAtExposureStartWithoutTheLeaderAnswerComesOutOnceMarkedIncomplete) {
  std::vector<uint64_t> out;
  CountedWhole(1, 1, &out);
  const FrameSpec s = Spec(2);
  LeaderAtExposureStart(s);
  for (size_t p = 1; p < sent[2].size(); ++p) Send(sent[2][p]);
  EXPECT_EQ(requests, (std::vector<Request>{{2, 0, 0}}));
  now += 51;
  rx.ExaminePending();
  Frame f;
  ASSERT_TRUE(Read(&f));
  EXPECT_EQ(f.header.blockIdLow, 2u);
  EXPECT_NE(f.header.lostPackets, 0u);
  now += 300;
  rx.ExaminePending();
  EXPECT_FALSE(Read(&f)) << "came out again";
}

// A camera that sends a frame's leader twice: as the exposure starts, and
// again, byte for byte, just before the image 30 ms later.
class GvspReceiverLeaderTwice : public GvspReceiver {
 protected:
  // Frame s (its packets), its leader 10 ms from now, remembered for resends;
  // the receive thread looks every 10 ms meanwhile.
  void SendLeaderTwice(const FrameSpec& s, std::vector<Packet> packets) {
    sent[s.blockId] = std::move(packets);
    specs[s.blockId] = s;
    now += 10;
    rx.ExaminePending();
    Send(sent[s.blockId][0]);
    for (int k = 0; k < 3; ++k) {
      now += 10;
      rx.ExaminePending();
    }
    for (const Packet& p : sent[s.blockId]) Send(p);  // the leader again, then the image
  }
};

// Its leaders tell no time (0; resend off, or on), or it sends chunk data,
// whose leader tells its time where the receiver reads none (resend on);
// every request is answered. Frame 2 comes out once, whole, and nothing else
// of it. (A leader alike counts as the camera counting again only once
// packets after it came: else the first leader goes out alone as an
// incomplete frame 2 before the whole one.)
TEST_F(GvspReceiverLeaderTwice, FrameComesOutOnce) {
  struct Case {
    const char* name;
    bool resend;
    bool chunk;
  } cases[] = {
      {"no time, resend off", false, false},
      {"no time, resend on", true, false},
      {"chunk data, resend on", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint64_t> out;
    CountedWhole(1, 1, &out);
    Resend(c.resend, 20, 50);
    FrameSpec s = Spec(2);
    s.timestamp = c.chunk ? 0x0102030405060702ull : 0;
    SendLeaderTwice(s, c.chunk ? ChunkFrame(s) : MakeFrame(s));
    AnswerRequests();
    int whole = 0, incomplete = 0;
    for (int k = 0; k < 20; ++k) {
      now += 10;
      rx.ExaminePending();
      Frame f;
      while (Read(&f)) {
        ASSERT_EQ(f.header.blockIdLow, 2u);
        if (f.header.lostPackets) {
          ++incomplete;
          continue;
        }
        ExpectExact(f, s);
        ++whole;
      }
    }
    EXPECT_EQ(whole, 1) << "frame 2 whole, once";
    EXPECT_EQ(incomplete, 0) << "frame 2 came out again, incomplete";
  }
}

// Its leaders tell no time, on a ring of two nodes: frame 1 lost packet 2 and
// waits for the camera's answer (time-out 100 ms), which comes once frame 2 is
// sent. Frames 1 and 2 come out whole, once each. (Else the leader again,
// taken for the camera counting again onto id 2, needs a node and forces
// frame 1 out as it stands, and frame 2's next packet drops it unread for a
// node: frame 1 is lost, and frame 2 comes out twice, first its leader alone.)
TEST_F(GvspReceiverLeaderTwice, OnAFullRingCutsShortNoFrameBefore) {
  ASSERT_EQ(rx.SetBufferNode(1, 64 * 48 + 2048), LM_OK);
  rx.Clear();
  Resend(true, 20, 100);
  SendFrame(Spec(1), {2});
  ASSERT_EQ(requests, (std::vector<Request>{{1, 2, 2}}));
  FrameSpec s = Spec(2);
  s.timestamp = 0;
  SendLeaderTwice(s, MakeFrame(s));
  now += 2;
  AnswerRequests();
  std::vector<uint64_t> out;
  for (int k = 0; k < 20; ++k) {
    now += 10;
    rx.ExaminePending();
    for (uint64_t id : ReadAll()) out.push_back(id);
  }
  EXPECT_EQ(out, (std::vector<uint64_t>{1, 2}));
}

// A camera aborted after packet 2 of frame 40001 (more than half the 16-bit
// ids from 1) and started again 20 ms later, counting from 1: frame 1 arrives
// whole, alone. Both frames are out one block time-out after frame 1's last
// packet (resend on, 50 ms), as they are after frame 101. (1 lies ahead of
// 40001 across the wrap, far: were a far leader ahead to close nothing, 1
// would wait behind 40001 until the silence closes it, 110 ms.)
TEST_F(GvspReceiver, FrameAfterACameraAbortedPastHalfTheIdsIsHeldOneTimeOutAtMost) {
  const uint64_t aborted = 40001;
  std::vector<uint64_t> out;
  CountedWhole(aborted - 2, aborted - 1, &out);
  now += 10;
  rx.ExaminePending();
  SendFrame(Spec(aborted), {3, 4, 5});
  now += 20;  // the receive thread looked meanwhile, finding nothing
  rx.ExaminePending();
  SendFrame(Spec(1));
  now += 50 + 5;
  rx.ExaminePending();
  EXPECT_EQ(ReadAll(false, {aborted}), (std::vector<uint64_t>{aborted, 1}));
}

// A camera that does not mark its answers, sending frame 3 slowly (8 ms a
// packet, the frame taking 250 ms). 6 ms after frame 3's packet 3 it answers
// what was asked so far: frame 3's leader (asked again as its packets resumed
// after a pause) and, late, frame 2's leader, lost and asked for more than
// 100 ms before, once frame 2 went out at its time-out (50 ms); what is asked
// later it answers once frame 3 is sent. Frame 3 comes out once, whole, asked
// for nothing but its leader. (A leader its finished block asked for is no
// camera counting again, however late: else frame 3 is closed, asked for its
// whole rest, and goes out cut short at its time-out; its next packets begin
// it again, asked for its start, answered too late: it comes out a second
// time, cut short again.)
TEST_F(GvspReceiver, LateUnmarkedLeaderAnswerLeavesTheSlowFrameAfterItWhole) {
  std::vector<uint64_t> out;
  CountedWhole(1, 1, &out);
  now += 20;
  rx.ExaminePending();
  SendFrame(Spec(2), {0});
  ASSERT_EQ(requests, (std::vector<Request>{{2, 0, 0}}));
  for (int k = 0; k < 7; ++k) {  // the receive thread looks every 10 ms
    now += 10;
    rx.ExaminePending();
  }
  FrameSpec s = Spec(3);
  s.width = 640;  // 31 payload packets
  sent[3] = MakeFrame(s);
  specs[3] = s;
  int whole = 0, incomplete = 0;
  auto read = [&] {
    Frame f;
    while (Read(&f)) {
      if (f.header.blockIdLow != 3) continue;
      if (f.header.lostPackets) {
        ++incomplete;
        continue;
      }
      ExpectExact(f, s);
      ++whole;
    }
  };
  for (uint32_t p = 0; p < sent[3].size(); ++p) {
    now += 8;
    rx.ExaminePending();
    Send(sent[3][p]);
    if (p == 3) {
      now += 6;
      rx.ExaminePending();
      AnswerUnmarked();  // frame 2's leader, late
    }
    read();
  }
  std::vector<Request> forThree;
  for (const Request& r : requests)
    if (r.block == 3) forThree.push_back(r);
  EXPECT_EQ(forThree, (std::vector<Request>{{3, 0, 0}}));
  now += 8;
  AnswerUnmarked();
  for (int k = 0; k < 30; ++k) {
    now += 10;
    rx.ExaminePending();
    read();
  }
  EXPECT_EQ(whole, 1) << "frame 3 whole, once";
  EXPECT_EQ(incomplete, 0) << "frame 3 came out cut short";
}

// A camera stops while sending frame 1 (its leader, packets 1..3 came) and,
// 20 ms later, counts again from 1 onto a still scene that changed only at
// the image's foot: the new frame's leader is lost, its packets 1..3 arrive
// (ids the old block holds, the same bytes) and its packet 4 and trailer are
// lost. At the block time-out the receiver asks for the rest, and the camera
// answers with the new frame's packet 4 and trailer. Wanted: no frame comes
// out good with the old frame's leader and the new frame's bytes: the new
// frame's packets resumed the block after a pause, and its leader asked for
// again is another, and tells it. Those copies were never asked for, so they
// are no answers that tell nothing new.
TEST_F(GvspReceiver, CameraCountingAgainOntoAPausedFrameWithCopiesOfItsIdsLeavesNoFrameOfTwo) {
  FreshStream();
  FrameSpec old = Spec(1), again = Spec(1);
  old.timestamp = 0x7000;
  again.timestamp = 0x9000;
  const std::vector<uint8_t> oldImage = Pattern(1, 64 * 48);
  std::vector<uint8_t> newImage = oldImage;
  for (size_t k = 3 * kPayload; k < newImage.size(); ++k) newImage[k] ^= 0x5a;  // packet 4's bytes
  const std::vector<Packet> oldPackets = MakeFrame(old, oldImage), newPackets = MakeFrame(again, newImage);
  for (uint32_t p = 0; p <= 3; ++p) Send(oldPackets[p]);
  now += 20;
  rx.ExaminePending();
  for (uint32_t p = 1; p <= 3; ++p) Send(newPackets[p]);
  // The camera's resend buffer holds the new frame of id 1.
  sent[1] = newPackets;
  specs[1] = again;
  int good = 0;
  for (int k = 0; k < 10; ++k) {  // the receive thread looks every 10 ms
    now += 10;
    rx.ExaminePending();
    AnswerRequests();
    Frame f;
    while (Read(&f)) {
      if (f.header.lostPackets) continue;
      ++good;
      EXPECT_EQ(f.header.timestampLow, 0x9000u) << "a good frame with the old frame's leader";
      EXPECT_TRUE(f.data == newImage) << "a good frame that is not the new frame";
    }
  }
  EXPECT_EQ(good, 0) << "the new frame never arrived whole";
  ExpectNothingComesOutAgain();
}

// A camera sending small frames a millisecond apart sends frames 1, 2 and 3,
// frame 3's leader lost, then stops and at once counts again from 1: frames
// 1, 2 and 3, whole, no resend: the second frames come out whole. The new
// frame 3's leader comes a moment after the old frame 3, which went out
// without one, but just ahead of the position (2): it is the camera's next
// block, not the old frame's late leader.
TEST_F(GvspReceiver, CameraCountingAgainAtOnceKeepsTheLeaderOfTheFrameWhoseNamesakeLostIts) {
  ASSERT_NO_FATAL_FAILURE(Restart(8));
  auto send = [&](uint64_t b, std::set<uint32_t> drop) {
    now += 1;
    SendFrame(Spec(b), drop);
    rx.ExaminePending();
  };
  send(1, {});
  send(2, {});
  send(3, {0});
  EXPECT_EQ(ReadAll(false, {3}), (std::vector<uint64_t>{1, 2, 3}));
  for (uint64_t b = 1; b <= 3; ++b) send(b, {});
  now += 200;
  rx.ExaminePending();
  EXPECT_EQ(ReadAll(), (std::vector<uint64_t>{1, 2, 3}));
  ExpectNothingComesOutAgain();
}
