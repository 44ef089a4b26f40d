// The receive thread's batch path on a real socket, without loss and without
// timing: packets are received straight into their node, guesses that miss
// (reordered, duplicated, stray and grown-node packets) are put right. Runs
// under the sanitizers with the unit tests.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "CGigEVisionGVSP.h"
#include "GvspTestStream.h"

#ifndef UDP_SEGMENT
#define UDP_SEGMENT 103
#endif

using namespace lm::gvsp;
using namespace lm::gvsp::test;

namespace {

struct Socket {
  Socket() {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Socket() { close(fd); }
  // Equal-size packets (the last may be shorter) as one UDP GSO datagram, which
  // a socket that asks for UDP GRO receives coalesced.
  bool SendCoalesced(uint16_t to, const std::vector<Packet>& packets) const {
    std::vector<uint8_t> bytes;
    for (const Packet& p : packets) bytes.insert(bytes.end(), p.begin(), p.end());
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(to);
    iovec v{bytes.data(), bytes.size()};
    alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(uint16_t))] = {};
    msghdr m{};
    m.msg_name = &a;
    m.msg_namelen = sizeof a;
    m.msg_iov = &v;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = IPPROTO_UDP;
    c->cmsg_type = UDP_SEGMENT;
    c->cmsg_len = CMSG_LEN(sizeof(uint16_t));
    const uint16_t segment = uint16_t(packets.front().size());
    std::memcpy(CMSG_DATA(c), &segment, sizeof segment);
    return sendmsg(fd, &m, 0) == ssize_t(bytes.size());
  }
  void SendTo(uint16_t to, const Packet& p) const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(to);
    sendto(fd, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  int fd;
  uint16_t port;
};

// A receiver taking the stream of `stream` on the socket path, in a ring of
// nodes as large as one frame of `image` bytes (larger packets make them grow).
void StartReceiver(CGigEVisionGVSP& rx, const Socket& stream, uint32_t payload, uint32_t image) {
  ASSERT_EQ(rx.InitResource(), LM_OK);
  rx.SetStreamSocket(stream.fd);
  rx.SetMaxPktDataSize(payload + kStandardHeaderLength);
  ASSERT_EQ(rx.SetBufferNode(4, image + 2048), LM_OK);
  // The sending thread is no camera: on a loaded machine it may stall inside a
  // frame for longer than the default block time-out, which would close the
  // frame as one that lost its end.
  rx.SetResendEnable(false, 0, 250);
  ASSERT_EQ(rx.Start(), LM_OK);
}

// Mono8 frames of 256 x 128, 1400 bytes a packet.
FrameSpec BatchFrames() {
  FrameSpec s;
  s.width = 256;
  s.height = 128;
  s.payloadPerPacket = 1400;
  return s;
}

// A receiver driven pass by pass (no thread of its own) on the clock `now`,
// for image frames of `s`.
void ReceiverOnClock(CGigEVisionGVSP& rx, const Socket& stream, int64_t& now, const FrameSpec& s) {
  ASSERT_EQ(rx.InitResource(), LM_OK);
  rx.SetStreamSocket(stream.fd);
  rx.SetClock([&now] { return now; });
  rx.SetMaxPktDataSize(s.payloadPerPacket + kStandardHeaderLength);
  rx.SetStreamFormat(kPayloadImage, kMono8);
}

// A receive thread on the socket path only, reading `clock`, for packets of
// `payload` bytes into nodes of `nodeBytes`; not started.
void ThreadOnClock(CGigEVisionGVSP& rx, const Socket& stream, std::function<int64_t()> clock, uint32_t payload,
                   uint32_t nodeBytes) {
  ASSERT_EQ(rx.InitResource(), LM_OK);
  rx.SetStreamSocket(stream.fd);
  rx.UseSocketPathOnly(true);
  rx.SetClock(std::move(clock));
  rx.SetMaxPktDataSize(payload + kStandardHeaderLength);
  ASSERT_EQ(rx.SetBufferNode(4, nodeBytes), LM_OK);
}

// The next camera frame handed out is block b, whole and byte-exact. A stray
// block (a stray packet's, far from the stream) may come out before it, never
// whole.
void ExpectWholeBlock(CGigEVisionGVSP& rx, std::vector<uint8_t>& buffer, uint64_t b, uint32_t image) {
  _LM_FRAME_HEADER_STRU_ h{};
  uint32_t length = 0;
  bool got = false;
  for (int wait = 0; wait < 50 && !got; ++wait) {
    got = rx.ReadOneFrame(buffer.data(), uint32_t(buffer.size()), &length, &h) == LM_OK;
    if (!got) rx.WaitForGvspEvent(100);
    const uint64_t id = (uint64_t(h.blockIdHigh) << 32) | h.blockIdLow;
    if (got && id != b && h.lostPackets != 0) got = false;  // a stray block, incomplete
  }
  ASSERT_TRUE(got) << "block " << b;
  EXPECT_EQ((uint64_t(h.blockIdHigh) << 32) | h.blockIdLow, b);
  EXPECT_EQ(h.lostPackets, 0u) << "block " << b;
  ASSERT_EQ(length, image);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + length, Pattern(b, image).begin())) << "block " << b;
}

