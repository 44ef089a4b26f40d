// Receives one UDP stream through a packet socket with a memory-mapped ring
// (TPACKET_V3): the kernel copies each datagram into the ring in the sender's
// context, and the ring is not bounded by the socket buffer limits.
// Frames are taken before the UDP layer: the walk checks every length and
// field it uses, but UDP checksums are left to the link's frame check.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace lm {
namespace gvsp {

class CGvspPacketRing {
 public:
  static constexpr uint32_t kBlockSize = 1u << 20;
  static constexpr uint32_t kBlockCount = 64;
  static constexpr uint32_t kFrameSize = 2048;  // alignment unit of the ring's frames
  static constexpr uint32_t kRetireMs = 4;
  static constexpr uint32_t kVnetHeaderLength = 10;

  // One UDP payload with its sender (host order).
  using Sink = void (*)(void* user, const uint8_t* payload, uint32_t length, uint32_t sourceIp, uint16_t sourcePort);

  // Where the stream goes (host order) and how the ring's frames are laid out.
  struct Target {
    uint32_t ip = 0;
    uint16_t port = 0;
    bool vnetHeader = false;  // each frame is preceded by a virtio-net header
    // The sender the stream is taken from; 0 takes any (a socket connected to
    // no peer, a source port not yet known).
    uint32_t sourceIp = 0;
    uint16_t sourcePort = 0;
  };

  struct WalkResult {
    uint32_t datagrams = 0;  // payloads handed to the sink
    uint32_t refused = 0;    // frames that are no well-formed datagram to the target
  };

  CGvspPacketRing() = default;
  ~CGvspPacketRing() { Close(); }
  CGvspPacketRing(const CGvspPacketRing&) = delete;
  CGvspPacketRing& operator=(const CGvspPacketRing&) = delete;

  // Opens the ring for what the bound UDP socket udpFd receives (from its
  // connected peer's address only, when it has one). Fails (and
  // stays closed) without CAP_NET_RAW, for a socket bound to no particular
  // address or to a loopback interface, or when the socket belongs to another
  // network namespace than the calling thread.
  bool Open(int udpFd, const char** why = nullptr);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  // From now on only datagrams from this source port are taken (in the kernel
  // filter too); false when the filter could not be replaced.
  bool LimitSourcePort(uint16_t port);

  // Waits up to timeoutMs for a retired block: 1 when one is ready, 0 when
  // none came in that time, -1 when the wait ended early without one (a signal).
  int WaitReady(int timeoutMs);
  // When the first packet of the ready block arrived, as the kernel stamped
  // it (the realtime clock); false when no block is ready.
  bool FirstPacketTime(timespec* at) const;
  // Walks the next block, when one is ready, and gives it back to the kernel.
  WalkResult Receive(Sink sink, void* user);
  // Datagrams the kernel could not place in the ring since the last call.
  uint32_t TakeDrops();

  // Pure walk over one retired block's bytes; every offset and length in it is checked.
  static WalkResult WalkBlock(const uint8_t* block, size_t size, const Target& target, Sink sink, void* user);
  // One frame that starts at its IPv4 header; vnet, when given, is its
  // virtio-net header (a coalesced UDP datagram is split by its segment size).
  static WalkResult WalkDatagram(const uint8_t* frame, size_t length, const uint8_t* vnet, const Target& target,
                                 Sink sink, void* user);

  // The address (host order) of the peer a socket is connected to; 0 for none.
  static uint32_t PeerIp(int fd);

  // The kernel filter for target: IPv4 UDP, no fragment, to the target's
  // address and port, from its source when that is known.
  static bool AttachFilter(int fd, const Target& target);

 private:
  int m_fd = -1;
  uint8_t* m_map = nullptr;
  size_t m_mapSize = 0;
  uint32_t m_next = 0;  // block to look at next
  Target m_target;
};

}  // namespace gvsp
}  // namespace lm
