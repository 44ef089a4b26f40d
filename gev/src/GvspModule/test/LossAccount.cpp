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
#include <optional>
#include <sstream>

#include "GvspProtocol.h"
#include "netns/ThreadInNamespace.h"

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
// calling thread's namespace.
bool LinkDrops(const std::string& link, uint64_t* drops) {
  std::ifstream f("/proc/thread-self/net/dev");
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

double LossAccount::MsSinceBegin() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin_).count();
}

bool LossAccount::Begin(netns::NetnsBed& bed, CGigEVisionGVSP& rx, int streamFd, std::string* why) {
  return Start(bed.host(), bed.hostInterface(), rx, streamFd, why);
}

bool LossAccount::Begin(CGigEVisionGVSP& rx, int streamFd, std::string* why) {
  return Start("", "", rx, streamFd, why);
}

bool LossAccount::Start(const std::string& nameSpace, const std::string& link, CGigEVisionGVSP& rx, int streamFd,
                        std::string* why) {
  reader_ = ThisThread();
  rx_ = &rx;
  streamFd_ = streamFd;
  interface_ = link;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!rxThread_ && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!rxThread_) {
    *why = "the receive thread did not name itself in the log";
    return false;
  }
  softirqThreads_ = SoftirqThreads();
  begin_ = std::chrono::steady_clock::now();
  std::promise<std::string> first;
  std::future<std::string> error = first.get_future();
  thread_ = std::thread(&LossAccount::Run, this, nameSpace, std::move(first));
  *why = error.get();
  return why->empty();
}

void LossAccount::Run(std::string nameSpace, std::promise<std::string> first) {
  // A link's counts are read in its namespace.
  std::optional<netns::ThreadInNamespace> in;
  if (!nameSpace.empty()) in.emplace(nameSpace);
  sampler_ = ThisThread();
  Sample s;
  if (in && !in->ok()) {
    first.set_value("the sampler cannot enter the namespace " + nameSpace);
    return;
  }
  if (!Take(&s)) {
    first.set_value((interface_.empty() ? "no drop count of the stream socket or ring"
                                        : "no drop count of " + interface_ + " or of the stream socket or ring") +
                    std::string(", or no times of the receive thread or the reader"));
    return;
  }
  samples_.push_back(s);
  first.set_value("");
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
  if (!interface_.empty() && !LinkDrops(interface_, &s->linkDrops)) ok = false;
  const GvspCounters counters = rx_->GetCounters();
  if (streamFd_ >= 0) {
    if (!SocketDrops(streamFd_, &s->queueDrops)) ok = false;
  } else {
    s->queueDrops = counters.ringDrops;
  }
  s->unread = counters.framesDroppedUnread;
  return ok;
}

void LossAccount::Next(uint64_t id, bool extended, bool whole) {
  uint64_t step = 1;
  if (last_) {
    // Forward distance: 1 for the next block, 0 for one not after it (or no
    // 16-bit id at all).
    const bool valid = extended || (id != 0 && id <= 0xFFFF);
    step = valid ? uint64_t(std::max<int64_t>(0, BlockDistance(last_, id, extended))) : 0;
  }
  last_ = id;
  if (step) missing_ += step - 1;
  if (!step && !outOfOrder_) outOfOrder_ = id;
  if (!whole) incompleteAt_.push_back(MsSinceBegin());
}

void LossAccount::End() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  Settle();
  if (missing_ || (stream_.wholeFrames && Incomplete()) || excusedDrops_ || unexcusedDrops_ || unread_)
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

void LossAccount::Unexcused(const std::string& what) {
  if (firstUnexcused_.empty()) firstUnexcused_ = what;
}

