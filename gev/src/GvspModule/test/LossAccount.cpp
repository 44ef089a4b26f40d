#include "LossAccount.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <linux/sock_diag.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "GvspProtocol.h"

namespace lm {
namespace gvsp {
namespace test {

namespace {

constexpr int kSampleMs = 5;
// How far back from a drop the receive thread is judged: within the time the
// stream socket's queue (about 0.35 s at the fastest pace) or the packet ring
// (64 blocks of at least 4 ms each) takes to fill, so data waited for the
// thread all that time. The ring's drops are counted only when the receive
// thread next looks, so the window reaches back over the time they happened.
constexpr double kDropLookMs = 250;

pid_t ThisThread() { return pid_t(syscall(SYS_gettid)); }

// Time on a processor and time runnable but waiting for one, in ns.
bool ReadSchedstat(const std::string& path, uint64_t* run, uint64_t* wait) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[128];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = 0;
  unsigned long long r = 0, w = 0;
  if (sscanf(text, "%llu %llu", &r, &w) != 2) return false;
  *run = r;
  *wait = w;
  return true;
}

std::string TaskSchedstat(pid_t tid) { return "/proc/self/task/" + std::to_string(tid) + "/schedstat"; }

std::vector<pid_t> Numbered(const char* dir) {
  std::vector<pid_t> ids;
  DIR* d = opendir(dir);
  if (!d) return ids;
  while (const dirent* e = readdir(d))
    if (e->d_name[0] >= '0' && e->d_name[0] <= '9') ids.push_back(pid_t(atoi(e->d_name)));
  closedir(d);
  return ids;
}

// The kernel's softirq threads, which take datagrams off a link's backlog
// whenever softirq work is left over.
std::vector<pid_t> SoftirqThreads() {
  std::vector<pid_t> found;
  for (pid_t pid : Numbered("/proc")) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (std::getline(f, name) && name.rfind("ksoftirqd/", 0) == 0) found.push_back(pid);
  }
  return found;
}

// Datagrams the kernel dropped at this link (its receive backlog), in the
// network namespace of the given thread.
bool LinkDrops(pid_t thread, const std::string& link, uint64_t* drops) {
  std::ifstream f("/proc/self/task/" + std::to_string(thread) + "/net/dev");
  std::string line;
  while (std::getline(f, line)) {
    const size_t colon = line.find(':');
    const size_t start = line.find_first_not_of(' ');
    if (colon == std::string::npos || line.compare(start, colon - start, link) != 0) continue;
    std::istringstream fields(line.substr(colon + 1));
    uint64_t bytes = 0, packets = 0, errors = 0;
    return bool(fields >> bytes >> packets >> errors >> *drops);
  }
  return false;
}

// Datagrams the kernel found no room for in the socket's receive queue.
bool SocketDrops(int fd, uint64_t* drops) {
  uint32_t info[SK_MEMINFO_VARS] = {};
  socklen_t length = sizeof info;
  if (getsockopt(fd, SOL_SOCKET, SO_MEMINFO, info, &length) != 0 || length <= SK_MEMINFO_DROPS * sizeof(uint32_t))
    return false;
  *drops = info[SK_MEMINFO_DROPS];
  return true;
}

// The longest wait for a processor of any of the threads since the last
// call, in ns; last holds each thread's total wait.
uint64_t LongestWait(const std::vector<std::pair<pid_t, std::string>>& threads, std::map<pid_t, uint64_t>* last) {
  std::map<pid_t, uint64_t> now;
  uint64_t longest = 0;
  for (const auto& t : threads) {
    uint64_t run = 0, wait = 0;
    if (!ReadSchedstat(t.second, &run, &wait)) continue;
    now[t.first] = wait;
    const auto before = last->find(t.first);
    if (before != last->end() && wait > before->second) longest = std::max(longest, wait - before->second);
  }
  last->swap(now);
  return longest;
}

double Ms(uint64_t ns) { return double(ns) / 1e6; }

// The camera's block after this one: 16-bit ids run 1..0xFFFF.
uint64_t NextBlock(uint64_t id, bool extended) { return extended || id < 0xFFFF ? id + 1 : 1; }

}  // namespace

LossAccount::LossAccount(const Stream& stream) : stream_(stream) {}

LossAccount::~LossAccount() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void LossAccount::OnLog(int, const char* text, void* self) {
  const char* id = strstr(text, "ThreadId[");
  if (id) static_cast<LossAccount*>(self)->rxThread_ = pid_t(atoi(id + strlen("ThreadId[")));
}

void LossAccount::IgnoreCallingThread() {
  std::lock_guard<std::mutex> lock(ignoredMutex_);
  ignored_.insert(ThisThread());
}

void LossAccount::SetCameraZero(std::chrono::steady_clock::time_point zero) {
  cameraZero_ = zero;
  cameraZeroSet_ = true;
}

double LossAccount::MsSinceBegin() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin_).count();
}

