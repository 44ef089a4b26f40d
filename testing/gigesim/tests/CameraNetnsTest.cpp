// The simulator in a camera namespace, driven by raw GVCP/GVSP from the host
// namespace: what a host library under test will meet.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>
#include <set>
#include <thread>

#include "GvcpTestPeer.h"
#include "gigesim/Camera.h"
#include "gigesim/Description.h"
#include "gigesim/TestPattern.h"
#include "netns/NetnsBed.h"

namespace lm::gigesim {
namespace {

using namespace std::chrono_literals;
using test::Ack;
using test::Block;
using test::Bytes;
using test::GvcpTestPeer;
using test::parseIp;

class GigeSimNetns : public ::testing::Test {
 protected:
  void start(CameraOptions options = {}, netns::BedOptions bed = {}) {
    std::string why;
    if (!netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    bed_ = std::make_unique<netns::NetnsBed>(bed);
    ASSERT_TRUE(bed_->ok()) << bed_->error();
    for (unsigned k = 0; k < bed.cameras; ++k) {
      CameraOptions o = options;
      o.interface = bed_->cameraInterface(k);
      if (bed.loopbackOnly) o.interface = bed_->cameraIp(k);
      o.serial = "NS" + std::to_string(k + 1);
      std::string error;
      bool ok = false;
      bed_->runIn(bed_->camera(k), [&] {
        cameras_.push_back(std::make_unique<Camera>(o));
        ok = cameras_.back()->start(&error);
      });
      ASSERT_TRUE(ok) << error;
    }
  }
  // The test body runs in the host namespace.
  void inHost(const std::function<void()>& fn) { ASSERT_TRUE(bed_->runIn(bed_->host(), fn)); }
  std::unique_ptr<GvcpTestPeer> peer(unsigned k = 0) {
    return std::make_unique<GvcpTestPeer>(parseIp(bed_->hostIp(k)), parseIp(bed_->cameraIp(k)));
  }
  uint32_t hostIp() const { return parseIp(bed_->hostIp()); }
  // A socket on the host address for the camera's stream, message or upgrade traffic; null (and
  // the test failed) when it cannot open.
  std::unique_ptr<UdpSocket> hostSocket() {
    auto s = std::make_unique<UdpSocket>();
    std::string error;
    if (!s->open(hostIp(), 0, false, false, &error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    return s;
  }
  void TearDown() override {
    cameras_.clear();  // sockets close before their namespaces go
    bed_.reset();
  }

  std::unique_ptr<netns::NetnsBed> bed_;
  std::vector<std::unique_ptr<Camera>> cameras_;
};

TEST_F(GigeSimNetns, BroadcastDiscoveryFindsEveryCamera) {
  start({}, {2, 1500, false});
  inHost([&] {
    // One socket per interface address, as a host library must do: no default route here.
    for (unsigned k = 0; k < 2; ++k) {
      auto p = peer(k);
      p->send(kDiscoveryCmd, {}, kGvcpFlagAckRequired, {0xFFFFFFFF, kGvcpPort});
      auto a = p->receive(1000);
      ASSERT_TRUE(a);
      EXPECT_EQ(a->answer, kDiscoveryAck);
      ASSERT_EQ(a->payload.size(), kDiscoveryAckPayload);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&a->payload[224 - 8])), "NS" + std::to_string(k + 1));
      EXPECT_EQ(p->lastFrom().ip, parseIp(bed_->cameraIp(k)));
      EXPECT_EQ(wire::get32(&a->payload[44 - 8]), parseIp(bed_->cameraIp(k)));
    }
  });
}

TEST_F(GigeSimNetns, TwoCamerasShareALoopbackOnlyNamespace) {
  start({}, {2, 1500, true});
  inHost([&] {
    auto p = peer();
    p->send(kDiscoveryCmd, {}, kGvcpFlagAckRequired, {0xFFFFFFFF, kGvcpPort});
    std::set<uint32_t> from;
    while (p->receive(300)) from.insert(p->lastFrom().ip);
    EXPECT_EQ(from, (std::set<uint32_t>{parseIp(bed_->cameraIp(0)), parseIp(bed_->cameraIp(1))}));
  });
}

TEST_F(GigeSimNetns, DescriptionIsServedPlainAndZipped) {
  for (bool zipped : {false, true}) {
    SCOPED_TRACE(zipped ? "zipped" : "plain");
    CameraOptions o;
    o.zippedDescription = zipped;
    start(o, {1, 1500, true});
    if (IsSkipped()) return;
    inHost([&] {
      auto p = peer();
      auto url = p->readMem(kRegFirstUrl, 512);
      ASSERT_TRUE(url);
      std::string text(reinterpret_cast<const char*>(url->data()));
      std::vector<uint8_t> want = builtinDescription();
      if (zipped) want = zipSingleFile(kDescriptionFileName, want);
      std::string name = zipped ? kDescriptionZipName : kDescriptionFileName;
      EXPECT_EQ(text, descriptionUrl(name, kDescriptionAddress, uint32_t(want.size())));
      auto file = p->readMem(kDescriptionAddress, uint32_t(want.size()));
      ASSERT_TRUE(file);
      EXPECT_EQ(*file, want);
    });
    TearDown();
  }
}

TEST_F(GigeSimNetns, RegisterAccessStatuses) {
  start({}, {1, 1500, true});
  inHost([&] {
    auto p = peer();
    struct Case {
      uint32_t address, value;
      uint16_t status;
    } writes[] = {
        {kDevWidth, 320, kStatusSuccess},
        {kDevWidth, 322, kStatusInvalidParameter},  // not a multiple of 4
        {kDevWidth, 4096, kStatusInvalidParameter},
        {kDevPixelFormat, kBayerRG12Packed, kStatusSuccess},
        {kDevPixelFormat, 0x01080099, kStatusInvalidParameter},
        {kDevSensorWidth, 100, kStatusWriteProtect},
        {0x00ABCDE0, 1, kStatusInvalidAddress},
        {kDevHeight + 2, 1, kStatusBadAlignment},
    };
    for (const Case& c : writes) EXPECT_EQ(p->writeReg(c.address, c.value), c.status) << std::hex << c.address;
    EXPECT_EQ(p->readReg(kDevWidth), 320u);
    EXPECT_EQ(p->readReg(kDevPayloadSize), 320u * 480u * 12u / 8u);
    EXPECT_EQ(p->readReg(kRegGvcpCapability).value_or(0) & kCapPacketResend, kCapPacketResend);
    EXPECT_EQ(p->readReg(kRegVersion), 0x00020000u);
    uint16_t status = 0;
    EXPECT_FALSE(p->readReg(0x00ABCDE0, &status));
    EXPECT_EQ(status, kStatusInvalidAddress);
    auto unknown = p->exchange(0x0F00, {});
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, kStatusNotImplemented);
  });
}

TEST_F(GigeSimNetns, ControlPrivilegeSwitchoverAndHeartbeatExpiry) {
  start({}, {1, 1500, true});
  inHost([&] {
    auto a = peer(), b = peer();
    EXPECT_EQ(a->writeReg(kRegCcp, kCcpControl), kStatusSuccess);
    EXPECT_EQ(b->writeReg(kDevWidth, 320), kStatusAccessDenied);
    EXPECT_EQ(b->writeReg(kRegCcp, kCcpControl), kStatusAccessDenied);
    EXPECT_EQ(b->readReg(kRegCcp), uint32_t(kCcpControl));  // control access still lets others read
    // Switch-over: the holder allows it with a key, another application takes control with that key.
    EXPECT_EQ(a->writeReg(kRegSwitchoverKey, 0x1234), kStatusSuccess);
    EXPECT_EQ(a->writeReg(kRegCcp, kCcpControl | kCcpSwitchoverEnable), kStatusSuccess);
    EXPECT_EQ(b->writeReg(kRegCcp, 0x4321u << 16 | kCcpControl), kStatusAccessDenied);
    EXPECT_EQ(b->writeReg(kRegCcp, 0x1234u << 16 | kCcpExclusive), kStatusSuccess);
    EXPECT_EQ(a->writeReg(kDevWidth, 320), kStatusAccessDenied);
    // ...but the privilege: the displaced holder's keep-alive read shows it lost it; others see the holder's.
    EXPECT_EQ(a->readReg(kRegCcp), 0u);
    auto c = peer();
    EXPECT_EQ(c->readReg(kRegCcp), uint32_t(kCcpExclusive));
    uint16_t status = 0;
    EXPECT_FALSE(a->readReg(kDevWidth, &status));  // exclusive access: no reads either...
    EXPECT_EQ(status, kStatusAccessDenied);
    // b goes quiet: its privilege ends after the heartbeat timeout.
    EXPECT_EQ(b->writeReg(kRegHeartbeatTimeout, 500), kStatusSuccess);
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(a->readReg(kRegCcp), 0u);
    EXPECT_EQ(cameras_[0]->stats().heartbeatExpiries, 1u);
    EXPECT_EQ(a->writeReg(kRegCcp, kCcpControl), kStatusSuccess);
    EXPECT_EQ(a->writeReg(kRegHeartbeatTimeout, 1000), kStatusSuccess);
    // Any command from the holder keeps it alive, reads included.
    for (int i = 0; i < 8; ++i) {
      std::this_thread::sleep_for(200ms);
      a->readReg(kRegCcp);
    }
    EXPECT_EQ(a->readReg(kRegCcp), uint32_t(kCcpControl));
    EXPECT_EQ(a->writeReg(kRegCcp, 0), kStatusSuccess);
  });
}

// Points stream channel 0 at rx.
void aimStream(GvcpTestPeer& p, const UdpSocket& rx, uint32_t hostIp) {
  EXPECT_EQ(p.writeReg(kRegScda0, hostIp), kStatusSuccess);
  EXPECT_EQ(p.writeReg(kRegScp0, rx.localPort()), kStatusSuccess);
}

// Points the message channel at events.
void aimMessages(GvcpTestPeer& p, const UdpSocket& events, uint32_t hostIp) {
  EXPECT_EQ(p.writeReg(kRegMcda, hostIp), kStatusSuccess);
  EXPECT_EQ(p.writeReg(kRegMcp, events.localPort()), kStatusSuccess);
}

// Sets up a receiver and streams `frames` blocks in multi-frame mode.
std::vector<Block> streamFrames(GvcpTestPeer& p, UdpSocket& rx, uint32_t hostIp, uint32_t frames,
                                uint32_t packetSize = 1500) {
  int big = 8 << 20;
  setsockopt(rx.fd(), SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  aimStream(p, rx, hostIp);
  EXPECT_EQ(p.writeReg(kRegScps0, kScpsDoNotFragment | packetSize), kStatusSuccess);
  EXPECT_EQ(p.writeReg(kDevAcquisitionMode, kAcqMultiFrame), kStatusSuccess);
  EXPECT_EQ(p.writeReg(kDevAcquisitionFrameCount, frames), kStatusSuccess);
  EXPECT_EQ(p.writeReg(kDevAcquisitionStart, 1), kStatusSuccess);
  return test::collectBlocks(rx, 300);
}

TEST_F(GigeSimNetns, StreamCarriesTheTestPatternAcrossThe16BitWrap) {
  CameraOptions o;
  o.width = 256;
  o.height = 100;
  o.frameRate = 0;
  o.firstBlockId = 0xFFFD;
  start(o, {1, 1500, false});
  inHost([&] {
    auto p = peer();
    auto rx = hostSocket();
    ASSERT_TRUE(rx);
    std::vector<Block> blocks = streamFrames(*p, *rx, hostIp(), 5);
    ASSERT_EQ(blocks.size(), 5u);
    const uint64_t expected[] = {0xFFFD, 0xFFFE, 0xFFFF, 1, 2};
    for (std::size_t i = 0; i < 5; ++i) {
      const Block& b = blocks[i];
      EXPECT_EQ(b.id, expected[i]);
      ASSERT_TRUE(b.complete()) << b.id;
      EXPECT_FALSE(b.extended);
      ASSERT_EQ(b.leader.size(), kImageLeaderSize);
      EXPECT_EQ(wire::get32(&b.leader[12]), uint32_t(kMono8));
      EXPECT_EQ(wire::get32(&b.leader[16]), 256u);
      EXPECT_EQ(wire::get32(&b.trailer[4]), 100u);
      Bytes data = b.data();
      ASSERT_EQ(data.size(), 25600u);
      EXPECT_EQ(findTestPatternMismatch(data.data(), data.size(), b.id), data.size());
      EXPECT_EQ(b.payload.begin()->second.size(), 1500u - 28u - 8u);
    }
  });
}

TEST_F(GigeSimNetns, ExtendedIdsJumboPacketsAndChunks) {
  CameraOptions o;
  o.width = 640;
  o.height = 480;
  o.frameRate = 0;
  o.firstBlockId = 0xFFFF;
  o.extendedIds = true;
  o.chunkMode = true;
  start(o, {1, 9000, false});
  inHost([&] {
    auto p = peer();
    auto rx = hostSocket();
    ASSERT_TRUE(rx);
    std::vector<Block> blocks = streamFrames(*p, *rx, hostIp(), 2, 9000);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].id, 0x10000u);  // 64-bit ids do not wrap at 16 bits
    for (const Block& b : blocks) {
      ASSERT_TRUE(b.complete());
      EXPECT_TRUE(b.extended);
      EXPECT_EQ(wire::get16(&b.leader[2]), kPayloadChunk);
      Bytes data = b.data();
      EXPECT_EQ(wire::get32(&b.trailer[4]), data.size());
      EXPECT_EQ(data, buildChunkPayload(data.data(), 640 * 480, frameInfoFor(b.id, 640, 480)));
      EXPECT_EQ(findTestPatternMismatch(data.data(), 640 * 480, b.id), 640u * 480u);
      EXPECT_EQ(b.payload.begin()->second.size(), 9000u - 28u - 20u);
    }
  });
}