struct InPlaceCase {
  const char* name;
  uint32_t payload;
  bool extended;
  bool shuffle;  // swaps, duplicates and stray packets of other blocks
};

class GvspInPlace : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(GvspInPlace, FramesAreExact) {
  const InPlaceCase& c = GetParam();
  FrameSpec s;
  s.width = 256;
  s.height = 128;
  s.extended = c.extended;
  s.payloadPerPacket = c.payload - (c.extended ? 12 : 0);
  const uint32_t image = s.width * s.height;
  Socket stream, camera;
  CGigEVisionGVSP rx;
  ASSERT_NO_FATAL_FAILURE(StartReceiver(rx, stream, c.payload, image));
  std::vector<uint8_t> buffer(image + 2048);
  uint64_t datagrams = 0;
  for (uint64_t b = 1; b <= 12; ++b) {
    s.blockId = b;
    auto packets = MakeFrame(s);
    std::vector<Packet> send(packets.begin(), packets.end());
    if (c.shuffle) {
      for (size_t i = 1; i + 2 < send.size(); i += 3) std::swap(send[i], send[i + 1]);
      send.insert(send.begin() + 3, packets[2]);
      std::vector<uint8_t> junk(100, 0xEE);
      if (b > 1) {  // a late copy from the block before
        FrameSpec old = s;
        old.blockId = b - 1;
        send.insert(send.begin() + 6, MakePayload(old, 1, junk.data(), 100));
      }
      // A stray id far ahead between two frames must not hold the next one back.
      FrameSpec stray = s;
      stray.blockId = b + 1000;
      send.push_back(MakePayload(stray, 4, junk.data(), 100));
    }
    // The leader alone first, so that the payload that follows is aimed at
    // the block's node (and makes it grow while received in place).
    camera.SendTo(stream.port, send[0]);
    for (int wait = 0; wait < 200 && rx.GetCounters().datagrams < datagrams + 1; ++wait) usleep(1000);
    for (size_t i = 1; i < send.size(); ++i) camera.SendTo(stream.port, send[i]);
    datagrams += send.size();
    ASSERT_NO_FATAL_FAILURE(ExpectWholeBlock(rx, buffer, b, image));
  }
  rx.SetStop();
  EXPECT_EQ(rx.StopThread(), LM_OK);
  EXPECT_GT(rx.GetCounters().receivedInPlace, 0u);
  // Only the strays far ahead are blocks of no camera.
  if (!c.shuffle) {
    EXPECT_EQ(rx.GetCounters().blocksRefused, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Receiver, GvspInPlace,
                         ::testing::Values(InPlaceCase{"standard", 1400, false, false},
                                           InPlaceCase{"large_packets_grow_the_node", 8000, false, false},
                                           InPlaceCase{"extended_shuffled", 1400, true, true},
                                           InPlaceCase{"large_packets_shuffled", 8000, false, true}),
                         [](const ::testing::TestParamInfo<InPlaceCase>& i) { return std::string(i.param.name); });

// A stray packet from the camera's address lends nothing to the packets after
// it: the camera's frames come out whole under their own ids, and each is
// still received in place. One extended packet in a stream of standard ids
// (forged, or stray); and a late packet of the camera's last acquisition
// before the first block of this one, a little ahead of it.
TEST(GvspInPlaceStray, StrayPacketLeavesLaterFramesTheirIdsAndInPlaceReceive) {
  struct Case {
    const char* name;
    uint64_t before;  // the frame the stray packet comes before
    uint64_t id;
    bool extended;
  } cases[] = {
      {"extended packet in a standard stream", 4, (5ull << 32) | 9, true},
      {"packet of the last acquisition before the first block", 1, 37, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameSpec s = BatchFrames();
    const uint32_t image = s.width * s.height;
    Socket stream, camera;
    CGigEVisionGVSP rx;
    ASSERT_NO_FATAL_FAILURE(StartReceiver(rx, stream, s.payloadPerPacket, image));
    std::vector<uint8_t> buffer(image + 2048);
    uint64_t datagrams = 0;
    auto send = [&](const Packet& p) {
      camera.SendTo(stream.port, p);
      ++datagrams;
    };
    for (uint64_t b = 1; b <= 6; ++b) {
      if (b == c.before) {
        FrameSpec stray = s;
        stray.blockId = c.id;
        stray.extended = c.extended;
        std::vector<uint8_t> junk(100, 0xEE);
        send(MakePayload(stray, 1, junk.data(), 100));
      }
      s.blockId = b;
      const auto packets = MakeFrame(s);
      // The leader alone first, so that the payload that follows is aimed at the block's node.
      send(packets[0]);
      for (int wait = 0; wait < 200 && rx.GetCounters().datagrams < datagrams; ++wait) usleep(1000);
      const uint64_t inPlace = rx.GetCounters().receivedInPlace;
      for (size_t i = 1; i < packets.size(); ++i) send(packets[i]);
      ASSERT_NO_FATAL_FAILURE(ExpectWholeBlock(rx, buffer, b, image));
      EXPECT_GT(rx.GetCounters().receivedInPlace, inPlace) << "block " << b;
    }
    rx.SetStop();
    EXPECT_EQ(rx.StopThread(), LM_OK);
  }
}

// A receiver for BatchFrames() on the clock `now`, resend on, driven pass by
// pass: what it asks for (block, first packet) and the frames it hands out
// (block, whole and byte-exact), with the reader fetching at each hand-out
// when `readAtOnce`.
class PassByPass {
 public:
  void Start(uint32_t nodes, bool readAtOnce) {
    ASSERT_NO_FATAL_FAILURE(ReceiverOnClock(rx, stream, now, s));
    rx.SetResendEnable(true, 100, 50);
    ASSERT_EQ(rx.SetBufferNode(nodes, image + 2048), LM_OK);
    rx.RegisterLostPacketCb(
        [](_LM_LOST_PACKET_INFO_* info, void* self) {
          static_cast<PassByPass*>(self)->asked.emplace_back(info->blockId, info->firstPacketId);
        },
        this);
    if (readAtOnce) rx.SetHandOutHook([this](const _LM_FRAME_HEADER_STRU_&) { Read(); });
  }
  std::vector<Packet> Frame(uint64_t id) const {
    FrameSpec f = s;
    f.blockId = id;
    return MakeFrame(f);
  }
  void Send(const std::vector<Packet>& packets, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) camera.SendTo(stream.port, packets[i]);
  }
  // Passes until `datagrams` are received (one pass at least).
  void Pass(int datagrams) {
    for (int i = 0; i < 100 && (i == 0 || datagrams > 0); ++i) {
      const int n = rx.ReceiveQueued();
      ASSERT_GE(n, 0);
      if (n == 0) usleep(1000);
      datagrams -= n;
    }
    ASSERT_LE(datagrams, 0) << "datagrams not received";
  }
  // `frame` up to packet head - 1, with a block of the camera's own in the
  // other node of two: far away, but seen sent (more of its packets than the
  // one it began with), it is taken for the camera's and is never given up
  // for room. The next batch is aimed at `frame` again, from packet head on.
  void BeginBesideAFarBlock(const std::vector<Packet>& frame, size_t head) {
    Send(frame, 0, head - 1);
    Send(Frame(1 + 0x4000), 0, 3);
    Send(frame, head - 1, head);
    ASSERT_NO_FATAL_FAILURE(Pass(int(head) + 3));
  }
  void Read() {
    _LM_FRAME_HEADER_STRU_ h{};
    uint32_t length = 0;
    while (rx.ReadOneFrame(m_buffer.data(), uint32_t(m_buffer.size()), &length, &h) == LM_OK) {
      const uint64_t id = (uint64_t(h.blockIdHigh) << 32) | h.blockIdLow;
      out.emplace_back(id, h.lostPackets == 0 && length == image &&
                               std::equal(m_buffer.begin(), m_buffer.begin() + image, Pattern(id, image).begin()));
    }
  }
  // The frames handed out of block `id`.
  std::vector<std::pair<uint64_t, bool>> Of(uint64_t id) const {
    std::vector<std::pair<uint64_t, bool>> r;
    for (const auto& f : out)
      if (f.first == id) r.push_back(f);
    return r;
  }

  const FrameSpec s = BatchFrames();
  const uint32_t image = s.width * s.height;
  Socket stream, camera;
  CGigEVisionGVSP rx;
  int64_t now = 1000;
  std::vector<std::pair<uint64_t, uint32_t>> asked;
  std::vector<std::pair<uint64_t, bool>> out;

 private:
  std::vector<uint8_t> m_buffer = std::vector<uint8_t>(image + 2048);
};

// A receive thread that gets to the socket late finds a frame's tail (aimed
// at its node and received there), its trailer and the whole next frame
// queued, and takes them in one batch. The frame goes out in the middle of the
// batch and its node is taken by the next frame: the places the batch aimed
// at belong to the frame before, and the next frame's own packets there are
// packets like any other. Driven pass by pass on a fake clock: the reader
// fetches each frame the moment it is out, or never (the ring then drops the
// unread frame for the next one, its other node held by a block in progress).
TEST(GvspInPlaceBatch, NodeTakenAgainWithinABatchGetsTheNextFramesOwnPackets) {
  for (const bool readAtOnce : {true, false}) {
    SCOPED_TRACE(readAtOnce ? "reader fetches at once" : "full ring drops the unread frame");
    PassByPass run;
    ASSERT_NO_FATAL_FAILURE(run.Start(readAtOnce ? 4 : 1, readAtOnce));
    const auto one = run.Frame(1);
    const auto two = run.Frame(2);
    const size_t head = 11;  // leader and payload 1..10: the rest is aimed at the node
    if (readAtOnce) {
      run.Send(one, 0, head);
      ASSERT_NO_FATAL_FAILURE(run.Pass(int(head)));
    } else {
      // The far block waits for its end when 2 closes it.
      ASSERT_NO_FATAL_FAILURE(run.BeginBesideAFarBlock(one, head));
    }
    const uint64_t inPlace = run.rx.GetCounters().receivedInPlace;
    // One batch: the tail of 1 (in place), its trailer, then all of 2.
    run.Send(one, head, one.size());
    run.Send(two, 0, two.size());
    ASSERT_NO_FATAL_FAILURE(run.Pass(int(one.size() - head + two.size())));
    EXPECT_GT(run.rx.GetCounters().receivedInPlace, inPlace) << "the tail of 1 was not received in place";
    // Anything still held goes out at its time-out.
    run.now += 51;
    ASSERT_NO_FATAL_FAILURE(run.Pass(0));
    run.Read();
    std::vector<std::pair<uint64_t, bool>> camera2 = run.Of(1);
    for (const auto& f : run.Of(2)) camera2.push_back(f);
    const std::vector<std::pair<uint64_t, bool>> want =
        readAtOnce ? std::vector<std::pair<uint64_t, bool>>{{1, true}, {2, true}}
                   : std::vector<std::pair<uint64_t, bool>>{{2, true}};
    EXPECT_EQ(camera2, want);
    for (const auto& a : run.asked) EXPECT_NE(a.first, 2u) << "packet " << a.second << " of 2 was asked for";
    if (!readAtOnce) {
      EXPECT_EQ(run.rx.GetCounters().framesDroppedUnread, 1u);
    }
  }
}

// The camera's next frame forces the frame being written out in the middle
// of a batch whose later slots still hold that frame's packets, received in
// place; the reader fetches it at once and the next frame begins in its node.
// Those places were aimed at the frame before: the next frame's packet of the
// same id, copied in before them, is its own, and the frame comes out whole.
TEST(GvspInPlaceBatch, NodeForcedOutWithPacketsStillToHandleLeavesTheNextFrameItsOwn) {
  PassByPass run;
  ASSERT_NO_FATAL_FAILURE(run.Start(1, true));
  const auto one = run.Frame(1);
  const auto two = run.Frame(2);
  const size_t head = 11;  // the batch is aimed at 1's packets 11, 12, 13 ...
  ASSERT_NO_FATAL_FAILURE(run.BeginBesideAFarBlock(one, head));
  // One batch: 2's leader (no node: 1 goes out as it stands and the reader
  // fetches it), 2's packet 13 (begins 2 in 1's node), 1's packet 13 (in its
  // aimed place, still to be handled), then the rest of 2.
  const size_t q = head + 2;
  const uint64_t inPlace = run.rx.GetCounters().receivedInPlace;
  run.Send(two, 0, 1);
  run.Send(two, q, q + 1);
  run.Send(one, q, q + 1);
  run.Send(two, 1, q);
  run.Send(two, q + 1, two.size());
  ASSERT_NO_FATAL_FAILURE(run.Pass(int(two.size()) + 1));
  EXPECT_GT(run.rx.GetCounters().receivedInPlace, inPlace) << "1's packet 13 was not received in place";
  // 2's leader, dropped for want of a node, answered.
  std::vector<Packet> leader{two[0]};
  PutBe16(leader[0].data(), kStatusResent);
  run.Send(leader, 0, 1);
  ASSERT_NO_FATAL_FAILURE(run.Pass(1));
  run.now += 51;
  ASSERT_NO_FATAL_FAILURE(run.Pass(0));
  run.Read();
  EXPECT_EQ(run.Of(2), (std::vector<std::pair<uint64_t, bool>>{{2, true}}));
  for (const auto& a : run.asked)
    EXPECT_FALSE(a.first == 2 && a.second != 0) << "2 was asked for from packet " << a.second;
}

// A receive thread that wakes late for a frame finds its leader with the
// packets after it queued. The leader is taken alone: it begins the block (in
// the buffer the reader lends, when it lends one), and the packets queued
// behind it are received in their places, not copied out of the batch.
TEST(GvspInPlaceBatch, PacketsQueuedBehindALeaderAreReceivedInPlace) {
  for (const bool lend : {true, false}) {
    SCOPED_TRACE(lend ? "into the reader's lent buffer" : "into the node");
    PassByPass run;
    ASSERT_NO_FATAL_FAILURE(run.Start(4, false));
    std::vector<uint8_t> buffer(run.image + 2048);
    if (lend) {
      ASSERT_TRUE(run.rx.LendBuffer(buffer.data(), uint32_t(buffer.size())));
    }
    const auto one = run.Frame(1);
    run.Send(one, 0, one.size());
    ASSERT_NO_FATAL_FAILURE(run.Pass(int(one.size())));
    // Every payload packet landed in its place; only leader and trailer did not.
    EXPECT_EQ(run.rx.GetCounters().receivedInPlace, one.size() - 2);
    _LM_FRAME_HEADER_STRU_ h{};
    uint32_t length = 0;
    ASSERT_EQ(run.rx.ReadOneFrame(buffer.data(), uint32_t(buffer.size()), &length, &h), LM_OK);
    if (lend) run.rx.TakeBackBuffer(buffer.data());
    EXPECT_EQ(h.lostPackets, 0u);
    ASSERT_EQ(length, run.image);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + length, Pattern(1, run.image).begin()));
    EXPECT_EQ(run.rx.GetCounters().framesInReaderBuffer, lend ? 1u : 0u);
  }
}