bool LossAccount::Begin(CGigEVisionGVSP& rx, int streamFd, const std::string& link, std::string* why) {
  reader_ = ThisThread();
  rx_ = &rx;
  streamFd_ = streamFd;
  link_ = link;
  if (!cameraZeroSet_) {
    *why = "the camera's clock is not known";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!rxThread_ && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!rxThread_) {
    *why = "the receive thread did not name itself in the log";
    return false;
  }
  softirqThreads_ = SoftirqThreads();
  begin_ = std::chrono::steady_clock::now();
  Sample s;
  if (!Take(&s)) {
    *why = (link_.empty() ? "no drop count of the stream socket or ring"
                          : "no drop count of " + link_ + " or of the stream socket or ring") +
           std::string(", or no times of the receive thread or the reader");
    return false;
  }
  samples_.push_back(s);
  thread_ = std::thread(&LossAccount::Run, this);
  return true;
}

void LossAccount::Run() {
  sampler_ = ThisThread();
  Sample s;
  for (bool last = false; !last;) {
    last = stop_;
    if (!last) std::this_thread::sleep_for(std::chrono::milliseconds(kSampleMs));
    if (Take(&s)) samples_.push_back(s);
  }
}

bool LossAccount::Take(Sample* s) {
  const Sample before = samples_.empty() ? Sample{} : samples_.back();
  *s = before;
  s->ms = MsSinceBegin();
  bool ok = ReadSchedstat(TaskSchedstat(rxThread_), &s->rxRun, &s->rxWait);
  if (!ReadSchedstat(TaskSchedstat(reader_), &s->readerRun, &s->readerWait)) ok = false;
  // Every other thread of the process is the camera's (control and stream
  // sender), unless the test set it aside.
  std::vector<std::pair<pid_t, std::string>> others, softirq;
  {
    std::lock_guard<std::mutex> lock(ignoredMutex_);
    for (pid_t tid : Numbered("/proc/self/task"))
      if (tid != rxThread_ && tid != reader_ && tid != sampler_ && !ignored_.count(tid))
        others.emplace_back(tid, TaskSchedstat(tid));
  }
  for (pid_t pid : softirqThreads_) softirq.emplace_back(pid, "/proc/" + std::to_string(pid) + "/schedstat");
  s->othersWait += LongestWait(others, &lastOthers_);
  s->softirqWait += LongestWait(softirq, &lastSoftirq_);
  // The receive thread lives in the host's namespace, where the link is.
  if (!link_.empty() && !LinkDrops(rxThread_, link_, &s->linkDrops)) ok = false;
  const GvspCounters counters = rx_->GetCounters();
  if (streamFd_ >= 0) {
    if (!SocketDrops(streamFd_, &s->queueDrops)) ok = false;
  } else {
    s->queueDrops = counters.ringDrops;
  }
  s->unread = counters.framesDroppedUnread;
  s->refused = counters.refused;
  // A starved sampler may read the counts long after the times.
  s->countedMs = MsSinceBegin();
  return ok;
}