TEST_F(GigeSimNetns, SeededDropsAreResentOnRequest) {
  CameraOptions o;
  o.width = 512;
  o.height = 64;
  o.frameRate = 0;
  o.faults.streamDropPermille = 100;
  o.faults.seed = 7;
  start(o, {1, 1500, false});
  inHost([&] {
    auto p = peer();
    auto rx = hostSocket();
    ASSERT_TRUE(rx);
    std::vector<Block> blocks = streamFrames(*p, *rx, hostIp(), 4);
    ASSERT_EQ(blocks.size(), 4u);
    const uint32_t last = uint32_t((512 * 64 + 1463) / 1464) + 1;  // trailer id
    uint64_t missing = 0;
    for (const Block& b : blocks) {
      for (uint32_t id = 0; id <= last; ++id) {
        bool have = id == 0 ? !b.leader.empty() : id == last ? !b.trailer.empty() : b.payload.count(id) > 0;
        if (have) continue;
        ++missing;
        const Bytes cmd = wire::buildPacketResend(0, {0, b.id, id, id, false});
        p->send(kPacketResendCmd, Bytes(cmd.begin() + 8, cmd.end()), 0);
      }
    }
    EXPECT_GT(missing, 0u);
    EXPECT_EQ(missing, cameras_[0]->stats().packetsDropped);
    blocks = test::collectBlocks(*rx, 300, blocks);
    for (const Block& b : blocks) {
      ASSERT_TRUE(b.complete()) << b.id;
      Bytes data = b.data();
      EXPECT_EQ(findTestPatternMismatch(data.data(), data.size(), b.id), data.size());
    }
    EXPECT_EQ(cameras_[0]->stats().packetsResent, missing);
    bool sawResendStatus = false;
    for (const Block& b : blocks)
      for (const auto& [id, status] : b.status) sawResendStatus |= status == kStatusPacketResend;
    EXPECT_TRUE(sawResendStatus);
  });
}

