// GVCP and upgrade wire format: built bytes, parsed acknowledges, status map,
// discovery records and the description-location parser.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DescriptionLocation.h"
#include "GevResult.h"
#include "GvcpProtocol.h"
#include "UpgradeProtocol.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copying the first n bytes into a vector lets a whole built packet be compared in one EXPECT_EQ,
// and a mismatch then prints every byte of both sides.
Bytes Take(const uint8_t* p, size_t n) { return Bytes(p, p + n); }

TEST(GvcpWire, ReadRegCommandCarriesAddressesBigEndian) {
    uint8_t buf[gvcp::kPacketSize];
    const uint32_t addresses[] = {0x0A00, 0x12345678};
    size_t n = gvcp::BuildReadReg(buf, addresses, 2);
    // SetRequestId is called after the packet is built and writes only bytes 6 and 7, so 0xBEEF
    // appears there as BE EF while every other byte stays as BuildReadReg left it.
    gvcp::SetRequestId(buf, 0xBEEF);
    // Each address takes four big-endian bytes after the 8-byte header, so 0x0A00 becomes 00 00 0A
    // 00, and the two addresses give the length 0x0008 in bytes 4-5.
    EXPECT_EQ(Take(buf, n), (Bytes{0x42, 0x01, 0x00, 0x80, 0x00, 0x08, 0xBE, 0xEF, 0x00, 0x00, 0x0A, 0x00,
                                   0x12, 0x34, 0x56, 0x78}));
}

TEST(GvcpWire, WriteRegCommandCarriesPairs) {
    uint8_t buf[gvcp::kPacketSize];
    const uint32_t a = 0x0938, v = 1000;
    size_t n = gvcp::BuildWriteReg(buf, &a, &v, 1);
    // With no SetRequestId call, bytes 6-7 stay zero. One pair is eight payload bytes: the
    // address, then the value 1000 = 0x3E8 written as 00 00 03 E8.
    EXPECT_EQ(Take(buf, n), (Bytes{0x42, 0x01, 0x00, 0x82, 0x00, 0x08, 0, 0, 0, 0, 0x09, 0x38, 0, 0, 0x03, 0xE8}));
}

TEST(GvcpWire, ReadMemCommandAsksForCount) {
    uint8_t buf[gvcp::kPacketSize];
    size_t n = gvcp::BuildReadMem(buf, 0x10000, 536);
    // The address 0x10000 is written as 00 01 00 00 and the count 536 = 0x218 as 00 00 02 18,
    // giving an 8-byte payload.
    EXPECT_EQ(Take(buf, n), (Bytes{0x42, 0x01, 0x00, 0x84, 0x00, 0x08, 0, 0, 0, 1, 0, 0, 0, 0, 0x02, 0x18}));
}

TEST(GvcpWire, WriteMemOfSixBytesIsPaddedToEight) {
    uint8_t buf[gvcp::kPacketSize];
    // Filling the buffer with 0xEE first means any byte the builder fails to write would show up
    // as 0xEE rather than as a lucky zero.
    std::memset(buf, 0xEE, sizeof(buf));
    const uint8_t data[] = {1, 2, 3, 4, 5, 6};
    size_t n = gvcp::BuildWriteMem(buf, 0x20, data, sizeof(data));
    // The 4-byte address plus six data bytes rounded up to eight gives a 12-byte payload, and 8 +
    // 12 = 20 bytes in all.
    ASSERT_EQ(n, 20u);
    EXPECT_EQ(gvcp::GetU16(buf + 4), 12);
    EXPECT_EQ(Take(buf + 8, 12), (Bytes{0, 0, 0, 0x20, 1, 2, 3, 4, 5, 6, 0, 0}));
}

