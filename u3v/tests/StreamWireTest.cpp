// Wire format of the USB3 Vision stream and of the firmware upgrade, as bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "BasicComponent/U3vStreamPacket.h"
#include "BasicComponent/Upgrade/UsbUpgradePacket.h"

using namespace u3v;

namespace {

std::vector<uint8_t> Leader(uint16_t type, uint16_t size = kImageLeaderLength) {
    std::vector<uint8_t> b(size, 0);
    PutU32(b.data(), kLeaderMagic);
    PutU16(b.data() + 6, size);
    PutU64(b.data() + 8, 0x1122334455667788ull);
    PutU16(b.data() + 18, type);
    if (size >= 48) {
        PutU64(b.data() + 20, 0xAABBCCDD00112233ull);
        PutU32(b.data() + 28, 0x01080001);
        PutU32(b.data() + 32, 1000);
        PutU32(b.data() + 36, 700);
        PutU32(b.data() + 40, 16);
        PutU32(b.data() + 44, 8);
    }
    return b;
}

std::vector<uint8_t> Trailer(uint64_t block, uint32_t sizeY) {
    std::vector<uint8_t> b(kImageTrailerLength, 0);
    PutU32(b.data(), kTrailerMagic);
    PutU16(b.data() + 6, kImageTrailerLength);
    PutU64(b.data() + 8, block);
    PutU32(b.data() + 28, sizeY);
    return b;
}

}  // namespace

TEST(StreamWire, LeaderAndTrailerMakeTheFrameRecord) {
    const auto l = Leader(kPayloadTypeImage);
    LeaderInfo leader;
    ASSERT_EQ(ParseGenericLeader(l.data(), l.size(), &leader), LM_OK);
    TrailerInfo trailer;
    const auto t = Trailer(0x1122334455667788ull, 690);
    ASSERT_EQ(ParseGenericTrailer(t.data(), t.size(), &trailer), LM_OK);
    const U3V_FRAME_INFO_T fi = MakeFrameInfo(leader, trailer);
    EXPECT_EQ(fi.nWidth, 1000u);  // SizeX, whatever the offset
    EXPECT_EQ(fi.nHeight, 690u);  // the trailer's actual height
    EXPECT_EQ(fi.nPixelFormat, 0x01080001u);
    EXPECT_EQ(fi.nFrameNum, 0x55667788u);
    EXPECT_EQ(fi.nTimeStampHigh, 0xAABBCCDDu);
    EXPECT_EQ(fi.nTimeStampLow, 0x00112233u);
}

TEST(StreamWire, BrokenLeadersAndTrailersAreRefused) {
    LeaderInfo leader;
    const auto image = Leader(kPayloadTypeImage);
    EXPECT_EQ(ParseGenericLeader(image.data(), 19, &leader), LM_E_PARAMETER);       // too short
    EXPECT_EQ(ParseGenericLeader(image.data(), 49, &leader), LM_E_PARAMETER);       // below its size field
    const auto chunk = Leader(2);
    EXPECT_EQ(ParseGenericLeader(chunk.data(), chunk.size(), &leader), LM_E_SUPPORT);
    const auto tiny = Leader(kPayloadTypeImage, 24);  // image leader without image fields
    EXPECT_EQ(ParseGenericLeader(tiny.data(), tiny.size(), &leader), LM_E_PARAMETER);
    auto bad = image;
    bad[0] ^= 1;
    EXPECT_EQ(ParseGenericLeader(bad.data(), bad.size(), &leader), LM_E_PARAMETER);

    TrailerInfo trailer;
    const auto t = Trailer(1, 2);
    EXPECT_EQ(ParseGenericTrailer(t.data(), 31, &trailer), LM_E_PARAMETER);  // SizeY not all there
    EXPECT_EQ(ParseGenericTrailer(image.data(), image.size(), &trailer), LM_E_PARAMETER);  // a leader
}

TEST(StreamWire, ImageLiesBehindTheLeaderWhenTheFinalTransferIsPadded) {
    // 2,500,000 bytes at alignment 64: two full transfers and a final of 402,880.
    const _U3V_STREAM_CONFIG_T c{2500000, 0x100000, 2, 402880, 0, 1024, 1024};
    const FrameLayout layout(c);
    ASSERT_TRUE(layout.Valid());
    EXPECT_EQ(layout.SlotCount(), 5u);
    EXPECT_EQ(layout.TotalSize(), 1024u + 2 * 0x100000 + 402880 + 1024);
    EXPECT_EQ(layout.TrailerOffset(), 1024u + 2 * 0x100000 + 402880);
    EXPECT_EQ(layout.SlotOffset(3), 1024u + 2 * 0x100000);
    // The image begins right behind the leader slot, not payload bytes before the trailer.
    EXPECT_EQ(layout.ImageOffset(), 1024u);
    EXPECT_NE(layout.ImageOffset(), layout.TrailerOffset() - c.nRequiredPayloadSize);

    struct Case {
        std::vector<int> actual;
        bool complete;
    };
    const Case cases[] = {
        {{50, 0x100000, 0x100000, 402880, 32}, true},
        {{50, 0x100000, 0x100000, 402848, 32}, true},   // the padding need not arrive
        {{50, 0x100000, 0x100000, 402847, 32}, false},  // one image byte missing
        {{50, 0x80000, 0x100000, 402880, 32}, false},   // a short payload transfer
        {{50, 0x100000, -1, 402880, 32}, false},        // a transfer that did not complete
    };
    for (const Case& k : cases)
        EXPECT_EQ(layout.PayloadComplete(k.actual.data()), k.complete);

    // Configurations whose transfers cannot hold the image are refused.
    EXPECT_FALSE(FrameLayout({2500000, 0x100000, 2, 0, 0, 1024, 1024}).Valid());
    EXPECT_FALSE(FrameLayout({100, 0, 1, 0, 0, 1024, 1024}).Valid());
    EXPECT_FALSE(FrameLayout({100, 128, 1, 0, 0, 8, 1024}).Valid());
    EXPECT_FALSE(FrameLayout({0xFFFFFFFF, 0x100000, 4095, 0xFFFFF, 0, 1024, 1024}).Valid());
    EXPECT_TRUE(FrameLayout({3 * 0x100000, 0x100000, 3, 0, 0, 1024, 1024}).Valid());
    EXPECT_EQ(FrameLayout({3 * 0x100000, 0x100000, 3, 0, 0, 1024, 1024}).SlotCount(), 5u);
}