TEST_F(GigeSimNetns, JpegBlocksCarryACompleteJpegFile) {
  CameraOptions o;
  o.width = 320;
  o.height = 240;
  o.frameRate = 0;
  o.jpeg = true;
  start(o, {1, 1500, false});
  inHost([&] {
    auto p = peer();
    auto rx = hostSocket();
    ASSERT_TRUE(rx);
    std::vector<Block> blocks = streamFrames(*p, *rx, hostIp(), 2);
    ASSERT_EQ(blocks.size(), 2u);
    for (const Block& b : blocks) {
      ASSERT_TRUE(b.complete());
      ASSERT_EQ(b.leader.size(), kJpegLeaderSize);
      EXPECT_EQ(wire::get16(&b.leader[2]), kPayloadJpeg);
      Bytes data = b.data();
      EXPECT_EQ(wire::get64(&b.leader[12]), data.size());
      ASSERT_GT(data.size(), 4u);
      EXPECT_EQ(data[0], 0xFF);
      EXPECT_EQ(data[1], 0xD8);  // start of image
      EXPECT_EQ(data[data.size() - 2], 0xFF);
      EXPECT_EQ(data[data.size() - 1], 0xD9);  // end of image
    }
  });
}

TEST_F(GigeSimNetns, SoftwareTriggerSendsOneFramePerTrigger) {
  CameraOptions o;
  o.width = 64;
  o.height = 16;
  start(o, {1, 1500, true});
  inHost([&] {
    auto p = peer();
    auto rx = hostSocket();
    ASSERT_TRUE(rx);
    EXPECT_EQ(p->writeReg(kDevTriggerMode, 1), kStatusSuccess);
    aimStream(*p, *rx, hostIp());
    EXPECT_EQ(p->writeReg(kDevAcquisitionStart, 1), kStatusSuccess);
    EXPECT_TRUE(test::collectBlocks(*rx, 200).empty());
    EXPECT_EQ(p->writeReg(kDevTriggerSoftware, 1), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kDevTriggerSoftware, 1), kStatusSuccess);
    std::vector<Block> blocks = test::collectBlocks(*rx, 300);
    EXPECT_EQ(blocks.size(), 2u);
    EXPECT_EQ(p->writeReg(kRegScp0, 0), kStatusSuccess);  // a host's stop: the stream ends
    EXPECT_FALSE(cameras_[0]->streaming());
  });
}