TEST(GvcpWire, PacketResendStandardCutsIdsExtendedKeepsThem) {
    uint8_t buf[gvcp::kPacketSize];
    // In the standard form only the low 16 bits of the block id survive (CD EF in bytes 10-11).
    // Each packet id loses its top byte, so 0x01FFFFFF is sent as 00 FF FF FF and 0x02000003 as 00
    // 00 00 03.
    size_t n = gvcp::BuildPacketResend(buf, 0, 0x1234567890ABCDEFull, 0x01FFFFFF, 0x02000003);
    EXPECT_EQ(Take(buf, n), (Bytes{0x42, 0x00, 0x00, 0x40, 0x00, 0x0C, 0, 0, 0, 0, 0xCD, 0xEF, 0x00, 0xFF, 0xFF,
                                   0xFF, 0x00, 0x00, 0x00, 0x03}));
    // In the extended form byte 1 becomes 0x10, the packet ids keep all 32 bits, and the full
    // 64-bit block id follows them. That makes the payload 20 bytes (0x14) instead of 12.
    n = gvcp::BuildPacketResendExtended(buf, 1, 0x1234567890ABCDEFull, 7, 9);
    EXPECT_EQ(Take(buf, n), (Bytes{0x42, 0x10, 0x00, 0x40, 0x00, 0x14, 0, 0, 0, 1, 0, 0, 0, 0, 0, 7, 0, 0, 0, 9,
                                   0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF}));
}

TEST(GvcpWire, ActionAndEventLayouts) {
    uint8_t buf[gvcp::kPacketSize];
    // The three 32-bit arguments fill bytes 8-19 and the 64-bit value fills bytes 20-27 high word
    // first, so 0x0000000100000002 is sent as 00 00 00 01 00 00 00 02.
    size_t n = gvcp::BuildAction(buf, 1, 2, 3, 0x0000000100000002ull);
    EXPECT_EQ(Take(buf, n), (Bytes{0x42, 0x81, 0x01, 0x00, 0x00, 0x14, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3,
                                   0, 0, 0, 1, 0, 0, 0, 2}));
    gvcp::EventItem e{0x9001, 0, 0x10002, 5};
    n = gvcp::BuildEvent(buf, &e, 1);
    // One event item is 24 bytes, so the length field is 0x18 and the datagram totals 8 + 24 = 32
    // bytes.
    ASSERT_EQ(n, 32u);
    EXPECT_EQ(Take(buf, 8), (Bytes{0x42, 0x01, 0x00, 0xC0, 0x00, 0x18, 0, 0}));
    EXPECT_EQ(Take(buf + 8, 24), (Bytes{0, 0, 0x90, 0x01, 0, 0, 0x00, 0x02, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0,
                                        0, 0, 0, 5}));
}

