// The packet ring's walk over crafted TPACKET_V3 blocks: which frames reach
// the stream as datagrams and which are refused for a length or field that
// does not hold.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CGvspPacketRing.h"

using namespace lm::gvsp;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint32_t kHostIp = 0x0A000102;    // 10.0.1.2
constexpr uint32_t kCameraIp = 0x0A000101;  // 10.0.1.1
constexpr uint16_t kStreamPort = 50000;
constexpr uint16_t kCameraPort = 20202;
// kIp and kUdp are the lengths of an IPv4 header without options and of a UDP header, so a
// datagram's payload starts at byte 28.
constexpr uint32_t kIp = 20, kUdp = 8;

// Writes the low 16 bits of v in network (big-endian) order, high byte first: Put16(p, 0x4000)
// stores 0x40 then 0x00.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
// Two Put16 calls, high half first, so the whole 32-bit value lands big-endian as the IPv4 header
// expects.
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v >> 16);
  Put16(p + 2, v);
}

// An IPv4/UDP datagram to the stream carrying payload bytes 0, 1, 2, ...
Bytes Datagram(uint32_t payload) {
  // For Datagram(100) the vector holds 128 bytes: the IPv4 total length is 128 and the UDP length
  // 108; the header and UDP checksums stay 0.
  Bytes d(kIp + kUdp + payload);
  // Version 4 with a header length of 5 words (20 bytes); the cases that spoil byte 0 test the
  // version and header-length checks.
  d[0] = 0x45;
  Put16(&d[2], uint32_t(d.size()));
  Put16(&d[6], 0x4000);  // don't fragment
  // Time to live 64 and protocol 17 (UDP); the TCP case turns byte 9 into 6.
  d[8] = 64;
  d[9] = 17;
  Put32(&d[12], kCameraIp);
  Put32(&d[16], kHostIp);
  Put16(&d[kIp], kCameraPort);
  Put16(&d[kIp + 2], kStreamPort);
  Put16(&d[kIp + 4], kUdp + payload);
  // Payload byte i holds i mod 256, so a segment's first byte tells its offset in the datagram.
  for (uint32_t i = 0; i < payload; ++i) d[kIp + kUdp + i] = uint8_t(i);
  return d;
}

struct Frame {
  Bytes bytes;         // from the IPv4 header on
  // A positive delta makes tp_len exceed tp_snaplen, which is how the ring marks a frame it cut
  // short.
  int64_t lenDelta = 0;  // tp_len - tp_snaplen
  Bytes vnet;          // virtio-net header, when the ring has them
};

constexpr uint32_t kFirst = 48;  // offset of the first frame in the block
constexpr uint32_t kMac = 80;    // of the frame's Ethernet header within the frame
constexpr uint32_t kEthernet = 14;

// A retired block holding the frames, chained as the kernel lays them out.
Bytes Block(const std::vector<Frame>& frames, size_t size = 1 << 16) {
  // The block starts zero-filled, so the Ethernet addresses, the padding between frames and any
  // unwritten header field are 0.
  Bytes b(size);
  tpacket_block_desc d{};
  d.version = TPACKET_V3;
  d.hdr.bh1.block_status = TP_STATUS_USER;
  d.hdr.bh1.num_pkts = uint32_t(frames.size());
  d.hdr.bh1.offset_to_first_pkt = kFirst;
  size_t at = kFirst;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    tpacket3_hdr h{};
    // The snap length counts from tp_mac: the 14-byte Ethernet header plus every byte of f.bytes,
    // padding included.
    h.tp_snaplen = uint32_t(kEthernet + f.bytes.size());
    h.tp_len = uint32_t(int64_t(h.tp_snaplen) + f.lenDelta);
    h.tp_mac = kMac;
    h.tp_net = kMac + kEthernet;
    // Each frame's stride is its header area plus data, rounded up to 16. Example: Datagram(100)
    // gives 80 + 14 + 128 = 222, rounded to 224.
    const size_t next = (kMac + kEthernet + f.bytes.size() + 15) / 16 * 16;
    // The last frame's next offset is 0, so only num_pkts tells the walk where the chain ends.
    h.tp_next_offset = i + 1 < frames.size() ? uint32_t(next) : 0;
    std::memcpy(&b[at], &h, sizeof h);
    // Byte 12 of the Ethernet header is the high byte of the EtherType; with byte 13 left 0 it
    // reads 0x0800, IPv4.
    b[at + kMac + 12] = 0x08;  // IPv4
    std::memcpy(&b[at + kMac + kEthernet], f.bytes.data(), f.bytes.size());
    // The virtio-net header sits right before the Ethernet header, in the space between the
    // tpacket3_hdr and kMac.
    if (!f.vnet.empty()) std::memcpy(&b[at + kMac - f.vnet.size()], f.vnet.data(), f.vnet.size());
    at += next;
  }
  // blk_len ends at the last frame's rounded end; the descriptor is copied in only after the loop,
  // once this length is known.
  d.hdr.bh1.blk_len = uint32_t(at);
  std::memcpy(b.data(), &d, sizeof d);
  return b;
}

