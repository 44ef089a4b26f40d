// The calling thread in one of a bed's namespaces for a scope, back in its own at the end. For
// tests whose code must run on the calling thread (widgets on the GUI thread); threads it starts
// meanwhile are born in that namespace. Otherwise prefer NetnsBed::runIn.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <string>

namespace lm::netns {

class ThreadInNamespace {
 public:
  explicit ThreadInNamespace(const std::string& ns) {
    back_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int fd = ::open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    ok_ = back_ >= 0 && fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) ::close(fd);
  }
  ~ThreadInNamespace() {
    if (ok_) setns(back_, CLONE_NEWNET);
    if (back_ >= 0) ::close(back_);
  }
  ThreadInNamespace(const ThreadInNamespace&) = delete;
  ThreadInNamespace& operator=(const ThreadInNamespace&) = delete;
  bool ok() const { return ok_; }

 private:
  int back_ = -1;
  bool ok_ = false;
};

}  // namespace lm::netns
