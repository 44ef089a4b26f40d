// What a stream lost, and how much of it the machine excuses.
//
// A loss is excused only by what the machine did to the stream, seen while it
// happened: a sampler reads every few milliseconds how long each thread of
// the stream ran and how long it waited, runnable, for a processor
// (/proc/.../schedstat), together with the kernel's drop counts and the
// receiver's frames dropped unread. A thread that was ready and waited for a
// processor is the machine's doing; one that slept or blocked while data
// waited for it (a stalled receive thread) is the receiver's, and excuses
// nothing. The rules are the same in every build; only the stream's pace
// differs.
//
// - Datagrams dropped at the stream socket or the packet ring are excused
//   where, from a quarter of a second before until the thread ran again, the
//   receive thread waited for a processor at least a quarter of the time and
//   longer than it slept; datagrams dropped at the host's link (where the
//   camera has one) where the kernel's softirq threads or the camera's
//   threads waited that long.
// - Each excused dropped datagram accounts for at most one frame handed out
//   incomplete; a frame missing altogether takes as many as the camera sends
//   for a frame (one packet per datagram in these tests).
// - Frames the receiver dropped unread are excused where, within the time the
//   ring covers before, the reader and the receive thread together waited for
//   a processor at least a quarter of that time.
// - With resend on, a frame handed out incomplete is excused where, within two
//   block time-outs before it was read, a thread of the stream (receive thread,
//   reader, camera, kernel softirq) waited for a processor at least half a
//   block time-out: its resent packets could not come in time.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CGigEVisionGVSP.h"
#include "netns/NetnsBed.h"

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
    uint32_t blockTimeoutMs = 0;   // how long a block waits for resent packets
    bool wholeFrames = false;      // every frame must come whole, unless excused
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

  // On the reader's thread, after the receiver started and before the camera
  // streams: starts the sampler. streamFd: the stream socket on the socket
  // path, -1 on the packet ring. False (and why) when something cannot be read.
  bool Begin(netns::NetnsBed& bed, CGigEVisionGVSP& rx, int streamFd, std::string* why);
  // The same for a camera of this process on loopback: no link to count drops at.
  bool Begin(CGigEVisionGVSP& rx, int streamFd, std::string* why);
  // The block id of each frame read, and whether it came whole.
  void Next(uint64_t id, bool extended, bool whole);
  // After the last frame: stops the sampler and settles the account.
  void End();

  // 0, or the first block read that did not come after the one before it.
  uint64_t OutOfOrder() const { return outOfOrder_; }
  uint64_t Missing() const { return missing_; }
  uint64_t Incomplete() const { return incompleteAt_.size(); }
  // True when the machine excuses every frame missing and, where frames must
  // come whole, every frame handed out incomplete.
  bool Excused() const;
  std::string Describe() const;

 private:
  // Cumulative values at one instant; times in ns.
  struct Sample {
    double ms = 0;  // since Begin
    uint64_t rxRun = 0, rxWait = 0, readerRun = 0, readerWait = 0;
    // Summed over the intervals: the longest wait of any one of them.
    uint64_t othersWait = 0, softirqWait = 0;
    uint64_t linkDrops = 0, queueDrops = 0, unread = 0;
  };
  // Over a window of samples, from one instant to another; times in ms.
  struct Waits {
    double from = 0, to = 0, ms = 0;
    double rxRun = 0, rxWait = 0, rxSleep = 0, reader = 0, others = 0, softirq = 0;
  };

  // namespace and link empty: no link.
  bool Start(const std::string& nameSpace, const std::string& link, CGigEVisionGVSP& rx, int streamFd,
             std::string* why);
  void Run(std::string nameSpace, std::promise<std::string> first);
  bool Take(Sample* s);
  size_t Before(double ms) const;
  size_t After(double ms) const;
  size_t Settled(size_t i) const;
  Waits Between(size_t a, size_t b) const;
  void Settle();
  void Unexcused(const std::string& what);
  double MsSinceBegin() const;

  const Stream stream_;
  CGigEVisionGVSP* rx_ = nullptr;
  int streamFd_ = -1;
  std::string interface_;
  std::atomic<pid_t> rxThread_{0};
  pid_t reader_ = 0;
  std::atomic<pid_t> sampler_{0};
  std::mutex ignoredMutex_;
  std::set<pid_t> ignored_;
  std::vector<pid_t> softirqThreads_;
  std::map<pid_t, uint64_t> lastOthers_, lastSoftirq_;
  std::chrono::steady_clock::time_point begin_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<Sample> samples_;  // the sampler's until End

  uint64_t last_ = 0, missing_ = 0, outOfOrder_ = 0;
  std::vector<double> incompleteAt_;  // ms since Begin at which each incomplete frame was read

  // The settled account.
  uint64_t excusedDrops_ = 0, unexcusedDrops_ = 0;
  uint64_t unread_ = 0, excusedUnread_ = 0;
  uint64_t starvedIncomplete_ = 0;
  std::string firstUnexcused_, firstIncompleteUnwaited_;
  Waits whole_;
};

}  // namespace test
}  // namespace gvsp
}  // namespace lm
