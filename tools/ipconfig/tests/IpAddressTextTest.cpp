// Address, mask and range rules of the IP configurator.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "QIpAddressText.h"
#include "QIpPing.h"

namespace {

// One text is checked both ways. The flags differ only where the gateway rule is looser.
struct TextCase {
    const char* text;
    bool address;  // CheckIpAble
    bool gateway;  // CheckGatewayAble
};

TEST(IpAddressText, AddressesAndGatewaysAreCheckedStrictly) {
    const TextCase cases[] = {
        {"192.168.1.10", true, true},
        {"1.0.0.0", true, true},
        {"223.255.255.255", true, true},
        {"0.1.2.3", false, true},        // a gateway's first part may be 0
        {"0.0.0.0", false, true},        // no gateway
        {"127.0.0.1", false, false},
        {"224.0.0.1", false, false},
        {"192.abc.1.5", false, false},   // a part that is not a number is refused, not read as 0
        {"1.2.3.", false, false},
        {"1.2.3", false, false},
        {"1.2.3.4.5", false, false},
        {"", false, false},
        {"1..3.4", false, false},
        {"192.168.1.256", false, false},
        {"192.168.1.99999999999999999999", false, false},  // more digits than any integer holds
        {"192.168.1.-1", false, false},
        {"192.168.1.+1", false, false},
        {" 192.168.1.1", false, false},
        {"192.168.001.010", true, true},  // leading zeros read as decimal
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QIpAddressText::CheckIpAble(QString::fromLatin1(c.text)), c.address);
        EXPECT_EQ(QIpAddressText::CheckGatewayAble(QString::fromLatin1(c.text)), c.gateway);
    }
    quint32 value = 0;
    ASSERT_TRUE(QIpAddressText::ToValue(QStringLiteral("192.168.001.010"), value));
    EXPECT_EQ(value, 0xC0A8010Au);
    EXPECT_EQ(QIpAddressText::FromValue(value), QStringLiteral("192.168.1.10"));
}

TEST(IpAddressText, MasksOfACameraAndAnyNetmask) {
    // A camera's mask: any contiguous one that leaves hosts besides the network, /1 to /30.
    const struct {
        const char* mask;
        bool camera;
    } masks[] = {
        {"255.255.255.0", true},   {"255.255.0.0", true},     {"255.0.0.0", true},
        {"255.255.255.128", true}, {"255.255.254.0", true},   {"128.0.0.0", true},
        {"255.255.255.252", true}, {"255.255.255.254", false}, {"255.255.255.255", false},
        {"0.0.0.0", false},        {"255.0.255.0", false},    {"1.2.3.4", false},
        {"255.255.255.256", false}, {"255.255.255", false},   {"255.255.255.0128", true},
    };
    for (const auto& m : masks) EXPECT_EQ(QIpAddressText::CheckSubnetMask(QString::fromLatin1(m.mask)), m.camera) << m.mask;
    // IsNetmask is the looser rule: any contiguous mask, /32 included. It still refuses all zeros,
    // gaps between set bits and malformed text.
    EXPECT_TRUE(QIpAddressText::IsNetmask(QStringLiteral("255.255.255.128")));
    EXPECT_TRUE(QIpAddressText::IsNetmask(QStringLiteral("255.255.255.255")));
    EXPECT_TRUE(QIpAddressText::IsNetmask(QStringLiteral("128.0.0.0")));
    for (const char* bad : {"1.2.3.4", "255.0.255.0", "0.0.0.0", "255.255.255.256", "255.255.255"})
        EXPECT_FALSE(QIpAddressText::IsNetmask(QString::fromLatin1(bad))) << bad;
}

TEST(IpAddressText, HostRangeEndsAtTheLastHostAndKnowsPointToPointAndSingleHosts) {
    struct RangeCase {
        quint32 address, mask, first, last;
    };
    const RangeCase cases[] = {
        {0xC0A8010A, 0xFFFFFF00, 0xC0A80101, 0xC0A801FE},  // 192.168.1.1 ~ 192.168.1.254
        {0x0A000005, 0xFF000000, 0x0A000001, 0x0AFFFFFE},
        {0xC0A80102, 0xFFFFFFFC, 0xC0A80101, 0xC0A80102},  // /30: two hosts
        {0xC0A80103, 0xFFFFFFFE, 0xC0A80102, 0xC0A80103},  // /31: both addresses
        {0xC0A80101, 0xFFFFFFFF, 0xC0A80101, 0xC0A80101},  // /32: itself
    };
    for (const RangeCase& c : cases) {
        quint32 first = 0, last = 0;
        ASSERT_TRUE(QIpAddressText::HostRange(c.address, c.mask, first, last));
        EXPECT_EQ(first, c.first) << std::hex << c.address << "/" << c.mask;
        EXPECT_EQ(last, c.last) << std::hex << c.address << "/" << c.mask;
    }
    quint32 first = 0, last = 0;
    // A mask whose set bits are not contiguous makes HostRange fail.
    EXPECT_FALSE(QIpAddressText::HostRange(0xC0A80101, 0x01020304, first, last));
    // For /24, the all-zero and all-one host parts are refused. Under /31 the address ending in
    // .255 is an ordinary host.
    EXPECT_FALSE(QIpAddressText::IsHostAddress(0xC0A80100, 0xFFFFFF00));  // network
    EXPECT_FALSE(QIpAddressText::IsHostAddress(0xC0A801FF, 0xFFFFFF00));  // broadcast
    EXPECT_TRUE(QIpAddressText::IsHostAddress(0xC0A801FE, 0xFFFFFF00));
    EXPECT_TRUE(QIpAddressText::IsHostAddress(0xC0A801FF, 0xFFFFFFFE));
}

