// An owned UDP socket (IPv4). Addresses and ports in host order.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace lm::gigesim {

struct Endpoint {
  uint32_t ip = 0;
  uint16_t port = 0;
  bool operator==(const Endpoint& o) const { return ip == o.ip && port == o.port; }
  bool operator!=(const Endpoint& o) const { return !(*this == o); }
};
sockaddr_in toSockaddr(const Endpoint& e);

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(UdpSocket&& o) noexcept;
  UdpSocket& operator=(UdpSocket&& o) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Binds ip:port (port 0: any); reuse lets several cameras share a broadcast address.
  bool open(uint32_t ip, uint16_t port, bool reuse, bool broadcast, std::string* error);
  void close();
  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  uint16_t localPort() const;

  long sendTo(const Endpoint& to, const void* data, std::size_t size) const;
  // One datagram; -1 when nothing came in timeoutMs (0 polls).
  long receive(void* data, std::size_t size, Endpoint* from, int timeoutMs) const;

 private:
  int fd_ = -1;
};

}  // namespace lm::gigesim
