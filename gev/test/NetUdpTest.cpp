// The UDP socket layer on the loopback interface (no broadcast).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "AwaitAnswer.h"
#include "CNetUdp.h"
#include "NetInterfaces.h"

namespace {

using namespace std::chrono;
constexpr uint32_t kLoopback = 0x7F000001;

TEST(NetUdp, PairedSocketsExchangeDatagramsWithTheirSender) {
    CNetUdp a, b;
    ASSERT_EQ(a.UDP_InitSocket(0, 0), 0);
    ASSERT_EQ(b.UDP_InitSocket(0, 0), 0);
    ASSERT_NE(a.UDP_GetSocketHostPort(), 0);
    // b is re-created bound to 127.0.0.1 and connected to a.
    ASSERT_EQ(b.SetConnect(kLoopback, 0, kLoopback, a.UDP_GetSocketHostPort()), 0);
    EXPECT_EQ(b.UDP_GetSocketHostIp(), kLoopback);
    const uint16_t bPort = b.UDP_GetSocketHostPort();
    ASSERT_NE(bPort, 0);

    EXPECT_EQ(b.UDP_Writen("ping", 4, kLoopback, a.UDP_GetSocketHostPort()), 4);
    char buf[16] = {};
    uint32_t ip = 0;
    uint16_t port = 0;
    ASSERT_EQ(a.UDP_ReadnTimeout(buf, sizeof(buf), &ip, &port, 1000000), 4);
    EXPECT_EQ(std::memcmp(buf, "ping", 4), 0);
    EXPECT_EQ(ip, kLoopback);
    EXPECT_EQ(port, bPort);

    // Pairing again with the address it already has changes nothing.
    EXPECT_EQ(b.SetConnect(kLoopback, 0, kLoopback, a.UDP_GetSocketHostPort()), 0);
    EXPECT_EQ(b.UDP_GetSocketHostPort(), bPort);

    // A datagram longer than the buffer is cut to the buffer.
    EXPECT_EQ(a.UDP_Writen("0123456789", 10, kLoopback, bPort), 10);
    char small[4] = {};
    EXPECT_EQ(b.UDP_ReadnTimeout(small, sizeof(small), &ip, &port, 1000000), 4);
}

TEST(NetUdp, ZeroTimeoutPollsOnceAndClosedSocketsAreRefused) {
    CNetUdp a;
    char buf[8];
    uint32_t ip;
    uint16_t port;
    EXPECT_EQ(a.UDP_ReadnTimeout(buf, sizeof(buf), &ip, &port, 0), -1) << "no socket yet";
    EXPECT_EQ(a.UDP_Writen("x", 1, kLoopback, 9), -1);
    ASSERT_EQ(a.UDP_InitSocket(0, 0), 0);
    auto t0 = steady_clock::now();
    EXPECT_EQ(a.UDP_ReadnTimeout(buf, sizeof(buf), &ip, &port, 0), 0);
    EXPECT_LT(duration<double>(steady_clock::now() - t0).count(), 0.5);
    a.SetUsedIp(0x01020304);  // no interface has it
    EXPECT_EQ(a.UDP_Writen("x", 1, kLoopback, 9), 0);
    EXPECT_EQ(a.UDP_ReadnTimeout(buf, sizeof(buf), &ip, &port, 0), -1);
    a.UDP_CloseSocket();
    EXPECT_EQ(a.UDP_GetSocket(), -1);
}

// A wait whose time is already up, as for a thread that ran late, still reads without waiting
// what was queued meanwhile, the answer behind thousands of other datagrams too; a sender that
// never lets the queue empty ends it all the same.
TEST(AwaitAnswer, TimeUpReadsWhatIsQueuedAndNoEndlessFlood) {
    constexpr int32_t kAnswer = 12, kJunk = 4;
    constexpr int kEndless = -1;
    constexpr int kGiveUp = 1000000;  // reads after which the queue below reports a failure
    const struct {
        const char* what;
        int ahead;  // datagrams queued before the answer; kEndless: no answer, junk for ever
        int32_t result;
    } cases[] = {
        {"nothing queued", 0, CNetUdp::kReadSilent},
        {"the answer first", 1, kAnswer},
        {"the answer behind a flood", 5000, kAnswer},
        {"a flood that never stops", kEndless, CNetUdp::kReadSilent},
    };
    for (const auto& c : cases) {
        int reads = 0;
        bool waited = false;
        const auto read = [&](uint32_t budgetUs) -> int32_t {
            waited = waited || budgetUs != 0;
            ++reads;
            if (c.ahead == kEndless) return reads < kGiveUp ? kJunk : CNetUdp::kReadFailed;
            if (c.ahead == 0 || reads > c.ahead) return CNetUdp::kReadSilent;
            return reads == c.ahead ? kAnswer : kJunk;
        };
        EXPECT_EQ(lmgev::AwaitAnswer(0, read, [](int32_t n) { return n == kAnswer; }), c.result) << c.what;
        EXPECT_FALSE(waited) << c.what << ": a read waited after the time was up";
    }
}

TEST(NetUdp, InterfaceListHoldsLoopback) {
    CNetUdp a;
    ASSERT_EQ(a.UDP_InitSocket(0, 0), 0);
    EXPECT_EQ(a.GetIpList(nullptr), -1);
    _LM_NET_PORT_INFO_LIST_ list;
    std::memset(&list, 0, sizeof(list));
    ASSERT_EQ(a.GetIpList(&list), 0);
    bool loopback = false;
    uint32_t nonZero = 0;
    for (const auto& e : list.stEntries) {
        loopback |= e.nIp == kLoopback;
        nonZero += e.nIp != 0;
    }
    EXPECT_TRUE(loopback);
    EXPECT_EQ(list.nCount, nonZero);
}

// Every handle opens several sockets per interface: descriptors past 1024 must
// wait and read as any other (select's fixed sets would overflow there).
TEST(NetUdp, DescriptorsAbove1024AreWaitedOn) {
    rlimit lim;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
    if (lim.rlim_max < 1200) GTEST_SKIP() << "descriptor limit too low";
    rlimit raised = lim;
    raised.rlim_cur = std::min<rlim_t>(lim.rlim_max, 2048);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    std::vector<int> filler;
    for (int i = 0; i < 1100; ++i) {
        int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) break;
        filler.push_back(fd);
    }
    {
        CNetUdp a, b;
        ASSERT_EQ(a.UDP_InitSocket(0, 0), 0);
        ASSERT_EQ(b.UDP_InitSocket(0, 0), 0);
        ASSERT_GT(a.UDP_GetSocket(), 1024);
        ASSERT_EQ(b.SetConnect(kLoopback, 0, kLoopback, a.UDP_GetSocketHostPort()), 0);
        char buf[8];
        uint32_t ip;
        uint16_t port;
        EXPECT_EQ(a.UDP_ReadnTimeout(buf, sizeof(buf), &ip, &port, 20000), 0);
        EXPECT_EQ(b.UDP_Writen("hi", 2, kLoopback, a.UDP_GetSocketHostPort()), 2);
        EXPECT_EQ(a.UDP_ReadnTimeout(buf, sizeof(buf), &ip, &port, 1000000), 2);
    }
    for (int fd : filler) close(fd);
    setrlimit(RLIMIT_NOFILE, &lim);
}

TEST(NetUdp, ChecksumAndMtuFallbacks) {
    const uint8_t data[] = {0x45, 0x00, 0x00, 0x1c, 0x00, 0x00, 0x00, 0x00, 0x40, 0x11,
                            0x00, 0x00, 0x7f, 0x00, 0x00, 0x01, 0x7f, 0x00, 0x00, 0x01};
    uint16_t words[10];
    std::memcpy(words, data, sizeof(data));
    const uint16_t sum = static_cast<uint16_t>(CheckSum(words, sizeof(data)));
    std::memcpy(&words[5], &sum, 2);
    EXPECT_EQ(CheckSum(words, sizeof(data)), 0u) << "a header with its checksum sums to zero";
    EXPECT_EQ(GetLocalMtu(kLoopback, 0), 1400u) << "lo is neither et* nor en*";
    EXPECT_EQ(GetLanMtu("eth0"), 1400u);
}

}  // namespace
