// A child process started without a shell; stopped (TERM, then KILL) and reaped
// when the object goes away.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace lm::netns {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(ChildProcess&& o) noexcept;
  ChildProcess& operator=(ChildProcess&& o) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] (looked up in PATH); stdout (and stderr unless dropped) go to outputFile when given.
  bool start(const std::vector<std::string>& argv, const std::string& outputFile = {}, bool withStderr = true);
  // Waits up to timeoutMs (negative: no limit); the exit code, or -1 when it did not end.
  int wait(int timeoutMs = -1);
  // SIGTERM (or the given signal), then SIGKILL after graceMs; the exit code or -1. Never waits
  // more than kKillWaitMs past the SIGKILL.
  int stop(int signal = 15, int graceMs = 2000);
  bool running();
  pid_t pid() const { return pid_; }

  // Runs to completion (at most timeoutMs); output receives stdout and, unless dropped, stderr.
  // The exit code, kTimedOut when it was ended for its time, or -1 when it did not start.
  static int run(const std::vector<std::string>& argv, std::string* output = nullptr, int timeoutMs = 60000,
                 bool withStderr = true);
  static constexpr int kTimedOut = -2;
  static constexpr int kKillWaitMs = 5000;

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace lm::netns
