// Wire format of GenCP, the USB descriptors and the description file, as bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BasicComponent/DescriptionFile.h"
#include "BasicComponent/GenCpPacket.h"
#include "BasicComponent/U3vDescriptors.h"
#include "SimDescription.h"
#include "U3vSimCamera.h"

using namespace u3v;

// The command is a 12-byte header followed by 16 bytes of command data, which makes 28. The header
// holds the prefix, flags 0x4000, command id 0x0800, length 16 and request id 0x1234. The command
// data holds the 8-byte address, two zero bytes, the count 0x40 at bytes 22–23, and four more zero
// bytes. Everything is little-endian. The 0xAA fill shows that every one of the 28 bytes is
// written.
TEST(GenCpWire, ReadMemCommandIsTheLibrarysTwentyEightByteForm) {
    uint8_t b[32];
    std::memset(b, 0xAA, sizeof b);
    ASSERT_EQ(BuildReadMemCommand(b, 0x1234, 0x0011223344556677ull, 0x0040), 28u);
    const uint8_t expected[28] = {0x55, 0x33, 0x56, 0x43, 0x00, 0x40, 0x00, 0x08, 0x10, 0x00,
                                  0x34, 0x12, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00,
                                  0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(b, expected, sizeof expected));
}

// The result is 12 header bytes, then 8 address bytes, then the 3 data bytes, which makes 23. The
// length field holds 11 (0x0B), the address plus the data. The command id is 0x0802 and the
// request id is 7.
TEST(GenCpWire, WriteMemCommandCarriesDataAfterTheAddress) {
    uint8_t b[32] = {};
    const uint8_t data[3] = {0xDE, 0xAD, 0xBE};
    ASSERT_EQ(BuildWriteMemCommand(b, 7, 0x400000, data, 3), 23u);
    const uint8_t expected[23] = {0x55, 0x33, 0x56, 0x43, 0x00, 0x40, 0x02, 0x08, 0x0B, 0x00, 0x07, 0x00,
                                  0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0xDE, 0xAD, 0xBE};
    EXPECT_EQ(0, std::memcmp(b, expected, sizeof expected));
}

// The flags/status field is read as 0x8001 from bytes 0x01, 0x80, and the command id is read as
// 0x0803 from bytes 4–7. The header needs all 12 bytes, so 11 is refused.
TEST(GenCpWire, AcknowledgeHeaderParsesAndRejectsShortInput) {
    const uint8_t ack[16] = {0x55, 0x33, 0x56, 0x43, 0x01, 0x80, 0x03, 0x08,
                             0x04, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x04, 0x00};
    GenCpHeader h;
    ASSERT_TRUE(ParseHeader(ack, sizeof ack, &h));
    EXPECT_EQ(h.prefix, kGenCpPrefix);
    EXPECT_EQ(h.flagsOrStatus, 0x8001);
    EXPECT_EQ(h.commandId, kGenCpWriteMemAck);
    EXPECT_EQ(h.length, 4);
    EXPECT_EQ(h.requestId, 0xFFFF);
    EXPECT_FALSE(ParseHeader(ack, 11, &h));
}

// Status 0 maps to success and not-implemented maps to LM_E_SUPPORT. Every other status listed
// here collapses to LM_E_PARAMETER.
TEST(GenCpWire, StatusMapAndStaleRequestIdsAcrossTheWrap) {
    EXPECT_EQ(GenCpStatusToResult(0), 0u);
    EXPECT_EQ(GenCpStatusToResult(kGenCpStatusNotImplemented), LM_E_SUPPORT);
    for (uint16_t s : {kGenCpStatusInvalidAddress, kGenCpStatusAccessDenied, kGenCpStatusBusy,
                       kGenCpStatusWriteProtect})
        EXPECT_EQ(GenCpStatusToResult(s), LM_E_PARAMETER) << s;
    // A reply is stale only when its id comes before the current one. Ids compare across the
    // 16-bit wrap, so 0xFFFF is older than 0 and 0 is newer than 0xFFFF.
    EXPECT_TRUE(IsStaleRequestId(4, 5));
    EXPECT_FALSE(IsStaleRequestId(5, 5));
    EXPECT_FALSE(IsStaleRequestId(6, 5));
    EXPECT_TRUE(IsStaleRequestId(0xFFFF, 0));  // the id before 0 after the wrap
    EXPECT_FALSE(IsStaleRequestId(0, 0xFFFF));
}

