#include "CNetUdp.h"

#include <arpa/inet.h>
#include <errno.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "GevLog.h"
#include "UniqueFd.h"

namespace {

constexpr int kRecvBufferBytes = 0xA00000;

int OpenUdp() { return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

void CloseFd(int32_t* fd) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
}

int64_t NowUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Waits until fd is readable: 1 readable, 0 time-out, -1 failure. poll has no
// descriptor limit, unlike select's 1024-bit sets.
// Waits until one of the sockets is readable (their revents say which): how many are, 0 once
// the time is up, -1 on an error. An interrupted wait goes on for the time left.
int WaitReadable(pollfd* fds, nfds_t count, int64_t timeoutUs) {
    const int64_t deadline = NowUs() + (timeoutUs > 0 ? timeoutUs : 0);
    for (;;) {
        int64_t left = deadline - NowUs();
        if (left < 0) left = 0;
        timespec ts{static_cast<time_t>(left / 1000000), static_cast<long>((left % 1000000) * 1000)};
        const int r = ::ppoll(fds, count, &ts, nullptr);
        if (r >= 0) return r;
        if (errno != EINTR) return -1;
    }
}

int WaitReadable(int fd, int64_t timeoutUs) {
    pollfd p{fd, POLLIN, 0};
    return WaitReadable(&p, 1, timeoutUs);
}

int SetBroadcast(int fd) {
    int on = 1;
    return ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
}

// Answers to a broadcast arrive all at once, and other hosts may send many:
// the buffer holds them until they are read (as large as the system allows).
void GrowReceiveBuffer(int fd) {
    int size = kRecvBufferBytes;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof(size)) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
}

int BindTo(int fd, uint32_t ip, uint16_t port) {
    sockaddr_in a = CNetUdp::ConvertIpPort2SOCKADDR(ip, port);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
}

}  // namespace

CNetUdp::CNetUdp()
    : m_nSocket(-1), m_nHostIp(0), m_nHostPort(0), m_bConnected(0), m_nReadCursor(0), m_nUsedIp(0) {
    for (Adapter& a : m_stAdapters) a = Adapter{-1, 0, 0};
}

CNetUdp::~CNetUdp() { UDP_CloseSocket(); }

sockaddr_in CNetUdp::ConvertIpPort2SOCKADDR(uint32_t ip, uint16_t port) {
    sockaddr_in a;
    std::memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    return a;
}

void CNetUdp::ConvertSOCKADDR2IpPort(const sockaddr_in& addr, uint32_t* ip, uint16_t* port) {
    if (ip) *ip = ntohl(addr.sin_addr.s_addr);
    if (port) *port = ntohs(addr.sin_port);
}

int32_t CNetUdp::GetAdapterInfo() {
    UniqueFd q(OpenUdp());
    if (q.get() < 0) return 0;
    // Room for exactly the interfaces we use, in either word size.
    ifreq records[kMaxAdapters];
    ifconf conf;
    std::memset(records, 0, sizeof(records));
    conf.ifc_len = sizeof(records);
    conf.ifc_req = records;
    if (::ioctl(q.get(), SIOCGIFCONF, &conf) < 0) return 0;
    int n = conf.ifc_len / static_cast<int>(sizeof(ifreq));
    if (n > kMaxAdapters) n = kMaxAdapters;
    for (int i = 0; i < n; ++i) {
        ifreq r;
        std::memset(&r, 0, sizeof(r));
        std::memcpy(r.ifr_name, records[i].ifr_name, IFNAMSIZ);
        if (::ioctl(q.get(), SIOCGIFADDR, &r) < 0) continue;
        const sockaddr_in* a = reinterpret_cast<const sockaddr_in*>(&r.ifr_addr);
        m_stAdapters[i].nIp = ntohl(a->sin_addr.s_addr);
    }
    return 0;
}

int32_t CNetUdp::UDP_CreateSocket() {
    GetAdapterInfo();
    for (Adapter& a : m_stAdapters) {
        if (a.nIp == 0) continue;
        CloseFd(&a.nSocket);
        a.nSocket = OpenUdp();
        if (a.nSocket < 0) return -1;
    }
    CloseFd(&m_nSocket);
    m_nSocket = OpenUdp();
    return m_nSocket < 0 ? -1 : 0;
}

uint16_t CNetUdp::get_free_port() {
    UniqueFd fd(OpenUdp());
    if (fd.get() < 0 || BindTo(fd.get(), INADDR_ANY, 0) != 0) return 0;
    sockaddr_in a;
    socklen_t len = sizeof(a);
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return a.sin_port;  // network byte order
}

// Port 0 lets the kernel choose at bind time; that is what probing for a free
// port would end with anyway, without the race between probe and bind.
int32_t CNetUdp::UDP_BindSocketAll(int32_t socket, uint32_t ip, uint16_t port) {
    if (socket < 0) return -1;
    return BindTo(socket, ip, port) == 0 ? 0 : -1;
}

int32_t CNetUdp::UDP_BindSocket(uint16_t port) { return UDP_BindSocketAll(m_nSocket, INADDR_ANY, port); }

