/*
 * Builds and removes a test bed's namespaces by running ip, sysctl and nft as child processes, and
 * enters a namespace in-process only on a short-lived thread. The constructor first removes
 * namespaces left by dead processes, then creates the host and camera namespaces, wires each
 * camera to the host by a veth pair and proves that each link carries datagrams both ways; a
 * failed step records error_ and tears down what was made. created_ lists the namespaces made, and
 * teardown deletes them newest first, killing whatever still runs inside. Loss rules live in one
 * nftables table in each camera namespace.
 */
#include "netns/NetnsBed.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>

#include "netns/BoundSocket.h"

namespace lm::netns {

namespace {
constexpr const char* kNetnsDir = "/run/netns/";
constexpr const char* kLossTable = "lm_loss";

// Signal 0 only checks that the process exists; EPERM means it exists but may not be signalled by
// this one.
bool pidAlive(long pid) { return pid > 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM); }

std::vector<std::string> listNamespaces() {
  std::string out;
  ChildProcess::run({"ip", "netns", "list"}, &out, 10000);
  std::vector<std::string> names;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    // Only the first word of each line is kept as the name.
    if (words >> name) names.push_back(name);
  }
  return names;
}

void deleteNamespace(const std::string& ns) {
  // Anything still running inside (a hung client, a simulator): stop it by pid.
  std::string pids;
  ChildProcess::run({"ip", "netns", "pids", ns}, &pids, 10000);
  std::istringstream in(pids);
  long pid;
  std::vector<long> all;
  while (in >> pid)
    if (pid != getpid()) all.push_back(pid);
  for (long p : all) kill(pid_t(p), SIGTERM);
  // One 200 ms grace serves all of them, then SIGKILL goes to those still alive.
  if (!all.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (long p : all)
    if (pidAlive(p)) kill(pid_t(p), SIGKILL);
  ChildProcess::run({"ip", "netns", "del", ns}, nullptr, 10000);
}
}  // namespace