// The low ten bits of the word at offset 4 are all set, and they must not change the file type
// read from above them. The address is read from offset 8 and the size from offset 16.
TEST(GenCpWire, ManifestEntryFileTypeAddressAndSize) {
    uint8_t e[64] = {};
    PutU32(e + 4, (1u << 10) | 0x3FF);  // zip, other bits set
    PutU64(e + 8, 0x123456789ull);
    PutU64(e + 16, 4242);
    ManifestEntry m = ParseManifestEntry(e);
    EXPECT_EQ(m.fileType, kFileTypeZip);
    EXPECT_EQ(m.address, 0x123456789ull);
    EXPECT_EQ(m.size, 4242u);
}

// Every case uses 0x100000 bytes as the largest transfer. For 2,500,000 bytes, two full transfers
// leave 402,848 bytes, and 402,848 / 64 = 6294.5 rounds up to 6295 × 64 = 402,880. A payload under
// one transfer gives count 0 and only a final transfer. At alignment 512, 1000 bytes give a final
// transfer of 1024.
TEST(GenCpWire, TransferLayoutForPayloadsOnAndOffTheAlignment) {
    struct Case {
        uint32_t payload, alignment, count, final1;
    } cases[] = {
        {2500000, 64, 2, 402880},        // 402848 rounded up to 64
        {0x100000, 64, 1, 0},            // exactly one transfer
        {3 * 0x100000, 8, 3, 0},
        {0x100000 + 1, 1, 1, 1},         // no alignment
        {1000, 512, 0, 1024},            // smaller than one transfer
        {0, 64, 0, 0},
    };
    for (const Case& c : cases) {
        TransferLayout t = ComputeTransferLayout(c.payload, 0x100000, c.alignment);
        EXPECT_EQ(t.count, c.count) << c.payload;
        EXPECT_EQ(t.final1, c.final1) << c.payload;
    }
    // The top byte of the word is a shift: 6 << 24 gives 1 << 6 = 64. A zero top byte gives 1. A
    // shift of 255 would pass the word width, so it also gives 1.
    EXPECT_EQ(AlignmentFromSiInfo(6u << 24), 64u);
    EXPECT_EQ(AlignmentFromSiInfo(0x00FFFFFF), 1u);
    EXPECT_EQ(AlignmentFromSiInfo(0xFF000000), 1u);  // no shift past the word
}

// ---- configuration descriptors ----------------------------------------------

namespace {

// Returns the simulated camera's configuration descriptor bytes, with or without the event
// interface.
std::vector<uint8_t> CameraDescriptor(bool eventInterface = true) {
    u3vsim::CameraConfig c;
    c.eventInterface = eventInterface;
    return u3vsim::Camera(c).ConfigDescriptorBytes();
}

}  // namespace

// The endpoints come from the USB3 Vision interfaces only: a vendor's own interface after them,
// with protocol byte 0 as well, keeps its endpoints to itself.
TEST(U3vDescriptors, CameraConfigurationYieldsItsEndpointsAndDeviceInfo) {
    struct Case {
        const char* name;
        bool eventInterface;
        bool vendorInterface;
    } cases[] = {
        {"plain", true, false},
        {"no event interface", false, false},
        {"extra vendor interface", true, true},
    };
    // Each case builds the descriptor from its own configuration, so the endpoints found come only
    // from what that configuration adds.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        u3vsim::CameraConfig cfg;
        cfg.eventInterface = k.eventInterface;
        cfg.vendorInterface = k.vendorInterface;
        std::vector<uint8_t> c = u3vsim::Camera(cfg).ConfigDescriptorBytes();
        DescriptorScan scan{};
        ASSERT_TRUE(ParseConfigure(c.data(), c.size(), &scan));
        EXPECT_EQ(scan.stEndpoints.nCtrlIn, u3vsim::kCtrlInEp);
        EXPECT_EQ(scan.stEndpoints.nCtrlOut, u3vsim::kCtrlOutEp);
        // Without an event interface, the event endpoint stays 0 and its found flag stays 0.
        EXPECT_EQ(scan.stEndpoints.nEventIn, k.eventInterface ? u3vsim::kEventEp : 0);
        EXPECT_EQ(scan.stEndpoints.bEventInFound, k.eventInterface ? 1 : 0);
        EXPECT_EQ(scan.stEndpoints.nStreamIn, u3vsim::kStreamEp);
        ASSERT_TRUE(scan.bDevInfoFound);
        // The recorded position points at the device info descriptor itself, whose type byte is
        // the class-specific type.
        EXPECT_EQ(c[scan.nDevInfoPos + 1], kDescTypeClassSpecific);
        // In the simulator's device info, field 0 carries string index 4 and field 7 carries
        // string index 11.
        EXPECT_EQ(DevInfoStringIndex(c.data(), c.size(), scan.nDevInfoPos, 0), 4);
        EXPECT_EQ(DevInfoStringIndex(c.data(), c.size(), scan.nDevInfoPos, 7), 11);
        EXPECT_TRUE(HasU3vControlInterface(c.data(), c.size()));
    }
}