int32_t CNetUdp::UDP_InitSocket(int32_t broadcast, uint16_t port) {
    int32_t r = UDP_CreateSocket();
    if (r < 0) return r;
    if (broadcast && SetBroadcast(m_nSocket) != 0) return -1;
    // Every adapter socket is bound to its own interface address: a socket on
    // the wildcard address cannot send a limited broadcast without a default
    // route. One that cannot be bound is closed rather than left unbound.
    for (Adapter& a : m_stAdapters) {
        if (a.nSocket < 0) continue;
        if (broadcast) GrowReceiveBuffer(a.nSocket);
        if ((broadcast && SetBroadcast(a.nSocket) != 0) ||
            UDP_BindSocketAll(a.nSocket, a.nIp, port) != 0) {
            CloseFd(&a.nSocket);
        }
    }
    if (UDP_BindSocket(port) != 0) return -1;
    return UDP_GetSockName();
}

int32_t CNetUdp::UDP_GetHostIp() {
    for (int i = kMaxAdapters - 1; i >= 0; --i) {
        if (m_stAdapters[i].nIp != 0) {
            m_nHostIp = m_stAdapters[i].nIp;
            break;
        }
    }
    return 0;
}

int32_t CNetUdp::UDP_GetSockName() {
    sockaddr_in a;
    socklen_t len = sizeof(a);
    if (::getsockname(m_nSocket, reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
    UDP_GetHostIp();
    m_nHostPort = ntohs(a.sin_port);
    return 0;
}

int32_t CNetUdp::SetConnect(uint32_t hostIp, uint16_t hostPort, uint32_t devIp, uint16_t devPort) {
    if (m_nSocket < 0) return -1;
    if (m_bConnected) {
        m_bConnected = 0;
        sockaddr_in d = ConvertIpPort2SOCKADDR(devIp, devPort);
        if (::connect(m_nSocket, reinterpret_cast<sockaddr*>(&d), sizeof(d)) != 0) return -1;
    }
    sockaddr_in a;
    socklen_t len = sizeof(a);
    if (::getsockname(m_nSocket, reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
    ConvertSOCKADDR2IpPort(a, &m_nHostIp, &m_nHostPort);
    if (m_nHostIp == hostIp) return 0;
    GEV_LOG(lmgev::kLogError, "ReCreateSocket NewIp[%x], SrcIP[%x]\r\n", m_nHostIp, hostIp);
    return ReCreateSocket(hostIp, hostPort, devIp, devPort);
}

int32_t CNetUdp::ReCreateSocket(uint32_t hostIp, uint16_t hostPort, uint32_t devIp, uint16_t devPort) {
    CloseFd(&m_nSocket);
    UniqueFd fd(OpenUdp());
    if (fd.get() < 0) return -1;
    m_bConnected = 1;
    int size = kRecvBufferBytes;
    if (::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) != 0) return -1;
    if (BindTo(fd.get(), hostIp, hostPort) != 0) return -1;
    sockaddr_in d = ConvertIpPort2SOCKADDR(devIp, devPort);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&d), sizeof(d)) != 0) return -1;
    sockaddr_in a;
    socklen_t len = sizeof(a);
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
    ConvertSOCKADDR2IpPort(a, &m_nHostIp, &m_nHostPort);
    m_nSocket = fd.release();
    return 0;
}

int32_t CNetUdp::UDP_CloseSocket() {
    CloseFd(&m_nSocket);
    for (Adapter& a : m_stAdapters) CloseFd(&a.nSocket);
    return 0;
}

int CNetUdp::UsedSocket() const {
    if (m_nUsedIp == 0) return m_nSocket;
    for (const Adapter& a : m_stAdapters)
        if (a.nIp == m_nUsedIp) return a.nSocket;
    return -1;
}

int32_t CNetUdp::UDP_Writen(const void* data, int32_t length, uint32_t ip, uint16_t port) {
    if (m_nSocket < 0) {
        GEV_LOG(lmgev::kLogError, "m_nSocket error, m_nSocket[%d]\r\n", m_nSocket);
        return -1;
    }
    if (length < 0) return -1;
    sockaddr_in d = ConvertIpPort2SOCKADDR(ip, port);
    if (m_nUsedIp != 0) {
        int fd = UsedSocket();
        if (fd < 0) return 0;
        return static_cast<int32_t>(::sendto(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                             reinterpret_cast<sockaddr*>(&d), sizeof(d)));
    }
    int32_t r = static_cast<int32_t>(::sendto(m_nSocket, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                              reinterpret_cast<sockaddr*>(&d), sizeof(d)));
    if (r <= 0)
        GEV_LOG(lmgev::kLogError, "sendto errror! , preSend[%d], actually send[%d]\r\n", length, r);
    return r;
}

// One send per adapter socket. Interfaces whose socket could not be made or
// bound are passed over, and one interface that refuses the datagram (down,
// no route) does not hide the others that sent it.
int32_t CNetUdp::UDP_WritenAll(const void* data, int32_t length, uint32_t ip, uint16_t port) {
    m_nReadCursor = 0;
    if (length < 0) return -1;
    sockaddr_in d = ConvertIpPort2SOCKADDR(ip, port);
    int32_t last = 0;
    int32_t sent = 0;
    for (const Adapter& a : m_stAdapters) {
        if (a.nSocket < 0) continue;
        last = static_cast<int32_t>(::sendto(a.nSocket, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                             reinterpret_cast<const sockaddr*>(&d), sizeof(d)));
        if (last > 0) sent = last;
    }
    return sent > 0 ? sent : last;
}

