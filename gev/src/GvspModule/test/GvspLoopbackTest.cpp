// The receiver on a real UDP socket on 127.0.0.1 with its receive thread: an
// in-test camera streams frames, drops some packets on purpose and answers
// resend requests the way a camera does.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "CGigEVisionGVSP.h"
#include "GvspTestStream.h"
#include "LossAccount.h"
#include "ReceiveThreadId.h"

using namespace lm::gvsp;
using namespace lm::gvsp::test;

namespace {

class UdpSocket {
 public:
  UdpSocket() : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~UdpSocket() { close(fd_); }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  int fd() const { return fd_; }
  uint16_t port() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
  }
  bool SendTo(uint16_t port, const void* data, size_t n) const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return sendto(fd_, data, n, 0, reinterpret_cast<sockaddr*>(&a), sizeof a) > 0;
  }
  // The datagrams in one call, back to back; how many left.
  uint32_t SendAll(uint16_t port, const std::vector<const Packet*>& packets) const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    std::vector<iovec> iov(packets.size());
    std::vector<mmsghdr> msgs(packets.size());
    for (size_t i = 0; i < packets.size(); ++i) {
      iov[i] = {const_cast<uint8_t*>(packets[i]->data()), packets[i]->size()};
      msgs[i].msg_hdr.msg_name = &a;
      msgs[i].msg_hdr.msg_namelen = sizeof a;
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
    }
    uint32_t left = 0;
    while (left < packets.size()) {
      const int n = sendmmsg(fd_, msgs.data() + left, unsigned(packets.size() - left), 0);
      if (n <= 0) break;
      left += uint32_t(n);
    }
    return left;
  }

 private:
  int fd_;
};

// How long the camera waits for the reader before it sends the next frame anyway.
constexpr int kPaceWaitMs = 5000;

// Streams frames to the receiver, at most frameRate a second (0: as fast as
// the reader takes them); drops a share of first transmissions and resends
// what the receiver asks for, until told to finish. Its clock, which stamps
// each leader, is this process's steady clock.
class FakeCamera {
 public:
  FakeCamera(uint16_t port, double loss, bool extended, bool reorder, double frameRate = 0)
      : port_(port), loss_(loss), extended_(extended), reorder_(reorder), frameRate_(frameRate) {}

  // Told of every request and of the datagrams each block sent, when set
  // before the receiver starts.
  LossAccount* account = nullptr;

  static void OnLost(_LM_LOST_PACKET_INFO_* info, void* self) {
    auto* cam = static_cast<FakeCamera*>(self);
    if (cam->account) cam->account->Requested(*info);
    std::lock_guard<std::mutex> lock(cam->mutex_);
    cam->requests_.push_back(*info);
  }