// A packet from another sender that lands where the batch aimed it (the
// camera's block and packet id, other bytes) is refused whole: what it wrote
// there is no packet that arrived. Here it comes just after the camera's own
// packet of that id, which came first out of order, and the frame is whole.
TEST(GvspInPlaceBatch, AnotherSendersPacketAtTheAimedPlaceIsNotTaken) {
  FrameSpec s = BatchFrames();
  const uint32_t image = s.width * s.height;
  Socket stream, camera, other;
  CGigEVisionGVSP rx;
  int64_t now = 1000;
  ASSERT_NO_FATAL_FAILURE(ReceiverOnClock(rx, stream, now, s));
  rx.SetResendEnable(true, 100, 50);
  ASSERT_EQ(rx.SetBufferNode(4, image + 2048), LM_OK);
  const auto packets = MakeFrame(s);
  for (size_t i = 0; i < 4; ++i) camera.SendTo(stream.port, packets[i]);
  for (int i = 0; i < 100 && rx.GetCounters().datagrams < 4; ++i) rx.ReceiveQueued();
  ASSERT_EQ(rx.GetCounters().datagrams, 4u);
  // The batch is aimed at packets 4, 5, 6 ...: the camera's 5, the other
  // sender's 5 (in its aimed place), the camera's 4, the rest.
  std::vector<uint8_t> junk(s.payloadPerPacket, 0xEE);
  camera.SendTo(stream.port, packets[5]);
  other.SendTo(stream.port, MakePayload(s, 5, junk.data(), uint32_t(junk.size())));
  camera.SendTo(stream.port, packets[4]);
  for (size_t i = 6; i < packets.size(); ++i) camera.SendTo(stream.port, packets[i]);
  for (int i = 0; i < 100 && rx.GetCounters().refused + rx.GetCounters().datagrams < packets.size() + 1; ++i)
    rx.ReceiveQueued();
  EXPECT_EQ(rx.GetCounters().refused, 1u);
  std::vector<uint8_t> buffer(image + 2048);
  _LM_FRAME_HEADER_STRU_ h{};
  uint32_t length = 0;
  ASSERT_EQ(rx.ReadOneFrame(buffer.data(), uint32_t(buffer.size()), &length, &h), LM_OK);
  EXPECT_EQ(h.lostPackets, 0u);
  ASSERT_EQ(length, image);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + image, Pattern(1, image).begin()));
}

