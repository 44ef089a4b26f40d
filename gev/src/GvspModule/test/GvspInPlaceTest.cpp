// The receive thread's batch path on a real socket, without loss and without
// timing: packets are received straight into their node, guesses that miss
// (reordered, duplicated, stray and grown-node packets) are put right. Runs
// under the sanitizers with the unit tests.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "CGigEVisionGVSP.h"
#include "GvspTestStream.h"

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
  ASSERT_EQ(rx.InitResource(), LM_OK);
  rx.SetStreamSocket(stream.fd);
  rx.SetMaxPktDataSize(c.payload + kStandardHeaderLength);
  ASSERT_EQ(rx.SetBufferNode(4, image + 2048), LM_OK);  // large packets make nodes grow
  ASSERT_EQ(rx.Start(), LM_OK);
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
    _LM_FRAME_HEADER_STRU_ h{};
    uint32_t length = 0;
    bool got = false;
    for (int wait = 0; wait < 50 && !got; ++wait) {
      got = rx.ReadOneFrame(buffer.data(), uint32_t(buffer.size()), &length, &h) == LM_OK;
      if (!got) rx.WaitForGvspEvent(100);
    }
    ASSERT_TRUE(got) << "block " << b;
    EXPECT_EQ((uint64_t(h.blockIdHigh) << 32) | h.blockIdLow, b);
    EXPECT_EQ(h.lostPackets, 0u) << "block " << b;
    ASSERT_EQ(length, image);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + length, Pattern(b, image).begin())) << "block " << b;
  }
  rx.SetStop();
  EXPECT_EQ(rx.StopThread(), LM_OK);
  EXPECT_GT(rx.GetCounters().receivedInPlace, 0u);
}

INSTANTIATE_TEST_SUITE_P(Receiver, GvspInPlace,
                         ::testing::Values(InPlaceCase{"standard", 1400, false, false},
                                           InPlaceCase{"large_packets_grow_the_node", 8000, false, false},
                                           InPlaceCase{"extended_shuffled", 1400, true, true},
                                           InPlaceCase{"large_packets_shuffled", 8000, false, true}),
                         [](const ::testing::TestParamInfo<InPlaceCase>& i) { return std::string(i.param.name); });

}  // namespace
