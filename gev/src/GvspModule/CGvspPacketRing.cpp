/*
 * Receives the UDP stream that a bound IPv4 socket gets, through a raw packet socket with a
 * TPACKET_V3 memory-mapped ring, and turns the ring's retired blocks back into datagram payloads.
 * Open checks the socket's address, namespace and Ethernet interface, attaches a kernel filter,
 * sets up and maps the ring, and binds last. WaitReady, FirstPacketTime and Receive all look at
 * the block at m_next. Receive walks it through WalkBlock and WalkDatagram, returns it to the
 * kernel and advances. LimitSourcePort swaps the filter and keeps m_target equal to the filter in
 * force, so the walk checks match what the kernel passes.
 */
#include "CGvspPacketRing.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "GvspProtocol.h"

#ifndef SIOCGSKNS
// Defined here so the code builds against headers that lack these names.
#define SIOCGSKNS 0x894C
#endif
#ifndef PACKET_IGNORE_OUTGOING
#define PACKET_IGNORE_OUTGOING 23
#endif

namespace lm {
namespace gvsp {

namespace {
constexpr uint32_t kIpv4MinHeader = 20;
constexpr uint32_t kUdpHeader = 8;
constexpr uint8_t kProtocolUdp = 17;
constexpr uint16_t kFragmentBits = 0x3FFF;  // more-fragments flag and offset
constexpr uint8_t kVnetGsoUdpL4 = 5;
constexpr uint8_t kVnetGsoMask = 0x7F;      // without the ECN bit

// The socket and the calling thread see the same network namespace: a ring
// opened here sees the socket's interfaces and nothing of any other namespace.
bool SameNamespace(int fd) {
  // The ioctl returns a new descriptor for the socket's namespace. It is compared by device and
  // inode with the thread's own namespace file. Any failure counts as a different namespace.
  const int ns = ioctl(fd, SIOCGSKNS);
  if (ns < 0) return false;
  struct stat a{}, b{};
  const bool same = fstat(ns, &a) == 0 && stat("/proc/thread-self/ns/net", &b) == 0 && a.st_dev == b.st_dev &&
                    a.st_ino == b.st_ino;
  close(ns);
  return same;
}

// Index of the Ethernet interface that holds ip (network order); 0 for none.
unsigned InterfaceOf(in_addr_t ip) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  const char* name = nullptr;
  // Only the first non-loopback IPv4 entry holding ip is used.
  for (ifaddrs* i = list; i && !name; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_LOOPBACK)) continue;
    if (reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == ip) name = i->ifa_name;
  }
  bool ethernet = false;
  // A second pass finds the AF_PACKET entry of that name to check its hardware type, so an
  // interface that is not Ethernet gives 0.
  for (ifaddrs* i = list; i && name; i = i->ifa_next)
    if (i->ifa_addr && i->ifa_addr->sa_family == AF_PACKET && !std::strcmp(i->ifa_name, name))
      ethernet = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr)->sll_hatype == ARPHRD_ETHER;
  const unsigned index = ethernet ? if_nametoindex(name) : 0;
  freeifaddrs(list);
  return index;
}
}  // namespace

