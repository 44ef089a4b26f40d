/*
 * Owns one IPv4 UDP descriptor. open() closes any socket already held and binds a new one, and a
 * move leaves -1 in the source, so only one object ever closes a descriptor. sendTo and receive
 * convert between Endpoint's host-order address and port and sockaddr_in through toSockaddr.
 */
#include "UdpSocket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace lm::gigesim {

// Endpoint holds host byte order, and sockaddr_in needs network order.
sockaddr_in toSockaddr(const Endpoint& e) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(e.ip);
  a.sin_port = htons(e.port);
  return a;
}

UdpSocket::~UdpSocket() { close(); }
// The source is left at -1, so its destructor closes nothing.
UdpSocket::UdpSocket(UdpSocket&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
UdpSocket& UdpSocket::operator=(UdpSocket&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

void UdpSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Reusing the address and broadcasting are enabled only when asked for. A bind failure closes the
// new socket again, so the object holds none.
bool UdpSocket::open(uint32_t ip, uint16_t port, bool reuse, bool broadcast, std::string* error) {
  close();
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    if (error) *error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  int one = 1;
  if (reuse) setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (broadcast) setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  sockaddr_in a = toSockaddr({ip, port});
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (error) {
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
      *error = std::string("bind ") + text + ":" + std::to_string(port) + ": " + std::strerror(errno);
    }
    close();
    return false;
  }
  return true;
}

// Returns 0 when there is no socket; after binding to port 0 it reports the port the system chose.
uint16_t UdpSocket::localPort() const {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

// MSG_DONTWAIT returns -1 instead of blocking when the send buffer is full.
long UdpSocket::sendTo(const Endpoint& to, const void* data, std::size_t size) const {
  sockaddr_in a = toSockaddr(to);
  return ::sendto(fd_, data, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

long UdpSocket::receive(void* data, std::size_t size, Endpoint* from, int timeoutMs) const {
  pollfd p{fd_, POLLIN, 0};
  // -1 on timeout or poll failure; a negative timeoutMs waits without limit, as poll does. from is
  // filled only when a datagram was read.
  if (::poll(&p, 1, timeoutMs) <= 0) return -1;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  long n = ::recvfrom(fd_, data, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), &len);
  if (n >= 0 && from) *from = {ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
  return n;
}

}  // namespace lm::gigesim
