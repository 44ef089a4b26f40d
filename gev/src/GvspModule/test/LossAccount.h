// What a stream lost, and which of its losses the machine excuses.
//
// A loss is excused only by what the machine did to the stream while that
// frame was on the wire or waited for its resent packets: a sampler reads every
// few milliseconds how long each thread of the stream ran and how long it
// waited, runnable, for a processor (/proc/.../schedstat), together with the
// kernel's drop counts and the receiver's frames dropped unread. A thread that
// was ready and waited for a processor is the machine's doing; one that slept or
// blocked while data waited for it (a stalled receive thread) is the receiver's,
// and excuses nothing. The rules are the same in every build; only the stream's
// pace differs.
//
// - Datagrams dropped at the stream socket or the packet ring are the machine's
//   where, from a quarter of a second before until the thread ran again, the
//   receive thread waited for a processor at least a quarter of the time and
//   longer than it slept; datagrams dropped at the host's link where the
//   kernel's softirq threads or the camera's threads waited that long.
// - Frames the receiver dropped unread, and datagrams it refused (a block it
//   had no room for), are the machine's where, within the time the ring covers
//   before, the reader and the receive thread together waited for a processor
//   at least a quarter of that time: a ring held full by unread frames, or by
//   blocks waiting for resent packets after the receive thread caught up.
// - A frame's time runs from the camera's timestamp of it (of the frame read
//   before, for one that never came) until it was read (the frame read after)
//   and the receive thread and the reader have run since (counts come late).
//   A missing frame is paid for by as many of the machine's dropped datagrams
//   within its time as the camera sent of it (one fewer where refused
//   datagrams make up some), or by one frame dropped unread; a frame handed
//   out incomplete by one dropped datagram. Each pays for one loss only. A
//   camera that drops packets of its own sends fewer than a frame takes: the
//   machine cannot have dropped those, and the drops they would claim belong
//   to other losses of that time.
// - With resend on, a frame handed out incomplete is excused only where every
//   packet it lacks was asked for again, or its requests reached the limit, and
//   the answer could not come in time: a thread of the stream (receive thread,
//   reader, camera, kernel softirq) waited for a processor at least half a
//   block time-out from the frame's start until its hand-out at the latest
//   (when read, or a time-out after a later block was asked for, by which it
//   had closed), or one dropped datagram of its time pays for it; or it was
//   read before a block time-out from its last request, short of the limit,
//   which the receiver does only when its ring has no free node, and the ring
//   was held full by the machine as for frames dropped unread (after the
//   receive thread caught up, the blocks of its backlog all wait for answers
//   queued behind it). What was asked for is recorded by the test's
//   lost-packet callback, which hands the camera its requests.
// - A camera thread held up between the datagrams of a reordered run, for
//   longer than the receiver's reorder bound, puts a pause into the swap that
//   no switch makes: the receiver rightly takes the late packets as another
//   frame's. A frame lacking no more than those packets is the test camera's
//   doing (the camera says so, having timed its send).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CGigEVisionGVSP.h"

namespace lm {
namespace gvsp {
namespace test {

class LossAccount {
 public:
  // What the camera sends and how the receiver waits for it.
  struct Stream {
    double frameRate = 0;
    uint32_t packetsPerFrame = 0;  // datagrams of one frame: leader, payload and trailer packets
    uint32_t imageNodes = 0;       // frames the receiver's ring holds for the reader
    bool resend = false;
    uint32_t maxResendPackets = 0;  // packets a block may ask for again
    uint32_t blockTimeoutMs = 0;    // how long a block waits for resent packets
    bool wholeFrames = false;       // every frame must come whole, unless excused
    uint64_t firstBlock = 0;        // the camera's first block (0: the first read)
    bool extendedIds = false;       // 64-bit block ids
  };

  // One frame as read.
  struct Frame {
    uint64_t id = 0;
    uint32_t lostPackets = 0;  // as its header counts them
    uint64_t timestamp = 0;    // the camera's, ns; 0: its leader did not come
    // Payload packets whose bytes are not the camera's (WrongPackets); empty
    // when the bytes were not looked at.
    std::vector<uint32_t> wrongPackets;
  };

  explicit LossAccount(const Stream& stream);
  ~LossAccount();
  LossAccount(const LossAccount&) = delete;
  LossAccount& operator=(const LossAccount&) = delete;

  // The receiver's log sink (CGigEVisionGVSP::SetLogSink): its receive thread
  // names itself when it starts.
  static void OnLog(int level, const char* text, void* self);
  // A thread of the test that is no part of the stream (a sender of strays).
  void IgnoreCallingThread();
  // The instant of this process's steady clock at which the camera's clock
  // read 0, at the earliest (so that no frame seems to start later than it
  // did). Needed before Begin.
  void SetCameraZero(std::chrono::steady_clock::time_point zero);