bool CGvspPacketRing::Open(int udpFd, const char** why) {
  // Closing first releases any earlier ring. Every failure closes again, so a failed Open leaves
  // nothing half open.
  Close();
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    Close();
    return false;
  };
  sockaddr_in local{};
  socklen_t len = sizeof local;
  if (udpFd < 0 || getsockname(udpFd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET)
    return fail("no bound IPv4 stream socket");
  // The filter needs an exact destination address and port, so a wildcard bind cannot be served.
  if (local.sin_addr.s_addr == htonl(INADDR_ANY) || local.sin_port == 0) return fail("stream socket bound to no address");
  if (!SameNamespace(udpFd)) return fail("stream socket in another network namespace");
  const unsigned ifindex = InterfaceOf(local.sin_addr.s_addr);
  if (!ifindex) return fail("no Ethernet interface holds the stream address");

  // Protocol 0 until bound: nothing is queued before the filter and the ring
  // are in place. Raw frames, because only they come with the virtio-net header.
  m_fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
  if (m_fd < 0) return fail("no packet socket (CAP_NET_RAW)");
  int on = 1;
  // The result is not checked, and the open goes on either way.
  setsockopt(m_fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &on, sizeof on);
  int version = TPACKET_V3;
  if (setsockopt(m_fd, SOL_PACKET, PACKET_VERSION, &version, sizeof version) != 0) return fail("no TPACKET_V3");
  // With the virtio-net header a datagram the sender left coalesced (UDP GSO)
  // is split by its segment size; without it such a datagram is refused.
  m_target.vnetHeader = setsockopt(m_fd, SOL_PACKET, PACKET_VNET_HDR, &on, sizeof on) == 0;
  // Host order, because the filter's word and half-word loads compare values already taken from
  // network order, and WalkDatagram compares Be32/Be16 results.
  m_target.ip = ntohl(local.sin_addr.s_addr);
  m_target.port = ntohs(local.sin_port);

  // 0 for an unconnected socket, which leaves the filter taking any source.
  m_target.sourceIp = PeerIp(udpFd);
  if (!AttachFilter(m_fd, m_target)) return fail("filter refused");

  tpacket_req3 req{};
  req.tp_block_size = kBlockSize;
  req.tp_block_nr = kBlockCount;
  req.tp_frame_size = kFrameSize;
  // The frame count must match the blocks: 1 MiB / 2048 = 512 frames per block, times 64 blocks =
  // 32768 frames, over a 64 MiB map.
  req.tp_frame_nr = kBlockSize / kFrameSize * kBlockCount;
  // A block only partly filled is still retired to user space after this many milliseconds, so a
  // slow stream is not held back.
  req.tp_retire_blk_tov = kRetireMs;
  if (setsockopt(m_fd, SOL_PACKET, PACKET_RX_RING, &req, sizeof req) != 0) return fail("no receive ring");
  m_mapSize = size_t(kBlockSize) * kBlockCount;
  void* map = mmap(nullptr, m_mapSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
  if (map == MAP_FAILED) {
    m_mapSize = 0;
    return fail("ring not mapped");
  }
  m_map = static_cast<uint8_t*>(map);

  sockaddr_ll at{};
  at.sll_family = AF_PACKET;
  at.sll_protocol = htons(ETH_P_IP);
  at.sll_ifindex = int(ifindex);
  // Binding to ETH_P_IP on the interface is what starts delivery. It comes after the filter and
  // the ring so no frame is queued unfiltered.
  if (bind(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return fail("packet socket not bound");
  // Reading the statistics resets them, so drops from before the open are not reported later.
  TakeDrops();
  return true;
}

uint32_t CGvspPacketRing::PeerIp(int fd) {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  if (fd < 0 || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET)
    return 0;
  return ntohl(peer.sin_addr.s_addr);
}

bool CGvspPacketRing::AttachFilter(int fd, const Target& target) {
  // An Ethernet frame (VLAN tags are not in the data) with IPv4 version 4,
  // UDP, no fragment, to the stream's address and port, from its source.
  constexpr uint32_t e = ETH_HLEN;
  // Reject jumps are recorded with zero offsets and patched once the reject instruction's index is
  // known.
  std::vector<sock_filter> code;
  std::vector<size_t> rejectIfFalse, rejectIfTrue;
  auto op = [&](uint16_t code_, uint32_t k) { code.push_back(BPF_STMT(code_, k)); };
  auto require = [&](uint32_t k) {
    rejectIfFalse.push_back(code.size());
    code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, k, 0, 0));
  };
  // Offset 12 of the Ethernet header is the EtherType.
  op(BPF_LD | BPF_H | BPF_ABS, 12);
  require(ETH_P_IP);
  op(BPF_LD | BPF_B | BPF_ABS, e + 0);
  op(BPF_ALU | BPF_AND | BPF_K, 0xF0);
  require(0x40);
  op(BPF_LD | BPF_B | BPF_ABS, e + 9);
  require(kProtocolUdp);
  // Flags and fragment offset: any fragment bit set jumps to reject.
  op(BPF_LD | BPF_H | BPF_ABS, e + 6);
  rejectIfTrue.push_back(code.size());
  code.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kFragmentBits, 0, 0));
  op(BPF_LD | BPF_W | BPF_ABS, e + 16);
  require(target.ip);
  if (target.sourceIp) {
    op(BPF_LD | BPF_W | BPF_ABS, e + 12);
    require(target.sourceIp);
  }
  // BPF_MSH puts four times the IHL nibble into X, so the indexed loads below are relative to the
  // UDP header: +2 is its destination port, +0 its source port.
  op(BPF_LDX | BPF_B | BPF_MSH, e + 0);
  op(BPF_LD | BPF_H | BPF_IND, e + 2);
  require(target.port);
  if (target.sourcePort) {
    op(BPF_LD | BPF_H | BPF_IND, e + 0);
    require(target.sourcePort);
  }
  // Accept: a nonzero return keeps the frame. The reject after it returns 0 and drops it.
  op(BPF_RET | BPF_K, 0x40000);
  const size_t reject = code.size();
  op(BPF_RET | BPF_K, 0);
  // Offsets count from the next instruction. With both sources set, reject sits at index 19, so
  // the first require at index 1 gets jf = 19 - 1 - 1 = 17. They fit in uint8_t only while the
  // program stays this short.
  for (size_t i : rejectIfFalse) code[i].jf = uint8_t(reject - i - 1);
  for (size_t i : rejectIfTrue) code[i].jt = uint8_t(reject - i - 1);
  sock_fprog program{uint16_t(code.size()), code.data()};
  return setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