void LossAccount::Requested(const _LM_LOST_PACKET_INFO_& request) {
  // The time as it is: Begin's instant is the reader's.
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(requestMutex_);
  requests_[request.blockId].push_back({now, request.firstPacketId, request.lastPacketId});
}

void LossAccount::Sent(uint64_t blockId, uint32_t datagrams) {
  std::lock_guard<std::mutex> lock(requestMutex_);
  sent_[blockId] = datagrams;
}

void LossAccount::HeldUpInSwap(uint64_t blockId, uint32_t late) {
  std::lock_guard<std::mutex> lock(requestMutex_);
  heldUpLate_[blockId] += late;
}

uint64_t LossAccount::Datagrams(uint64_t blockId) {
  std::lock_guard<std::mutex> lock(requestMutex_);
  const auto found = sent_.find(blockId);
  return found == sent_.end() ? stream_.packetsPerFrame : found->second;
}

void LossAccount::Next(Frame frame) {
  const bool extended = stream_.extendedIds;
  uint64_t step = 1;
  if (reads_.empty() && stream_.firstBlock) {
    step = uint64_t(std::max<int64_t>(0, BlockDistance(stream_.firstBlock, frame.id, extended))) + 1;
  } else if (!reads_.empty()) {
    // Forward distance: 1 for the next block, 0 for one not after it (or no
    // 16-bit id at all).
    const uint64_t last = reads_.back().frame.id;
    const bool valid = extended || (frame.id != 0 && frame.id <= 0xFFFF);
    step = valid ? uint64_t(std::max<int64_t>(0, BlockDistance(last, frame.id, extended))) : 0;
  }
  if (step) missing_ += step - 1;
  if (!step && !outOfOrder_) outOfOrder_ = frame.id;
  if (frame.lostPackets) ++incomplete_;
  reads_.push_back({std::move(frame), MsSinceBegin(), step});
}

std::vector<uint32_t> LossAccount::WrongPackets(const uint8_t* read, const uint8_t* sent, size_t length,
                                                uint32_t payloadPerPacket) {
  std::vector<uint32_t> wrong;
  for (size_t at = 0, id = 1; at < length; at += payloadPerPacket, ++id) {
    const size_t n = std::min<size_t>(payloadPerPacket, length - at);
    if (memcmp(read + at, sent + at, n) != 0) wrong.push_back(uint32_t(id));
  }
  return wrong;
}

void LossAccount::End(uint64_t lastSent) {
  const double endMs = MsSinceBegin();
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  Settle(lastSent, endMs);
  if (missing_ || (stream_.wholeFrames && incomplete_) || excusedDrops_ || unexcusedDrops_ || unread_)
    std::cout << "[ stream   ] " << Describe() << std::endl;
}

size_t LossAccount::Before(double ms) const {
  size_t i = 0;
  while (i + 1 < samples_.size() && samples_[i + 1].ms <= ms) ++i;
  return i;
}

size_t LossAccount::After(double ms) const {
  size_t i = 0;
  while (i + 1 < samples_.size() && samples_[i].ms < ms) ++i;
  return i;
}

// A thread's wait for a processor is counted only once it gets one: a window
// that ends at sample i runs on until the receive thread and the reader have
// both run since, so that a wait still going on at i is in it.
size_t LossAccount::Settled(size_t i) const {
  size_t j = i;
  while (j + 1 < samples_.size() &&
         (samples_[j].rxRun == samples_[i].rxRun || samples_[j].readerRun == samples_[i].readerRun))
    ++j;
  return j;
}

double LossAccount::Waits::Longest() const { return std::max({rxWait, reader, others, softirq}); }