struct Seen {
  std::vector<Bytes> payloads;
  uint32_t sourceIp = 0;
  uint16_t sourcePort = 0;
};

// Matches the walk's callback shape. It copies the payload because p points into the block, and it
// keeps only the latest source address and port.
void Collect(void* user, const uint8_t* p, uint32_t n, uint32_t ip, uint16_t port) {
  auto* s = static_cast<Seen*>(user);
  s->payloads.emplace_back(p, p + n);
  s->sourceIp = ip;
  s->sourcePort = port;
}

// The source fields keep the defaults of Target; the source-filter test sets them itself.
CGvspPacketRing::Target StreamTarget(bool vnet = false) {
  CGvspPacketRing::Target t;
  t.ip = kHostIp;
  t.port = kStreamPort;
  t.vnetHeader = vnet;
  return t;
}

// Gso type goes in byte 1 and gso size in bytes 4-5, in host order unlike the network headers,
// following the virtio-net header layout.
Bytes Vnet(uint8_t gsoType, uint16_t gsoSize) {
  Bytes v(CGvspPacketRing::kVnetHeaderLength, 0);
  v[1] = gsoType;
  std::memcpy(&v[4], &gsoSize, sizeof gsoSize);  // the host's byte order
  return v;
}

struct DatagramCase {
  const char* name;
  std::function<void(Frame&)> spoil;
  uint32_t datagrams;  // 0: refused
};