// A stray packet of the other id format (a 20-byte header in a stream of
// 8-byte ones), refused, between a frame's packets: the places the next batch
// aims at are those of the frame's own packets, so nothing it received is
// overwritten.
TEST(GvspInPlaceBatch, StrayOfTheOtherIdFormatLeavesTheAimedPlaces) {
  FrameSpec s = BatchFrames();
  const uint32_t image = s.width * s.height;
  Socket stream, camera;
  CGigEVisionGVSP rx;
  int64_t now = 1000;
  ASSERT_NO_FATAL_FAILURE(ReceiverOnClock(rx, stream, now, s));
  ASSERT_EQ(rx.SetBufferNode(4, image + 2048), LM_OK);
  const auto packets = MakeFrame(s);
  auto pass = [&](uint64_t datagrams) {
    for (int i = 0; i < 100 && rx.GetCounters().receives < datagrams; ++i) rx.ReceiveQueued();
    ASSERT_EQ(rx.GetCounters().receives, datagrams);
  };
  for (size_t i = 0; i < 3; ++i) camera.SendTo(stream.port, packets[i]);
  ASSERT_NO_FATAL_FAILURE(pass(3));
  // A leader of a payload type the stream does not carry: refused.
  FrameSpec stray = s;
  stray.blockId = (5ull << 32) | 9;
  stray.extended = true;
  Packet leader = MakeLeader(stray);
  PutBe16(leader.data() + kExtendedHeaderLength + 2, kPayloadJpeg);
  camera.SendTo(stream.port, leader);
  ASSERT_NO_FATAL_FAILURE(pass(4));
  for (size_t i = 3; i < packets.size(); ++i) camera.SendTo(stream.port, packets[i]);
  ASSERT_NO_FATAL_FAILURE(pass(uint64_t(packets.size()) + 1));
  std::vector<uint8_t> buffer(image + 2048);
  _LM_FRAME_HEADER_STRU_ h{};
  uint32_t length = 0;
  ASSERT_EQ(rx.ReadOneFrame(buffer.data(), uint32_t(buffer.size()), &length, &h), LM_OK);
  EXPECT_EQ(h.lostPackets, 0u);
  ASSERT_EQ(length, image);
  const std::vector<uint8_t> want = Pattern(1, image);
  size_t at = 0;
  while (at < image && buffer[at] == want[at]) ++at;
  EXPECT_EQ(at, image) << "bytes differ from offset " << at;
}

