/*
 * Runs a program as a child through posix_spawnp, with stdin from /dev/null and output to a file
 * or to /dev/null, and keeps its pid until the child is reaped. pid_ is positive only while a
 * child is unreaped; status_ then holds the last exit code, with a death by signal shown as 128
 * plus the signal number. wait polls for the end, and stop signals the child's whole process group
 * and then waits. The destructor, start and move assignment each stop any child already held
 * first. run strings these calls together around a temporary file whose contents become the
 * output.
 */
#include "netns/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

// The child inherits this process's environment through it.
extern char** environ;

namespace lm::netns {

ChildProcess::~ChildProcess() { stop(); }
// The moved-from object is left with pid -1, so its destructor stops nothing.
ChildProcess::ChildProcess(ChildProcess&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)), status_(std::exchange(o.status_, -1)) {}
ChildProcess& ChildProcess::operator=(ChildProcess&& o) noexcept {
  if (this != &o) {
    stop();
    pid_ = std::exchange(o.pid_, -1);
    status_ = std::exchange(o.status_, -1);
  }
  return *this;
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& outputFile, bool withStderr) {
  stop();
  if (argv.empty()) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!outputFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Descriptor 2 becomes a copy of 1, so both streams share one file offset and interleave in
    // the file rather than overwrite each other.
    if (withStderr) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  if (outputFile.empty() || !withStderr) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Its own process group, so that stop() also reaches what it starts (ip netns exec).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the child's pid, which is what lets stop() signal -pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  pid_ = pid;
  status_ = -1;
  return true;
}

int ChildProcess::wait(int timeoutMs) {
  if (pid_ <= 0) return status_;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    // With no limit waitpid blocks; otherwise WNOHANG returns 0 while the child runs, and the loop
    // checks again every 5 ms until the deadline.
    pid_t r = waitpid(pid_, &status, timeoutMs < 0 ? 0 : WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (r < 0) {
      pid_ = -1;
      return status_ = -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// wait(0) reaps the child if it has ended, which sets pid_ to -1; otherwise it returns -1 at once
// and pid_ stays positive.
bool ChildProcess::running() { return pid_ > 0 && wait(0) == -1 && pid_ > 0; }

int ChildProcess::stop(int signal, int graceMs) {
  if (pid_ <= 0) return status_;
  kill(-pid_, signal);
  int rc = wait(graceMs);
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    // A child asleep in the kernel (a lock held by a stalled kernel) dies only when it wakes:
    // it is then left unreaped rather than waited for without end.
    rc = wait(kKillWaitMs);
    pid_ = -1;
  }
  return rc;
}

int ChildProcess::run(const std::vector<std::string>& argv, std::string* output, int timeoutMs, bool withStderr) {
  char path[] = "/tmp/lm-netns-out-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return -1;
  close(fd);
  ChildProcess child;
  int rc = -1;
  if (child.start(argv, path, withStderr)) {
    rc = child.wait(timeoutMs);
    if (rc == -1) {
      // A child past its time is killed with no grace, and kTimedOut keeps this case apart from
      // any exit code of its own.
      child.stop(SIGKILL, 0);
      rc = kTimedOut;
    }
  }
  if (output) {
    std::ifstream in(path);
    output->assign(std::istreambuf_iterator<char>(in), {});
  }
  std::remove(path);
  return rc;
}

}  // namespace lm::netns