TEST_F(GigeSimNetns, UserSetsThroughFeaturesAndFileAccess) {
  start({}, {1, 1500, true});
  inHost([&] {
    auto p = peer();
    EXPECT_EQ(p->writeReg(kDevWidth, 512), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kDevUserSetSelector, 2), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kDevUserSetSave, 1), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kDevWidth, 128), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kDevUserSetLoad, 1), kStatusSuccess);
    EXPECT_EQ(p->readReg(kDevWidth), 512u);
    EXPECT_EQ(p->readReg(kDevPayloadSize), 512u * 480u);
    EXPECT_EQ(p->writeReg(kDevUserSetSelector, 0), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kDevUserSetSave, 1), kStatusWriteProtect);  // the factory set stays

    // The same set as the file "UserSet2": open, read in two pieces, close.
    auto op = [&](uint32_t operation) {
      EXPECT_EQ(p->writeReg(kDevFileOperationSelector, operation), kStatusSuccess);
      EXPECT_EQ(p->writeReg(kDevFileOperationExecute, 1), kStatusSuccess);
      return std::make_pair(*p->readReg(kDevFileOperationStatus), *p->readReg(kDevFileOperationResult));
    };
    EXPECT_EQ(p->writeReg(kDevFileSelector, 2), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kDevFileOpenMode, kOpenRead), kStatusSuccess);
    EXPECT_EQ(op(kFileOpen).first, uint32_t(kFileSuccess));
    const uint32_t size = *p->readReg(kDevFileSize);
    ASSERT_GT(size, 64u);
    Bytes file;
    for (uint32_t offset = 0; offset < size; offset += 64) {
      EXPECT_EQ(p->writeReg(kDevFileAccessOffset, offset), kStatusSuccess);
      EXPECT_EQ(p->writeReg(kDevFileAccessLength, 64), kStatusSuccess);
      auto [status, got] = op(kFileRead);
      EXPECT_EQ(status, uint32_t(kFileSuccess));
      auto bytes = p->readMem(kDevFileAccessBuffer, 64);
      ASSERT_TRUE(bytes);
      file.insert(file.end(), bytes->begin(), bytes->begin() + got);
    }
    EXPECT_EQ(op(kFileClose).first, uint32_t(kFileSuccess));
    ASSERT_EQ(file.size(), size);
    EXPECT_EQ(wire::get32(file.data()), 512u);  // the saved Width leads the set
  });
}

TEST_F(GigeSimNetns, FrameEventsFollowTheStream) {
  CameraOptions o;
  o.width = 64;
  o.height = 8;
  o.frameRate = 0;
  start(o, {1, 1500, false});
  inHost([&] {
    auto p = peer();
    auto rx = hostSocket(), events = hostSocket();
    ASSERT_TRUE(rx && events);
    aimMessages(*p, *events, hostIp());
    EXPECT_EQ(p->writeReg(kDevEventSelector, kEventFrameStart), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kDevEventNotifyBase + 4u * kEventFrameStart, 1), kStatusSuccess);
    std::vector<Block> blocks = streamFrames(*p, *rx, hostIp(), 3);
    ASSERT_EQ(blocks.size(), 3u);
    std::vector<uint64_t> eventBlocks;
    uint8_t buf[600];
    Endpoint from;
    uint16_t lastRequest = 0;
    while (events->receive(buf, sizeof buf, &from, 300) == 24) {
      EXPECT_EQ(wire::get16(buf + 10), kEventFrameStart);
      const uint16_t request = wire::get16(buf + 6);
      Bytes ack(8);
      wire::buildAckHeader(ack.data(), {0, kEventAck, 0, request});
      events->sendTo(from, ack.data(), ack.size());
      // An event still unacknowledged when its time-out passed (the test was busy streaming) comes
      // again under the same request id: one event, not two.
      if (!eventBlocks.empty() && request == lastRequest) continue;
      lastRequest = request;
      eventBlocks.push_back(wire::get16(buf + 14));
    }
    EXPECT_EQ(eventBlocks, (std::vector<uint64_t>{blocks[0].id, blocks[1].id, blocks[2].id}));
    // The event's data is readable through the EventFrameStart* features.
    EXPECT_EQ(p->readReg(kDevEventDataBase + (kEventFrameStart - kEventIdFirst) * kEventDataStride + 12),
              uint32_t(blocks[2].id));
  });
}