// A reader waiting for a frame lends its buffer: the payload packets of the
// next frame are received straight into it, so the frame is there before the
// reader reads it and reading copies nothing. A lent buffer smaller than the
// frame is never written past (the frame moves to the node's own memory), and
// a node that grows while packets of the batch sit in the lent buffer takes
// them along. Driven pass by pass: the leader alone, then the rest in a batch.
TEST(GvspInPlaceLending, FrameIsReceivedStraightIntoTheLentBuffer) {
  struct Case {
    const char* name;
    uint32_t payload;
    bool halfBuffer;  // lend half a frame
    bool intoBuffer;  // the frame stays in the lent buffer
  } cases[] = {
      {"frame buffer", 1400, false, true},
      {"half a frame", 1400, true, false},
      {"packets larger than the node grows it", 8000, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameSpec s = BatchFrames();
    s.payloadPerPacket = c.payload;
    const uint32_t image = s.width * s.height;
    Socket stream, camera;
    CGigEVisionGVSP rx;
    int64_t now = 1000;
    ASSERT_NO_FATAL_FAILURE(ReceiverOnClock(rx, stream, now, s));
    ASSERT_EQ(rx.SetBufferNode(4, image + 2048), LM_OK);
    std::vector<uint8_t> lent(image + 2048, 0x77);
    const uint32_t lentSize = c.halfBuffer ? image / 2 : uint32_t(lent.size());
    ASSERT_TRUE(rx.LendBuffer(lent.data(), lentSize));
    const auto packets = MakeFrame(s);
    auto pass = [&](uint64_t datagrams) {
      for (int i = 0; i < 100 && rx.GetCounters().datagrams < datagrams; ++i)
        if (rx.ReceiveQueued() == 0) usleep(1000);
      ASSERT_EQ(rx.GetCounters().datagrams, datagrams);
    };
    camera.SendTo(stream.port, packets[0]);
    ASSERT_NO_FATAL_FAILURE(pass(1));
    for (size_t i = 1; i < packets.size(); ++i) camera.SendTo(stream.port, packets[i]);
    ASSERT_NO_FATAL_FAILURE(pass(packets.size()));
    EXPECT_GT(rx.GetCounters().receivedInPlace, 0u);
    EXPECT_TRUE(std::all_of(lent.begin() + lentSize, lent.end(), [](uint8_t b) { return b == 0x77; }))
        << "written past the lent bytes";
    const std::vector<uint8_t> want = Pattern(1, image);
    if (c.intoBuffer) {
      EXPECT_TRUE(std::equal(want.begin(), want.end(), lent.begin())) << "the frame is not in the lent buffer";
    }
    std::vector<uint8_t> own(image + 2048);
    std::vector<uint8_t>& into = c.intoBuffer ? lent : own;
    _LM_FRAME_HEADER_STRU_ h{};
    uint32_t length = 0;
    ASSERT_EQ(rx.ReadOneFrame(into.data(), uint32_t(into.size()), &length, &h), LM_OK);
    rx.TakeBackBuffer(lent.data());
    EXPECT_EQ(h.lostPackets, 0u);
    ASSERT_EQ(length, image);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), into.begin())) << "the frame read is not the camera's";
    EXPECT_EQ(rx.GetCounters().framesInReaderBuffer, c.intoBuffer ? 1u : 0u);
  }
}