LossAccount::Waits LossAccount::Between(size_t a, size_t b) const {
  Waits w;
  if (b <= a || b >= samples_.size()) return w;
  const Sample& x = samples_[a];
  const Sample& y = samples_[b];
  w.from = x.ms;
  w.to = y.ms;
  w.ms = y.ms - x.ms;
  w.rxRun = Ms(y.rxRun - x.rxRun);
  w.rxWait = Ms(y.rxWait - x.rxWait);
  w.rxSleep = std::max(0.0, w.ms - w.rxRun - w.rxWait);
  w.reader = Ms(y.readerWait - x.readerWait);
  w.others = Ms(y.othersWait - x.othersWait);
  w.softirq = Ms(y.softirqWait - x.softirqWait);
  return w;
}

// When read r began on the wire, by the camera's clock, since Begin: no later
// than it was read, no earlier than the frame before; a frame whose leader did
// not come began after the one before.
double LossAccount::StartMs(size_t r) const {
  double start = 0;
  for (size_t i = 0; i <= r && i < reads_.size(); ++i) {
    const Read& x = reads_[i];
    if (!x.frame.timestamp) continue;
    const auto at = cameraZero_ + std::chrono::nanoseconds(x.frame.timestamp);
    const double ms = std::chrono::duration<double, std::milli>(at - begin_).count();
    start = std::max(start, std::min(ms, x.ms));
  }
  return start;
}

void LossAccount::Unexcused(const std::string& what) {
  ++unexcused_;
  if (firstUnexcused_.empty()) firstUnexcused_ = what;
}

std::string LossAccount::WaitText(double ms) const { return std::to_string(long(ms)) + " ms"; }

double LossAccount::RingMs() const { return stream_.imageNodes * 1000.0 / stream_.frameRate; }

// A ring held full by unread frames, or by blocks waiting for resent packets
// after the receive thread caught up, has no room for the next block: the
// machine's where, within the time the ring covers before sample `until`, the
// reader and the receive thread together waited for a processor at least a
// quarter of that time.
bool LossAccount::RingHeldFull(double ms, size_t until) const {
  const Waits w = Between(Before(ms - RingMs()), until);
  return w.reader + w.rxWait >= RingMs() / 4;
}

// The kernel's drops, the frames dropped unread and the datagrams refused that
// the machine caused, by the sample that counted them.
std::vector<LossAccount::Pool> LossAccount::MachinePools() {
  std::vector<Pool> pools(samples_.size());
  auto at = [this](double ms) { return WaitText(ms); };
  for (size_t i = 1; i < samples_.size(); ++i) {
    const Sample& s = samples_[i];
    const Sample& p = samples_[i - 1];
    const uint64_t queue = s.queueDrops > p.queueDrops ? s.queueDrops - p.queueDrops : 0;
    const uint64_t link = s.linkDrops > p.linkDrops ? s.linkDrops - p.linkDrops : 0;
    const uint64_t unread = s.unread > p.unread ? s.unread - p.unread : 0;
    const uint64_t refused = s.refused > p.refused ? s.refused - p.refused : 0;
    if (queue || link) {
      const Waits w = Between(Before(s.ms - kDropLookMs), Settled(i));
      const bool rxWaited = w.rxWait >= w.ms / 4 && w.rxWait > w.rxSleep;
      const bool kernelWaited = std::max(w.softirq, w.others) >= w.ms / 4;
      std::ostringstream why;
      why << " dropped by " << at(s.ms) << ": from " << long(w.from) << " to " << at(w.to);
      if (timesSeen_)
        why << " the receive thread waited " << at(w.rxWait) << " for a processor and slept " << at(w.rxSleep)
            << ", softirq and camera threads waited " << at(std::max(w.softirq, w.others));
      else
        why << " no thread's waits are known (the scheduler's counters are not available here)";
      if (rxWaited) {
        excusedDrops_ += queue;
        pools[i].drops += queue;
      } else if (queue) {
        unexcusedDrops_ += queue;
        const char* where = streamFd_ >= 0 ? " datagrams at the socket" : " datagrams at the ring";
        if (firstUnexcusedDrop_.empty()) firstUnexcusedDrop_ = std::to_string(queue) + where + why.str();
      }
      if (kernelWaited) {
        excusedDrops_ += link;
        pools[i].drops += link;
      } else if (link) {
        unexcusedDrops_ += link;
        if (firstUnexcusedDrop_.empty())
          firstUnexcusedDrop_ = std::to_string(link) + " datagrams at the link" + why.str();
      }
    }
    if (unread || refused) {
      unread_ += unread;
      refused_ += refused;
      if (RingHeldFull(s.ms, Settled(i))) {
        excusedUnread_ += unread;
        pools[i].unread += unread;
        excusedRefused_ += refused;
        pools[i].refused += refused;
      }
    }
  }
  return pools;
}