TEST(GvcpWire, DiscoveryAndForceIp) {
    uint8_t buf[gvcp::kPacketSize];
    size_t n = gvcp::BuildDiscovery(buf);
    EXPECT_EQ(Take(buf, n), (Bytes{0x42, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01}));
    // The 64 bytes are the 8-byte header plus 56 (0x38) payload bytes. The request id 7 goes to
    // bytes 6-7 and the MAC halves to bytes 10-15.
    n = gvcp::BuildForceIp(buf, 7, 0x0011, 0x22334455, 0x0A4D0009, 0xFFFFFF00, 0x0A4D0001);
    ASSERT_EQ(n, 64u);
    // Starting from all zeros checks that every byte the builder does not set stays zero. Each
    // address sits in the last four bytes of a 16-byte field, at offsets 28, 44 and 60.
    Bytes expected(64, 0);
    const Bytes head{0x42, 0x01, 0x00, 0x04, 0x00, 0x38, 0x00, 0x07, 0, 0, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::copy(head.begin(), head.end(), expected.begin());
    const Bytes ip{0x0A, 0x4D, 0x00, 0x09}, mask{0xFF, 0xFF, 0xFF, 0x00}, gw{0x0A, 0x4D, 0x00, 0x01};
    std::copy(ip.begin(), ip.end(), expected.begin() + 28);
    std::copy(mask.begin(), mask.end(), expected.begin() + 44);
    std::copy(gw.begin(), gw.end(), expected.begin() + 60);
    EXPECT_EQ(Take(buf, n), expected);
}

TEST(GvcpWire, AckMustCarryIdAndTheCommandsAckCode) {
    // Zero status, acknowledge code 0x0081, a 4-byte payload and the id 0x1234.
    const uint8_t ack[] = {0x00, 0x00, 0x00, 0x81, 0x00, 0x04, 0x12, 0x34, 0, 0, 0, 2};
    EXPECT_TRUE(gvcp::AckAnswers(ack, sizeof(ack), gvcp::kReadRegCmd, 0x1234));
    EXPECT_FALSE(gvcp::AckAnswers(ack, sizeof(ack), gvcp::kReadRegCmd, 0x1235));
    EXPECT_FALSE(gvcp::AckAnswers(ack, sizeof(ack), gvcp::kWriteRegCmd, 0x1234));
    // Seven bytes is shorter than the 8-byte header, so even the matching id and command are
    // refused.
    EXPECT_FALSE(gvcp::AckAnswers(ack, 7, gvcp::kReadRegCmd, 0x1234));
}

TEST(GvcpWire, StatusMapsToResultCode) {
    const struct {
        uint16_t status;
        uint32_t code;
    } cases[] = {{0x0000, 0},          {0x8001, 0x80000200}, {0x8003, 0x80000201}, {0x8004, 0x80000202},
                 {0x8006, 0x80000203}, {0x8007, 0x80000204}, {0x8002, 0x80000004}, {0xFFFF, 0x80000004}};
    // 0x8002 and the unlisted 0xFFFF both fall to 0x80000004, so any status not in the map reads
    // as that one code. Streaming the status in hex labels a failing case.
    for (const auto& c : cases) EXPECT_EQ(gvcp::StatusToCode(c.status), c.code) << std::hex << c.status;
}

TEST(GvcpWire, RequestIdsSkipZeroAndWrapAfterFFFF) {
    EXPECT_EQ(gvcp::NormalizeRequestId(0xFFFF), 0xFFFFu);
    // 0x10000 wraps to 1 rather than 0, and 0 itself becomes 1, so a counter incremented past
    // 0xFFFF never produces request id 0.
    EXPECT_EQ(gvcp::NormalizeRequestId(0xFFFF + 1), 1u);
    EXPECT_EQ(gvcp::NormalizeRequestId(0), 1u);
}

Bytes DiscoveryAck() {
    Bytes a(256, 0);
    // The length 0xF8 = 248 plus the 8-byte header makes exactly 256 bytes, with request id 1.
    // Bytes 8-11 carry the versions 2 and 1, and bytes 12-15 carry 0x80000001.
    const Bytes head{0x00, 0x00, 0x00, 0x03, 0x00, 0xF8, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01, 0x80, 0, 0, 1};
    std::copy(head.begin(), head.end(), a.begin());
    a[18] = 0x00; a[19] = 0x11; a[20] = 0x22; a[21] = 0x33; a[22] = 0x44; a[23] = 0x55;
    a[27] = 0x07; a[31] = 0x04;
    a[44] = 10; a[45] = 77; a[46] = 0; a[47] = 2;
    // Byte 63 stays zero, so the mask parses as 0xFFFFFF00.
    a[60] = 255; a[61] = 255; a[62] = 255;
    a[76] = 10; a[77] = 77; a[79] = 1;
    std::memcpy(&a[80], "Maker", 5);
    std::memcpy(&a[112], "Model-X", 7);
    std::memcpy(&a[144], "1.0", 3);
    std::memcpy(&a[176], "info", 4);
    std::memcpy(&a[224], "SN0001", 6);
    std::memcpy(&a[240], "cam-a", 5);
    return a;
}

TEST(GvcpWire, DiscoveryAckFillsEveryRecordField) {
    Bytes ack = DiscoveryAck();
    _LM_DEVICE_INFO_ d;
    // Filling the record with 0xAB shows which fields the parser leaves untouched, here only
    // nReserved.
    std::memset(&d, 0xAB, sizeof(d));
    // The device IP, port and host IP come from these arguments, not from the datagram bytes.
    gvcp::ParseDiscoveryAck(ack.data(), ack.size(), 0x0A4D0002, 3956, 0x0A4D0001, &d);
    EXPECT_EQ(d.nDevIp, 0x0A4D0002u);
    EXPECT_EQ(d.nMacHigh, 0x0011u);
    EXPECT_EQ(d.nMacLow, 0x22334455u);
    EXPECT_EQ(d.nDevPort, 3956u);
    EXPECT_EQ(d.nHostIp, 0x0A4D0001u);
    EXPECT_EQ(d.nSpecVersionMajor, 2);
    EXPECT_EQ(d.nSpecVersionMinor, 1);
    EXPECT_EQ(d.nDeviceMode, 0x80000001u);
    EXPECT_EQ(d.nMacAddrHigh, 0x0011);
    EXPECT_EQ(d.nReserved, 0xABAB) << "reserved word is not written";
    EXPECT_EQ(d.nMacAddrLow, 0x22334455u);
    EXPECT_EQ(d.nIpConfigOptions, 7u);
    EXPECT_EQ(d.nIpConfigCurrent, 4u);
    EXPECT_EQ(d.nCurrentIp, 0x0A4D0002u);
    EXPECT_EQ(d.nCurrentSubnetMask, 0xFFFFFF00u);
    EXPECT_EQ(d.nDefaultGateway, 0x0A4D0001u);
    EXPECT_EQ(std::string(d.chManufacturerName, 5), "Maker");
    EXPECT_EQ(std::string(d.chModelName), "Model-X");
    EXPECT_EQ(std::string(d.chDeviceVersion), "1.0");
    EXPECT_EQ(std::string(d.chManufacturerSpecificInfo), "info");
    EXPECT_EQ(std::string(d.chSerialNumber), "SN0001");
    EXPECT_EQ(std::string(d.chUserDefinedName), "cam-a");
}

TEST(GvcpWire, ShortDiscoveryDatagramIsReadOnlyWithinItsBytes) {
    Bytes ack = DiscoveryAck();
    // A 24-byte datagram followed by bytes it does not own: none of them may show.
    Bytes buffer(ack.begin(), ack.begin() + 24);
    buffer.resize(256, 0x5A);
    _LM_DEVICE_INFO_ d{};
    gvcp::ParseDiscoveryAck(buffer.data(), 24, 1, 2, 3, &d);
    EXPECT_EQ(d.nMacAddrLow, 0x22334455u);
    EXPECT_EQ(d.nCurrentIp, 0u);
    EXPECT_EQ(d.nIpConfigOptions, 0u);
    for (char c : d.chUserDefinedName) EXPECT_EQ(c, 0);
}

// Only a well-formed acknowledge of our own DISCOVERY makes a record.
TEST(GvcpWire, OnlyAWellFormedDiscoveryAckIsAccepted) {
    const Bytes good = DiscoveryAck();
    EXPECT_TRUE(gvcp::IsDiscoveryAck(good.data(), good.size()));
    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"failure status", [](Bytes& b) { b[0] = 0x80; b[1] = 0x06; }},
        {"another acknowledge code", [](Bytes& b) { b[3] = 0x05; }},
        {"another request id", [](Bytes& b) { b[7] = 2; }},
        {"length field shorter than a record", [](Bytes& b) { b[4] = 0; b[5] = 100; }},
        {"length field beyond the bytes", [](Bytes& b) { b[4] = 1; b[5] = 0; }},
        {"bytes cut short", [](Bytes& b) { b.resize(100); }},
        {"bytes beyond the length", [](Bytes& b) { b.resize(300); }},
        {"header alone", [](Bytes& b) { b.resize(8); }},
        {"less than a header", [](Bytes& b) { b.resize(5); }},
    };
    for (const auto& c : cases) {
        // Each case spoils a fresh copy, so only one fault is ever present at a time.
        Bytes b = good;
        c.spoil(b);
        // "bytes beyond the length" shows that the length field must match the datagram size
        // exactly, not just fit inside it. 0x0100 = 256 needs 264 bytes, and 100 is less than a
        // 248-byte record.
        EXPECT_FALSE(gvcp::IsDiscoveryAck(b.data(), b.size())) << c.name;
    }
}

