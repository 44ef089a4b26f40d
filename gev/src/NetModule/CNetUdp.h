// IPv4 UDP sockets of the GigE library: one main socket plus one socket per
// local interface address (the adapter sockets), so that a broadcast leaves
// through every interface and an answer is attributed to the interface it
// arrived on. Addresses and ports are in host byte order at this interface.
#ifndef LM_GEV_CNETUDP_H
#define LM_GEV_CNETUDP_H

#include <netinet/in.h>

#include <cstdint>

struct _LM_NET_PORT_ENTRY_ {
    uint32_t nReserved0;
    uint32_t nIp;
    uint32_t nReserved1;
};

struct _LM_NET_PORT_INFO_LIST_ {
    uint32_t nCount;
    _LM_NET_PORT_ENTRY_ stEntries[32];
};

class CNetUdp {
public:
    static constexpr int kMaxAdapters = 32;

    CNetUdp();
    ~CNetUdp();
    CNetUdp(const CNetUdp&) = delete;
    CNetUdp& operator=(const CNetUdp&) = delete;

    static int32_t UDP_NetLayerInit() { return 0; }

    int32_t UDP_InitSocket(int32_t broadcast, uint16_t port);
    int32_t UDP_CreateSocket();
    int32_t GetAdapterInfo();
    int32_t UDP_BindSocket(uint16_t port);
    int32_t UDP_BindSocketAll(int32_t socket, uint32_t ip, uint16_t port);
    static uint16_t get_free_port();
    int32_t UDP_GetSockName();
    int32_t UDP_GetHostIp();
    int32_t SetConnect(uint32_t hostIp, uint16_t hostPort, uint32_t devIp, uint16_t devPort);
    int32_t ReCreateSocket(uint32_t hostIp, uint16_t hostPort, uint32_t devIp, uint16_t devPort);
    int32_t UDP_CloseSocket();

    int32_t UDP_Writen(const void* data, int32_t length, uint32_t ip, uint16_t port);
    int32_t UDP_WritenAll(const void* data, int32_t length, uint32_t ip, uint16_t port);
    int32_t UDP_ReadnTimeout(void* buffer, int32_t size, uint32_t* srcIp, uint16_t* srcPort,
                             uint32_t timeoutUs);
    static constexpr int32_t kReadSilent = -1;
    static constexpr int32_t kReadFailed = -2;
    // One datagram from the socket in use within the budget: its length, 0 for
    // an empty one, kReadSilent when none came, kReadFailed when the socket
    // cannot be waited on. A failed read is tried again while the budget lasts.
    int32_t UDP_ReadnWithin(void* buffer, int32_t size, uint32_t* srcIp, uint16_t* srcPort, uint32_t timeoutUs);
    // One datagram from the adapter sockets, all waited on together and read in
    // turn from the read cursor (which UDP_WritenAll restarts): its length, 0 for
    // an empty one, or kReadSilent once every socket stayed silent through the budget.
    int32_t UDP_ReadnTimeoutAll(void* buffer, int32_t size, uint32_t* srcIp, uint16_t* srcPort,
                                uint32_t* interfaceIp, uint32_t timeoutUs);
    // Drops the datagrams already queued on every socket of the object; their number.
    int32_t UDP_DiscardPendingAll();
    int32_t UDP_Readn(void* buffer, int32_t size, uint32_t* srcIp, uint16_t* srcPort);

    int32_t UDP_GetSocket() const { return m_nSocket; }
    uint32_t UDP_GetSocketHostIp() const { return m_nHostIp; }
    uint16_t UDP_GetSocketHostPort() const { return m_nHostPort; }
    int32_t GetIpList(_LM_NET_PORT_INFO_LIST_* list) const;
    void SetUsedIp(uint32_t ip) { m_nUsedIp = ip; }

    static sockaddr_in ConvertIpPort2SOCKADDR(uint32_t ip, uint16_t port);
    static void ConvertSOCKADDR2IpPort(const sockaddr_in& addr, uint32_t* ip, uint16_t* port);

private:
    struct Adapter {
        int32_t nSocket;
        uint32_t nIp;
        uint32_t nSpare;
    };

    int UsedSocket() const;
    int32_t ReceiveFrom(int fd, void* buffer, int32_t size, uint32_t* srcIp, uint16_t* srcPort);

    int32_t m_nSocket;
    uint32_t m_nHostIp;
    uint16_t m_nHostPort;
    uint8_t m_bConnected;
    Adapter m_stAdapters[kMaxAdapters];
    int32_t m_nReadCursor;
    uint32_t m_nUsedIp;
};

#endif