// A trailer tells of an unfinished frame by its status, or by fewer valid bytes than the image
// its record describes (SizeX by the trailer's SizeY at the format's size), counted up to the
// payload each frame is stored with.
TEST(StreamWire, TrailerTellsOfAFrameTheCameraDidNotFinish) {
    struct Case {
        const char* what;
        uint32_t format, sizeX, sizeY;
        uint16_t status;
        uint64_t valid;
        uint32_t payload;
        bool incomplete;
    };
    const Case cases[] = {
        {"whole", 0x01080001, 1000, 700, 0, 700000, 700000, false},
        {"one byte missing", 0x01080001, 1000, 700, 0, 699999, 700000, true},
        {"failing status", 0x01080001, 1000, 700, 0xA100, 700000, 700000, true},
        {"fewer lines, all there", 0x01080001, 1000, 350, 0, 350000, 700000, false},
        {"16 bits a pixel", 0x01100007, 1000, 700, 0, 1399999, 1400000, true},
        {"12 bits packed, rounded up", 0x010C0047, 3, 1, 0, 5, 5, false},
        {"12 bits packed, a byte short", 0x010C0047, 3, 1, 0, 4, 5, true},
        {"image beyond the payload: the payload counts", 0x01080001, 1000, 700, 0, 600000, 600000, false},
        {"format of unknown size", 0x00000000, 1000, 700, 0, 0, 700000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LeaderInfo leader;
        leader.pixelFormat = c.format;
        leader.sizeX = c.sizeX;
        leader.sizeY = 700;
        TrailerInfo trailer;
        trailer.status = c.status;
        trailer.validPayloadSize = c.valid;
        trailer.sizeY = c.sizeY;
        EXPECT_EQ(TrailerTellsIncomplete(leader, trailer, c.payload), c.incomplete);
    }
    // The fields as the trailer carries them.
    auto t = Trailer(3, 700);
    PutU16(t.data() + 16, 0xA100);
    PutU64(t.data() + 20, 0x123456789ull);
    TrailerInfo parsed;
    ASSERT_EQ(ParseGenericTrailer(t.data(), t.size(), &parsed), LM_OK);
    EXPECT_EQ(parsed.status, 0xA100u);
    EXPECT_EQ(parsed.validPayloadSize, 0x123456789ull);
}

TEST(UpgradeWire, ChecksumCountsAPartialWordAsTheLoaderDoes) {
    std::vector<uint8_t> d = {1, 0, 0, 0, 2, 0, 0, 0, 0x10, 0x20, 0x30};
    EXPECT_EQ(UpgradeChecksum(d.data(), 8), 3u);
    EXPECT_EQ(UpgradeChecksum(d.data(), 9), 3u);               // a fifth byte is shifted out
    EXPECT_EQ(UpgradeChecksum(d.data(), 10), 3u);              // two bytes: shifted out as well
    EXPECT_EQ(UpgradeChecksum(d.data(), 11), 3u + 0x3020u);    // 6th and 7th as a 16-bit value
    std::vector<uint8_t> full(992, 0xFF);
    EXPECT_EQ(UpgradeChecksum(full.data(), full.size()), 248u * 0xFFFFFFFFu);  // modulo 2^32
}

TEST(UpgradeWire, PacketHeaderCarriesSizeSequenceAndCount) {
    uint8_t p[kUpgPacketLength];
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The tail of a 1000-byte file.
    EXPECT_EQ(BuildUpgradePacket(p, kUpgCmdTail, 1, 2, UpgradeChecksum(data, 8), data, 8), 40u);
    EXPECT_EQ(std::memcmp(p, "ZPQT", 4), 0);
    EXPECT_EQ(GetU32(p + 4), kUpgCmdTail);
    EXPECT_EQ(GetU32(p + 8), (40u << 16) | 1u);
    EXPECT_EQ(GetU32(p + 12), 0x04030201u + 0x08070605u);
    EXPECT_EQ(GetU32(p + 16), 0u);
    EXPECT_EQ(GetU32(p + 20), 2u);
    EXPECT_EQ(GetU64(p + 24), 0u);
    EXPECT_EQ(std::memcmp(p + 32, data, 8), 0);
    MarkUpgradeResend(p);
    EXPECT_EQ(GetU32(p + 4), 0x06000003u);

    UpgradeReply r;
    EXPECT_FALSE(ParseUpgradeReply(p, 31, &r));
    uint8_t ack[32] = {'Z', 'P', 'Q', 'T'};
    PutU32(ack + 4, 0xAB000003);
    PutU16(ack + 8, 7);
    PutU32(ack + 16, 55);
    ASSERT_TRUE(ParseUpgradeReply(ack, 32, &r));
    EXPECT_TRUE(r.magicOk);
    EXPECT_EQ(r.status, kUpgStatusBusy);  // the top byte is not status
    EXPECT_EQ(r.seq, 7u);
    EXPECT_EQ(r.progress, 55u);
}