// Pays for one loss with what the machine dropped from `from` until `to` has
// settled: `drops` datagrams; for a whole frame (frame true) rather one frame
// dropped unread, or datagrams refused for want of room together with drops,
// one fewer (the datagram that started the block was taken). False, and
// nothing taken, when there is not enough.
bool LossAccount::Pay(std::vector<Pool>& pools, double from, double to, uint64_t drops, bool frame) {
  // What a sample counted came after the sample before it and before it was counted.
  size_t a = 1;
  while (a < samples_.size() && samples_[a].countedMs < from) ++a;
  const size_t b = std::min(Settled(After(to)), pools.size() - 1);
  if (frame) {
    for (size_t i = a; i <= b; ++i)
      if (pools[i].unread) {
        --pools[i].unread;
        return true;
      }
  }
  uint64_t dropped = 0, refused = 0;
  for (size_t i = a; i <= b; ++i) {
    dropped += pools[i].drops;
    refused += pools[i].refused;
  }
  auto take = [&](uint64_t Pool::*what, uint64_t n) {
    for (size_t i = a; n && i <= b; ++i) {
      const uint64_t k = std::min(n, pools[i].*what);
      pools[i].*what -= k;
      n -= k;
    }
  };
  if (drops && dropped >= drops) {
    take(&Pool::drops, drops);
    return true;
  }
  if (!frame || !refused || dropped + refused < drops - 1) return false;
  const uint64_t fromRefused = std::min(refused, drops - 1);
  take(&Pool::refused, fromRefused);
  take(&Pool::drops, drops - 1 - fromRefused);
  return true;
}

// Whether every packet a frame lacks was asked for again, or its requests
// reached their limit; what was not, otherwise.
bool LossAccount::AskedAgain(const Read& r, std::string* what, bool* atLimit) const {
  *atLimit = false;
  const auto found = asked_.find(r.frame.id);
  if (found == asked_.end()) {
    *what = "no packet of it was asked for again";
    return false;
  }
  const uint32_t trailer = stream_.packetsPerFrame - 1;
  std::set<uint32_t> asked;
  uint64_t counted = 0;  // as the receiver counts them against its limit
  for (const Asked& q : found->second) {
    const uint32_t last = std::min(q.last, trailer);
    if (q.first > last) continue;
    counted += last - q.first + 1ull;
    for (uint32_t p = q.first; p <= last; ++p) asked.insert(p);
  }
  if (counted >= stream_.maxResendPackets) {
    *atLimit = true;
    return true;
  }
  for (uint32_t p : r.frame.wrongPackets)
    if (!asked.count(p)) {
      *what = "packet " + std::to_string(p) + " was not asked for again";
      return false;
    }
  if (asked.size() < r.frame.lostPackets) {
    *what = "only " + std::to_string(asked.size()) + " of its packets were asked for again";
    return false;
  }
  return true;
}