int32_t CNetUdp::ReceiveFrom(int fd, void* buffer, int32_t size, uint32_t* srcIp, uint16_t* srcPort) {
    if (size < 0) return -1;
    sockaddr_in from;
    socklen_t len = sizeof(from);
    std::memset(&from, 0, sizeof(from));
    int32_t r = static_cast<int32_t>(
        ::recvfrom(fd, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&from), &len));
    if (r >= 0 && srcIp && srcPort) ConvertSOCKADDR2IpPort(from, srcIp, srcPort);
    return r;
}

int32_t CNetUdp::UDP_ReadnTimeout(void* buffer, int32_t size, uint32_t* srcIp, uint16_t* srcPort,
                                  uint32_t timeoutUs) {
    int fd = UsedSocket();
    if (fd < 0) return -1;
    int w = WaitReadable(fd, timeoutUs);
    if (w < 0) return -2;
    if (w == 0) return 0;
    return ReceiveFrom(fd, buffer, size, srcIp, srcPort);
}

int32_t CNetUdp::UDP_ReadnWithin(void* buffer, int32_t size, uint32_t* srcIp, uint16_t* srcPort,
                                 uint32_t timeoutUs) {
    const int fd = UsedSocket();
    if (fd < 0) return kReadFailed;
    const int64_t deadline = NowUs() + timeoutUs;
    for (;;) {
        const int w = WaitReadable(fd, deadline - NowUs());
        if (w < 0) return kReadFailed;
        if (w == 0) return kReadSilent;
        const int32_t r = ReceiveFrom(fd, buffer, size, srcIp, srcPort);
        if (r >= 0) return r;
        if (NowUs() >= deadline) return kReadSilent;
    }
}

// Every adapter socket is waited on at once, and they are read in turn from
// the cursor on, so that a socket that never falls silent cannot keep the
// answers queued on the others from being read. A datagram of any length, an
// empty one too, is returned as read; a failed read passes to the next ready
// socket and waits again while the budget lasts, so neither can pass for
// silence.
int32_t CNetUdp::UDP_ReadnTimeoutAll(void* buffer, int32_t size, uint32_t* srcIp, uint16_t* srcPort,
                                     uint32_t* interfaceIp, uint32_t timeoutUs) {
    const int64_t deadline = NowUs() + timeoutUs;
    pollfd fds[kMaxAdapters];
    int adapter[kMaxAdapters];
    int n = 0;
    for (int i = 0; i < kMaxAdapters; ++i) {
        const int k = (m_nReadCursor + i) % kMaxAdapters;
        if (m_stAdapters[k].nSocket < 0) continue;
        fds[n] = pollfd{m_stAdapters[k].nSocket, POLLIN, 0};
        adapter[n++] = k;
    }
    if (n == 0) return kReadSilent;
    for (;;) {
        if (WaitReadable(fds, static_cast<nfds_t>(n), deadline - NowUs()) <= 0) return kReadSilent;
        for (int j = 0; j < n; ++j) {
            if (fds[j].revents == 0) continue;
            const int k = adapter[j];
            const int32_t r = ReceiveFrom(m_stAdapters[k].nSocket, buffer, size, srcIp, srcPort);
            if (r < 0) continue;
            m_nReadCursor = (k + 1) % kMaxAdapters;
            if (interfaceIp) *interfaceIp = m_stAdapters[k].nIp;
            return r;
        }
        if (NowUs() >= deadline) return kReadSilent;
    }
}

// Bounded, so that a sender that never stops cannot hold the caller here.
int32_t CNetUdp::UDP_DiscardPendingAll() {
    constexpr int kMaxPerSocket = 4096;
    int32_t dropped = 0;
    uint8_t sink[1];
    auto drain = [&](int socket) {
        for (int i = 0; socket >= 0 && i < kMaxPerSocket && ::recv(socket, sink, sizeof(sink), MSG_DONTWAIT) >= 0; ++i)
            ++dropped;
    };
    for (const Adapter& a : m_stAdapters) drain(a.nSocket);
    drain(m_nSocket);
    return dropped;
}

int32_t CNetUdp::UDP_Readn(void* buffer, int32_t size, uint32_t* srcIp, uint16_t* srcPort) {
    if (m_nSocket < 0) return -1;
    return ReceiveFrom(m_nSocket, buffer, size, srcIp, srcPort);
}

int32_t CNetUdp::GetIpList(_LM_NET_PORT_INFO_LIST_* list) const {
    if (!list) return -1;
    list->nCount = 0;
    for (int i = 0; i < kMaxAdapters; ++i) {
        if (m_stAdapters[i].nIp == 0) continue;
        list->stEntries[i].nIp = m_stAdapters[i].nIp;
        ++list->nCount;
    }
    return 0;
}