TEST(GvspPacketRing, WalksWellFormedDatagramsAndRefusesEveryBadLength) {
  const DatagramCase cases[] = {
      {"well formed", [](Frame&) {}, 1},
      {"ethernet padding after the datagram", [](Frame& f) { f.bytes.resize(f.bytes.size() + 6, 0); }, 1},
      {"empty payload", [](Frame& f) { f.bytes = Datagram(0); }, 1},
      {"cut short by the ring (snaplen < len)", [](Frame& f) { f.lenDelta = 100; }, 0},
      {"shorter than an IPv4 header", [](Frame& f) { f.bytes.resize(19); }, 0},
      {"IPv6", [](Frame& f) { f.bytes[0] = 0x65; }, 0},
      {"header length 16", [](Frame& f) { f.bytes[0] = 0x44; }, 0},
      {"header length 60 past the datagram", [](Frame& f) { f.bytes = Datagram(0); f.bytes[0] = 0x4F; }, 0},
      {"total length past the frame", [](Frame& f) { Put16(&f.bytes[2], uint32_t(f.bytes.size() + 1)); }, 0},
      {"total length shorter than the UDP header", [](Frame& f) { Put16(&f.bytes[2], kIp + 7); }, 0},
      {"more fragments", [](Frame& f) { Put16(&f.bytes[6], 0x2000); }, 0},
      {"fragment offset", [](Frame& f) { Put16(&f.bytes[6], 0x0010); }, 0},
      {"TCP", [](Frame& f) { f.bytes[9] = 6; }, 0},
      {"to another address", [](Frame& f) { Put32(&f.bytes[16], kHostIp + 1); }, 0},
      {"to another port", [](Frame& f) { Put16(&f.bytes[kIp + 2], kStreamPort + 1); }, 0},
      {"UDP length below its header", [](Frame& f) { Put16(&f.bytes[kIp + 4], 7); }, 0},
      {"UDP length past the IPv4 datagram", [](Frame& f) { Put16(&f.bytes[kIp + 4], kUdp + 101); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case spoils a fresh, well-formed datagram carrying 100 payload bytes.
    Frame f{Datagram(100), 0, {}};
    c.spoil(f);
    const Bytes block = Block({f});
    Seen seen;
    const auto r = CGvspPacketRing::WalkBlock(block.data(), block.size(), StreamTarget(), &Collect, &seen);
    EXPECT_EQ(r.datagrams, c.datagrams);
    // A block with a single frame either delivers it or refuses it, so the two counts always sum
    // to 1.
    EXPECT_EQ(r.refused, 1 - c.datagrams);
    ASSERT_EQ(seen.payloads.size(), c.datagrams);
    if (c.datagrams) {
      // The expected payload is cut by the UDP length, not the frame size: in the padding case the
      // 6 extra bytes are left out and 100 remain.
      const uint32_t udpLength = uint32_t(f.bytes[kIp + 4]) << 8 | f.bytes[kIp + 5];
      Bytes expected(f.bytes.begin() + kIp + kUdp, f.bytes.begin() + kIp + udpLength);
      EXPECT_EQ(seen.payloads[0], expected);
      EXPECT_EQ(seen.sourceIp, kCameraIp);
      EXPECT_EQ(seen.sourcePort, kCameraPort);
    }
  }
}

// With the camera known, only its address (and, once learnt, its stream port) passes.
TEST(GvspPacketRing, OnlyTheCamerasDatagramsPassOnceItIsKnown) {
  const struct {
    const char* name;
    uint32_t sourceIp;
    uint16_t sourcePort;
    uint32_t fromIp;
    uint16_t fromPort;
    uint32_t datagrams;
  } cases[] = {
      {"no source known", 0, 0, kCameraIp + 7, kCameraPort, 1},
      {"the camera", kCameraIp, 0, kCameraIp, kCameraPort, 1},
      {"another host on the link", kCameraIp, 0, kCameraIp + 1, kCameraPort, 0},
      {"the camera's stream port", kCameraIp, kCameraPort, kCameraIp, kCameraPort, 1},
      {"the camera's address, another port", kCameraIp, kCameraPort, kCameraIp, kCameraPort + 1, 0},
  };
  // Each case rewrites the datagram's source address and source port and sets the target's
  // expected source; 0 in a target field means nothing is known yet.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CGvspPacketRing::Target target = StreamTarget();
    target.sourceIp = c.sourceIp;
    target.sourcePort = c.sourcePort;
    Frame f{Datagram(100), 0, {}};
    Put32(&f.bytes[12], c.fromIp);
    Put16(&f.bytes[kIp], c.fromPort);
    const Bytes block = Block({f});
    Seen seen;
    const auto r = CGvspPacketRing::WalkBlock(block.data(), block.size(), target, &Collect, &seen);
    EXPECT_EQ(r.datagrams, c.datagrams);
    EXPECT_EQ(r.refused, 1 - c.datagrams);
  }
}

TEST(GvspPacketRing, SplitsASenderCoalescedDatagramBySegmentSize) {
  struct Case {
    const char* name;
    uint8_t gsoType;
    uint16_t gsoSize;
    std::vector<size_t> sizes;  // empty: refused
  };
  const Case cases[] = {
      {"not coalesced", 0, 0, {2500}},
      {"UDP segments of 1000", 5, 1000, {1000, 1000, 500}},
      {"segment as large as the datagram", 5, 2500, {2500}},
      {"TCP segmentation on a UDP datagram", 1, 1000, {}},
      {"segment size 0", 5, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // StreamTarget(true) tells the walk that every frame carries a virtio-net header in front of
    // its Ethernet header.
    const Bytes block = Block({Frame{Datagram(2500), 0, Vnet(c.gsoType, c.gsoSize)}});
    Seen seen;
    const auto r = CGvspPacketRing::WalkBlock(block.data(), block.size(), StreamTarget(true), &Collect, &seen);
    EXPECT_EQ(r.refused, c.sizes.empty() ? 1u : 0u);
    ASSERT_EQ(seen.payloads.size(), c.sizes.size());
    size_t offset = 0;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      ASSERT_EQ(seen.payloads[i].size(), c.sizes[i]);
      // Because payload byte i is i mod 256, segment i starts with its offset mod 256. With
      // segments of 1000 the first bytes are 0, 232 (1000 mod 256) and 208 (2000 mod 256).
      EXPECT_EQ(seen.payloads[i][0], uint8_t(offset)) << "segment " << i;
      offset += c.sizes[i];
    }
  }
}

TEST(GvspPacketRing, BlockDescriptorsThatPointOutsideTheBlockStopTheWalk) {
  const std::vector<Frame> three = {Frame{Datagram(10), 0, {}}, Frame{Datagram(20), 0, {}}, Frame{Datagram(30), 0, {}}};
  struct Case {
    const char* name;
    std::function<void(Bytes&)> spoil;
    uint32_t datagrams, refused;
  };
  // desc gives the block descriptor; second follows the first frame's tp_next_offset, so a case
  // can spoil the middle frame.
  auto desc = [](Bytes& b) { return reinterpret_cast<tpacket_block_desc*>(b.data()); };
  auto second = [](Bytes& b) {
    const auto* first = reinterpret_cast<tpacket3_hdr*>(&b[kFirst]);
    return reinterpret_cast<tpacket3_hdr*>(&b[kFirst + first->tp_next_offset]);
  };
  // Example of the short block length: Datagram(10) is 38 bytes, so frame one needs 80 + 14 + 38 =
  // 132, rounded to 144, and ends at 192. That fits within kFirst + 150 = 198, but frame two
  // starting at 192 does not, which leaves 1 delivered and 2 refused.
  const Case cases[] = {
      {"intact", [](Bytes&) {}, 3, 0},
      {"more packets counted than chained", [&](Bytes& b) { desc(b)->hdr.bh1.num_pkts = 5; }, 3, 2},
      {"first packet inside the descriptor", [&](Bytes& b) { desc(b)->hdr.bh1.offset_to_first_pkt = 8; }, 0, 3},
      {"first packet past the block", [&](Bytes& b) { desc(b)->hdr.bh1.offset_to_first_pkt = 1u << 20; }, 0, 3},
      {"block length shorter than its packets", [&](Bytes& b) { desc(b)->hdr.bh1.blk_len = kFirst + 150; }, 1, 2},
      {"next offset past the block", [&](Bytes& b) { second(b)->tp_next_offset = 1u << 30; }, 2, 1},
      {"frame data past the block", [&](Bytes& b) { second(b)->tp_mac = 0xFFF0; }, 2, 1},
      {"frame data inside its header", [&](Bytes& b) { second(b)->tp_mac = 4; }, 2, 1},
      {"snap length past the block", [&](Bytes& b) { second(b)->tp_snaplen = 0xFFFFFFF0u; }, 2, 1},
      {"network header before the frame", [&](Bytes& b) { second(b)->tp_net = second(b)->tp_mac - 1; }, 2, 1},
      {"network header past the frame",
       [&](Bytes& b) { second(b)->tp_net = second(b)->tp_mac + second(b)->tp_snaplen + 1; }, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes block = Block(three);
    c.spoil(block);
    Seen seen;
    const auto r = CGvspPacketRing::WalkBlock(block.data(), block.size(), StreamTarget(), &Collect, &seen);
    EXPECT_EQ(r.datagrams, c.datagrams);
    EXPECT_EQ(r.refused, c.refused);
    EXPECT_EQ(seen.payloads.size(), c.datagrams);
  }
  // A buffer shorter than a block descriptor holds nothing.
  const Bytes tiny(8, 0xFF);
  // An 8-byte buffer is smaller than a block descriptor, so no callback runs and a null user
  // pointer is never touched.
  const auto r = CGvspPacketRing::WalkBlock(tiny.data(), tiny.size(), StreamTarget(), &Collect, nullptr);
  EXPECT_EQ(r.datagrams + r.refused, 0u);
}

// The ring is opened only for a socket bound to an address of an Ethernet
// interface of the caller's namespace; these are refused before any packet
// socket exists.
TEST(GvspPacketRing, OpensForNoSocketItCannotTieToOneInterface) {
  struct Case {
    const char* name;
    bool bind;
    uint32_t address;
  };
  const Case cases[] = {
      {"unbound", false, 0},
      {"bound to any address", true, INADDR_ANY},
      {"bound to loopback", true, INADDR_LOOPBACK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh socket per case, closed at the end of each loop pass.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(c.address);
    if (c.bind) {
      ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    CGvspPacketRing ring;
    const char* why = nullptr;
    // Open refuses the socket and, through the second argument, gives a reason that is not null.
    EXPECT_FALSE(ring.Open(fd, &why));
    EXPECT_FALSE(ring.IsOpen());
    EXPECT_NE(why, nullptr);
    close(fd);
  }
  CGvspPacketRing ring;
  // An invalid descriptor is refused too, here through Open's default second argument.
  EXPECT_FALSE(ring.Open(-1));
}

}  // namespace