// One datagram and the kernel's time stamp of it (SO_TIMESTAMPNS, system clock); n < 0 when none
// came in time, at < 0 when it carried no stamp.
struct Stamped {
  ssize_t n = -1;
  std::chrono::nanoseconds at{-1};
};
Stamped receiveStamped(const UdpSocket& socket, uint8_t* buf, std::size_t size, int timeoutMs) {
  Stamped s;
  pollfd pfd{socket.fd(), POLLIN, 0};
  if (poll(&pfd, 1, timeoutMs) <= 0) return s;
  iovec iov{buf, size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  s.n = recvmsg(socket.fd(), &msg, 0);
  const cmsghdr* c = s.n > 0 ? CMSG_FIRSTHDR(&msg) : nullptr;
  if (c && c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_TIMESTAMPNS) {
    timespec ts;
    std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
    s.at = std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
  }
  return s;
}

// Lower bounds only: pacing can be slowed by load, never sped up.
TEST_F(GigeSimNetns, PacesByPacketDelayAndFrameRate) {
  CameraOptions o;
  o.width = 1464;  // one image row per packet with 1500-byte packets
  o.height = 10;
  o.frameRate = 10;
  start(o, {1, 1500, false});
  inHost([&] {
    auto p = peer();
    auto rx = hostSocket(), probe = hostSocket();
    ASSERT_TRUE(rx && probe);
    // The kernel's arrival times: a test thread scheduled late reads a queued burst at once, which
    // would make the gaps look shorter than they were sent. The kernel stamps arrivals only a
    // moment after the first socket asks (a work item switches stamping on) and stamps what came
    // before when it is read. So stamps are asked for before the camera sends, and a datagram of
    // the test's own shows them on: stamped on arrival, it is older than the return of its send.
    const int on = 1;
    ASSERT_EQ(setsockopt(rx->fd(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on), 0);
    uint8_t buf[2048] = {};
    bool onArrival = false;
    for (int i = 0; i < 100 && !onArrival; ++i) {
      if (i) std::this_thread::sleep_for(10ms);
      probe->sendTo({hostIp(), rx->localPort()}, buf, 1);
      const auto sent = std::chrono::system_clock::now().time_since_epoch();
      const Stamped s = receiveStamped(*rx, buf, sizeof buf, 500);
      onArrival = s.n == 1 && s.at.count() >= 0 && s.at < sent;
    }
    ASSERT_TRUE(onArrival) << "the kernel does not stamp datagrams on arrival";
    EXPECT_EQ(p->writeReg(kRegScpd0, 3000000), kStatusSuccess);  // 3 ms in 1 GHz ticks
    aimStream(*p, *rx, hostIp());
    EXPECT_EQ(p->writeReg(kDevAcquisitionMode, kAcqMultiFrame), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kDevAcquisitionFrameCount, 3), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kDevAcquisitionStart, 1), kStatusSuccess);
    std::vector<std::chrono::nanoseconds> leaders, trailers;
    while (trailers.size() < 3) {
      const Stamped s = receiveStamped(*rx, buf, sizeof buf, 10000);
      ASSERT_GT(s.n, 0) << "the stream stopped after " << trailers.size() << " frames";
      ASSERT_GE(s.at.count(), 0) << "a datagram without its time stamp";
      auto h = wire::parseGvspHeader(buf, std::size_t(s.n));
      if (h && h->format == kGvspLeader) leaders.push_back(s.at);
      if (h && h->format == kGvspTrailer) trailers.push_back(s.at);
    }
    ASSERT_EQ(leaders.size(), 3u);
    EXPECT_GE(trailers[0] - leaders[0], 30ms);  // 11 gaps of 3 ms
    EXPECT_GE(leaders[2] - leaders[0], 180ms);  // 10 frames per second
  });
}

TEST_F(GigeSimNetns, TestPacketHonoursDoNotFragment) {
  start({}, {1, 1500, false});
  inHost([&] {
    auto p = peer();
    auto rx = hostSocket();
    ASSERT_TRUE(rx);
    aimStream(*p, *rx, hostIp());
    uint8_t buf[16384];
    EXPECT_EQ(p->writeReg(kRegScps0, kScpsFireTestPacket | kScpsDoNotFragment | 8164), kStatusSuccess);
    EXPECT_LT(rx->receive(buf, sizeof buf, nullptr, 200), 0);  // larger than the MTU: lost
    EXPECT_EQ(p->writeReg(kRegScps0, kScpsFireTestPacket | kScpsDoNotFragment | 1500), kStatusSuccess);
    EXPECT_EQ(rx->receive(buf, sizeof buf, nullptr, 500), 1472);
    EXPECT_EQ(p->readReg(kRegScps0), kScpsDoNotFragment | 1500);  // the fire bit does not stay set
  });
}

TEST_F(GigeSimNetns, AcknowledgeFaults) {
  struct Case {
    const char* name;
    Faults faults;
    int datagrams;     // what arrives for one READREG
    bool rightIdLast;  // the last one carries our id
    uint16_t status;
  };
  Faults wrongId, stale, busy, silent, garbage;
  wrongId.wrongRequestId = true;
  stale.staleAcks = 3;
  busy.failStatus = kStatusBusy;
  silent.silent = true;
  garbage.garbagePermille = 1000;
  const Case cases[] = {
      {"wrong request id", wrongId, 1, false, kStatusSuccess},
      {"three stale acknowledges first", stale, 4, true, kStatusSuccess},
      {"busy", busy, 1, true, kStatusBusy},
      {"silent", silent, 0, false, 0},
      {"garbage before the acknowledge", garbage, 2, true, kStatusSuccess},
  };
  start({}, {1, 1500, true});
  inHost([&] {
    auto p = peer();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      cameras_[0]->setFaults(c.faults);
      Bytes addr(4);
      wire::put32(addr.data(), kDevWidth);
      p->send(kReadRegCmd, addr);
      std::vector<Ack> got;
      while (auto a = p->receive(300)) got.push_back(*a);
      ASSERT_EQ(int(got.size()), c.datagrams);
      if (!got.empty()) {
        EXPECT_EQ(got.back().id == p->lastId(), c.rightIdLast);
        if (c.rightIdLast) {
          EXPECT_EQ(got.back().status, c.status);
        }
      }
    }
    cameras_[0]->setFaults({});
    Faults delayed;
    delayed.ackDelayMs = 300;
    cameras_[0]->setFaults(delayed);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(p->readReg(kDevWidth));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 250ms);
    Faults refuse;
    refuse.refuseControl = true;
    cameras_[0]->setFaults(refuse);
    EXPECT_EQ(p->writeReg(kRegCcp, kCcpControl), kStatusAccessDenied);
  });
}