void LossAccount::Settle() {
  excusedDrops_ = unexcusedDrops_ = unread_ = excusedUnread_ = starvedIncomplete_ = 0;
  firstUnexcused_.clear();
  firstIncompleteUnwaited_.clear();
  if (samples_.empty()) return;
  whole_ = Between(0, samples_.size() - 1);
  const double ringMs = stream_.imageNodes * 1000.0 / stream_.frameRate;
  auto at = [](double ms) { return std::to_string(long(ms)) + " ms"; };
  for (size_t i = 1; i < samples_.size(); ++i) {
    const Sample& s = samples_[i];
    const Sample& p = samples_[i - 1];
    const uint64_t queue = s.queueDrops > p.queueDrops ? s.queueDrops - p.queueDrops : 0;
    const uint64_t link = s.linkDrops > p.linkDrops ? s.linkDrops - p.linkDrops : 0;
    const uint64_t unread = s.unread > p.unread ? s.unread - p.unread : 0;
    if (queue || link) {
      const Waits w = Between(Before(s.ms - kDropLookMs), Settled(i));
      const bool rxWaited = w.rxWait >= w.ms / 4 && w.rxWait > w.rxSleep;
      const bool kernelWaited = std::max(w.softirq, w.others) >= w.ms / 4;
      std::ostringstream why;
      why << " dropped by " << at(s.ms) << ": from " << long(w.from) << " to " << at(w.to)
          << " the receive thread waited " << at(w.rxWait) << " for a processor and slept " << at(w.rxSleep)
          << ", softirq and camera threads waited " << at(std::max(w.softirq, w.others));
      if (rxWaited) {
        excusedDrops_ += queue;
      } else if (queue) {
        unexcusedDrops_ += queue;
        Unexcused(std::to_string(queue) + (streamFd_ >= 0 ? " datagrams at the socket" : " datagrams at the ring") +
                  why.str());
      }
      if (kernelWaited) {
        excusedDrops_ += link;
      } else if (link) {
        unexcusedDrops_ += link;
        Unexcused(std::to_string(link) + " datagrams at the link" + why.str());
      }
    }
    if (unread) {
      unread_ += unread;
      const Waits w = Between(Before(s.ms - ringMs), Settled(i));
      if (w.reader + w.rxWait >= ringMs / 4) {
        excusedUnread_ += unread;
      } else {
        std::ostringstream why;
        why << unread << " frames dropped unread by " << at(s.ms) << ": from " << long(w.from) << " to "
            << at(w.to) << " the reader waited " << at(w.reader) << " and the receive thread " << at(w.rxWait)
            << " for a processor";
        Unexcused(why.str());
      }
    }
  }
  if (!stream_.resend) return;
  const double timeoutMs = stream_.blockTimeoutMs;
  for (double t : incompleteAt_) {
    const Waits w = Between(Before(t - 2 * timeoutMs), Settled(After(t)));
    if (std::max({w.rxWait, w.reader, w.others, w.softirq}) >= timeoutMs / 2) {
      ++starvedIncomplete_;
    } else if (firstIncompleteUnwaited_.empty()) {
      std::ostringstream why;
      why << "read at " << at(t) << ": from " << long(w.from) << " to " << at(w.to) << " the receive thread waited "
          << at(w.rxWait) << ", the reader " << at(w.reader) << ", camera threads " << at(w.others)
          << " and softirq threads " << at(w.softirq) << " for a processor";
      firstIncompleteUnwaited_ = why.str();
    }
  }
}

bool LossAccount::Excused() const {
  const uint64_t missingBeyondUnread = missing_ - std::min(missing_, excusedUnread_);
  const uint64_t incompleteBeyond = stream_.wholeFrames ? Incomplete() - starvedIncomplete_ : 0;
  return missingBeyondUnread * stream_.packetsPerFrame + incompleteBeyond <= excusedDrops_;
}

std::string LossAccount::Describe() const {
  std::ostringstream out;
  out << missing_ << " frames missing, " << Incomplete() << " incomplete; kernel drops " << excusedDrops_
      << " excused, " << unexcusedDrops_ << " not (a missing frame takes " << stream_.packetsPerFrame
      << ", an incomplete one at least 1); dropped unread " << unread_ << ", " << excusedUnread_ << " excused";
  if (stream_.resend)
    out << "; incomplete while a thread of the stream waited " << stream_.blockTimeoutMs / 2
        << " ms or more for a processor: " << starvedIncomplete_;
  out << "; the receive thread ran " << long(whole_.rxRun) << " ms, waited " << long(whole_.rxWait)
      << " ms for a processor and slept " << long(whole_.rxSleep) << " ms of " << long(whole_.ms);
  if (!firstUnexcused_.empty()) out << "; first not excused: " << firstUnexcused_;
  if (stream_.wholeFrames && !firstIncompleteUnwaited_.empty())
    out << "; first incomplete frame without such a wait " << firstIncompleteUnwaited_;
  return out.str();
}

}  // namespace test
}  // namespace gvsp
}  // namespace lm
