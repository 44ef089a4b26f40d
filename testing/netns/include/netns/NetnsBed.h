// A private network for one test: a host namespace and camera namespaces, each
// camera joined to the host by its own veth pair (camera k: 10.<net>.<k>.2, host
// end 10.<net>.<k>.1, /24). Names carry the test's pid, so parallel runs do not
// meet and namespaces left by a crashed run are removed by the next one.
// Everything is torn down in the destructor.
//
// Nothing here sends from the root namespace: run code under test with
// runIn(host(), ...) or spawnIn(host(), ...), simulators in camera namespaces.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "netns/ChildProcess.h"

namespace lm::netns {

struct BedOptions {
  unsigned cameras = 1;
  unsigned mtu = 1500;
  bool loopbackOnly = false;  // one namespace with only lo (cameras and host share it)
};

class NetnsBed {
 public:
  static constexpr const char* kPrefix = "lmt-";

  explicit NetnsBed(const BedOptions& options = {});
  ~NetnsBed();
  NetnsBed(const NetnsBed&) = delete;
  NetnsBed& operator=(const NetnsBed&) = delete;

  // Root, ip(8) and namespaces available; why not in *reason.
  static bool supported(std::string* reason = nullptr);
  // Deletes namespaces with our prefix whose creating process is gone.
  static void cleanupStale();

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  const std::string& host() const { return host_; }
  const std::string& camera(unsigned k = 0) const { return cameras_.at(k); }
  std::string cameraIp(unsigned k = 0) const;
  std::string hostIp(unsigned k = 0) const;
  std::string hostInterface(unsigned k = 0) const;
  std::string cameraInterface(unsigned k = 0) const;

  // Runs fn on a thread that has entered the namespace, and waits for it.
  // Sockets made there stay in that namespace.
  bool runIn(const std::string& ns, const std::function<void()>& fn);
  // A child process inside the namespace (ip netns exec).
  ChildProcess spawnIn(const std::string& ns, const std::vector<std::string>& argv,
                       const std::string& outputFile = {});
  int runCommandIn(const std::string& ns, const std::vector<std::string>& argv, std::string* output = nullptr,
                   int timeoutMs = 60000);

  // Sends one datagram from fromIp in namespace `from` to toIp in namespace `to`, again every half
  // second until it arrives (at most 20 s): the path carries packets, and the sender knows the
  // receiver's link address from then on. False when it never arrived.
  bool carries(const std::string& from, const std::string& fromIp, const std::string& to, const std::string& toIp);

  // Random loss of what camera k sends: stream packets (UDP source port != 3956)
  // and control replies (source port 3956), per mille, by nftables in its namespace.
  bool setLoss(unsigned k, unsigned streamPermille, unsigned controlPermille = 0);
  // Counter of packets the loss rules dropped.
  uint64_t lossDropped(unsigned k);

 private:
  bool ip(const std::vector<std::string>& args);
  void teardown();

  BedOptions options_;
  bool ok_ = false;
  std::string error_;
  std::string base_;
  std::string host_;
  std::vector<std::string> cameras_;
  std::vector<std::string> created_;
  unsigned net_ = 0;
};

}  // namespace lm::netns