TEST(U3vDescriptors, MalformedConfigurationsFailWithoutReadingPastTheBytes) {
    const std::vector<uint8_t> good = CameraDescriptor(false);
    DescriptorScan scan{};
    ASSERT_TRUE(ParseConfigure(good.data(), good.size(), &scan));
    // Every truncation before the last endpoint fails and stays inside the bytes
    // (the copies are exact, so ASan sees any read past them). The trailing
    // 6-byte companion descriptor is not needed.
    for (size_t n = 0; n + 6 < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        DescriptorScan s{};
        EXPECT_FALSE(ParseConfigure(cut.data(), cut.size(), &s)) << n;
    }
    // Interface descriptors too short for their fields, the last one ending
    // the bytes (11 bytes in all for the 2-byte one).
    for (uint8_t shortLength : {2, 5, 8}) {
        // The test keeps the 9-byte configuration descriptor and sets its interface count (byte 4)
        // to 1. It then appends one interface descriptor of the short length, padded with zeros to
        // that length, and rewrites the total length at byte 2.
        std::vector<uint8_t> config(good.begin(), good.begin() + 9);
        config[4] = 1;
        config.push_back(shortLength);
        config.push_back(kDescTypeInterface);
        config.resize(9 + shortLength, 0);
        config[2] = static_cast<uint8_t>(config.size());
        DescriptorScan s{};
        EXPECT_FALSE(ParseConfigure(config.data(), config.size(), &s)) << int(shortLength);
    }
    // A zero length byte would loop for ever.
    std::vector<uint8_t> zero = good;
    // Byte 9 is the length of the first descriptor behind the configuration descriptor. A length
    // of 0 would never advance the scan.
    zero[9] = 0;
    DescriptorScan s{};
    EXPECT_FALSE(ParseConfigure(zero.data(), zero.size(), &s));
    // Claims of more interfaces or endpoints than the bytes hold.
    std::vector<uint8_t> many = good;
    // Byte 4 is the configuration's interface count, here far beyond what the bytes contain.
    many[4] = 200;
    EXPECT_FALSE(ParseConfigure(many.data(), many.size(), &s));
}

TEST(U3vDescriptors, ShortDeviceInfoDescriptorIsNotTakenForOne) {
    std::vector<uint8_t> c = CameraDescriptor(false);
    DescriptorScan scan{};
    ASSERT_TRUE(ParseConfigure(c.data(), c.size(), &scan));
    const size_t d = scan.nDevInfoPos;
    // Shrink the device info to 12 bytes: the string indexes beyond it do not exist.
    c[d] = 12;
    c.erase(c.begin() + static_cast<long>(d + 12), c.begin() + static_cast<long>(d + 20));
    c[2] = static_cast<uint8_t>(c.size());
    DescriptorScan s{};
    EXPECT_FALSE(ParseConfigure(c.data(), c.size(), &s));
    EXPECT_FALSE(s.bDevInfoFound);
    // Field 7's index lies past the 12 bytes, so the lookup gives 0 instead of reading beyond the
    // descriptor.
    EXPECT_EQ(DevInfoStringIndex(c.data(), c.size(), d, 7), 0);
}

// The boot loader configuration has no control-out endpoint, so both the full scan and the
// control-interface check refuse it.
TEST(U3vDescriptors, ConfigurationWithoutControlOutIsNoCamera) {
    u3vsim::CameraConfig cfg;
    cfg.bootLoader = true;
    std::vector<uint8_t> c = u3vsim::Camera(cfg).ConfigDescriptorBytes();
    DescriptorScan s{};
    EXPECT_FALSE(ParseConfigure(c.data(), c.size(), &s));
    EXPECT_FALSE(HasU3vControlInterface(c.data(), c.size()));
}