TEST_F(GigeSimNetns, EventsAreRepeatedUntilAcknowledged) {
  start({}, {1, 1500, false});
  inHost([&] {
    auto p = peer();
    auto events = hostSocket();
    ASSERT_TRUE(events);
    aimMessages(*p, *events, hostIp());
    EXPECT_EQ(p->writeReg(kRegMctt, 100), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kRegMcrc, 2), kStatusSuccess);
    cameras_[0]->sendEvent(kEventExposureEnd, 0x1234);
    uint8_t buf[600];
    Endpoint from;
    std::vector<uint16_t> ids;
    long n;
    while ((n = events->receive(buf, sizeof buf, &from, 400)) > 0) {
      ASSERT_EQ(n, 8 + 16);
      EXPECT_EQ(wire::get16(buf + 2), kEventCmd);
      EXPECT_EQ(wire::get16(buf + 10), kEventExposureEnd);
      EXPECT_EQ(wire::get16(buf + 14), 0x1234);
      ids.push_back(wire::get16(buf + 6));
    }
    ASSERT_EQ(ids.size(), 3u);  // first send and two retries, same request id
    EXPECT_EQ(ids[0], ids[2]);
    // From here on the camera waits long enough for an acknowledge from a loaded machine.
    EXPECT_EQ(p->writeReg(kRegMctt, 2000), kStatusSuccess);
    cameras_[0]->sendEvent(kEventFrameStart, 7);
    n = events->receive(buf, sizeof buf, &from, 500);
    ASSERT_EQ(n, 24);
    Bytes ack(8);
    wire::buildAckHeader(ack.data(), {0, kEventAck, 0, wire::get16(buf + 6)});
    events->sendTo(from, ack.data(), ack.size());
    EXPECT_LT(events->receive(buf, sizeof buf, &from, 400), 0);  // no repeat after the acknowledge
    // Acknowledged to the control port instead, as some hosts do.
    cameras_[0]->sendEvent(kEventAcquisitionStart, 8);
    ASSERT_EQ(events->receive(buf, sizeof buf, &from, 500), 24);
    wire::buildAckHeader(ack.data(), {0, kEventAck, 0, wire::get16(buf + 6)});
    events->sendTo({from.ip, kGvcpPort}, ack.data(), ack.size());
    EXPECT_LT(events->receive(buf, sizeof buf, &from, 400), 0);
    EXPECT_EQ(cameras_[0]->stats().eventsAcknowledged, 2u);
  });
}

TEST_F(GigeSimNetns, FirmwareUpgradeOverUdp8000) {
  start({}, {1, 1500, false});
  inHost([&] {
    auto s = hostSocket();
    ASSERT_TRUE(s);
    const Endpoint cam{parseIp(bed_->cameraIp()), kUpgradePort};
    Bytes file(1200);
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i ^ 0x5A);
    uint16_t seq = 1;
    auto send = [&](uint16_t command, const Bytes& data) {
      Bytes pkt{kUpgradeKey, 0, 0, 0, 0, 0, 0, 0};
      wire::put16(&pkt[2], command);
      wire::put16(&pkt[4], uint16_t(8 + data.size()));
      wire::put16(&pkt[6], seq);
      pkt.insert(pkt.end(), data.begin(), data.end());
      s->sendTo(cam, pkt.data(), pkt.size());
      uint8_t buf[64];
      long n = s->receive(buf, sizeof buf, nullptr, 500);
      EXPECT_EQ(n, 8);
      EXPECT_EQ(wire::get16(buf + 6), seq);
      ++seq;
      return n == 8 ? std::make_pair(buf[1], wire::get16(buf + 2)) : std::make_pair(uint8_t(0xFF), uint16_t(0xFFFF));
    };
    EXPECT_EQ(send(kUpgradeStart, {}).second, kUpgradeOk);
    for (std::size_t at = 0; at < file.size(); at += 540) {
      EXPECT_EQ(send(kUpgradeData, Bytes(file.begin() + at, file.begin() + std::min(file.size(), at + 540))).second,
                kUpgradeOk);
    }
    uint8_t percent = 0;
    for (int i = 0; i < 10 && percent < 100; ++i) percent = send(kUpgradeProgress, {}).first;
    EXPECT_EQ(percent, 100);
    EXPECT_EQ(cameras_[0]->upgrade().image, file);
  });
}

TEST_F(GigeSimNetns, ForceIpMovesTheCameraToAnAddressItHas) {
  start({}, {1, 1500, false});
  // A second address on the camera's interface for it to move to.
  const std::string base = bed_->cameraIp().substr(0, bed_->cameraIp().rfind('.'));
  const std::string moved = base + ".3";
  ASSERT_EQ(bed_->runCommandIn(bed_->camera(), {"ip", "addr", "add", moved + "/24", "dev", bed_->cameraInterface()}),
            0);
  inHost([&] {
    auto p = peer();
    uint32_t macHigh = *p->readReg(kRegMacHigh), macLow = *p->readReg(kRegMacLow);
    Bytes payload(56, 0);
    wire::put16(&payload[2], uint16_t(macHigh));
    wire::put32(&payload[4], macLow ^ 1);  // another camera's MAC: ignored
    wire::put32(&payload[20], parseIp(moved));
    wire::put32(&payload[36], 0xFFFFFF00);
    p->send(kForceIpCmd, payload, kGvcpFlagAckRequired, {0xFFFFFFFF, kGvcpPort});
    EXPECT_FALSE(p->receive(300));
    wire::put32(&payload[4], macLow);
    p->send(kForceIpCmd, payload, kGvcpFlagAckRequired, {0xFFFFFFFF, kGvcpPort});
    auto a = p->receive(500);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->answer, kForceIpAck);
    EXPECT_EQ(a->status, kStatusSuccess);
    EXPECT_EQ(p->lastFrom().ip, parseIp(moved));
    GvcpTestPeer q(hostIp(), parseIp(moved));
    EXPECT_EQ(q.readReg(kRegCurrentIp), parseIp(moved));
    // The stream follows: it leaves from the new address.
    auto rx = hostSocket();
    ASSERT_TRUE(rx);
    aimStream(q, *rx, hostIp());
    EXPECT_EQ(q.writeReg(kRegScps0, kScpsFireTestPacket | 1000), kStatusSuccess);
    uint8_t buf[2048];
    Endpoint from;
    EXPECT_EQ(rx->receive(buf, sizeof buf, &from, 500), 972);
    EXPECT_EQ(from.ip, parseIp(moved));
  });
}