  // Functional test, not a load test: the camera stays a few frames ahead of
  // the reader so that a slow (sanitizer) build drops nothing in the kernel.
  // reached: how many of the frames the reader has got to (a missing one
  // counts as got to, so that it holds nothing up).
  void Stream(uint64_t firstBlock, int frames, const FrameSpec& base, const std::function<uint64_t()>& reached) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> u(0, 1);
    uint64_t block = firstBlock;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames && !finish; ++i) {
      FrameSpec s = base;
      s.blockId = block;
      s.extended = extended_;
      for (int wait = 0; wait < kPaceWaitMs && uint64_t(i) > reached() + 4 && !finish; ++wait) {
        AnswerRequests();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      const auto due = start + std::chrono::microseconds(frameRate_ > 0 ? int64_t(i * 1e6 / frameRate_) : 0);
      while (std::chrono::steady_clock::now() < due && !finish) {
        AnswerRequests();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (finish) break;
      s.timestamp = uint64_t(
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count());
      const auto packets = MakeFrame(s);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        history_[block] = packets;
        order_.push_back(block);
        if (order_.size() > 64) {
          history_.erase(order_.front());
          order_.pop_front();
        }
      }
      std::vector<size_t> order(packets.size());
      for (size_t id = 0; id < order.size(); ++id) order[id] = id;
      if (reorder_) {
        // Payload neighbours swapped now and then, as a switch with several
        // queues does (the trailer stays last: with resend off it closes the block).
        for (size_t id = 1; id + 2 < order.size(); ++id)
          if (u(rng) < 0.03) std::swap(order[id], order[id + 1]);
      }
      // A packet swapped behind others, and a duplicate, go in one call with
      // those sent around them, as a switch delivers them: a camera thread
      // held off between two calls would put a pause into the swap that no
      // switch makes, longer than the receiver's reorder bound.
      uint32_t left = 0;
      std::vector<const Packet*> run;
      uint32_t runLate = 0;  // packets of the run sent after a higher one
      size_t highest = 0;
      for (size_t k = 0; k < order.size(); ++k) {
        const Packet& p = packets[order[k]];
        // The last trailer always goes: no block after it would close the frame.
        const bool closesTheStream = i + 1 == frames && order[k] + 1 == packets.size();
        if (u(rng) >= loss_ || closesTheStream) {
          run.push_back(&p);
          if (order[k] < highest) ++runLate;
        }
        if (reorder_ && u(rng) < 0.01) run.push_back(&p);  // a duplicate
        highest = std::max(highest, order[k]);
        if (highest == k) {  // every packet up to here is out of the camera
          // Timed: a run held up longer than the receiver's reorder bound is
          // a pause within a swap that the account must know of.
          const auto start = std::chrono::steady_clock::now();
          left += sock_.SendAll(port_, run);
          if (runLate && account &&
              std::chrono::steady_clock::now() - start > std::chrono::milliseconds(CGigEVisionGVSP::kReorderMs))
            account->HeldUpInSwap(block, runLate);
          runLate = 0;
          run.clear();
        }
        if (k % 64 == 63) AnswerRequests();
      }
      left += sock_.SendAll(port_, run);
      if (account) account->Sent(block, left);
      AnswerRequests();
      lastSent = block;
      ++sent;
      block = extended_ ? block + 1 : (block == 0xFFFF ? 1 : block + 1);
    }
    // Requests for the last blocks may come late on a loaded machine.
    while (!finish) {
      AnswerRequests();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  void AnswerRequests() {
    std::deque<_LM_LOST_PACKET_INFO_> todo;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      todo.swap(requests_);
    }
    for (const auto& r : todo) {
      std::vector<Packet> packets;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = history_.find(r.blockId);
        if (it == history_.end()) continue;
        packets = it->second;
      }
      const uint32_t last = std::min<uint32_t>(r.lastPacketId, uint32_t(packets.size() - 1));
      for (uint32_t id = r.firstPacketId; id <= last; ++id) {
        Packet& p = packets[id];
        p[0] = uint8_t(kStatusResent >> 8);
        p[1] = uint8_t(kStatusResent);
        sock_.SendTo(port_, p.data(), p.size());
      }
      ++answered;
    }
  }

  std::atomic<int> answered{0};
  std::atomic<int> sent{0};
  std::atomic<uint64_t> lastSent{0};
  std::atomic<bool> finish{false};  // no more frames to send nor requests to answer

 private:
  UdpSocket sock_;
  uint16_t port_;
  double loss_;
  bool extended_;
  bool reorder_;
  double frameRate_;
  std::mutex mutex_;
  std::deque<_LM_LOST_PACKET_INFO_> requests_;
  std::map<uint64_t, std::vector<Packet>> history_;
  std::deque<uint64_t> order_;
};

struct Result {
  int frames = 0, exact = 0, incomplete = 0, emptied = 0;
  uint64_t lastBlock = 0;
};

struct LoopbackCase {
  const char* name;
  uint64_t firstBlock;
  bool extended;
  double loss;
  bool resend;
  bool throwAbnormal;
  bool reorder = false;
  uint32_t payload = 1400;  // packet data less the standard header
};

class GvspLoopback : public ::testing::TestWithParam<LoopbackCase> {};