  // On the reader's thread, after the receiver started and before the camera
  // streams: starts the sampler. streamFd: the stream socket on the socket
  // path, -1 on the packet ring. link: the host's interface, in the receive
  // thread's network namespace, at which the kernel counts drops; empty for a
  // camera on loopback. False (and why) when something cannot be read.
  bool Begin(CGigEVisionGVSP& rx, int streamFd, const std::string& link, std::string* why);
  // A resend request as the receiver made it (from its lost-packet callback).
  void Requested(const _LM_LOST_PACKET_INFO_& request);
  // A block as the camera sent it (from its stream thread): how many of its
  // datagrams left on the first send.
  void Sent(uint64_t blockId, uint32_t datagrams);
  // From the camera's stream thread: a reordered run of the block took longer
  // to send than the receiver's reorder bound; late: its packets sent after a
  // higher one.
  void HeldUpInSwap(uint64_t blockId, uint32_t late);
  // Each frame read, in order.
  void Next(Frame frame);
  // After the last frame: stops the sampler and settles the account.
  // lastSent: the camera's last block, when it stopped (frames after the last
  // one read are missing); 0 for a camera that streams on.
  void End(uint64_t lastSent = 0);

  // The payload packets (1 on) whose bytes differ between what was read and
  // what the camera sent.
  static std::vector<uint32_t> WrongPackets(const uint8_t* read, const uint8_t* sent, size_t length,
                                            uint32_t payloadPerPacket);

  // 0, or the first block read that did not come after the one before it.
  uint64_t OutOfOrder() const { return outOfOrder_; }
  uint64_t Missing() const { return missing_; }
  uint64_t Incomplete() const { return incomplete_; }
  // True when the machine excuses every frame missing and, where frames must
  // come whole, every frame handed out incomplete.
  bool Excused() const { return unexcused_ == 0; }
  std::string Describe() const;

 private:
  // Cumulative values at one instant; times in ns.
  struct Sample {
    double ms = 0;         // since Begin, as the threads' times were read
    double countedMs = 0;  // since Begin, once the drop counts were read
    uint64_t rxRun = 0, rxWait = 0, readerRun = 0, readerWait = 0;
    // Summed over the intervals: the longest wait of any one of them.
    uint64_t othersWait = 0, softirqWait = 0;
    uint64_t linkDrops = 0, queueDrops = 0, unread = 0, refused = 0;
  };
  // Over a window of samples, from one instant to another; times in ms.
  struct Waits {
    double from = 0, to = 0, ms = 0;
    double rxRun = 0, rxWait = 0, rxSleep = 0, reader = 0, others = 0, softirq = 0;
    double Longest() const;
  };
  struct Read {
    Frame frame;
    double ms = 0;      // when it was read, since Begin
    uint64_t step = 0;  // blocks after the frame read before (1: the next one)
  };
  struct Request {
    std::chrono::steady_clock::time_point at;
    uint32_t first = 0, last = 0;
  };
  struct Asked {
    double ms = 0;  // since Begin
    uint32_t first = 0, last = 0;
  };
  // The machine's drops, unread frames and refused datagrams at one sample,
  // not yet paid out.
  struct Pool {
    uint64_t drops = 0, unread = 0, refused = 0;
  };

  void Run();
  bool Take(Sample* s);
  size_t Before(double ms) const;
  size_t After(double ms) const;
  size_t Settled(size_t i) const;
  Waits Between(size_t a, size_t b) const;
  double StartMs(size_t read) const;
  void Settle(uint64_t lastSent, double endMs);
  std::vector<Pool> MachinePools();
  bool Pay(std::vector<Pool>& pools, double from, double to, uint64_t drops, bool frame);
  bool AskedAgain(const Read& r, std::string* what, bool* atLimit) const;
  double RingMs() const;
  bool RingHeldFull(double ms, size_t until) const;
  uint64_t Datagrams(uint64_t blockId);
  void Unexcused(const std::string& what);
  double MsSinceBegin() const;
  std::string WaitText(double ms) const;

  const Stream stream_;
  CGigEVisionGVSP* rx_ = nullptr;
  int streamFd_ = -1;
  std::string link_;
  std::atomic<pid_t> rxThread_{0};
  pid_t reader_ = 0;
  std::atomic<pid_t> sampler_{0};
  std::mutex ignoredMutex_;
  std::set<pid_t> ignored_;
  std::vector<pid_t> softirqThreads_;
  std::map<pid_t, uint64_t> lastOthers_, lastSoftirq_;
  std::chrono::steady_clock::time_point begin_;
  std::chrono::steady_clock::time_point cameraZero_;
  bool cameraZeroSet_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<Sample> samples_;  // the sampler's until End

  std::mutex requestMutex_;
  std::map<uint64_t, std::vector<Request>> requests_;  // by block id
  std::map<uint64_t, std::vector<Asked>> asked_;  // the requests as the account settled
  std::map<uint64_t, uint32_t> sent_;  // datagrams the camera sent, by block id
  std::map<uint64_t, uint32_t> heldUpLate_;  // late packets of held-up swaps, by block id
  std::vector<Read> reads_;
  uint64_t missing_ = 0, incomplete_ = 0, outOfOrder_ = 0;

  // The settled account.
  bool timesSeen_ = false;  // the scheduler's counters are kept here
  uint64_t excusedDrops_ = 0, unexcusedDrops_ = 0, unread_ = 0, excusedUnread_ = 0, refused_ = 0, excusedRefused_ = 0;
  uint64_t paidMissing_ = 0, paidIncomplete_ = 0, heldUpIncomplete_ = 0, starvedIncomplete_ = 0, crowdedOutIncomplete_ = 0, notAskedAgain_ = 0;
  uint64_t unexcused_ = 0;
  std::string firstUnexcused_, firstUnexcusedDrop_;
  Waits whole_;
};

}  // namespace test
}  // namespace gvsp
}  // namespace lm