TEST_F(GigeSimNetns, DeviceResetRestartsOnTheConfiguredAddress) {
  start({}, {1, 1500, false});
  const std::string base = bed_->cameraIp().substr(0, bed_->cameraIp().rfind('.'));
  const std::string persistent = base + ".3";
  ASSERT_EQ(bed_->runCommandIn(bed_->camera(),
                               {"ip", "addr", "add", persistent + "/24", "dev", bed_->cameraInterface()}),
            0);
  const uint32_t started = parseIp(bed_->cameraIp());
  // The reset follows its acknowledge and is done before the camera answers anything else: ask
  // until the camera answers where it restarted.
  auto answered = [](GvcpTestPeer& at) {
    std::optional<uint32_t> ip;
    for (int i = 0; i < 50 && !ip; ++i) ip = at.readReg(kRegCurrentIp);
    return ip;
  };
  inHost([&] {
    auto p = peer();
    // Persistent IP enabled: the camera comes back on the persistent address, mask and gateway.
    EXPECT_EQ(p->writeReg(kRegPersistentIp, parseIp(persistent)), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kRegPersistentSubnet, 0xFFFFFF00), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kRegPersistentGateway, parseIp(base + ".1")), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kRegIpConfigCurrent, kIpConfigPersistent), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kRegUserName, 0x41424300), kStatusSuccess);  // "ABC"
    EXPECT_EQ(p->writeReg(kDevDeviceReset, 1), kStatusSuccess);
    GvcpTestPeer q(hostIp(), parseIp(persistent));
    EXPECT_EQ(answered(q), parseIp(persistent));
    EXPECT_EQ(q.readReg(kRegCurrentSubnet), 0xFFFFFF00u);
    EXPECT_EQ(q.readReg(kRegCurrentGateway), parseIp(base + ".1"));
    EXPECT_EQ(q.readReg(kRegUserName), 0x41424300u) << "the user name survives a reset";
    EXPECT_EQ(q.readReg(kRegIpConfigCurrent), kIpConfigPersistent | kIpConfigLla);

    // DHCP only: back on the lease, which is the address the camera started on.
    EXPECT_EQ(q.writeReg(kRegIpConfigCurrent, kIpConfigDhcp), kStatusSuccess);
    EXPECT_EQ(q.writeReg(kDevDeviceReset, 1), kStatusSuccess);
    EXPECT_EQ(answered(*p), started);
    EXPECT_EQ(p->readReg(kRegCurrentSubnet), 0xFFFFFF00u);
    EXPECT_EQ(p->readReg(kRegCurrentGateway), 0u);

    // Link-local only: a 169.254/16 address from the MAC (the namespace lacks it, so the camera
    // still answers from its old address, as after a FORCEIP to an address it does not have).
    EXPECT_EQ(p->writeReg(kRegIpConfigCurrent, 0), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kDevDeviceReset, 0), kStatusSuccess);  // zero: nothing happens
    EXPECT_EQ(p->readReg(kRegCurrentIp), started);
    EXPECT_EQ(p->writeReg(kDevDeviceReset, 1), kStatusSuccess);
    const std::optional<uint32_t> ip = answered(*p);
    ASSERT_TRUE(ip);
    EXPECT_EQ(*ip & kLinkLocalMask, kLinkLocalNet) << "answered before the reset was done";
    EXPECT_EQ(p->readReg(kRegCurrentSubnet), kLinkLocalMask);
  });
}

// The frames (trailers) that arrive within `ms`, however busy the stream is.
int framesWithin(const UdpSocket& rx, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::vector<uint8_t> buf(2048);
  int frames = 0;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const long n = rx.receive(buf.data(), buf.size(), nullptr, int(left.count()));
    if (n < 0) break;
    auto h = wire::parseGvspHeader(buf.data(), std::size_t(n));
    if (h && h->blockId && h->format == kGvspTrailer) ++frames;
  }
  return frames;
}

// As cameras do: switching the trigger mode reaches a running stream at once, and triggers that
// come while the camera runs free are not kept for later.
TEST_F(GigeSimNetns, TriggerModeSwitchedWhileStreamingTakesEffectAtOnce) {
  CameraOptions o;
  o.width = 64;
  o.height = 16;
  o.frameRate = 50;
  start(o, {1, 1500, true});
  inHost([&] {
    auto p = peer();
    auto rx = hostSocket();
    ASSERT_TRUE(rx);
    aimStream(*p, *rx, hostIp());
    EXPECT_EQ(p->writeReg(kDevAcquisitionStart, 1), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kDevTriggerSoftware, 1), kStatusSuccess);  // free running: ignored
    EXPECT_GE(framesWithin(*rx, 300), 2) << "free running";

    EXPECT_EQ(p->writeReg(kDevTriggerMode, 1), kStatusSuccess);
    framesWithin(*rx, 100);  // a frame already on its way
    EXPECT_EQ(framesWithin(*rx, 300), 0) << "waits for triggers without a restart";
    EXPECT_EQ(p->writeReg(kDevTriggerSoftware, 1), kStatusSuccess);
    EXPECT_EQ(framesWithin(*rx, 300), 1) << "one frame per trigger";

    EXPECT_EQ(p->writeReg(kDevTriggerMode, 0), kStatusSuccess);
    EXPECT_GE(framesWithin(*rx, 300), 2) << "free running again";
    EXPECT_EQ(p->writeReg(kRegScp0, 0), kStatusSuccess);
  });
}