struct UrlCase {
    const char* text;
    uint32_t result;
    const char* name;
    // A zero result means the last four fields are expected values: zip is 1 for a
    // case-insensitive ".zip" name, and the numbers are read as hex.
    uint32_t zip, address, length;
};

TEST(DescriptionLocation, ParsesLocalUrls) {
    const UrlCase cases[] = {
        {"Local:camdesc.zip;800;1F1?SchemaVersion=1.1.0", 0, "camdesc.zip", 1, 0x800, 0x1F4},
        {"local:x.xml;100;200", 0, "x.xml", 0, 0x100, 0x200},
        {"Local:arv-fake-camera.xml;10000;3e67", 0, "arv-fake-camera.xml", 0, 0x10000, 0x3E68},
        {"Local:a.xml;ffffffff;4", 0, "a.xml", 0, 0xFFFFFFFF, 4},
        // Forms real devices write: "0x" before the numbers, spaces after ";", any case.
        {"Local:cam.zip;0x8000;0x1F1", 0, "cam.zip", 1, 0x8000, 0x1F4},
        {"Local:cam.xml;0X8000;0X100", 0, "cam.xml", 0, 0x8000, 0x100},
        {"Local:cam.xml; 8000; 100", 0, "cam.xml", 0, 0x8000, 0x100},
        {"Local:cam.xml;  0x8000;\t0x100?SchemaVersion=1.0.0", 0, "cam.xml", 0, 0x8000, 0x100},
        {"Local:CAM.ZIP;8000;100", 0, "CAM.ZIP", 1, 0x8000, 0x100},
        {"Local:cam.Xml;8000;100", 0, "cam.Xml", 0, 0x8000, 0x100},
        {"LOCAL:cam.xml;8000;100", 0, "cam.xml", 0, 0x8000, 0x100},
        {"lOcAl:cam.zip;8000;100", 0, "cam.zip", 1, 0x8000, 0x100},
        // A description of no bytes is no location.
        {"Local:x.xml;10;0", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:x.xml;10;0x0", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:x.xml;10; 0", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:x.xml;0x;0x20", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:x.xml;10;0x", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:x.xml;10;x20", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"File:///dev/x.xml", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"http://example/x.zip", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:noext;10;20", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:x.xml", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:x.xml;10", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:x.xml;;20", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:x.xml;10;", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:x.xml;12345678901234567;20", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:x.xml;100000000;20", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:x.xml;10;fffffffe", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"", lmgev::kErrResource, nullptr, 0, 0, 0},
    };
    for (const UrlCase& c : cases) {
        _LM_XML_STORE_INFO_ r{};
        // The length is rounded up to a multiple of four, as in 0x1F1 → 0x1F4 and 0x3e67 → 0x3E68.
        // A zero length, a bare "0x", a missing field or a value past 32 bits all give
        // kErrResource.
        EXPECT_EQ(gvcp::ParseLocalUrl(c.text, std::strlen(c.text), &r), c.result) << c.text;
        if (c.result != 0) continue;
        EXPECT_STREQ(r.chFileName, c.name) << c.text;
        EXPECT_EQ(r.nZip, c.zip) << c.text;
        EXPECT_EQ(r.nAddress, c.address) << c.text;
        EXPECT_EQ(r.nLength, c.length) << c.text;
        // Every accepted local URL leaves nLocation at zero.
        EXPECT_EQ(r.nLocation, 0u);
    }
}

// Each number is read over its whole field, whatever its "0x", spaces and leading zeros take, and a
// value past 32 bits is refused rather than cut; spaces before the file name are no part of it.
TEST(DescriptionLocation, NumbersAreReadOverTheirWholeFieldAndNamesWithoutLeadingSpaces) {
    const UrlCase cases[] = {
        {"Local:cam.zip;8000;0x00000000000001F1", 0, "cam.zip", 1, 0x8000, 0x1F4},
        {"Local:cam.zip;8000;       0x000001F1", 0, "cam.zip", 1, 0x8000, 0x1F4},
        {"Local:cam.zip;8000;0000000000000000000001F1?SchemaVersion=1.1.0", 0, "cam.zip", 1, 0x8000, 0x1F4},
        {"Local:cam.xml;0x0000000000008000;100", 0, "cam.xml", 0, 0x8000, 0x100},
        {"Local:cam.xml;                0x8000;100", 0, "cam.xml", 0, 0x8000, 0x100},
        {"Local:cam.xml;0xFFFFFFFF;0xFFFFFFFC", 0, "cam.xml", 0, 0xFFFFFFFF, 0xFFFFFFFC},
        {"Local: cam.xml;8000;100", 0, "cam.xml", 0, 0x8000, 0x100},
        {"Local:   cam.zip;8000;100", 0, "cam.zip", 1, 0x8000, 0x100},
        // Past 32 bits, however it is written.
        {"Local:cam.xml;8000;100000000", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:cam.xml;8000;0x0000000100000000", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:cam.xml;8000;   0x00000001000001F1", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:cam.xml;0x000000100000000;100", lmgev::kErrResource, nullptr, 0, 0, 0},
        {"Local:cam.xml;8000;0xFFFFFFFD", lmgev::kErrResource, nullptr, 0, 0, 0},  // rounds up past 32 bits
    };
    for (const UrlCase& c : cases) {
        _LM_XML_STORE_INFO_ r{};
        const uint32_t result = gvcp::ParseLocalUrl(c.text, std::strlen(c.text), &r);
        EXPECT_EQ(result, c.result) << c.text;
        if (result != 0 || c.result != 0) continue;
        EXPECT_STREQ(r.chFileName, c.name) << c.text;
        EXPECT_EQ(r.nZip, c.zip) << c.text;
        EXPECT_EQ(r.nAddress, c.address) << c.text;
        EXPECT_EQ(r.nLength, c.length) << c.text;
    }
}

TEST(DescriptionLocation, LongNameIsRefusedAndTextIsReadOnlyWithinItsSize) {
    std::string url = "Local:" + std::string(300, 'n') + ".xml;10;20";
    _LM_XML_STORE_INFO_ r{};
    std::memset(r.chFileName, 0, sizeof(r.chFileName));
    // The 300-character name is longer than chFileName, and the zeroed array checks that nothing
    // is copied into it before the refusal.
    EXPECT_EQ(gvcp::ParseLocalUrl(url.data(), url.size(), &r), lmgev::kErrResource);
    for (char c : r.chFileName) EXPECT_EQ(c, 0);

    // 512 bytes without a terminating zero: the parser stops at the size it is given.
    std::string full = "Local:x.xml;10;";
    // Padding with '0' up to 510 bytes and then appending "20" makes the length field all leading
    // zeros ending in 20 at the 512-byte limit. Reading past the given size would make it
    // 0x20FFFF.
    full.resize(510, '0');
    full += "20";
    full += "FFFF";  // beyond the register: would change the length if read
    EXPECT_EQ(gvcp::ParseLocalUrl(full.data(), 512, &r), 0u);
    EXPECT_EQ(r.nLength, 0x20u);
    std::string ok = "Local:x.xml;10;20";
    // Trailing spaces after the last number are accepted and leave the length at 0x20.
    ok.resize(40, ' ');
    EXPECT_EQ(gvcp::ParseLocalUrl(ok.data(), ok.size(), &r), 0u);
    EXPECT_EQ(r.nLength, 0x20u);
}

TEST(UpgradeWire, PacketsCarryHeaderAndData) {
    uint8_t buf[upg::kMaxPacketSize];
    size_t n = upg::BuildPacket(buf, upg::kCmdStart, 1, nullptr, 0);
    // Unlike GVCP, the upgrade length in bytes 4-5 counts the header too: 8 bytes with no data,
    // then 0x0B = 11 once three data bytes follow. The sequence sits in bytes 6-7.
    EXPECT_EQ(Take(buf, n), (Bytes{0x40, 0, 0x00, 0x02, 0x00, 0x08, 0x00, 0x01}));
    const uint8_t data[3] = {9, 8, 7};
    n = upg::BuildPacket(buf, upg::kCmdData, 0x0203, data, 3);
    EXPECT_EQ(Take(buf, n), (Bytes{0x40, 0, 0x00, 0x01, 0x00, 0x0B, 0x02, 0x03, 9, 8, 7}));
    upg::Answer a;
    const uint8_t answer[] = {0x40, 85, 0x00, 0x01, 0, 8, 0x00, 0x05};
    ASSERT_TRUE(upg::ParseAnswer(answer, sizeof(answer), &a));
    EXPECT_EQ(a.progress, 85);
    EXPECT_EQ(a.code, upg::kProgressAnswer);
    EXPECT_EQ(a.sequence, 5);
    // Seven bytes is shorter than the 8-byte answer, so ParseAnswer refuses it.
    EXPECT_FALSE(upg::ParseAnswer(answer, 7, &a));
}

}  // namespace