// The receive thread waits for packets only until a block falls due. A clock
// that holds the thread at the start of a pass (where it reads the time the
// wait is judged from) is set to a millisecond before a frame that lost its
// trailer falls due at the silence: the frame comes out after that
// millisecond, not after the thread's longest wait (100 ms), on every try.
TEST(GvspReceiveThread, WaitEndsWhenTheNextBlockFallsDue) {
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    int64_t now = 1000;
    bool hold = false, waiting = false;
    int64_t Read() {
      std::unique_lock<std::mutex> l(m);
      if (hold) {
        waiting = true;
        cv.notify_all();
        cv.wait(l, [this] { return !hold; });
        waiting = false;
      }
      return now;
    }
  } gate;
  FrameSpec s;
  s.payloadPerPacket = 1400;
  Socket stream, camera;
  CGigEVisionGVSP rx;
  ASSERT_NO_FATAL_FAILURE(
      ThreadOnClock(rx, stream, [&gate] { return gate.Read(); }, s.payloadPerPacket, 64 * 48 + 2048));
  std::mutex outMutex;
  std::condition_variable outCv;
  int out = 0;
  std::chrono::steady_clock::time_point outAt;
  rx.SetHandOutHook([&](const _LM_FRAME_HEADER_STRU_&) {
    std::lock_guard<std::mutex> l(outMutex);
    ++out;
    outAt = std::chrono::steady_clock::now();
    outCv.notify_all();
  });
  ASSERT_EQ(rx.Start(), LM_OK);
  int64_t fastest = INT64_MAX;
  uint64_t datagrams = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    s.blockId = uint64_t(attempt) + 1;
    const auto packets = MakeFrame(s);
    const int64_t sentAt = 1000 + attempt * 10000;
    {
      std::lock_guard<std::mutex> l(gate.m);
      gate.now = sentAt;
    }
    for (size_t i = 0; i + 1 < packets.size(); ++i) camera.SendTo(stream.port, packets[i]);  // the trailer is lost
    datagrams += packets.size() - 1;
    for (int wait = 0; wait < 2000 && rx.GetCounters().datagrams < datagrams; ++wait) usleep(1000);
    ASSERT_EQ(rx.GetCounters().datagrams, datagrams);
    std::unique_lock<std::mutex> l(gate.m);
    gate.hold = true;
    gate.cv.wait(l, [&gate] { return gate.waiting; });
    // Silent for more than the block time-out (none set: 50 ms) at sentAt + 51.
    gate.now = sentAt + CGigEVisionGVSP::kDefaultBlockTimeoutMs;
    gate.hold = false;
    const auto released = std::chrono::steady_clock::now();
    gate.cv.notify_all();
    l.unlock();
    std::unique_lock<std::mutex> o(outMutex);
    ASSERT_TRUE(outCv.wait_for(o, std::chrono::seconds(5), [&] { return out == attempt + 1; }))
        << "frame " << s.blockId << " never came out";
    fastest = std::min<int64_t>(
        fastest, std::chrono::duration_cast<std::chrono::milliseconds>(outAt - released).count());
  }
  rx.SetStop();
  rx.StopThread();
  EXPECT_LT(fastest, 50) << "the thread waited its whole read period";
}