// ---- description file ------------------------------------------------------

TEST(DescriptionFile, ByteOrderMarkRemovalKeepsTheRootElement) {
    // Only a byte order mark followed by an XML declaration is stripped, through the declaration's
    // line break. Without a line break the strip stops before '<'. Buffers without the mark,
    // without the declaration, or holding the mark alone stay as they are.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<Root/>", "<Root/>"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<Root/>", "<Root/>"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?><Root/>", "<Root/>"},  // no line break: keep '<'
        {"\xEF\xBB\xBF<Root a=\"?\"/>", "\xEF\xBB\xBF<Root a=\"?\"/>"},  // no declaration
        {"<?xml version=\"1.0\"?>\n<Root/>", "<?xml version=\"1.0\"?>\n<Root/>"},  // no mark
        {"\xFF\xFE<?a?>x", "x"},
        {"\xEF\xBB\xBF", "\xEF\xBB\xBF"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b(c.in.begin(), c.in.end());
        const uint32_t removed = DeleteBOM(b.data(), static_cast<uint32_t>(b.size()));
        // The function moves the kept text to the buffer's front and returns how many bytes it
        // dropped. The caller reads size − removed bytes.
        EXPECT_EQ(std::string(b.begin(), b.end() - removed), c.out) << c.in;
    }
}

TEST(DescriptionFile, UnzipsOwnArchiveAndReportsNeededLength) {
    const std::string xml = u3vsim::DefaultDescription();
    std::vector<uint8_t> zip =
        u3vsim::ZipOneFile("d.xml", std::vector<uint8_t>(xml.begin(), xml.end()));
    // The output buffer is exactly the XML's size, the least that succeeds.
    std::vector<uint8_t> out(xml.size());
    uint32_t len = 0;
    ASSERT_EQ(GetXmlDataFromZipData(zip.data(), static_cast<uint32_t>(zip.size()), out.data(),
                                    static_cast<uint32_t>(out.size()), &len),
              0u);
    EXPECT_EQ(len, xml.size());
    EXPECT_EQ(std::string(out.begin(), out.end()), xml);
    // One byte too few fails with LM_E_FRAMEBUF_SMALL. The needed length is still reported, so a
    // caller can grow its buffer and retry.
    EXPECT_EQ(GetXmlDataFromZipData(zip.data(), static_cast<uint32_t>(zip.size()), out.data(),
                                    static_cast<uint32_t>(out.size() - 1), &len),
              LM_E_FRAMEBUF_SMALL);
    EXPECT_EQ(len, xml.size());
    // A damaged archive is an error, not a short file.
    zip[zip.size() / 2] ^= 0x5A;
    // The 128 KiB buffer leaves room, so the failure can only come from the damaged archive.
    std::vector<uint8_t> none(0x20000);
    EXPECT_NE(GetXmlDataFromZipData(zip.data(), static_cast<uint32_t>(zip.size()), none.data(),
                                    static_cast<uint32_t>(none.size()), &len),
              0u);
    // A null archive is refused as a parameter error.
    EXPECT_EQ(GetXmlDataFromZipData(nullptr, 0, out.data(), 1, &len), LM_E_PARAMETER);
}

TEST(DescriptionFile, UnzipsAnArchiveWrittenByAnotherTool) {
    std::ifstream f(std::string(LM_FIXTURES_DIR) + "/tlsimu-zipped.zip", std::ios::binary);
    std::ifstream plain(std::string(LM_FIXTURES_DIR) + "/tlsimu-plain.xml", std::ios::binary);
    if (!f || !plain)
        GTEST_SKIP() << "fixtures absent";
    std::vector<uint8_t> zip((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // 8 MiB of room means the check covers whether the archive unpacks, not whether the buffer is
    // large enough.
    std::vector<uint8_t> out(8u << 20);
    uint32_t len = 0;
    ASSERT_EQ(GetXmlDataFromZipData(zip.data(), static_cast<uint32_t>(zip.size()), out.data(),
                                    static_cast<uint32_t>(out.size()), &len),
              0u);
    const std::string text(out.begin(), out.begin() + len);
    // Finding both the opening and the closing root element shows the whole document was unpacked.
    EXPECT_NE(text.find("<RegisterDescription"), std::string::npos);
    EXPECT_NE(text.find("</RegisterDescription>"), std::string::npos);
}