void LossAccount::Settle(uint64_t lastSent, double endMs) {
  excusedDrops_ = unexcusedDrops_ = unread_ = excusedUnread_ = refused_ = excusedRefused_ = 0;
  paidMissing_ = paidIncomplete_ = heldUpIncomplete_ = starvedIncomplete_ = crowdedOutIncomplete_ = notAskedAgain_ = unexcused_ = 0;
  firstUnexcused_.clear();
  firstUnexcusedDrop_.clear();
  {
    // The receive thread may still be asking.
    std::lock_guard<std::mutex> lock(requestMutex_);
    asked_.clear();
    for (const auto& b : requests_)
      for (const Request& q : b.second)
        asked_[b.first].push_back({std::chrono::duration<double, std::milli>(q.at - begin_).count(), q.first, q.last});
  }
  if (samples_.empty()) return;
  whole_ = Between(0, samples_.size() - 1);
  timesSeen_ = std::any_of(samples_.begin(), samples_.end(), [](const Sample& s) { return s.rxRun || s.readerRun; });
  std::vector<Pool> pools = MachinePools();
  auto at = [this](double ms) { return WaitText(ms); };
  auto block = [](uint64_t id) { return "block " + std::to_string(id); };
  const double readTimeoutMs = CGigEVisionGVSP::kReadTimeoutMs;

  // Frames that never came, from when the one read before began (or Begin)
  // until the one after was read (or End); the first of them is block id.
  auto missingFrames = [&](uint64_t id, uint64_t count, const std::string& where, double from, double to) {
    for (uint64_t k = 0; k < count; ++k, id = NextBlock(id, stream_.extendedIds)) {
      if (Pay(pools, from, to, Datagrams(id), true)) {
        ++paidMissing_;
        continue;
      }
      std::ostringstream why;
      why << count << " frames missing " << where << " (from " << at(from) << " to " << at(to)
          << "): too few of the machine's drops in that time were left to pay for it";
      Unexcused(why.str());
    }
  };
  for (size_t j = 0; j < reads_.size(); ++j) {
    const Read& r = reads_[j];
    if (r.step > 1) {
      const uint64_t first = j ? NextBlock(reads_[j - 1].frame.id, stream_.extendedIds) : stream_.firstBlock;
      missingFrames(first, r.step - 1, "before " + block(r.frame.id), j ? StartMs(j - 1) : 0, r.ms);
    }
    if (!r.frame.lostPackets || !stream_.wholeFrames) continue;
    const double from = StartMs(j);
    std::ostringstream why;
    why << block(r.frame.id) << " read incomplete at " << at(r.ms) << " (" << r.frame.lostPackets
        << " packets lacking)";
    {
      std::lock_guard<std::mutex> lock(requestMutex_);
      const auto held = heldUpLate_.find(r.frame.id);
      if (held != heldUpLate_.end() && r.frame.lostPackets <= held->second) {
        ++heldUpIncomplete_;
        continue;
      }
    }
    if (stream_.resend) {
      std::string what;
      bool atLimit = false;
      if (!AskedAgain(r, &what, &atLimit)) {
        ++notAskedAgain_;
        Unexcused(why.str() + ": " + what);
        continue;
      }
      // From when it began on the wire until it was handed out at the latest:
      // when read, or a block time-out (and the receive thread's next look)
      // after it closed, which it had once a later block was asked for.
      double out = r.ms;
      for (size_t k = j + 1; k < reads_.size(); ++k) {
        const auto later = asked_.find(reads_[k].frame.id);
        if (later == asked_.end()) continue;
        out = std::min(out, later->second.front().ms + stream_.blockTimeoutMs + readTimeoutMs);
        break;
      }
      const Waits w = Between(Before(from), Settled(After(std::max(from, out))));
      if (w.Longest() >= stream_.blockTimeoutMs / 2.0) {
        ++starvedIncomplete_;
        continue;
      }
      // Read before a time-out from its last request could have run out (its
      // time-out runs from its close, no earlier), and not for its requests'
      // limit: the receiver had no free node for the next block and handed it
      // out at once, before its answers could come.
      double lastAsked = 0;
      for (const Asked& q : asked_.at(r.frame.id)) lastAsked = std::max(lastAsked, q.ms);
      if (!atLimit && r.ms < lastAsked + stream_.blockTimeoutMs && RingHeldFull(r.ms, Settled(After(r.ms)))) {
        ++crowdedOutIncomplete_;
        continue;
      }
      if (Pay(pools, from, r.ms, 1, false)) {
        ++paidIncomplete_;
        continue;
      }
      why << ": from " << at(w.from) << " to " << at(w.to);
      if (timesSeen_)
        why << " the receive thread waited " << at(w.rxWait) << ", the reader " << at(w.reader) << ", camera threads "
            << at(w.others) << " and softirq threads " << at(w.softirq) << " for a processor";
      else
        why << " no thread's waits are known (the scheduler's counters are not available here)";
      why << ", and none of the machine's drops since " << at(from) << " was left to pay for it";
      Unexcused(why.str());
      continue;
    }
    if (Pay(pools, from, r.ms, 1, false)) {
      ++paidIncomplete_;
      continue;
    }
    why << ": none of the machine's drops since " << at(from) << " was left to pay for it";
    Unexcused(why.str());
  }
  // The frames the camera sent after the last one read (or all it sent).
  if (lastSent && !reads_.empty()) {
    const Read& last = reads_.back();
    const int64_t tail = BlockDistance(last.frame.id, lastSent, stream_.extendedIds);
    if (tail > 0) {
      missing_ += uint64_t(tail);
      missingFrames(NextBlock(last.frame.id, stream_.extendedIds), uint64_t(tail), "after " + block(last.frame.id),
                    StartMs(reads_.size() - 1), endMs);
    }
  } else if (lastSent && stream_.firstBlock) {
    const int64_t sent = BlockDistance(stream_.firstBlock, lastSent, stream_.extendedIds) + 1;
    if (sent > 0) {
      missing_ += uint64_t(sent);
      missingFrames(stream_.firstBlock, uint64_t(sent), "from " + block(stream_.firstBlock) + " on", 0, endMs);
    }
  }
}