TEST_P(GvspLoopback, Streams) {
  const LoopbackCase& c = GetParam();
  // 1.5 s: long enough that a loss once a second is seen.
  constexpr int kFrames = 150;
  constexpr double kFrameRate = 100;
  constexpr uint32_t kNodes = 30;
  // Long, so that a loaded sanitizer run does not give up on resent packets
  // that are merely slow.
  constexpr uint32_t kBlockTimeoutMs = 500;
  FrameSpec base;
  base.width = 640;
  base.height = 480;
  base.payloadPerPacket = c.payload - (c.extended ? 12 : 0);

  const uint32_t packetsPerFrame = base.width * base.height / c.payload + 3;
  // Resend percent 20: 5 % loss stays well inside the allowance per frame.
  const uint32_t maxResend = packetsPerFrame / 5;
  // A loss is excused only by what the machine did while it happened. The
  // camera waits for the reader, so the ring fills only at one frame per
  // pace wait.
  LossAccount::Stream account;
  account.frameRate = 1000.0 / kPaceWaitMs;
  account.packetsPerFrame = uint32_t(MakeFrame(base).size());
  account.imageNodes = kNodes;
  account.resend = c.resend;
  account.maxResendPackets = maxResend;
  account.blockTimeoutMs = kBlockTimeoutMs;
  account.wholeFrames = c.loss == 0 || c.resend;
  account.firstBlock = c.firstBlock;
  account.extendedIds = c.extended;
  LossAccount loss(account);
  loss.SetCameraZero(std::chrono::steady_clock::time_point{});

  UdpSocket stream;
  CGigEVisionGVSP rx;
  rx.SetLogSink(&LossAccount::OnLog, &loss);
  ASSERT_EQ(rx.InitResource(), LM_OK);
  rx.SetStreamSocket(stream.fd());
  rx.SetMaxPktDataSize(c.payload + kStandardHeaderLength);
  // Nodes as the acquisition sizes them; large packets make them grow once.
  ASSERT_EQ(rx.SetBufferNode(kNodes, base.width * base.height + 2048), LM_OK);
  rx.SetResendEnable(c.resend, maxResend, kBlockTimeoutMs);
  rx.SetThrowAbnormalFrame(c.throwAbnormal);
  FakeCamera camera(stream.port(), c.loss, c.extended, c.reorder, kFrameRate);
  camera.account = &loss;
  rx.RegisterLostPacketCb(&FakeCamera::OnLost, &camera);
  ASSERT_EQ(rx.Start(), LM_OK);
  std::string why;
  ASSERT_TRUE(loss.Begin(rx, rx.GetCounters().packetRing ? -1 : stream.fd(), "", &why)) << why;

  Result r;
  std::atomic<uint64_t> reached{0};
  // Paced by the frames this thread has got to, so that a descheduled reader
  // never lets the ring overwrite frames.
  std::thread sender([&] { camera.Stream(c.firstBlock, kFrames, base, [&] { return reached.load(); }); });
  std::vector<uint8_t> buffer(base.width * base.height + 2048);
  // Until the last block is read (its trailer always goes), or 30 s without a
  // frame (a quiet spell of a second proves nothing on a machine that may hold
  // the reader off that long), and within ctest's time-out.
  const auto start = std::chrono::steady_clock::now();
  auto deadline = start + std::chrono::seconds(30);
  while (reached < uint64_t(kFrames) && std::chrono::steady_clock::now() < deadline) {
    uint32_t any = 0;
    rx.GetRemainFrame(&any);
    if (!any && !rx.WaitForGvspEvent(200)) continue;
    _LM_FRAME_HEADER_STRU_ h{};
    uint32_t length = 0;
    if (rx.ReadOneFrame(buffer.data(), uint32_t(buffer.size()), &length, &h) != LM_OK) continue;
    deadline = std::min(start + std::chrono::seconds(90), std::chrono::steady_clock::now() + std::chrono::seconds(30));
    ++r.frames;
    const uint64_t id = (uint64_t(h.blockIdHigh) << 32) | h.blockIdLow;
    LossAccount::Frame f;
    f.id = id;
    f.lostPackets = h.lostPackets;
    f.timestamp = (uint64_t(h.timestampHigh) << 32) | h.timestampLow;
    if (h.lostPackets && length == base.width * base.height)
      f.wrongPackets =
          LossAccount::WrongPackets(buffer.data(), Pattern(id, length).data(), length, base.payloadPerPacket);
    loss.Next(std::move(f));
    // How far the block lies after the stream's first.
    const int64_t position = BlockDistance(c.firstBlock, id, c.extended);
    reached = std::max<uint64_t>(reached.load(), uint64_t(std::max<int64_t>(0, position)) + 1);
    r.lastBlock = id;
    if (h.lostPackets) ++r.incomplete;
    if (length == 0) ++r.emptied;
    if (h.lostPackets == 0 && length == base.width * base.height &&
        std::equal(buffer.begin(), buffer.begin() + length, Pattern(id, length).begin()))
      ++r.exact;
  }
  camera.finish = true;
  sender.join();
  loss.End(camera.lastSent);
  rx.SetStop();
  UdpSocket stopper;
  stopper.SendTo(stream.port(), "stop", 4);
  EXPECT_EQ(rx.StopThread(), LM_OK);
  const GvspCounters counters = rx.GetCounters();
  RecordProperty("resendRequests", std::to_string(counters.resendRequests));
  if (getenv("GVSP_DEBUG"))
    printf("datagrams %llu refused %llu requests %llu answered %d out %llu dropped-unread %llu rcvbuf %u\n",
           (unsigned long long)counters.datagrams, (unsigned long long)counters.refused,
           (unsigned long long)counters.resendRequests, camera.answered.load(),
           (unsigned long long)counters.framesOut, (unsigned long long)counters.framesDroppedUnread,
           counters.receiveBufferGranted);

  // No frame missing, and where frames must come whole none incomplete,
  // unless the machine excuses it. Every frame sent is read, whole and exact
  // or incomplete, or counted missing.
  EXPECT_EQ(camera.sent.load(), kFrames) << "the reader gave up before the camera sent every frame";
  EXPECT_EQ(loss.OutOfOrder(), 0u) << "a frame came out of order";
  EXPECT_TRUE(loss.Excused()) << loss.Describe();
  EXPECT_EQ(r.exact + r.incomplete, r.frames) << "frames handed out complete with wrong bytes";
  EXPECT_EQ(r.frames + loss.Missing(), uint64_t(kFrames));
  EXPECT_EQ(counters.blocksRefused, 0u) << "blocks of the camera's were refused";
  if (!account.wholeFrames) {
    EXPECT_GT(r.incomplete, 0);
    EXPECT_EQ(counters.resendRequests, 0u);
    if (c.throwAbnormal) {
      EXPECT_EQ(r.emptied, r.incomplete);
    } else {
      EXPECT_EQ(r.emptied, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Receiver, GvspLoopback,
    ::testing::Values(LoopbackCase{"standard", 1, false, 0.0, true, false},
                      LoopbackCase{"wrap", 0xFFF0, false, 0.0, true, false},
                      LoopbackCase{"extended", 0xFFFFFFF0ull, true, 0.0, true, false},
                      LoopbackCase{"loss1_resend", 1, false, 0.01, true, false},
                      LoopbackCase{"loss5_resend", 0xFFA0, false, 0.05, true, false},
                      LoopbackCase{"loss5_resend_ext", 1, true, 0.05, true, false},
                      LoopbackCase{"reordered_duplicated_noresend", 0xFFC0, false, 0.0, false, false, true},
                      LoopbackCase{"reordered_loss1_resend_ext", 1, true, 0.01, true, false, true},
                      LoopbackCase{"jumbo_packets_grow_nodes_loss1", 1, false, 0.01, true, false, false, 8000},
                      LoopbackCase{"loss1_noresend", 1, false, 0.01, false, false},
                      LoopbackCase{"loss5_noresend_throw", 1, false, 0.05, false, true}),
    [](const ::testing::TestParamInfo<LoopbackCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// Two acquisitions on one receiver: the second starts counting blocks at 1
// again and still gets every frame; Start twice without a stop is harmless.
TEST(GvspLoopbackRestart, SecondAcquisitionStartsClean) {
  FrameSpec base;
  base.width = 160;
  base.height = 120;
  base.payloadPerPacket = 1400;
  UdpSocket stream;
  CGigEVisionGVSP rx;
  ASSERT_EQ(rx.InitResource(), LM_OK);
  rx.SetStreamSocket(stream.fd());
  rx.SetMaxPktDataSize(1400 + kStandardHeaderLength);
  ASSERT_EQ(rx.SetBufferNode(8, base.width * base.height + 2048), LM_OK);
  std::vector<uint8_t> buffer(base.width * base.height + 2048);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(rx.Start(), LM_OK);
    if (round == 1) {
      ASSERT_EQ(rx.Start(), LM_OK);
    }
    std::atomic<uint64_t> taken{0};
    FakeCamera camera(stream.port(), 0.0, false, false);
    std::thread sender([&] { camera.Stream(round == 0 ? 40 : 1, 10, base, [&] { return taken.load(); }); });
    uint32_t exact = 0;
    for (int tries = 0; tries < 100 && taken < 10; ++tries) {
      if (!rx.WaitForGvspEvent(100)) continue;
      _LM_FRAME_HEADER_STRU_ h{};
      uint32_t length = 0;
      while (rx.ReadOneFrame(buffer.data(), uint32_t(buffer.size()), &length, &h) == LM_OK) {
        ++taken;
        if (length == base.width * base.height && h.lostPackets == 0 &&
            std::equal(buffer.begin(), buffer.begin() + length, Pattern(h.blockIdLow, length).begin()))
          ++exact;
        EXPECT_EQ(h.frameCount, uint32_t(taken.load()));
      }
    }
    camera.finish = true;
    sender.join();
    EXPECT_EQ(exact, 10u);
    rx.SetStop();
    UdpSocket stopper;
    stopper.SendTo(stream.port(), "stop", 4);
    EXPECT_EQ(rx.StopThread(), LM_OK);
  }
}

}  // namespace

namespace {

// A packet swapped behind its neighbour reaches the socket at once, but the
// receive thread gets a processor only much later (a real-time thread holds
// its CPU): the wait it ends was no pause of the camera's, and the packet is
// the frame's, not another frame's filling a hole.
TEST(GvspLoopbackHeldUp, PacketThatCameInTimeIsTakenHoweverLateTheThreadWakes) {
  FrameSpec s;
  s.blockId = 7;
  s.width = 64;
  s.height = 48;
  s.payloadPerPacket = 1000;
  const std::vector<Packet> frame = MakeFrame(s);  // leader, 4 payload packets, trailer
  ASSERT_EQ(frame.size(), 6u);

  UdpSocket stream, camera;
  CGigEVisionGVSP rx;
  ReceiveThreadId tid;
  rx.SetLogSink(&ReceiveThreadId::Sink, &tid);
  rx.UseSocketPathOnly(true);
  ASSERT_EQ(rx.InitResource(), LM_OK);
  rx.SetStreamSocket(stream.fd());
  rx.SetMaxPktDataSize(s.payloadPerPacket + kStandardHeaderLength);
  ASSERT_EQ(rx.SetBufferNode(4, s.width * s.height + 2048), LM_OK);
  rx.SetResendEnable(false, 0, 50);  // nothing asked for: only the rules decide
  ASSERT_EQ(rx.Start(), LM_OK);

  // The receive thread and the thread that holds it up share one CPU.
  cpu_set_t one;
  ASSERT_TRUE(tid.PinToThisCpu(&one)) << "the receive thread never said its id, or cannot move";

  for (const size_t k : {0, 1, 2}) camera.SendTo(stream.port(), frame[k].data(), frame[k].size());
  for (int i = 0; i < 5000 && rx.GetCounters().receives < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(rx.GetCounters().receives, 3u) << "the first packets never reached the receiver";

  // Packet 4, then (2 ms later, as a switch may swap them) packet 3; the
  // receive thread, back in its wait after packet 4, gets the CPU again only
  // 40 ms after packet 3 came.
  bool realTime = false;
  std::thread holder([&] {
    sched_setaffinity(0, sizeof one, &one);
    const sched_param p{1};
    realTime = sched_setscheduler(0, SCHED_FIFO, &p) == 0;
    camera.SendTo(stream.port(), frame[4].data(), frame[4].size());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    camera.SendTo(stream.port(), frame[3].data(), frame[3].size());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
    while (realTime && std::chrono::steady_clock::now() < until) {
    }
  });
  holder.join();
  camera.SendTo(stream.port(), frame[5].data(), frame[5].size());

  std::vector<uint8_t> buffer(s.width * s.height + 2048);
  _LM_FRAME_HEADER_STRU_ h{};
  uint32_t length = 0;
  bool read = false;
  for (int tries = 0; tries < 50 && !read; ++tries) {
    rx.WaitForGvspEvent(100);
    read = rx.ReadOneFrame(buffer.data(), uint32_t(buffer.size()), &length, &h) == LM_OK;
  }
  // Counted before the stop: the datagram that wakes the thread to stop is
  // another sender's, refused if the thread got back to its wait first.
  const uint64_t refused = rx.GetCounters().refused;
  rx.SetStop();
  UdpSocket stopper;
  stopper.SendTo(stream.port(), "stop", 4);
  rx.Release();
  if (!realTime) GTEST_SKIP() << "no real-time thread here (needs CAP_SYS_NICE): nothing held the receiver up";
  ASSERT_TRUE(read) << "the frame never came out";
  EXPECT_EQ(h.lostPackets, 0u);
  EXPECT_EQ(refused, 0u);
  const std::vector<uint8_t> image = Pattern(s.blockId, s.width * s.height);
  EXPECT_EQ(length, image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
}

}  // namespace