bool NetnsBed::supported(std::string* reason) {
  auto fail = [&](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  if (geteuid() != 0) return fail("needs root for network namespaces");
  if (ChildProcess::run({"ip", "netns", "list"}, nullptr, 10000) != 0) return fail("ip netns unavailable");
  return true;
}

void NetnsBed::cleanupStale() {
  for (const std::string& ns : listNamespaces()) {
    if (ns.rfind(kPrefix, 0) != 0) continue;
    // strtol stops at the first non-digit: for "lmt-1234-0" it reads 1234, and a name with no
    // digits there gives 0, which pidAlive treats as dead.
    long pid = std::strtol(ns.c_str() + std::strlen(kPrefix), nullptr, 10);
    if (!pidAlive(pid)) deleteNamespace(ns);
  }
}

NetnsBed::NetnsBed(const BedOptions& options) : options_(options) {
  if (!supported(&error_)) return;
  cleanupStale();
  // The counter keeps beds made one after another in one process apart by name.
  static std::atomic<unsigned> counter{0};
  const unsigned n = counter++;
  base_ = std::string(kPrefix) + std::to_string(getpid()) + "-" + std::to_string(n);
  // Spread beds of concurrent processes over 10.64.0.0/10.
  net_ = 64 + (unsigned(getpid()) * 7 + n) % 128;

  // With loopbackOnly every camera name is the host's, so all holds just one namespace.
  host_ = options_.loopbackOnly ? base_ + "-lo" : base_ + "-host";
  std::vector<std::string> all{host_};
  for (unsigned k = 0; k < options_.cameras; ++k)
    cameras_.push_back(options_.loopbackOnly ? host_ : base_ + "-cam" + std::to_string(k + 1));
  if (!options_.loopbackOnly) all.insert(all.end(), cameras_.begin(), cameras_.end());

  for (const std::string& ns : all) {
    if (!ip({"netns", "add", ns})) {
      teardown();
      return;
    }
    created_.push_back(ns);
    // The lo of a new namespace starts down, and loopback-only beds use nothing else.
    if (!ip({"-n", ns, "link", "set", "lo", "up"})) {
      teardown();
      return;
    }
    // Keep captures to what tests send: no IPv6 neighbour traffic.
    runCommandIn(ns, {"sysctl", "-qw", "net.ipv6.conf.all.disable_ipv6=1", "net.ipv6.conf.default.disable_ipv6=1"});
  }
  if (!options_.loopbackOnly) {
    const std::string mtu = std::to_string(options_.mtu);
    for (unsigned k = 0; k < options_.cameras; ++k) {
      // One ip call creates both ends of the pair and places each in its namespace; the first of
      // the five steps that fails ends the chain.
      if (!ip({"link", "add", hostInterface(k), "netns", host_, "mtu", mtu, "type", "veth", "peer", "name",
               cameraInterface(k), "netns", cameras_[k], "mtu", mtu}) ||
          !ip({"-n", host_, "addr", "add", hostIp(k) + "/24", "brd", "+", "dev", hostInterface(k)}) ||
          !ip({"-n", cameras_[k], "addr", "add", cameraIp(k) + "/24", "brd", "+", "dev", cameraInterface(k)}) ||
          !ip({"-n", host_, "link", "set", hostInterface(k), "up"}) ||
          !ip({"-n", cameras_[k], "link", "set", cameraInterface(k), "up"})) {
        teardown();
        return;
      }
    }
  }
  // A new link passes packets only once the kernel has marked both ends up, in deferred work
  // that a busy machine runs late; a test's first packet sent before that is lost, and so is
  // the address resolution it waits on, whose retry comes a second later. A datagram each way
  // on every link, sent until it crosses, settles both before the bed is handed out.
  for (unsigned k = 0; k < cameras_.size() && !options_.loopbackOnly; ++k) {
    // Both directions are checked, so each side has learnt the other's link address before any
    // test runs.
    if (!carries(host_, hostIp(k), cameras_[k], cameraIp(k)) || !carries(cameras_[k], cameraIp(k), host_, hostIp(k))) {
      error_ = "the link to camera " + std::to_string(k) + " carried no datagram within 20 s";
      teardown();
      return;
    }
  }
  ok_ = true;
}

NetnsBed::~NetnsBed() { teardown(); }

bool NetnsBed::carries(const std::string& from, const std::string& fromIp, const std::string& to,
                       const std::string& toIp) {
  in_addr source{}, destination{};
  if (inet_pton(AF_INET, fromIp.c_str(), &source) != 1 || inet_pton(AF_INET, toIp.c_str(), &destination) != 1)
    return false;
  int sender = -1, receiver = -1;
  // Each socket is made on a thread inside its namespace and stays bound there, while this thread
  // goes on using both.
  runIn(from, [&] { sender = BoundUdpSocket(ntohl(source.s_addr)); });
  runIn(to, [&] { receiver = BoundUdpSocket(ntohl(destination.s_addr)); });
  sockaddr_in at{};
  socklen_t length = sizeof at;
  bool arrived = false;
  // The receiver is bound to port 0, so its actual port is read back and used as the destination.
  if (sender >= 0 && receiver >= 0 && getsockname(receiver, reinterpret_cast<sockaddr*>(&at), &length) == 0) {
    // 40 tries of 500 ms each give the 20 s limit.
    constexpr int kTries = 40, kWaitMs = 500;
    for (int i = 0; i < kTries && !arrived; ++i) {
      const char probe = 'p';
      sendto(sender, &probe, 1, 0, reinterpret_cast<sockaddr*>(&at), sizeof at);
      pollfd p{receiver, POLLIN, 0};
      arrived = poll(&p, 1, kWaitMs) == 1;
    }
  }
  for (int fd : {sender, receiver})
    if (fd >= 0) ::close(fd);
  return arrived;
}

void NetnsBed::teardown() {
  // Cameras were created after the host, so they are deleted before it.
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) deleteNamespace(*it);
  created_.clear();
  ok_ = false;
}

bool NetnsBed::ip(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  constexpr int kLimitMs = 20000;
  const int rc = ChildProcess::run(argv, &out, kLimitMs);
  if (rc == 0) return true;
  // error_ becomes the failed command line, such as "ip netns add lmt-1000-0-host", followed by a
  // time-out note if any and ip's output.
  error_ = "ip";
  for (const std::string& a : args) error_ += " " + a;
  if (rc == ChildProcess::kTimedOut)
    error_ += ": did not end within " + std::to_string(kLimitMs / 1000) + " s";
  error_ += ": " + out;
  return false;
}

