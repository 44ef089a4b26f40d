// The tools' camera record: texts from a library record, reachability, MAC order.
#include "QDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds a host-order address in the order DottedText prints: Ip(10, 1, 0, 5) is 0x0A010005.
quint32 Ip(int a, int b, int c, int d) { return quint32(a) << 24 | quint32(b) << 16 | quint32(c) << 8 | quint32(d); }

_LM_CC_DEVICE_INFO_ GigeRecord(quint32 ip, quint32 hostIp) {
    _LM_CC_DEVICE_INFO_ info;
    // Zeroing first leaves every field not set below empty, so the user name, for one, reads as
    // empty text.
    memset(&info, 0, sizeof(info));
    info.nTLayerType = LM_CC_GIGE_DEVICE;
    info.nMacAddrHigh = 0x00001A2B;
    info.nMacAddrLow = 0x3C4D5EAF;
    info.SpecialInfo.stGigEInfo.nCurrentIp = ip;
    info.SpecialInfo.stGigEInfo.nCurrentSubNetMask = Ip(255, 255, 255, 0);
    info.SpecialInfo.stGigEInfo.nDefultGateWay = Ip(10, 1, 0, 254);
    // 0x2 has only the DHCP bit, so the record shows DHCP.
    info.SpecialInfo.stGigEInfo.nIpCfgCurrent = 0x2;
    info.SpecialInfo.stGigEInfo.nNetExport = hostIp;
    memcpy(info.SpecialInfo.stGigEInfo.chModelName, "LM-C7", 5);
    // a full-width field without a terminator stops at its width
    memset(info.SpecialInfo.stGigEInfo.chSerialNumber, 'S', 16);
    memcpy(info.SpecialInfo.stGigEInfo.chDeviceVersion, "V 2.1", 5);
    return info;
}

// An entry with only its MAC text set, which is all GetMacValue and MacSortsAfter read.
QDevice WithMac(const char* mac) {
    QDevice d;
    d.m_strMacAddress = QString::fromLatin1(mac);
    return d;
}

}  // namespace

TEST(QDevice, TextsOfAnUnreachableGigeRecordNeedNoCamera) {
    _LM_CC_DEVICE_INFO_ info = GigeRecord(Ip(10, 1, 0, 5), Ip(10, 2, 0, 1));
    QDevice d;
    // An empty host list makes IsReachable fall back to /24, whatever addresses the test machine
    // has.
    d.m_vecHostIP.clear();
    // The constructor's failure text stays until a record is read. The comparison expects no
    // translator to be installed.
    EXPECT_EQ(d.m_strFirmwareVersion, QString("Getting failed!"));
    d.InitDeviceInfo(&info);
    EXPECT_EQ(d.m_strModelName, QString("LM-C7"));
    EXPECT_EQ(d.m_strSerialNumber, QString(16, 'S'));
    EXPECT_EQ(d.m_strFirmwareVersion, QString("V 2.1"));
    EXPECT_EQ(d.m_strMacAddress, QString("1A:2B:3C:4D:5E:AF"));
    EXPECT_EQ(d.m_strIPAddress, QString("10.1.0.5"));
    EXPECT_EQ(d.m_strSubnetMask, QString("255.255.255.0"));
    EXPECT_EQ(d.m_strGateway, QString("10.1.0.254"));
    EXPECT_EQ(d.m_strIPConfig, QString("DHCP"));
    EXPECT_EQ(d.m_strStatus, QString("Unreachable"));
    EXPECT_EQ(d.GetDeviceType(), LM_CC_GIGE_DEVICE);
    // Once a record is set, GetNetExport returns the record's nNetExport instead of all ones.
    EXPECT_EQ(d.GetNetExport(), Ip(10, 2, 0, 1));
}

TEST(QDevice, ReachabilityUsesTheMatchingHostMaskElseSlash24) {
    struct Case {
        quint32 camera, host;
        QVector<_HOST_IP_INFO> hosts;
        bool reachable;
    } cases[] = {
        {Ip(192, 168, 1, 10), Ip(192, 168, 1, 2), {}, true},
        {Ip(192, 168, 1, 10), Ip(192, 168, 2, 2), {}, false},
        {Ip(192, 168, 3, 10), Ip(192, 168, 2, 2), {{Ip(192, 168, 2, 2), Ip(255, 255, 0, 0)}}, true},
        {Ip(192, 168, 3, 10), Ip(192, 168, 2, 2), {{Ip(192, 168, 9, 9), Ip(255, 255, 0, 0)}}, false},
    };
    // The rows cover: the same /24; a different /24; a /16 taken from the matching host entry; and
    // a /16 entry for another address, which is ignored so /24 applies.
    for (const Case& c : cases) {
        _LM_CC_DEVICE_INFO_ info = GigeRecord(c.camera, c.host);
        QDevice d;
        d.m_vecHostIP = c.hosts;
        EXPECT_EQ(d.IsReachable(&info), c.reachable) << QString::number(c.camera, 16).toStdString();
    }
    QDevice d;
    EXPECT_FALSE(d.IsReachable(nullptr));
}

TEST(QDevice, MacOrderIsHexadecimal) {
    struct Case {
        const char* a;
        const char* b;
        bool after;
    } cases[] = {
        {"00:11:22:33:44:56", "00:11:22:33:44:55", true},
        {"00:11:22:33:44:55", "00:11:22:33:44:56", false},
        {"00:11:22:33:44:AB", "00:11:22:33:44:99", true},   // letters count as hex digits
        {"00:11:23:00:00:00", "00:11:22:FF:FF:FF", true},   // the high part dominates
        {"01:00:00:00:00:00", "00:FF:FF:FF:FF:FF", true},
        {"--", "00:11:22:33:44:55", false},                  // USB3: no MAC either side
        {"00:11:22:33:44:55", "--", false},
        {"00:11:22:33:44:ZZ", "00:11:22:33:44:00", false},
    };
    // Letters compare as hexadecimal digits, the higher bytes decide first, and "--" (one part) or
    // "ZZ" (no number) gives false in either order.
    for (const Case& c : cases)
        EXPECT_EQ(QDevice::MacSortsAfter(WithMac(c.a), WithMac(c.b)), c.after) << c.a << " vs " << c.b;
}

TEST(QDevice, BootLoaderMarkIsAUsb3RecordWithoutControlEndpoint) {
    _LM_CC_DEVICE_INFO_ info;
    memset(&info, 0, sizeof(info));
    info.nTLayerType = LM_CC_USB3_DEVICE;
    // A zeroed USB3 record has a zero control endpoint, so it counts as a boot loader.
    EXPECT_TRUE(QDevice::IsU3VUboot(&info));
    info.SpecialInfo.stUsb3Info.CrtlInEndPoint = 0x81;
    EXPECT_FALSE(QDevice::IsU3VUboot(&info));
    info.nTLayerType = LM_CC_GIGE_DEVICE;
    info.SpecialInfo.stUsb3Info.CrtlInEndPoint = 0;
    // A GigE record is refused even with the same zero endpoint field, because the type is tested
    // first.
    EXPECT_FALSE(QDevice::IsU3VUboot(&info));
    EXPECT_FALSE(QDevice::IsU3VUboot(nullptr));
}