TEST(IpAddressText, AGatewayIsNoneOrAnotherHostOfTheAddressesSubnet) {
    const struct {
        const char* gateway;
        const char* address;
        const char* mask;
        bool fits;
    } cases[] = {
        {"0.0.0.0", "10.189.1.5", "255.255.255.0", true},
        {"10.189.1.1", "10.189.1.5", "255.255.255.0", true},
        {"10.189.1.254", "10.189.1.5", "255.255.255.0", true},
        {"10.189.1.001", "10.189.1.5", "255.255.255.0", true},
        {"192.168.200.1", "10.189.1.5", "255.255.255.0", false},  // another subnet
        {"10.189.2.1", "10.189.1.5", "255.255.255.0", false},
        {"10.189.1.0", "10.189.1.5", "255.255.255.0", false},     // the subnet's network
        {"10.189.1.255", "10.189.1.5", "255.255.255.0", false},   // its broadcast address
        {"10.189.1.5", "10.189.1.5", "255.255.255.0", false},     // the camera itself
        {"10.189.1.05", "10.189.1.5", "255.255.255.0", false},
        {"10.189.1.129", "10.189.1.130", "255.255.255.128", true},
        {"10.189.1.1", "10.189.1.130", "255.255.255.128", false},  // the other half of the /24
        {"10.189.2.1", "10.189.1.5", "255.255.0.0", true},
        {"10.189.1.1", "10.189.1.5", "", false},
        {"", "10.189.1.5", "255.255.255.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QIpAddressText::CheckGatewayFor(QString::fromLatin1(c.gateway), QString::fromLatin1(c.address),
                                                  QString::fromLatin1(c.mask)),
                  c.fits)
            << c.gateway << " for " << c.address << "/" << c.mask;
}

TEST(IpAddressText, AddressesAreTheSameByValue) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"10.188.2.2", "10.188.2.2", true},   {"10.188.2.2", "10.188.2.02", true},
        {"010.188.002.2", "10.188.2.2", true}, {"10.188.2.2", "10.188.2.20", false},
        {"10.188.2.2", "10.188.2.", false},   {"", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(QIpAddressText::SameAddress(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.same) << c.a << " " << c.b;
}

TEST(IpPing, RunsPingWithAnArgumentListOnlyForAnAddress) {
    // One echo request and a one-second wait, with the address written without leading zeros as
    // the only operand. Any text that is not a plain address (shell text, an option, empty text or
    // a host name) yields an empty list.
    EXPECT_EQ(QIpPing::PingArguments(QStringLiteral("10.1.2.003")),
              (QStringList{"-c", "1", "-W", "1", "10.1.2.3"}));
    for (const char* hostile : {"10.1.2.3; reboot", "$(reboot)", "-f", "10.1.2.3 -f", "", "host.example"})
        EXPECT_TRUE(QIpPing::PingArguments(QString::fromLatin1(hostile)).isEmpty()) << hostile;
    EXPECT_FALSE(QIpPing::PingIPAddr(QStringLiteral("10.1.2.3 -c 1000")));  // refused before any process
}

// What ping's outcome says, with a stand-in "ping" first on the search path: an error of ping's own
// counts as "no answer" only when ping still reaches the loopback address; no usable ping is told
// apart from an address that does not answer.
TEST(IpPing, NoUsablePingIsToldApartFromASilentAddress) {
    // The third script exits 0 only when its last argument is 127.0.0.1. The target then fails
    // while loopback answers, which counts as Silent. The socket-error script fails for loopback
    // too, so it counts as CannotRun, as do being killed and having no ping at all.
    const struct {
        const char* name;
        const char* script;  // empty: no ping at all
        QIpPing::Result expect;
    } cases[] = {
        {"a reply", "exit 0", QIpPing::Answered},
        {"no reply", "exit 1", QIpPing::Silent},
        {"no route to the address", "for a; do last=$a; done; [ \"$last\" = 127.0.0.1 ] && exit 0; exit 2",
         QIpPing::Silent},
        {"not allowed its socket", "echo 'ping: socket: Operation not permitted' >&2; exit 2", QIpPing::CannotRun},
        {"killed", "kill -9 $$", QIpPing::CannotRun},
        {"missing", "", QIpPing::CannotRun},
    };
    // The real PATH is kept so it can be put back after each case, for later cases and tests.
    const QByteArray path = qgetenv("PATH");
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // An empty script leaves the directory empty, so no ping is found on the path.
        if (*c.script != '\0') {
            QFile ping(dir.filePath(QStringLiteral("ping")));
            ASSERT_TRUE(ping.open(QIODevice::WriteOnly));
            ping.write(QByteArray("#!/bin/sh\n") + c.script + "\n");
            ping.close();
            // Without the owner-execute bit the script could not be run through its shebang line.
            ping.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // PATH holds only the temporary directory, so the script is the only ping found. The
        // shebang names /bin/sh by full path, so the shell is still found.
        qputenv("PATH", dir.path().toLocal8Bit());
        EXPECT_EQ(QIpPing::Ping(QStringLiteral("10.1.2.3")), c.expect) << c.name;
        qputenv("PATH", path);
    }
}

}  // namespace
