// The receiver against the simulated camera across a veth pair in private
// network namespaces: byte-exact frames with both block-id forms and across
// the 16-bit wrap, and what loss does with resend on and off; each on the
// packet ring and on the socket path. Stray datagrams to another port of the
// host must reach neither. The reader lends its buffer while it waits, as the
// library's frame call does; on the ring frames are written straight into it,
// taken back halfway, or outgrown.
#include <arpa/inet.h>
#include <sched.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include "CGigEVisionGVSP.h"
#include "GvspTestStream.h"
#include "LossAccount.h"
#include "ReceiveThreadId.h"
#include "gigesim/Camera.h"
#include "gigesim/TestPattern.h"
#include "gigesim/Wire.h"
#include "netns/BoundSocket.h"
#include "netns/NetnsBed.h"

using namespace lm;
using gvsp::CGigEVisionGVSP;
using gvsp::test::LossAccount;

namespace {

// The camera streams freely, without flow control. Instrumented builds run the
// receiver several times slower, so there the camera sends at a pace such a
// receiver keeps up with, and resent packets get more time to come back. The
// same is asserted in every build.
#ifdef LM_SANITIZED_BUILD
constexpr double kFrameRate = 20;
constexpr uint32_t kBlockTimeoutMs = 1000;
#else
constexpr double kFrameRate = 100;
constexpr uint32_t kBlockTimeoutMs = 200;
#endif
// Frames the receiver's ring holds for the reader: more than arrive while a
// block waits out its resend time-out.
constexpr uint32_t kImageNodes = 30;
static_assert(kImageNodes > kBlockTimeoutMs * kFrameRate / 1000 + 1, "a waiting block must not starve the ring");
// How long a reader whose wait ran out while a frame became readable waits for
// that frame's wake-up, which the receiver sends right after the frame.
constexpr uint32_t kWakeUpGraceMs = 3000;
// A stream lasts two seconds at least, so that a fault striking once a second
// shows in every build.
constexpr uint32_t kStreamFrames = std::max<uint32_t>(80, uint32_t(2 * kFrameRate));

// Datagrams the camera sends for one frame (leader, payload, trailer), one
// packet each.
uint32_t PacketsPerFrame(uint32_t imageBytes, uint32_t packetSize, bool extended) {
  const uint32_t payload = packetSize - gvsp::kIpUdpHeaderLength -
                           (extended ? gvsp::kExtendedHeaderLength : gvsp::kStandardHeaderLength);
  return (imageBytes + payload - 1) / payload + 2;
}

// After a wait that ran out: a frame that became readable meanwhile must be
// followed by its wake-up. True when none came.
bool WakeUpMissed(CGigEVisionGVSP& rx) {
  uint32_t any = 0;
  rx.GetRemainFrame(&any);
  return any && !rx.WaitForGvspEvent(kWakeUpGraceMs);
}

uint32_t Ipv4(const std::string& text) {
  in_addr a{};
  inet_pton(AF_INET, text.c_str(), &a);
  return ntohl(a.s_addr);
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

uint16_t PortOf(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// Tells a helper thread to stop and joins it however the case ends: an ASSERT
// may return before the case's own join.
class JoinOnExit {
 public:
  JoinOnExit(std::thread& thread, std::function<void()> stop) : thread_(thread), stop_(std::move(stop)) {}
  ~JoinOnExit() {
    if (!thread_.joinable()) return;
    stop_();
    thread_.join();
  }
  JoinOnExit(const JoinOnExit&) = delete;
  JoinOnExit& operator=(const JoinOnExit&) = delete;

 private:
  std::thread& thread_;
  std::function<void()> stop_;
};

// Stops a receiver's thread however the case ends, before the loss account
// its callbacks call into goes.
class StopOnExit {
 public:
  explicit StopOnExit(CGigEVisionGVSP& rx) : rx_(rx) {}
  ~StopOnExit() {
    rx_.SetStop();
    rx_.StopThread();
  }
  StopOnExit(const StopOnExit&) = delete;
  StopOnExit& operator=(const StopOnExit&) = delete;

 private:
  CGigEVisionGVSP& rx_;
};

struct SimCase {
  const char* name;
  uint64_t firstBlock;
  bool extended;
  unsigned mtu;
  uint32_t dropPermille;
  bool resend;
  bool throwAbnormal;
  bool stray;  // the camera's namespace also sends datagrams to another port of the host
};

enum class Path { Ring, Socket };

// The resend path as the library will wire it: PACKETRESEND to the camera's
// GVCP port from a socket of its own. The loss account learns each request.
struct ResendChannel {
  int fd = -1;
  sockaddr_in camera{};
  bool extended = false;
  std::atomic<uint16_t> requestId{1};
  LossAccount* account = nullptr;

  static void OnLost(gvsp::_LM_LOST_PACKET_INFO_* info, void* self) {
    auto* r = static_cast<ResendChannel*>(self);
    if (r->account) r->account->Requested(*info);
    gigesim::wire::PacketResend request;
    request.channel = uint16_t(info->channel);
    request.blockId = info->blockId;
    request.firstPacket = info->firstPacketId;
    request.lastPacket = info->lastPacketId;
    request.extended = r->extended;
    const auto bytes = gigesim::wire::buildPacketResend(r->requestId++, request);
    sendto(r->fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&r->camera), sizeof r->camera);
  }

  // WRITEREG with acknowledge; true when the camera answered with success.
  bool WriteRegister(uint32_t address, uint32_t value) {
    std::vector<uint8_t> cmd(gigesim::kGvcpHeaderSize + 8);
    gigesim::wire::buildCommandHeader(
        cmd.data(), {gigesim::kGvcpFlagAckRequired, gigesim::kWriteRegCmd, 8, requestId++});
    gigesim::wire::put32(cmd.data() + 8, address);
    gigesim::wire::put32(cmd.data() + 12, value);
    for (int attempt = 0; attempt < 3; ++attempt) {
      sendto(fd, cmd.data(), cmd.size(), 0, reinterpret_cast<sockaddr*>(&camera), sizeof camera);
      timeval tv{0, 300000};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      uint8_t ack[64];
      const ssize_t n = recv(fd, ack, sizeof ack, 0);
      if (n >= 8) return ack[0] == 0 && ack[1] == 0;
    }
    return false;
  }
};

// The camera's timestamps on this process's clock: the earliest instant its
// clock can have read 0, from a timestamp latched over GVCP (the quickest of a
// few tries).
bool LatchCameraZero(ResendChannel& channel, gigesim::Camera& camera, LossAccount& loss) {
  using Clock = std::chrono::steady_clock;
  Clock::duration quickest = Clock::duration::max();
  Clock::time_point zero;
  for (int i = 0; i < 5; ++i) {
    const auto sent = Clock::now();
    if (!channel.WriteRegister(gigesim::kRegTimestampControl, gigesim::kTimestampLatch)) continue;
    const auto answered = Clock::now();
    const uint64_t latched = uint64_t(camera.readRegister(gigesim::kRegTimestampHigh)) << 32 |
                             camera.readRegister(gigesim::kRegTimestampLow);
    if (answered - sent < quickest) {
      quickest = answered - sent;
      zero = sent - std::chrono::nanoseconds(latched);
    }
  }
  if (quickest == Clock::duration::max()) return false;
  loss.SetCameraZero(zero);
  return true;
}

// A frame as read, for the loss account: with the payload packets whose bytes
// are not the camera's when it came incomplete.
LossAccount::Frame AsRead(const gvsp::_LM_FRAME_HEADER_STRU_& h, bool extended, const uint8_t* bytes,
                          uint32_t length, uint32_t imageBytes, uint32_t packetSize) {
  LossAccount::Frame f;
  f.id = (uint64_t(h.blockIdHigh) << 32) | h.blockIdLow;
  f.lostPackets = h.lostPackets;
  f.timestamp = (uint64_t(h.timestampHigh) << 32) | h.timestampLow;
  if (h.lostPackets && length == imageBytes) {
    std::vector<uint8_t> sent(imageBytes);
    gigesim::fillTestPattern(sent.data(), sent.size(), f.id);
    const uint32_t payload = packetSize - gvsp::kIpUdpHeaderLength -
                             (extended ? gvsp::kExtendedHeaderLength : gvsp::kStandardHeaderLength);
    f.wrongPackets = LossAccount::WrongPackets(bytes, sent.data(), length, payload);
  }
  return f;
}

class GvspSimulator : public ::testing::TestWithParam<std::tuple<SimCase, Path>> {};

TEST_P(GvspSimulator, Streams) {
  const SimCase& c = std::get<0>(GetParam());
  const Path path = std::get<1>(GetParam());
  std::string reason;
  if (!netns::NetnsBed::supported(&reason)) GTEST_SKIP() << reason;
  netns::BedOptions bo;
  bo.mtu = c.mtu;
  netns::NetnsBed bed(bo);
  ASSERT_TRUE(bed.ok()) << bed.error();

  constexpr uint32_t kWidth = 640, kHeight = 480, kFrames = kStreamFrames;
  const uint32_t packetSize = c.mtu;
  const uint32_t frameBuffer = kWidth * kHeight + 2048;
  // Resend percent 20 of the packets a frame takes.
  const uint32_t maxResend = frameBuffer / (packetSize - 28) / 5;
  // Made before the camera, whose stream thread tells it each block sent, and gone after it.
  LossAccount::Stream account;
  account.frameRate = kFrameRate;
  account.packetsPerFrame = PacketsPerFrame(kWidth * kHeight, packetSize, c.extended);
  account.imageNodes = kImageNodes;
  account.resend = c.resend;
  account.maxResendPackets = maxResend;
  account.blockTimeoutMs = kBlockTimeoutMs;
  // At 5 % loss a 640 x 480 frame of 1500-byte packets comes whole only through resend.
  account.wholeFrames = c.dropPermille == 0 || c.resend;
  account.firstBlock = c.firstBlock;
  account.extendedIds = c.extended;
  LossAccount loss(account);
  gigesim::CameraOptions o;
  o.interface = bed.cameraIp();
  o.width = kWidth;
  o.height = kHeight;
  o.frameRate = kFrameRate;
  o.packetSize = packetSize;
  o.firstBlockId = c.firstBlock;
  o.extendedIds = c.extended;
  o.faults.streamDropPermille = c.dropPermille;
  o.resendHistoryFrames = 32;
  // A frame the camera's own fault thinned can lose only the datagrams that left.
  o.onBlockSent = [&loss](uint64_t blockId, uint32_t datagrams) { loss.Sent(blockId, datagrams); };
  gigesim::Camera camera(o);
  bool started = false;
  std::string error;
  ASSERT_TRUE(bed.runIn(bed.camera(), [&] { started = camera.start(&error); }));
  ASSERT_TRUE(started) << error;

  Fd stream, control, decoy, straySender;
  const uint32_t hostIp = Ipv4(bed.hostIp());
  bed.runIn(bed.host(), [&] {
    stream.reset(netns::BoundUdpSocket(hostIp));
    control.reset(netns::BoundUdpSocket(hostIp));
    decoy.reset(netns::BoundUdpSocket(hostIp));
  });
  bed.runIn(bed.camera(), [&] { straySender.reset(netns::BoundUdpSocket(camera.address())); });
  ASSERT_GE(stream.get(), 0);
  ASSERT_GE(control.get(), 0);
  ASSERT_GE(decoy.get(), 0);
  ASSERT_GE(straySender.get(), 0);
  ResendChannel resend;
  resend.fd = control.get();
  resend.extended = c.extended;
  resend.camera.sin_family = AF_INET;
  resend.camera.sin_addr.s_addr = htonl(camera.address());
  resend.camera.sin_port = htons(gigesim::kGvcpPort);

  CGigEVisionGVSP rx;
  ASSERT_EQ(rx.InitResource(), LM_OK);
  rx.SetStreamSocket(stream.get());
  rx.SetMaxPktDataSize(packetSize - gvsp::kIpUdpHeaderLength);
  ASSERT_EQ(rx.SetBufferNode(kImageNodes, frameBuffer), LM_OK);
  rx.SetResendEnable(c.resend, maxResend, kBlockTimeoutMs);
  rx.RegisterLostPacketCb(&ResendChannel::OnLost, &resend);
  rx.SetThrowAbnormalFrame(c.throwAbnormal);
  rx.UseSocketPathOnly(path == Path::Socket);
  StopOnExit stopRx(rx);
  resend.account = &loss;
  rx.SetLogSink(&LossAccount::OnLog, &loss);
  // The receive thread sees the namespace of the thread that starts it.
  uint32_t startCode = LM_E_UNKNOW;
  bed.runIn(bed.host(), [&] { startCode = rx.Start(); });
  ASSERT_EQ(startCode, LM_OK);
  EXPECT_EQ(rx.GetCounters().packetRing, path == Path::Ring ? 1u : 0u);

  // Datagrams no stream packet could be: were one handled, it would be refused.
  std::atomic<bool> straying{c.stray};
  uint32_t straySent = 0;
  std::thread stray([&] {
    loss.IgnoreCallingThread();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(hostIp);
    to.sin_port = htons(PortOf(decoy.get()));
    const std::vector<uint8_t> junk(200, 0xFF);
    while (straying) {
      if (sendto(straySender.get(), junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0)
        ++straySent;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  JoinOnExit strayJoin(stray, [&] { straying = false; });

  camera.writeRegister(gigesim::kRegScda0, hostIp);
  camera.writeRegister(gigesim::kRegScp0, PortOf(stream.get()));
  camera.writeRegister(gigesim::kRegScps0, gigesim::kScpsDoNotFragment | packetSize);
  camera.writeRegister(gigesim::kRegGvspConfig, c.extended ? gigesim::kGvspConfig64BitBlockId : 0);
  ASSERT_TRUE(LatchCameraZero(resend, camera, loss)) << "the camera latched no timestamp";
  std::string why;
  ASSERT_TRUE(loss.Begin(rx, path == Path::Socket ? stream.get() : -1, bed.hostInterface(), &why)) << why;
  ASSERT_TRUE(resend.WriteRegister(gigesim::kDevAcquisitionStart, 1));

  std::vector<uint8_t> buffer(frameBuffer);
  uint32_t frames = 0, exact = 0, incomplete = 0, emptied = 0, wrong = 0;
  bool wokenUp = true;  // every frame handed out woke the reader
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  uint32_t waits = 0;
  while (frames < kFrames && wokenUp && std::chrono::steady_clock::now() < deadline) {
    uint32_t any = 0;
    rx.GetRemainFrame(&any);
    // As the library's frame call: the buffer is lent while waiting; every
    // third wait is short, so that some lends end mid-frame.
    const bool lent = !any && rx.LendBuffer(buffer.data(), uint32_t(buffer.size()));
    if (!any && !rx.WaitForGvspEvent(++waits % 3 ? 500 : 1)) {
      if (lent) rx.TakeBackBuffer(buffer.data());
      wokenUp = !WakeUpMissed(rx);
      continue;
    }
    gvsp::_LM_FRAME_HEADER_STRU_ h{};
    uint32_t length = 0;
    const uint32_t read = rx.ReadOneFrame(buffer.data(), uint32_t(buffer.size()), &length, &h);
    if (lent) rx.TakeBackBuffer(buffer.data());
    if (read != LM_OK) continue;
    ++frames;
    const uint64_t id = (uint64_t(h.blockIdHigh) << 32) | h.blockIdLow;
    loss.Next(AsRead(h, c.extended, buffer.data(), length, kWidth * kHeight, packetSize));
    if (h.lostPackets) ++incomplete;
    if (length == 0) ++emptied;
    if (!h.lostPackets && length == kWidth * kHeight && h.width == kWidth && h.height == kHeight &&
        gigesim::findTestPatternMismatch(buffer.data(), length, id) == length)
      ++exact;
    else if (!h.lostPackets)
      ++wrong;
  }
  loss.End();
  straying = false;
  stray.join();
  resend.WriteRegister(gigesim::kDevAcquisitionStop, 1);
  const auto counters = rx.GetCounters();
  rx.SetStop();
  rx.StopThread();
  const auto stats = camera.stats();
  camera.stop();

  ASSERT_TRUE(wokenUp) << "a frame was handed out and the waiting reader not woken within " << kWakeUpGraceMs
                       << " ms";
  ASSERT_EQ(frames, kFrames);
  EXPECT_EQ(loss.OutOfOrder(), 0u) << "a frame came out of order";
  EXPECT_TRUE(loss.Excused()) << loss.Describe() << "; camera dropped " << stats.packetsDropped << ", resent "
                              << stats.packetsResent << "; receiver refused " << counters.refused << " datagrams";
  EXPECT_EQ(wrong, 0u) << "frames handed out complete with wrong bytes";
  EXPECT_EQ(counters.blocksRefused, 0u) << "blocks of the camera's were refused";
  if (c.stray) {
    uint8_t drop[256];
    uint32_t arrived = 0;
    while (recv(decoy.get(), drop, sizeof drop, MSG_DONTWAIT) > 0) ++arrived;
    EXPECT_GT(straySent, 0u);
    EXPECT_GT(arrived, 0u) << "the stray datagrams never reached the host";
    // The receiver also refuses the camera's own datagrams that come after
    // their block was handed out or dropped: any resent one, as many first
    // sends as resent copies stood in for, and those of frames that came
    // incomplete or not at all. Strays are none of these.
    const uint64_t late = 2 * stats.packetsResent + (incomplete + loss.Missing()) * uint64_t(account.packetsPerFrame);
    EXPECT_LE(counters.refused, late) << "stray datagrams reached the receiver (" << counters.refused
                                      << " refused, of which the camera's own late datagrams can be " << late << ")";
  }
  // Nothing is lent while incomplete frames are thrown away.
  if (c.throwAbnormal) {
    EXPECT_EQ(counters.framesInReaderBuffer, 0u);
  }
  // Every frame whole unless the loss account excuses it (above).
  if (account.wholeFrames) {
    if (c.dropPermille) {
      EXPECT_GT(stats.packetsResent, 0u);
    }
  } else {
    EXPECT_GT(incomplete, 0u);
    EXPECT_EQ(exact + incomplete, frames);
    EXPECT_EQ(stats.resendRequests, 0u);
    EXPECT_EQ(emptied, c.throwAbnormal ? incomplete : 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Receiver, GvspSimulator,
    ::testing::Combine(
        ::testing::Values(SimCase{"standard_ids_across_wrap", 0xFFD0, false, 1500, 0, true, false, false},
                      SimCase{"extended_ids_across_32_bits", 0xFFFFFFD0ull, true, 1500, 0, true, false, false},
                      SimCase{"jumbo_9000", 1, false, 9000, 0, true, false, false},
                      SimCase{"loss_1_percent_resend", 0xFFD0, false, 1500, 10, true, false, false},
                      SimCase{"loss_5_percent_resend", 0xFFD0, false, 1500, 50, true, false, false},
                      SimCase{"loss_5_percent_resend_extended", 1, true, 1500, 50, true, false, false},
                      SimCase{"loss_1_percent_no_resend", 1, false, 1500, 10, false, false, false},
                      SimCase{"loss_5_percent_no_resend_throw", 1, false, 1500, 50, false, true, false},
                      SimCase{"stray_datagrams_to_another_port", 1, false, 1500, 0, true, false, true},
                      SimCase{"stray_datagrams_to_another_port_jumbo", 1, false, 9000, 0, true, false, true}),
        ::testing::Values(Path::Ring, Path::Socket)),
    [](const ::testing::TestParamInfo<std::tuple<SimCase, Path>>& i) {
      return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) == Path::Ring ? "_ring" : "_socket");
    });

// The host's stream socket and a sender on the camera's address, each in its namespace.
void OpenStreamAndSender(netns::NetnsBed& bed, uint32_t hostIp, uint32_t cameraIp, Fd& stream, Fd& sender) {
  bed.runIn(bed.host(), [&] { stream.reset(netns::BoundUdpSocket(hostIp)); });
  bed.runIn(bed.camera(), [&] { sender.reset(netns::BoundUdpSocket(cameraIp)); });
  ASSERT_GE(stream.get(), 0);
  ASSERT_GE(sender.get(), 0);
}

// A receiver without resend on the stream socket fd, started in the host
// namespace on the given path; its log goes to the loss account, if any.
void StartReceiver(netns::NetnsBed& bed, CGigEVisionGVSP& rx, int fd, uint32_t packetSize, uint32_t nodes,
                   uint32_t frameBuffer, Path path, LossAccount* loss = nullptr) {
  ASSERT_EQ(rx.InitResource(), LM_OK);
  if (loss) rx.SetLogSink(&LossAccount::OnLog, loss);
  rx.SetStreamSocket(fd);
  rx.SetMaxPktDataSize(packetSize - gvsp::kIpUdpHeaderLength);
  ASSERT_EQ(rx.SetBufferNode(nodes, frameBuffer), LM_OK);
  rx.SetResendEnable(false, 0, 200);
  rx.UseSocketPathOnly(path == Path::Socket);
  uint32_t startCode = LM_E_UNKNOW;
  bed.runIn(bed.host(), [&] { startCode = rx.Start(); });
  ASSERT_EQ(startCode, LM_OK);
  ASSERT_EQ(rx.GetCounters().packetRing, path == Path::Ring ? 1u : 0u);
}

// A hostile link: a third host on the camera's link, and a sender on the
// camera's own address but another port, both send well-formed stream packets
// of the block ids the camera is sending, with foreign pixels, to the stream
// port. The stream socket is connected to the camera, as the library's is.
// Every frame handed out complete must be the camera's own, byte for byte.
class GvspHostile : public ::testing::TestWithParam<Path> {};

TEST_P(GvspHostile, ForeignStreamPacketsNeverReachAFrame) {
  const Path path = GetParam();
  std::string reason;
  if (!netns::NetnsBed::supported(&reason)) GTEST_SKIP() << reason;
  netns::NetnsBed bed;
  ASSERT_TRUE(bed.ok()) << bed.error();
  // The attacker's address on the camera's link.
  const std::string attackerText = bed.cameraIp().substr(0, bed.cameraIp().rfind('.')) + ".3";
  ASSERT_EQ(bed.runCommandIn(bed.camera(), {"ip", "addr", "add", attackerText + "/24", "dev", bed.cameraInterface()}),
            0);

  constexpr uint32_t kWidth = 320, kHeight = 240, kFrames = 40, kPacketSize = 1500;
  // The stream goes on until the attacker, however slowly the machine lets it
  // run, has sent this many.
  constexpr uint32_t kForged = 1000;
  gigesim::CameraOptions o;
  o.interface = bed.cameraIp();
  o.width = kWidth;
  o.height = kHeight;
  o.frameRate = kFrameRate;
  o.packetSize = kPacketSize;
  gigesim::Camera camera(o);
  bool started = false;
  std::string error;
  ASSERT_TRUE(bed.runIn(bed.camera(), [&] { started = camera.start(&error); }));
  ASSERT_TRUE(started) << error;

  Fd stream, control, attacker, spoofer;
  const uint32_t hostIp = Ipv4(bed.hostIp());
  bed.runIn(bed.host(), [&] {
    stream.reset(netns::BoundUdpSocket(hostIp));
    control.reset(netns::BoundUdpSocket(hostIp));
  });
  bed.runIn(bed.camera(), [&] {
    attacker.reset(netns::BoundUdpSocket(Ipv4(attackerText)));
    spoofer.reset(netns::BoundUdpSocket(camera.address()));
  });
  ASSERT_GE(stream.get(), 0);
  ASSERT_GE(attacker.get(), 0);
  ASSERT_GE(spoofer.get(), 0);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = htonl(camera.address());
  ASSERT_EQ(connect(stream.get(), reinterpret_cast<sockaddr*>(&peer), sizeof peer), 0);
  ResendChannel channel;
  channel.fd = control.get();
  channel.camera = peer;
  channel.camera.sin_port = htons(gigesim::kGvcpPort);

  CGigEVisionGVSP rx;
  const uint32_t frameBuffer = kWidth * kHeight + 2048;
  LossAccount::Stream account;
  account.frameRate = kFrameRate;
  account.packetsPerFrame = PacketsPerFrame(kWidth * kHeight, kPacketSize, false);
  account.imageNodes = kImageNodes;
  account.wholeFrames = true;
  account.firstBlock = o.firstBlockId;
  LossAccount loss(account);
  StopOnExit stopRx(rx);
  ASSERT_NO_FATAL_FAILURE(
      StartReceiver(bed, rx, stream.get(), kPacketSize, kImageNodes, frameBuffer, path, &loss));

  camera.writeRegister(gigesim::kRegScda0, hostIp);
  camera.writeRegister(gigesim::kRegScp0, PortOf(stream.get()));
  camera.writeRegister(gigesim::kRegScps0, gigesim::kScpsDoNotFragment | kPacketSize);
  ASSERT_TRUE(LatchCameraZero(channel, camera, loss)) << "the camera latched no timestamp";
  std::string why;
  ASSERT_TRUE(loss.Begin(rx, path == Path::Socket ? stream.get() : -1, bed.hostInterface(), &why)) << why;
  ASSERT_TRUE(channel.WriteRegister(gigesim::kDevAcquisitionStart, 1));

  // Frames of the block ids around the camera's, with pixels of their own.
  std::atomic<bool> attacking{false}, stop{false};
  std::atomic<uint64_t> cameraBlock{1};
  std::atomic<uint32_t> forged{0};
  std::thread attack([&] {
    loss.IgnoreCallingThread();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(hostIp);
    to.sin_port = htons(PortOf(stream.get()));
    while (!stop) {
      if (!attacking) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      for (uint64_t b = cameraBlock.load(); b < cameraBlock.load() + 4 && !stop; ++b) {
        gvsp::test::FrameSpec spec;
        spec.blockId = b;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.payloadPerPacket = kPacketSize - gvsp::kIpUdpHeaderLength - gvsp::kStandardHeaderLength;
        const auto packets = gvsp::test::MakeFrame(spec, std::vector<uint8_t>(kWidth * kHeight, 0xAA));
        for (const auto& p : packets)
          for (int fd : {attacker.get(), spoofer.get()})
            if (sendto(fd, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0) ++forged;
      }
    }
  });
  JoinOnExit attackJoin(attack, [&] { stop = true; });

  std::vector<uint8_t> buffer(frameBuffer);
  uint32_t frames = 0, exact = 0;
  bool wokenUp = true;
  std::string wrong;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((frames < kFrames || forged < kForged) && wokenUp && std::chrono::steady_clock::now() < deadline) {
    uint32_t any = 0;
    rx.GetRemainFrame(&any);
    if (!any && !rx.WaitForGvspEvent(500)) {
      wokenUp = !WakeUpMissed(rx);
      continue;
    }
    gvsp::_LM_FRAME_HEADER_STRU_ h{};
    uint32_t length = 0;
    if (rx.ReadOneFrame(buffer.data(), uint32_t(buffer.size()), &length, &h) != LM_OK) continue;
    ++frames;
    const uint64_t id = (uint64_t(h.blockIdHigh) << 32) | h.blockIdLow;
    loss.Next(AsRead(h, false, buffer.data(), length, kWidth * kHeight, kPacketSize));
    cameraBlock = id + 1;
    // The camera's stream port is known from its first frame on.
    attacking = true;
    if (h.lostPackets) continue;
    if (length == kWidth * kHeight && h.width == kWidth && h.height == kHeight &&
        gigesim::findTestPatternMismatch(buffer.data(), length, id) == length)
      ++exact;
    else if (wrong.empty())
      wrong = "block " + std::to_string(id) + " handed out complete with foreign bytes";
  }
  loss.End();
  stop = true;
  attack.join();
  channel.WriteRegister(gigesim::kDevAcquisitionStop, 1);
  const auto counters = rx.GetCounters();
  rx.SetStop();
  rx.StopThread();
  camera.stop();

  ASSERT_TRUE(wokenUp) << "a frame was handed out and the waiting reader not woken within " << kWakeUpGraceMs
                       << " ms";
  ASSERT_GE(frames, kFrames);
  EXPECT_TRUE(wrong.empty()) << wrong;
  EXPECT_GE(forged.load(), kForged);
  EXPECT_EQ(loss.OutOfOrder(), 0u) << "a frame came out of order";
  // Every frame of the camera whole, unless the loss account excuses it.
  EXPECT_TRUE(loss.Excused()) << loss.Describe() << "; exact " << exact << " of " << frames;
  if (path == Path::Socket) {
    EXPECT_GT(counters.refused, 0u) << "the camera address's other port reached the receiver and was refused";
  }
}

INSTANTIATE_TEST_SUITE_P(Receiver, GvspHostile, ::testing::Values(Path::Ring, Path::Socket),
                         [](const ::testing::TestParamInfo<Path>& i) {
                           return std::string(i.param == Path::Ring ? "ring" : "socket");
                         });

// Blocks from the camera's own address whose records ask for more bytes
// than they carry: a chunk chain that runs past its payload, a frame-information
// chunk with a huge geometry, stray bytes before the first chunk, an image one
// packet short of its geometry, chunk data without an image chunk after a
// compressed frame. Each is handed out incomplete; no frame is handed out with
// more bytes than arrived, and none handed out complete describes more bytes
// than it holds.
class GvspForged : public ::testing::TestWithParam<Path> {};

TEST_P(GvspForged, NoCompleteFrameOutrunsItsBytes) {
  using gvsp::test::Packet;
  const Path path = GetParam();
  std::string reason;
  if (!netns::NetnsBed::supported(&reason)) GTEST_SKIP() << reason;
  netns::NetnsBed bed;
  ASSERT_TRUE(bed.ok()) << bed.error();
  constexpr uint32_t kPacketSize = 1500, kWidth = 64, kHeight = 48;
  constexpr uint32_t kPayload = kPacketSize - gvsp::kIpUdpHeaderLength - gvsp::kStandardHeaderLength;
  const uint32_t hostIp = Ipv4(bed.hostIp()), cameraIp = Ipv4(bed.cameraIp());
  Fd stream, sender;
  ASSERT_NO_FATAL_FAILURE(OpenStreamAndSender(bed, hostIp, cameraIp, stream, sender));
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = htonl(cameraIp);
  ASSERT_EQ(connect(stream.get(), reinterpret_cast<sockaddr*>(&peer), sizeof peer), 0);

  CGigEVisionGVSP rx;
  const uint32_t frameBuffer = kWidth * kHeight + 2048;
  ASSERT_NO_FATAL_FAILURE(StartReceiver(bed, rx, stream.get(), kPacketSize, 8, frameBuffer, path));

  using Chunk = std::pair<uint32_t, std::vector<uint8_t>>;
  auto chunks = [](const std::vector<Chunk>& list, std::vector<uint8_t> bytes = {}) {
    for (const auto& c : list) {
      bytes.insert(bytes.end(), c.second.begin(), c.second.end());
      uint8_t tag[8];
      gvsp::PutBe32(tag, c.first);
      gvsp::PutBe32(tag + 4, uint32_t(c.second.size()));
      bytes.insert(bytes.end(), tag, tag + 8);
    }
    return bytes;
  };
  auto spec = [](uint64_t blockId) {
    gvsp::test::FrameSpec s;
    s.blockId = blockId;
    s.width = kWidth;
    s.height = kHeight;
    s.payloadPerPacket = kPayload;
    return s;
  };
  // A chunk-mode block: leader, the bytes in payload packets, a trailer that agrees.
  auto chunkBlock = [&](uint64_t blockId, const std::vector<uint8_t>& bytes) {
    const gvsp::test::FrameSpec s = spec(blockId);
    std::vector<Packet> out;
    out.push_back(gvsp::test::MakeHeaderOnly(s, gvsp::kFormatLeader, 0, gvsp::kChunkLeaderLength));
    gvsp::PutBe16(out.back().data() + gvsp::kStandardHeaderLength + 2, gvsp::kPayloadChunk);
    uint32_t id = 1;
    for (size_t at = 0; at < bytes.size(); at += kPayload, ++id)
      out.push_back(gvsp::test::MakePayload(s, id, bytes.data() + at,
                                            uint32_t(std::min<size_t>(kPayload, bytes.size() - at))));
    out.push_back(gvsp::test::MakeTrailer(s, id, gvsp::kPayloadChunk, uint32_t(bytes.size())));
    return out;
  };
  const std::vector<uint8_t> image = gvsp::test::Pattern(7, kWidth * kHeight);
  const std::vector<uint8_t> huge9 = {0, 0, 0, 0, 0x0F, 0xFF, 0xFF, 0xFF};  // 4095 x 65535
  const std::vector<uint8_t> tiny9 = {0, 0, 0, 0, 0x00, 0x00, 0x10, 0x01};  // 1 x 1
  std::vector<uint8_t> overlong = chunks({{gvsp::kChunkIdImage, image}});
  gvsp::PutBe32(overlong.data() + overlong.size() - 4, 100000);
  std::vector<Packet> shortImage = gvsp::test::MakeFrame(spec(6), image);
  shortImage[shortImage.size() - 2].resize(shortImage[shortImage.size() - 2].size() - 10);
  // A compressed frame: its leader tells the size, the trailer nothing.
  std::vector<Packet> compressed = chunkBlock(8, image);
  gvsp::PutBe16(compressed.front().data() + gvsp::kStandardHeaderLength + 2, gvsp::kPayloadJpeg);
  compressed.front().resize(gvsp::kStandardHeaderLength + gvsp::kJpegLeaderLength);
  gvsp::PutBe32(compressed.front().data() + gvsp::kStandardHeaderLength + 16, uint32_t(image.size()));
  gvsp::PutBe16(compressed.back().data() + gvsp::kStandardHeaderLength + 2, gvsp::kPayloadJpeg);
  // One frame-information chunk of 1356 bytes, and a trailer that declares 0x100000.
  std::vector<uint8_t> info(1356, 0x5A);
  std::vector<Packet> infoOnly = chunkBlock(9, chunks({{gvsp::kChunkIdFrameInfo1, info}}));
  gvsp::PutBe32(infoOnly.back().data() + gvsp::kStandardHeaderLength + 4, 0x100000);

  const struct {
    const char* name;
    std::vector<Packet> packets;
    bool complete;
  } cases[] = {
      {"image frame", gvsp::test::MakeFrame(spec(1), image), true},
      {"chunks ending in the image chunk", chunkBlock(2, chunks({{gvsp::kChunkIdImage, image}})), true},
      {"last chunk tag claims more than the payload", chunkBlock(3, overlong), false},
      {"frame-information geometry beyond the bytes",
       chunkBlock(4, chunks({{gvsp::kChunkIdImage, image}, {gvsp::kChunkIdFrameInfo9, huge9}})), false},
      {"stray bytes before the first chunk", chunkBlock(5, chunks({{gvsp::kChunkIdFrameInfo9, tiny9}}, {1, 2, 3, 4})),
       false},
      {"image ten bytes short of its geometry", shortImage, false},
      {"image frame after them", gvsp::test::MakeFrame(spec(7), image), true},
      {"compressed frame", compressed, true},
      {"chunk data without an image chunk after it", infoOnly, false},
      {"image frame after the compressed ones", gvsp::test::MakeFrame(spec(10), image), true},
  };

  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(hostIp);
  to.sin_port = htons(PortOf(stream.get()));
  std::vector<uint8_t> buffer(frameBuffer);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t arrived = 0;
    for (const Packet& p : c.packets) {
      ASSERT_GT(sendto(sender.get(), p.data(), p.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
      if ((p[4] & gvsp::kFormatMask) == gvsp::kFormatPayload) arrived += uint32_t(p.size()) - gvsp::kStandardHeaderLength;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    gvsp::_LM_FRAME_HEADER_STRU_ h{};
    uint32_t length = 0;
    bool got = false;
    while (!(got = rx.ReadOneFrame(buffer.data(), uint32_t(buffer.size()), &length, &h) == LM_OK) &&
           std::chrono::steady_clock::now() < deadline)
      rx.WaitForGvspEvent(100);
    ASSERT_TRUE(got) << "no frame";
    EXPECT_EQ(h.lostPackets == 0, c.complete) << "lost " << h.lostPackets;
    EXPECT_LE(length, arrived) << "handed out beyond the bytes that arrived";
    if (h.lostPackets == 0) {
      EXPECT_EQ(length, h.frameLength);
      EXPECT_TRUE(gvsp::FrameFits(h.width, h.height, h.pixelType, length))
          << h.width << " x " << h.height << " of " << std::hex << h.pixelType << " in " << std::dec << length;
    }
  }
  rx.SetStop();
  rx.StopThread();
}

INSTANTIATE_TEST_SUITE_P(Receiver, GvspForged, ::testing::Values(Path::Ring, Path::Socket),
                         [](const ::testing::TestParamInfo<Path>& i) {
                           return std::string(i.param == Path::Ring ? "ring" : "socket");
                         });

// A receiver on the packet ring (or the socket path) and a sender on the
// camera's own address, for frames of 320 x 240 Mono8 in 1500-byte packets.
class GvspLending : public ::testing::Test {
 protected:
  static constexpr uint32_t kWidth = 320, kHeight = 240, kPacketSize = 1500;
  static constexpr uint32_t kFrameBuffer = kWidth * kHeight + 2048;

  void SetUp() override {
    std::string reason;
    if (!netns::NetnsBed::supported(&reason)) GTEST_SKIP() << reason;
    bed_ = std::make_unique<netns::NetnsBed>();
    ASSERT_TRUE(bed_->ok()) << bed_->error();
    const uint32_t hostIp = Ipv4(bed_->hostIp());
    ASSERT_NO_FATAL_FAILURE(OpenStreamAndSender(*bed_, hostIp, Ipv4(bed_->cameraIp()), stream_, sender_));
    to_.sin_family = AF_INET;
    to_.sin_addr.s_addr = htonl(hostIp);
    to_.sin_port = htons(PortOf(stream_.get()));
  }
  void TearDown() override {
    rx.SetStop();
    rx.StopThread();
  }

  // Starts the receive thread; configure sets the receiver up before that.
  void Start(const std::function<void(CGigEVisionGVSP&)>& configure = nullptr) {
    ASSERT_EQ(rx.InitResource(), LM_OK);
    rx.SetStreamSocket(stream_.get());
    rx.SetMaxPktDataSize(kPacketSize - gvsp::kIpUdpHeaderLength);
    ASSERT_EQ(rx.SetBufferNode(4, kFrameBuffer), LM_OK);
    rx.SetResendEnable(false, 0, 200);
    rx.UseSocketPathOnly(path == Path::Socket);
    if (configure) configure(rx);
    uint32_t startCode = LM_E_UNKNOW;
    bed_->runIn(bed_->host(), [&] { startCode = rx.Start(); });
    ASSERT_EQ(startCode, LM_OK);
    ASSERT_EQ(rx.GetCounters().packetRing, path == Path::Ring ? 1u : 0u);
  }
  static std::vector<gvsp::test::Packet> Frame(uint64_t blockId) {
    gvsp::test::FrameSpec spec;
    spec.blockId = blockId;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.payloadPerPacket = kPacketSize - gvsp::kIpUdpHeaderLength - gvsp::kStandardHeaderLength;
    return gvsp::test::MakeFrame(spec);
  }
  void Send(const gvsp::test::Packet& p) {
    if (sendto(sender_.get(), p.data(), p.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_) > 0) ++sent;
  }
  void Send(const std::vector<gvsp::test::Packet>& packets, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) Send(packets[i]);
  }
  // Waits until the receiver has taken n packets (every one sent so far by default).
  bool Taken(uint64_t n = UINT64_MAX) {
    if (n == UINT64_MAX) n = sent;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (rx.GetCounters().datagrams < n && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return rx.GetCounters().datagrams >= n;
  }
  // Reads the next frame into buffer; "" when it is block blockId, complete and exact.
  std::string ReadExact(std::vector<uint8_t>& buffer, uint64_t blockId) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      gvsp::_LM_FRAME_HEADER_STRU_ h{};
      uint32_t length = 0;
      if (rx.ReadOneFrame(buffer.data(), uint32_t(buffer.size()), &length, &h) == LM_OK) {
        if (h.blockIdLow != blockId || h.lostPackets || length != kWidth * kHeight)
          return "block " + std::to_string(h.blockIdLow) + " lost " + std::to_string(h.lostPackets);
        const auto expected = gvsp::test::Pattern(blockId, kWidth * kHeight);
        return std::equal(expected.begin(), expected.end(), buffer.begin()) ? "" : "foreign bytes";
      }
      if (std::chrono::steady_clock::now() > deadline) return "no frame";
      rx.WaitForGvspEvent(100);
    }
  }

  CGigEVisionGVSP rx;
  uint64_t sent = 0;
  Path path = Path::Ring;

 private:
  std::unique_ptr<netns::NetnsBed> bed_;
  Fd stream_, sender_;
  sockaddr_in to_{};
};

class GvspLendingOnEitherPath : public GvspLending, public ::testing::WithParamInterface<Path> {};

// A reader that waits lends its buffer: the next block is written straight
// into it (on the socket path the kernel receives its packets there). Taken
// back halfway, the block moves to the receiver's own memory and the buffer
// may be reused at once; a block larger than the lent buffer moves out before
// it would write past it. Every frame stays exact.
TEST_P(GvspLendingOnEitherPath, FramesIntoTheLentBufferTakenBackOrOutgrownStayExact) {
  path = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start());
  std::vector<uint8_t> buffer(kFrameBuffer, 0x55);
  // Written straight into the lent buffer and read without a copy.
  ASSERT_TRUE(rx.LendBuffer(buffer.data(), uint32_t(buffer.size())));
  Send(Frame(1), 0, Frame(1).size());
  EXPECT_EQ(ReadExact(buffer, 1), "");
  rx.TakeBackBuffer(buffer.data());
  EXPECT_EQ(rx.GetCounters().framesInReaderBuffer, 1u);

  // Taken back halfway; the reader scribbles over its buffer before the rest comes.
  const auto second = Frame(2);
  ASSERT_TRUE(rx.LendBuffer(buffer.data(), uint32_t(buffer.size())));
  Send(second, 0, second.size() / 2);
  ASSERT_TRUE(Taken());
  rx.TakeBackBuffer(buffer.data());
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  Send(second, second.size() / 2, second.size());
  EXPECT_EQ(ReadExact(buffer, 2), "");
  EXPECT_EQ(rx.GetCounters().framesInReaderBuffer, 1u);

  // A lent buffer of half a frame: the block moves out before it would
  // write past it, and nothing beyond the lent bytes is touched.
  const uint32_t half = kWidth * kHeight / 2;
  std::vector<uint8_t> small(half + 64, 0x77);
  ASSERT_TRUE(rx.LendBuffer(small.data(), half));
  EXPECT_FALSE(rx.LendBuffer(buffer.data(), uint32_t(buffer.size()))) << "one lend at a time";
  Send(Frame(3), 0, Frame(3).size());
  ASSERT_TRUE(Taken());
  rx.TakeBackBuffer(small.data());
  EXPECT_EQ(ReadExact(buffer, 3), "");
  EXPECT_TRUE(std::all_of(small.begin() + half, small.end(), [](uint8_t b) { return b == 0x77; }));
  EXPECT_EQ(rx.GetCounters().framesInReaderBuffer, 1u);

  // Incomplete frames thrown away must leave the caller's buffer alone: no lending then.
  rx.SetThrowAbnormalFrame(1);
  EXPECT_FALSE(rx.LendBuffer(buffer.data(), uint32_t(buffer.size())));
  EXPECT_EQ(rx.GetCounters().blocksRefused, 0u);
}

INSTANTIATE_TEST_SUITE_P(Receiver, GvspLendingOnEitherPath, ::testing::Values(Path::Ring, Path::Socket),
                         [](const ::testing::TestParamInfo<Path>& i) {
                           return std::string(i.param == Path::Ring ? "ring" : "socket");
                         });

class GvspHeldUp : public GvspLending, public ::testing::WithParamInterface<Path> {};

// The receive thread held up while it takes a frame (here by whoever the
// frame goes to), for longer than the block time-out, while the next frame
// comes: the packets it finds queued behind came meanwhile, not before a
// silence, and the camera pausing a moment after them loses nothing.
TEST_P(GvspHeldUp, FrameThatCameWhileTheThreadWasHeldUpIsWhole) {
  static constexpr int kTimeoutMs = 200;
  path = GetParam();
  std::atomic<int> handedOut{0};
  std::atomic<bool> released{false};
  ASSERT_NO_FATAL_FAILURE(Start([&](CGigEVisionGVSP& r) {
    r.SetResendEnable(false, 0, kTimeoutMs);
    r.SetHandOutHook([&](const gvsp::_LM_FRAME_HEADER_STRU_&) {
      if (handedOut++ > 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(kTimeoutMs * 3 / 2));
      released = true;
    });
  }));
  const auto first = Frame(1), second = Frame(2);
  Send(first, 0, first.size());
  for (int i = 0; i < 5000 && !handedOut; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(handedOut.load(), 1) << "the first frame never came out";
  // Half the next frame while the thread is held, the rest after a pause of
  // a quarter of the time-out once it goes on.
  const size_t half = second.size() / 2;
  for (size_t i = 0; i < half; ++i) {
    Send(second[i]);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(released.load()) << "the thread went on before half the frame was sent";
  while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(kTimeoutMs / 4));
  Send(second, half, second.size());
  std::vector<uint8_t> buffer(kFrameBuffer);
  EXPECT_EQ(ReadExact(buffer, 1), "");
  EXPECT_EQ(ReadExact(buffer, 2), "");
}

// A packet swapped behind its neighbour reaches the receiver at once, but its
// thread gets a processor only much later (a real-time thread holds its CPU):
// the wait it ends was no pause of the camera's, and the packet is the
// frame's, not another frame's filling a hole.
TEST_P(GvspHeldUp, PacketThatCameInTimeIsTakenHoweverLateTheThreadWakes) {
  path = GetParam();
  gvsp::test::ReceiveThreadId tid;
  ASSERT_NO_FATAL_FAILURE(Start([&](CGigEVisionGVSP& r) {
    r.SetLogSink(&gvsp::test::ReceiveThreadId::Sink, &tid);
    r.SetResendEnable(false, 0, 200);  // nothing asked for: only the rules decide
  }));
  // The receive thread and the thread that holds it up share one CPU.
  cpu_set_t one;
  ASSERT_TRUE(tid.PinToThisCpu(&one)) << "the receive thread never said its id, or cannot move";

  const auto packets = Frame(1);
  Send(packets, 0, 11);
  ASSERT_TRUE(Taken()) << "the first packets never reached the receiver";
  // Packet 12, then (once it is taken, as a switch may swap them) packet 11;
  // the receive thread gets the CPU again only 40 ms after packet 11 came.
  bool realTime = false;
  std::thread holder([&] {
    sched_setaffinity(0, sizeof one, &one);
    const sched_param p{1};
    realTime = sched_setscheduler(0, SCHED_FIFO, &p) == 0;
    Send(packets[12]);
    for (int i = 0; i < 20000 && rx.GetCounters().datagrams < sent; ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    Send(packets[11]);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
    while (realTime && std::chrono::steady_clock::now() < until) {
    }
  });
  holder.join();
  if (!realTime) GTEST_SKIP() << "no real-time thread here (needs CAP_SYS_NICE): nothing held the receiver up";
  Send(packets, 13, packets.size());
  std::vector<uint8_t> buffer(kFrameBuffer);
  EXPECT_EQ(ReadExact(buffer, 1), "");
  EXPECT_EQ(rx.GetCounters().refused, 0u);
}

// A signal that cuts the receive thread's wait short (a profiler's, a
// debugger's) tells nothing of the stream: the wait saw no packet only
// until then, and the frame the camera is sending is not closed as silent.
TEST_P(GvspHeldUp, WaitCutShortByASignalClosesNoFrame) {
  path = GetParam();
  gvsp::test::ReceiveThreadId tid;
  ASSERT_NO_FATAL_FAILURE(Start([&](CGigEVisionGVSP& r) {
    r.SetLogSink(&gvsp::test::ReceiveThreadId::Sink, &tid);
    // Just under the longest wait, so that a wait taken as run out is a silence.
    r.SetResendEnable(false, 0, CGigEVisionGVSP::kReadTimeoutMs - 1);
  }));
  const int thread = tid.Wait();
  ASSERT_NE(thread, 0) << "the receive thread never said its id";
  struct sigaction quiet {}, before {};
  quiet.sa_handler = [](int) {};  // no SA_RESTART: the wait returns early
  ASSERT_EQ(sigaction(SIGUSR1, &quiet, &before), 0);
  const auto packets = Frame(1);
  Send(packets, 0, 11);
  ASSERT_TRUE(Taken()) << "the first packets never reached the receiver";
  for (int i = 0; i < 3; ++i) {
    syscall(SYS_tgkill, getpid(), thread, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Send(packets, 11, packets.size());
  std::vector<uint8_t> buffer(kFrameBuffer);
  EXPECT_EQ(ReadExact(buffer, 1), "");
  sigaction(SIGUSR1, &before, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Receiver, GvspHeldUp, ::testing::Values(Path::Ring, Path::Socket),
                         [](const ::testing::TestParamInfo<Path>& i) {
                           return std::string(i.param == Path::Ring ? "ring" : "socket");
                         });

// A signal cuts the receive thread's wait short, and the thread gets going
// again only much later (here its handler takes that long; a thread
// preempted on its way out of the wait is the same): the rest of the frame,
// which came meanwhile, waits queued, and the stream was silent only until
// the signal. The frame came whole and must come out whole. (The ring looks
// for a retired block after its wait, so it sees these packets.)
TEST_F(GvspLending, ThreadHeldUpAfterASignalCutItsWaitShortClosesNoFrame) {
  static constexpr int kTimeoutMs = CGigEVisionGVSP::kReadTimeoutMs - 1;
  path = Path::Socket;
  gvsp::test::ReceiveThreadId tid;
  ASSERT_NO_FATAL_FAILURE(Start([&](CGigEVisionGVSP& r) {
    r.SetLogSink(&gvsp::test::ReceiveThreadId::Sink, &tid);
    r.SetResendEnable(false, 0, kTimeoutMs);
  }));
  const int thread = tid.Wait();
  ASSERT_NE(thread, 0) << "the receive thread never said its id";
  // The first signal only cuts the longest wait short, so that the thread
  // next waits in a poll; the second finds it there and holds it.
  static std::atomic<int> handled{0};
  static std::atomic<bool> hold{false};
  handled = 0;
  hold = false;
  struct sigaction slow {}, before {};
  slow.sa_handler = [](int) {  // no SA_RESTART: the wait returns early, after this
    const timespec t{0, kTimeoutMs * 3 * 1000000L};
    if (hold) nanosleep(&t, nullptr);
    ++handled;
  };
  ASSERT_EQ(sigaction(SIGUSR1, &slow, &before), 0);
  const auto packets = Frame(1);
  Send(packets, 0, 11);
  ASSERT_TRUE(Taken()) << "the first packets never reached the receiver";
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  syscall(SYS_tgkill, getpid(), thread, SIGUSR1);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  hold = true;
  syscall(SYS_tgkill, getpid(), thread, SIGUSR1);
  // The rest of the frame, well within the time-out, while the thread is held.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Send(packets, 11, packets.size());
  for (int i = 0; i < 5000 && handled < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::vector<uint8_t> buffer(kFrameBuffer);
  EXPECT_EQ(ReadExact(buffer, 1), "");
  sigaction(SIGUSR1, &before, nullptr);
}

// A reader taking its buffer back while the ring thread works through a
// backlog waits for the packet in hand, not for the whole walk: here every
// packet of the backlog is a gap whose resend request takes 40 ms, so the walk
// lasts a second. Once taken back, the buffer is never written again.
TEST_F(GvspLending, TakingTheBufferBackWaitsForOnePacketNotAWholeWalk) {
  static constexpr int kRequestMs = 40;
  constexpr uint32_t kGaps = 25;
  ASSERT_NO_FATAL_FAILURE(Start([](CGigEVisionGVSP& r) {
    r.SetResendEnable(true, 1000, 5000);
    r.RegisterLostPacketCb(
        [](gvsp::_LM_LOST_PACKET_INFO_*, void*) { std::this_thread::sleep_for(std::chrono::milliseconds(kRequestMs)); },
        nullptr);
  }));
  const auto packets = Frame(1);
  ASSERT_GT(packets.size(), 2 * kGaps + 2);
  std::vector<uint8_t> buffer(kFrameBuffer);
  ASSERT_TRUE(rx.LendBuffer(buffer.data(), uint32_t(buffer.size())));
  Send(packets, 0, 2);
  ASSERT_TRUE(Taken());
  // The backlog: packets 3, 5, 7, ... each one past a gap.
  const uint64_t before = sent;
  for (uint32_t k = 0; k < kGaps; ++k) Send(packets[3 + 2 * k]);
  ASSERT_TRUE(Taken(before + 1));
  const auto t0 = std::chrono::steady_clock::now();
  rx.TakeBackBuffer(buffer.data());
  const double heldMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(heldMs, kRequestMs * kGaps / 2) << "held while the walk went on";
  const std::vector<uint8_t> first(packets[1].begin() + gvsp::kStandardHeaderLength, packets[1].end());
  ASSERT_TRUE(std::equal(first.begin(), first.end(), buffer.begin())) << "the block was not in the lent buffer";
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  ASSERT_TRUE(Taken());
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xEE; }))
      << "written after it was taken back";
  EXPECT_EQ(rx.GetCounters().resendRequests, kGaps);
  EXPECT_EQ(rx.GetCounters().blocksRefused, 0u);
}

}  // namespace