// Packets swapped by the network, the one behind taken by the receive call
// after the one ahead: it is still queued when that call begins, however long
// the thread is held up in it (here every clock read is 10 ms after the one
// before). That call waited for nothing: the packet is the block's own, not
// one sent after a pause (resend off, so nothing answers for it). The receive
// thread is held at its first clock read until the packets up to the swap are
// queued, and at its second until the rest are.
struct SwapCase {
  const char* name;
  // Packets swapAt and swapAt + 1 change places; the first call takes those up to the swap.
  size_t swapAt;
};

class GvspSwapAcrossCalls : public ::testing::TestWithParam<SwapCase> {};

TEST_P(GvspSwapAcrossCalls, PacketBehindIsTheBlocksOwn) {
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    const std::thread::id test = std::this_thread::get_id();
    int64_t now = 1000;
    int held = 0, released = 0;
    int64_t Read() {
      std::unique_lock<std::mutex> l(m);
      if (held < 2 && std::this_thread::get_id() != test) {
        ++held;
        cv.notify_all();
        cv.wait(l, [this] { return released >= held; });
      }
      return now += 10;
    }
  } gate;
  FrameSpec s;
  s.width = 64;
  s.height = 208;
  s.payloadPerPacket = 200;  // 67 payload packets: leader 0, 1..67, trailer 68
  s.blockId = 1;
  const uint32_t image = s.width * s.height;
  auto packets = MakeFrame(s);
  ASSERT_EQ(packets.size(), 69u);
  const size_t k = GetParam().swapAt;
  std::swap(packets[k], packets[k + 1]);
  Socket stream, camera;
  CGigEVisionGVSP rx;
  ASSERT_NO_FATAL_FAILURE(ThreadOnClock(rx, stream, [&gate] { return gate.Read(); }, s.payloadPerPacket, image + 2048));
  rx.SetResendEnable(false, 0, 50);
  ASSERT_EQ(rx.Start(), LM_OK);
  for (int step = 1; step <= 2; ++step) {
    std::unique_lock<std::mutex> l(gate.m);
    ASSERT_TRUE(gate.cv.wait_for(l, std::chrono::seconds(5), [&gate, step] { return gate.held == step; }))
        << "the receive thread never read the clock (" << step << ")";
    const size_t from = step == 1 ? 0 : k + 1, to = step == 1 ? k + 1 : packets.size();
    for (size_t i = from; i < to; ++i) camera.SendTo(stream.port, packets[i]);
    gate.released = step;
    gate.cv.notify_all();
  }
  std::vector<uint8_t> buffer(image + 2048);
  ASSERT_NO_FATAL_FAILURE(ExpectWholeBlock(rx, buffer, 1, image));
  EXPECT_EQ(rx.GetCounters().refused, 0u);
  rx.SetStop();
  rx.StopThread();
}