bool CGvspPacketRing::LimitSourcePort(uint16_t port) {
  if (m_fd < 0) return false;
  // The new filter is built on a copy. m_target changes only when the kernel accepted the filter.
  Target limited = m_target;
  limited.sourcePort = port;
  if (!AttachFilter(m_fd, limited)) return false;
  m_target = limited;
  return true;
}

void CGvspPacketRing::Close() {
  if (m_map) munmap(m_map, m_mapSize);
  m_map = nullptr;
  m_mapSize = 0;
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  // The kernel starts filling at block 0 again after a reopen.
  m_next = 0;
  m_target = Target{};
}

uint32_t CGvspPacketRing::TakeDrops() {
  tpacket_stats_v3 stats{};
  socklen_t len = sizeof stats;
  if (m_fd < 0 || getsockopt(m_fd, SOL_PACKET, PACKET_STATISTICS, &stats, &len) != 0) return 0;
  return stats.tp_drops;
}

namespace {
bool BlockReady(const uint8_t* block) {
  const auto* b = reinterpret_cast<const tpacket_block_desc*>(block);
  // The acquire pairs with the kernel's release of the status. TP_STATUS_USER means the block is
  // retired and its bytes are complete.
  return (__atomic_load_n(&b->hdr.bh1.block_status, __ATOMIC_ACQUIRE) & TP_STATUS_USER) != 0;
}
}  // namespace

int CGvspPacketRing::WaitReady(int timeoutMs) {
  if (!m_map) return 0;
  // Only block m_next is checked, because the kernel fills blocks in ring order.
  const uint8_t* next = m_map + size_t(m_next) * kBlockSize;
  if (BlockReady(next)) return 1;
  pollfd p{m_fd, POLLIN | POLLERR, 0};
  if (poll(&p, 1, timeoutMs) == 0) return 0;
  // poll woke, by data, an error or a signal (-1), yet the block is still not ready, so -1 is
  // returned.
  return BlockReady(next) ? 1 : -1;
}

bool CGvspPacketRing::FirstPacketTime(timespec* at) const {
  if (!m_map || !BlockReady(m_map + size_t(m_next) * kBlockSize)) return false;
  tpacket_block_desc d;
  // Copied out so the descriptor is read without alignment or aliasing assumptions.
  std::memcpy(&d, m_map + size_t(m_next) * kBlockSize, sizeof d);
  at->tv_sec = time_t(d.hdr.bh1.ts_first_pkt.ts_sec);
  at->tv_nsec = long(d.hdr.bh1.ts_first_pkt.ts_nsec);
  return true;
}

CGvspPacketRing::WalkResult CGvspPacketRing::Receive(Sink sink, void* user) {
  if (!m_map || !BlockReady(m_map + size_t(m_next) * kBlockSize)) return {};
  auto* b = reinterpret_cast<tpacket_block_desc*>(m_map + size_t(m_next) * kBlockSize);
  const WalkResult r = WalkBlock(reinterpret_cast<const uint8_t*>(b), kBlockSize, m_target, sink, user);
  // This release store hands the block back once the walk has read it. The kernel may then
  // overwrite it, so a sink that keeps payload bytes must copy them.
  __atomic_store_n(&b->hdr.bh1.block_status, TP_STATUS_KERNEL, __ATOMIC_RELEASE);
  m_next = (m_next + 1) % kBlockCount;
  return r;
}