std::string NetnsBed::cameraIp(unsigned k) const {
  if (options_.loopbackOnly) return "127.0.0." + std::to_string(k + 1);
  return "10." + std::to_string(net_) + "." + std::to_string(k + 1) + ".2";
}
std::string NetnsBed::hostIp(unsigned k) const {
  if (options_.loopbackOnly) return "127.0.0.1";
  return "10." + std::to_string(net_) + "." + std::to_string(k + 1) + ".1";
}
std::string NetnsBed::hostInterface(unsigned k) const {
  return options_.loopbackOnly ? "lo" : "lmh" + std::to_string(k + 1);
}
std::string NetnsBed::cameraInterface(unsigned k) const {
  return options_.loopbackOnly ? "lo" : "lmc" + std::to_string(k + 1);
}

bool NetnsBed::runIn(const std::string& ns, const std::function<void()>& fn) {
  bool entered = false;
  // A separate thread enters the namespace, so the caller's own namespace never changes; fn runs
  // only if setns succeeded, and the result tells whether it did.
  std::thread t([&] {
    int fd = ::open((kNetnsDir + ns).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    entered = setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    if (entered) fn();
  });
  t.join();
  return entered;
}

ChildProcess NetnsBed::spawnIn(const std::string& ns, const std::vector<std::string>& argv,
                               const std::string& outputFile) {
  std::vector<std::string> full{"ip", "netns", "exec", ns};
  full.insert(full.end(), argv.begin(), argv.end());
  ChildProcess child;
  // A failed start leaves the returned child with pid -1, so running() on it is false.
  child.start(full, outputFile);
  return child;
}

int NetnsBed::runCommandIn(const std::string& ns, const std::vector<std::string>& argv, std::string* output,
                           int timeoutMs) {
  std::vector<std::string> full{"ip", "netns", "exec", ns};
  full.insert(full.end(), argv.begin(), argv.end());
  return ChildProcess::run(full, output, timeoutMs);
}

bool NetnsBed::setLoss(unsigned k, unsigned streamPermille, unsigned controlPermille) {
  const std::string& ns = camera(k);
  // The old table goes first, so each call replaces the earlier rules; this result is ignored,
  // since the table may not exist yet.
  runCommandIn(ns, {"nft", "delete", "table", "inet", kLossTable});
  // Zero for both rates leaves the camera with no loss table at all.
  if (!streamPermille && !controlPermille) return true;
  if (runCommandIn(ns, {"nft", "add", "table", "inet", kLossTable}) != 0 ||
      runCommandIn(ns, {"nft", "add", "chain", "inet", kLossTable, "out", "{", "type", "filter", "hook", "output",
                        "priority", "0", ";", "policy", "accept", ";", "}"}) != 0)
    return false;
  // Drop on the camera side: a receiver's packet socket would see a packet dropped on input.
  auto rule = [&](const char* op, unsigned permille) {
    // A zero rate adds no rule. A random number mod 1000 below the rate drops the packet: 50 drops
    // about 5 % of the matching packets.
    return !permille || runCommandIn(ns, {"nft", "add", "rule", "inet", kLossTable, "out", "ip", "saddr",
                                          cameraIp(k), "udp", "sport", op, "3956", "numgen", "random", "mod",
                                          "1000", "<", std::to_string(permille), "counter", "drop"}) == 0;
  };
  // Stream loss matches every UDP source port but 3956, control loss only 3956.
  return rule("!=", streamPermille) && rule("==", controlPermille);
}

uint64_t NetnsBed::lossDropped(unsigned k) {
  std::string out;
  runCommandIn(camera(k), {"nft", "list", "table", "inet", kLossTable}, &out);
  uint64_t total = 0;
  std::size_t at = 0;
  // Each counter is listed as "packets N bytes M", and the N of every rule is summed; a missing
  // table lists nothing and gives 0.
  while ((at = out.find("packets ", at)) != std::string::npos) {
    at += 8;
    total += std::strtoull(out.c_str() + at, nullptr, 10);
  }
  return total;
}

}  // namespace lm::netns