// A host that hears no acknowledge sends its command again with the same request id: the camera
// answers it again and does not carry it out twice (a second software trigger would be a second
// frame). The same bytes from another host port, or the command with a new request id, are new
// commands.
TEST_F(GigeSimNetns, CommandSentAgainIsAnsweredAgainNotCarriedOutTwice) {
  CameraOptions o;
  o.width = 64;
  o.height = 16;
  start(o, {1, 1500, true});
  inHost([&] {
    auto p = peer(), q = peer();
    auto rx = hostSocket();
    ASSERT_TRUE(rx);
    EXPECT_EQ(p->writeReg(kDevTriggerMode, 1), kStatusSuccess);
    aimStream(*p, *rx, hostIp());
    EXPECT_EQ(p->writeReg(kDevAcquisitionStart, 1), kStatusSuccess);
    cameras_[0]->takeWriteLog();
    auto triggersDone = [&] {
      int n = 0;
      for (const RegisterWrite& w : cameras_[0]->takeWriteLog()) n += w.address == kDevTriggerSoftware;
      return n;
    };

    EXPECT_EQ(p->writeReg(kDevTriggerSoftware, 1), kStatusSuccess);
    const Bytes trigger = p->lastCommand();
    for (int i = 0; i < 2; ++i) {
      p->sendRaw(trigger);
      auto a = p->receive(10000);
      ASSERT_TRUE(a);
      EXPECT_EQ(a->id, p->lastId());
      EXPECT_EQ(a->answer, kWriteRegAck);
      EXPECT_EQ(a->status, kStatusSuccess);
    }
    EXPECT_EQ(triggersDone(), 1);
    EXPECT_EQ(framesWithin(*rx, 2000), 1) << "one frame for a trigger sent three times";

    // Not the last command of this port any more: a read in between makes the same bytes new.
    EXPECT_EQ(p->readReg(kDevTriggerMode), 1u);
    p->sendRaw(trigger);
    ASSERT_TRUE(p->receive(10000));
    q->sendRaw(trigger);  // another port, the same request id
    ASSERT_TRUE(q->receive(10000));
    EXPECT_EQ(p->writeReg(kDevTriggerSoftware, 1), kStatusSuccess);  // a new request id
    EXPECT_EQ(triggersDone(), 3);
    EXPECT_EQ(framesWithin(*rx, 2000), 3);
    EXPECT_EQ(p->writeReg(kRegScp0, 0), kStatusSuccess);
  });
}

// The features a camera describes itself with: the pixel size follows the pixel format, the
// resulting rate is the set one or the link's, each line has its own mode, and the frame
// information items asked for lead every image.
TEST_F(GigeSimNetns, DescribesPixelSizeRateLinesAndEmbedsFrameInformation) {
  CameraOptions o;
  o.width = 64;
  o.height = 16;
  o.frameRate = 25;
  start(o, {1, 1500, true});
  inHost([&] {
    auto p = peer();
    const std::pair<uint32_t, uint32_t> sizes[] = {
        {kMono8, 8}, {kBayerRG12Packed, 12}, {kBayerRG12, 16}, {kRGB8, 24}, {kBayerRG8, 8}};
    for (const auto& [format, bits] : sizes) {
      EXPECT_EQ(p->writeReg(kDevPixelFormat, format), kStatusSuccess);
      EXPECT_EQ(p->readReg(kDevPixelSize), bits) << std::hex << format;
    }
    auto rate = [&] {
      const uint32_t bits = p->readReg(kDevResultingFrameRate).value_or(0);
      float f;
      std::memcpy(&f, &bits, 4);
      return f;
    };
    EXPECT_EQ(rate(), 25.0f);
    EXPECT_EQ(p->writeReg(kDevFrameRateEnable, 0), kStatusSuccess);
    EXPECT_FLOAT_EQ(rate(), 10000e6f / 8 / (64 * 16)) << "what a 10 Gbit/s link carries";
    EXPECT_EQ(p->writeReg(kDevFrameRateEnable, 1), kStatusSuccess);

    EXPECT_EQ(p->writeReg(kDevLineSelector, 1), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kDevLineModeBase + 4, kLineInput), kStatusSuccess);
    EXPECT_EQ(p->readReg(kDevLineModeBase), uint32_t(kLineInput));
    EXPECT_EQ(p->writeReg(kDevLineSelector, 2), kStatusInvalidParameter);
    EXPECT_EQ(p->writeReg(kDevTriggerActivation, kActivationFallingEdge), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kDevFrameSpecInfoSelector, kInfoWhiteBalance), kStatusInvalidParameter);
    EXPECT_EQ(p->writeReg(kDevFrameSpecInfoSelector, kInfoRoi), kStatusSuccess);

    EXPECT_EQ(p->writeReg(kDevFrameSpecInfo, 0x1FF), kStatusSuccess);
    EXPECT_EQ(p->readReg(kDevFrameSpecInfo), kFrameSpecInfoOffered) << "what it cannot measure is left out";
    EXPECT_EQ(p->writeReg(kDevTLParamsLocked, 1), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kDevFrameSpecInfo, 0), kStatusWriteProtect) << "fixed while the stream's settings are";
    EXPECT_EQ(p->writeReg(kDevTLParamsLocked, 0), kStatusSuccess);
    EXPECT_EQ(p->writeReg(kDevOffsetX, 8), kStatusSuccess);
    auto rx = hostSocket();
    ASSERT_TRUE(rx);
    std::vector<Block> blocks = streamFrames(*p, *rx, hostIp(), 2);
    ASSERT_EQ(blocks.size(), 2u);
    for (const Block& b : blocks) {
      ASSERT_TRUE(b.complete());
      Bytes data = b.data();
      ASSERT_EQ(data.size(), 64u * 16u);
      // Timestamp, gain, exposure, frame number, trigger count, lines, region: 32 bytes.
      auto le32 = [&](std::size_t at) { return uint32_t(data[at] | data[at + 1] << 8 | data[at + 2] << 16 | data[at + 3] << 24); };
      EXPECT_EQ(le32(4), 0u) << "gain 0 dB";
      EXPECT_EQ(le32(8), 10000u) << "exposure in microseconds";
      EXPECT_EQ(le32(12), uint32_t(b.id)) << "frame number";
      const uint8_t region[8] = {8 | 1, 0, 0, 0, 64, 0, 16, 0};
      EXPECT_TRUE(std::equal(region, region + 8, data.begin() + 24)) << "offset X 8, width 64, height 16";
      EXPECT_EQ(data[32], testPatternByte(b.id, 32)) << "the image goes on after the items";
    }
  });
}

}  // namespace
}  // namespace lm::gigesim