CGvspPacketRing::WalkResult CGvspPacketRing::WalkBlock(const uint8_t* block, size_t size, const Target& target,
                                                       Sink sink, void* user) {
  WalkResult total;
  if (!block || size < sizeof(tpacket_block_desc)) return total;
  tpacket_block_desc desc;
  std::memcpy(&desc, block, sizeof desc);
  const tpacket_hdr_v1& h = desc.hdr.bh1;
  // blk_len bounds the walk even when the caller passes a larger size.
  const size_t limit = std::min<size_t>(size, h.blk_len);
  size_t at = h.offset_to_first_pkt;
  for (uint32_t i = 0; i < h.num_pkts; ++i) {
    // Each offset is checked before a frame header is read. If block 10 frames long fails this at
    // i = 3, 7 frames are counted refused.
    if (at < sizeof desc || at > limit || limit - at < sizeof(tpacket3_hdr)) {
      total.refused += h.num_pkts - i;  // the rest of the block cannot be found
      break;
    }
    tpacket3_hdr f;
    std::memcpy(&f, block + at, sizeof f);
    // The frame's captured bytes start at tp_mac; its IPv4 header at tp_net.
    const size_t mac = f.tp_mac, net = f.tp_net;
    // The captured bytes and the IPv4 start must lie inside the block. With a vnet header there
    // must be room for it just before tp_mac.
    const bool fits = mac >= sizeof f && mac <= limit - at && f.tp_snaplen <= limit - at - mac && net >= mac &&
                      net - mac <= f.tp_snaplen && (!target.vnetHeader || mac >= sizeof f + kVnetHeaderLength);
    // snaplen below tp_len means the ring kept only part of the frame.
    if (!fits || f.tp_snaplen < f.tp_len) {
      ++total.refused;  // outside the block, or cut short by the ring
    } else {
      const uint8_t* frame = block + at + mac;
      const WalkResult r = WalkDatagram(frame + (net - mac), f.tp_snaplen - (net - mac),
                                        target.vnetHeader ? frame - kVnetHeaderLength : nullptr, target, sink, user);
      total.datagrams += r.datagrams;
      total.refused += r.refused;
    }
    if (f.tp_next_offset == 0) {
      total.refused += h.num_pkts - i - 1;  // (none when this was the last)
      break;
    }
    at += f.tp_next_offset;
  }
  return total;
}

CGvspPacketRing::WalkResult CGvspPacketRing::WalkDatagram(const uint8_t* frame, size_t length, const uint8_t* vnet,
                                                          const Target& target, Sink sink, void* user) {
  WalkResult r;
  // Every early return below counts this frame as one refused.
  r.refused = 1;
  if (!frame || length < kIpv4MinHeader || (frame[0] >> 4) != 4) return r;
  // IHL counts 32-bit words, so 5 gives 20 bytes.
  const uint32_t ipHeader = uint32_t(frame[0] & 0x0F) * 4;
  const uint32_t total = Be16(frame + 2);
  // The IP total length must fit in the captured bytes. Link padding beyond it is ignored.
  if (ipHeader < kIpv4MinHeader || total < ipHeader + kUdpHeader || total > length) return r;
  if ((Be16(frame + 6) & kFragmentBits) != 0 || frame[9] != kProtocolUdp) return r;
  if (Be32(frame + 16) != target.ip) return r;
  if (target.sourceIp && Be32(frame + 12) != target.sourceIp) return r;
  const uint8_t* udp = frame + ipHeader;
  const uint32_t udpLength = Be16(udp + 4);
  // The UDP length may not run past the IP total, which bounds the payload read.
  if (Be16(udp + 2) != target.port || udpLength < kUdpHeader || udpLength > total - ipHeader) return r;
  if (target.sourcePort && Be16(udp) != target.sourcePort) return r;
  const uint32_t sourceIp = Be32(frame + 12);
  const uint16_t sourcePort = Be16(udp);
  const uint8_t* payload = udp + kUdpHeader;
  const uint32_t bytes = udpLength - kUdpHeader;
  uint32_t segment = bytes;
  if (vnet && (vnet[1] & kVnetGsoMask) != 0) {
    // Coalesced by the sender and left so: one datagram per segment.
    uint16_t gsoSize = 0;
    // Copied because vnet + 4 may be unaligned. The size is used as stored, in host order.
    std::memcpy(&gsoSize, vnet + 4, sizeof gsoSize);
    if ((vnet[1] & kVnetGsoMask) != kVnetGsoUdpL4 || gsoSize == 0) return r;
    segment = gsoSize;
  }
  r.refused = 0;
  // An empty datagram is still handed over once, as one datagram.
  if (bytes == 0) {
    if (sink) sink(user, payload, 0, sourceIp, sourcePort);
    r.datagrams = 1;
    return r;
  }
  // With bytes 3000 and segment 1400, the sink gets 1400, 1400 and 200 bytes, and datagrams counts
  // 3.
  for (uint32_t offset = 0; offset < bytes; offset += segment) {
    if (sink) sink(user, payload + offset, std::min(segment, bytes - offset), sourceIp, sourcePort);
    ++r.datagrams;
  }
  return r;
}

}  // namespace gvsp
}  // namespace lm