INSTANTIATE_TEST_SUITE_P(GvspReceiveThread, GvspSwapAcrossCalls,
                         ::testing::Values(SwapCase{"past_a_full_batch", 63}, SwapCase{"after_a_short_batch", 11}),
                         [](const ::testing::TestParamInfo<SwapCase>& i) { return std::string(i.param.name); });

// Runs of packets that the kernel hands over as one coalesced datagram (UDP
// GRO; sent here as UDP GSO over loopback): each packet is taken apart from
// the run, most land in place, and runs that are out of order, repeated or
// shorter than aimed for are put right.
struct CoalescedCase {
  const char* name;
  uint32_t payload;
  bool extended;
  uint32_t run;     // packets per coalesced datagram
  bool disorder;    // two packets swapped in every run, and the first run sent twice
};

class GvspCoalesced : public ::testing::TestWithParam<CoalescedCase> {};

TEST_P(GvspCoalesced, FramesAreExact) {
  const CoalescedCase& c = GetParam();
  FrameSpec s;
  s.width = 512;
  s.height = 256;
  s.extended = c.extended;
  s.payloadPerPacket = c.payload - (c.extended ? 12 : 0);
  const uint32_t image = s.width * s.height;
  Socket stream, camera;
  {
    s.blockId = 1;
    auto probe = MakeFrame(s);
    int on = 1;
    if (setsockopt(stream.fd, IPPROTO_UDP, UDP_GRO, &on, sizeof on) != 0 ||
        !camera.SendCoalesced(stream.port, {probe[1], probe[2]}))
      GTEST_SKIP() << "no UDP GSO/GRO here";
    uint8_t drain[0x10000];
    while (recv(stream.fd, drain, sizeof drain, MSG_DONTWAIT) > 0) {}
  }
  CGigEVisionGVSP rx;
  ASSERT_NO_FATAL_FAILURE(StartReceiver(rx, stream, c.payload, image));
  std::vector<uint8_t> buffer(image + 2048);
  uint64_t datagrams = 0;
  for (uint64_t b = 1; b <= 6; ++b) {
    s.blockId = b;
    auto packets = MakeFrame(s);
    // The leader alone first, so that the runs after it are aimed at the node.
    camera.SendTo(stream.port, packets[0]);
    for (int wait = 0; wait < 200 && rx.GetCounters().datagrams < datagrams + 1; ++wait) usleep(1000);
    const size_t trailer = packets.size() - 1;
    for (size_t first = 1; first < trailer; first += c.run) {
      std::vector<Packet> run(packets.begin() + first, packets.begin() + std::min(first + c.run, trailer));
      // A short last payload packet may only end a run.
      if (run.size() > 1 && run.back().size() != run.front().size()) {
        ASSERT_TRUE(camera.SendCoalesced(stream.port, std::vector<Packet>(run.begin(), run.end() - 1)));
        camera.SendTo(stream.port, run.back());
        datagrams += run.size();
        continue;
      }
      if (c.disorder && run.size() > 3) std::swap(run[1], run[2]);
      ASSERT_TRUE(camera.SendCoalesced(stream.port, run));
      datagrams += run.size();
      if (c.disorder && first == 1) {
        ASSERT_TRUE(camera.SendCoalesced(stream.port, run));
        datagrams += run.size();
      }
    }
    camera.SendTo(stream.port, packets[trailer]);
    datagrams += 2;
    ASSERT_NO_FATAL_FAILURE(ExpectWholeBlock(rx, buffer, b, image));
  }
  rx.SetStop();
  EXPECT_EQ(rx.StopThread(), LM_OK);
  const GvspCounters counters = rx.GetCounters();
  EXPECT_EQ(counters.datagrams, datagrams);
  EXPECT_EQ(counters.blocksRefused, 0u);
  EXPECT_LT(counters.receives * 2, counters.datagrams);  // they did come coalesced
  if (c.disorder)
    EXPECT_GT(counters.receivedInPlace, 0u);
  else
    EXPECT_GT(counters.receivedInPlace * 2, counters.datagrams);
}

INSTANTIATE_TEST_SUITE_P(Receiver, GvspCoalesced,
                         ::testing::Values(CoalescedCase{"standard", 1400, false, 40, false},
                                           CoalescedCase{"short_runs", 1400, false, 5, false},
                                           CoalescedCase{"extended_disordered", 1400, true, 40, true},
                                           CoalescedCase{"large_packets_disordered", 8000, false, 7, true}),
                         [](const ::testing::TestParamInfo<CoalescedCase>& i) { return std::string(i.param.name); });

}  // namespace