std::string LossAccount::Describe() const {
  std::ostringstream out;
  out << missing_ << " frames missing (" << paidMissing_ << " paid for by the machine's drops), " << incomplete_
      << " incomplete";
  if (stream_.wholeFrames) {
    out << " (" << paidIncomplete_ << " paid for by the machine's drops, " << heldUpIncomplete_
        << " by the camera's thread held up within a swap";
    if (stream_.resend)
      out << ", " << crowdedOutIncomplete_ << " handed out before their time-out from a ring the machine held full, "
          << starvedIncomplete_ << " whose resent packets a thread's wait of " << stream_.blockTimeoutMs / 2
          << " ms or more kept back, " << notAskedAgain_ << " not asked for again";
    out << ")";
  }
  out << "; kernel drops " << excusedDrops_ << " the machine's, " << unexcusedDrops_
      << " not (a missing frame takes as many as the camera sent of it, at most " << stream_.packetsPerFrame
      << ", an incomplete one 1); dropped unread " << unread_ << ", " << excusedUnread_
      << " the machine's; datagrams refused " << refused_ << ", " << excusedRefused_ << " the machine's";
  if (timesSeen_)
    out << "; the receive thread ran " << long(whole_.rxRun) << " ms, waited " << long(whole_.rxWait)
        << " ms for a processor and slept " << long(whole_.rxSleep) << " ms of " << long(whole_.ms);
  else
    out << "; the scheduler's counters are not available here (they read all zero): no thread's waits are known";
  if (!firstUnexcused_.empty()) out << "; first not excused: " << firstUnexcused_;
  if (!firstUnexcusedDrop_.empty()) out << "; first drop not the machine's: " << firstUnexcusedDrop_;
  return out.str();
}

}  // namespace test
}  // namespace gvsp
}  // namespace lm
