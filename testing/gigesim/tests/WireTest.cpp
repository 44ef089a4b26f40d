// Byte layouts of what the simulated camera sends and reads.
#include <gtest/gtest.h>

#include <vector>

#include "gigesim/Protocol.h"
#include "gigesim/Wire.h"

namespace lm::gigesim {
namespace {

using Bytes = std::vector<uint8_t>;

// Each case is a 12-byte read: key, flags, command, payload length, request id, then 4 payload
// bytes; parsing succeeds only with the right key, a full header and a length that fits after it.
TEST(GigeSimWire, CommandHeaderNeedsKeyAndAPayloadTheDatagramHolds) {
  struct Case {
    Bytes bytes;
    bool ok;
  } cases[] = {
      {{0x42, 0x01, 0x00, 0x80, 0x00, 0x04, 0x12, 0x34, 0, 0, 0x0A, 0x00}, true},
      {{0x43, 0x01, 0x00, 0x80, 0x00, 0x04, 0x12, 0x34, 0, 0, 0x0A, 0x00}, false},  // wrong key
      {{0x42, 0x01, 0x00, 0x80, 0x00, 0x08, 0x12, 0x34, 0, 0, 0x0A, 0x00}, false},  // length beyond datagram
      {{0x42, 0x01, 0x00, 0x80, 0x00, 0x00, 0x12}, false},                          // short header
  };
  for (const Case& c : cases) {
    auto h = wire::parseCommandHeader(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(h.has_value(), c.ok);
    if (h) {
      EXPECT_EQ(h->command, kReadRegCmd);
      EXPECT_EQ(h->requestId, 0x1234);
      EXPECT_EQ(h->length, 4);
    }
  }
}

TEST(GigeSimWire, DiscoveryAckPutsEveryFieldWhereHostsReadIt) {
  wire::DiscoveryInfo info;
  info.versionMajor = 2;
  info.versionMinor = 1;
  info.deviceMode = 0x80000001;
  const uint8_t mac[6] = {0x02, 0x4C, 0x4D, 0x01, 0x02, 0x03};
  std::copy(mac, mac + 6, info.mac);
  info.ipOptions = 7;
  info.ipCurrent = 5;
  info.ip = 0x0A400102;
  info.subnet = 0xFFFFFF00;
  info.gateway = 0x0A400101;
  info.manufacturer = "Maker";
  info.serial = "0123456789ABCDEF";  // fills its field: no terminator
  info.userName = "cam";
  // The ack is 256 bytes: an 8-byte header whose length field says 248, then fields at fixed
  // offsets, with the MAC split into a 16-bit high part at 18 and a 32-bit low part at 20.
  Bytes ack = wire::buildDiscoveryAck(0x0001, info);
  ASSERT_EQ(ack.size(), 256u);
  EXPECT_EQ(wire::get16(&ack[2]), kDiscoveryAck);
  EXPECT_EQ(wire::get16(&ack[4]), 248);
  EXPECT_EQ(wire::get16(&ack[8]), 2);
  EXPECT_EQ(wire::get16(&ack[10]), 1);
  EXPECT_EQ(wire::get32(&ack[12]), 0x80000001u);
  EXPECT_EQ(wire::get16(&ack[18]), 0x024C);
  EXPECT_EQ(wire::get32(&ack[20]), 0x4D010203u);
  EXPECT_EQ(wire::get32(&ack[24]), 7u);
  EXPECT_EQ(wire::get32(&ack[28]), 5u);
  EXPECT_EQ(wire::get32(&ack[44]), 0x0A400102u);
  EXPECT_EQ(wire::get32(&ack[60]), 0xFFFFFF00u);
  EXPECT_EQ(wire::get32(&ack[76]), 0x0A400101u);
  // Manufacturer and user name are read as terminated strings, so the bytes after their text must
  // be zero.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&ack[80])), "Maker");
  // The serial fills all 16 bytes from 224 to 239 with no terminator, so it is compared with an
  // explicit length; the user name at 240 follows right after.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&ack[224]), 16), "0123456789ABCDEF");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&ack[240])), "cam");
}

TEST(GigeSimWire, ForceIpReadsMacAndAddressesAtTheirOffsets) {
  Bytes payload(56, 0);
  wire::put16(&payload[2], 0x024C);
  wire::put32(&payload[4], 0x4D010203);
  wire::put32(&payload[20], 0x0A000005);
  wire::put32(&payload[36], 0xFFFF0000);
  wire::put32(&payload[52], 0x0A000001);
  auto f = wire::parseForceIp(payload.data(), payload.size());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->macHigh, 0x024C);
  EXPECT_EQ(f->macLow, 0x4D010203u);
  EXPECT_EQ(f->ip, 0x0A000005u);
  EXPECT_EQ(f->subnet, 0xFFFF0000u);
  EXPECT_EQ(f->gateway, 0x0A000001u);
  // The last field, the gateway at 52, ends at byte 56, so a 55-byte payload is refused.
  EXPECT_FALSE(wire::parseForceIp(payload.data(), 55));
}

TEST(GigeSimWire, PacketResendBothFormsRoundTrip) {
  struct Case {
    wire::PacketResend in;
    std::size_t size;
  } cases[] = {
      {{0, 0xFFFF, 5, 9, false}, 20},
      {{0, 0x1, 3, 0xFFFFFFFF, false}, 20},  // "to the end": 24-bit all ones
      {{0, 0x123456789ull, 1, 0xFFFFFFFF, true}, 28},
  };
  // The standard form is 20 bytes, 8 of header and 12 of payload; the extended form needs 28.
  // Standard packet fields are 24 bits wide, so the all-ones case must come back as 0xFFFFFFFF
  // after parsing.
  for (const Case& c : cases) {
    Bytes cmd = wire::buildPacketResend(7, c.in);
    ASSERT_EQ(cmd.size(), c.size);
    auto h = wire::parseCommandHeader(cmd.data(), cmd.size());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->command, kPacketResendCmd);
    auto r = wire::parsePacketResend(h->flags, cmd.data() + 8, h->length);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->blockId, c.in.blockId);
    EXPECT_EQ(r->firstPacket, c.in.firstPacket);
    EXPECT_EQ(r->lastPacket, c.in.lastPacket);
    EXPECT_EQ(r->extended, c.in.extended);
  }
}

TEST(GigeSimWire, GvspHeadersStandardAndExtended) {
  uint8_t buf[32] = {};
  wire::GvspHeader std16{kStatusSuccess, 0, 0xFFFF, 0x123456, kGvspPayload, false};
  ASSERT_EQ(wire::buildGvspHeader(buf, std16), 8u);
  // Standard form: two status bytes, the 16-bit block id, a format byte, then the 24-bit packet
  // id, 8 bytes in all.
  EXPECT_EQ(Bytes(buf, buf + 8), (Bytes{0, 0, 0xFF, 0xFF, 0x03, 0x12, 0x34, 0x56}));

  wire::GvspHeader ext{kStatusPacketResend, kGvspFlagResend, 0x0000000100000002ull, 0x01020304, kGvspTrailer, true};
  ASSERT_EQ(wire::buildGvspHeader(buf, ext), 20u);
  // Extended form is 20 bytes: the 64-bit block id moves to bytes 8 to 15 and the packet id widens
  // to 32 bits in bytes 16 to 19.
  EXPECT_EQ(Bytes(buf, buf + 20), (Bytes{0x01, 0x00, 0x00, 0x01, 0x82, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1, 2, 3, 4}));
  auto back = wire::parseGvspHeader(buf, 20);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->blockId, ext.blockId);
  EXPECT_EQ(back->packetId, ext.packetId);
  EXPECT_TRUE(back->extended);
  // 19 bytes are one short of the 20-byte extended header, so parsing refuses them.
  EXPECT_FALSE(wire::parseGvspHeader(buf, 19));
}

TEST(GigeSimWire, LeadersAndTrailersHaveTheirSizesAndFields) {
  uint8_t buf[64];
  // The 64-bit first field is written big-endian across bytes 4 to 11, high word 1 then low word
  // 2; pixel format, width and height follow at 12, 16 and 20, then the two remaining fields at 24
  // and 28.
  ASSERT_EQ(wire::buildImageLeader(buf, {0x0000000100000002ull, kMono8, 640, 480, 8, 4}), 36u);
  EXPECT_EQ(wire::get16(buf + 2), kPayloadImage);
  EXPECT_EQ(wire::get32(buf + 4), 1u);
  EXPECT_EQ(wire::get32(buf + 8), 2u);
  EXPECT_EQ(wire::get32(buf + 12), uint32_t(kMono8));
  EXPECT_EQ(wire::get32(buf + 16), 640u);
  EXPECT_EQ(wire::get32(buf + 20), 480u);
  EXPECT_EQ(wire::get32(buf + 24), 8u);
  EXPECT_EQ(wire::get32(buf + 28), 4u);
  // JPEG leaders are 32 bytes and chunk leaders 12; both trailers are 8 bytes with their 32-bit
  // value at offset 4.
  ASSERT_EQ(wire::buildJpegLeader(buf, 5, 12345, 1000000000), 32u);
  EXPECT_EQ(wire::get16(buf + 2), kPayloadJpeg);
  EXPECT_EQ(wire::get32(buf + 16), 12345u);
  ASSERT_EQ(wire::buildChunkLeader(buf, 5), 12u);
  EXPECT_EQ(wire::get16(buf + 2), kPayloadChunk);
  ASSERT_EQ(wire::buildImageTrailer(buf, 480), 8u);
  EXPECT_EQ(wire::get32(buf + 4), 480u);
  ASSERT_EQ(wire::buildChunkTrailer(buf, 999), 8u);
  EXPECT_EQ(wire::get32(buf + 4), 999u);
}

TEST(GigeSimWire, EventCommandItems) {
  // A standard event takes 16 bytes per item after the 8-byte header, with the event id at offset
  // 10 and a 64-bit value at 16.
  Bytes std16 = wire::buildEvent(9, {{kEventExposureEnd, 0, 0x10005, 0x1122334455667788ull}}, false);
  ASSERT_EQ(std16.size(), 8u + 16u);
  EXPECT_EQ(std16[1], kGvcpFlagAckRequired);
  EXPECT_EQ(wire::get16(&std16[2]), kEventCmd);
  EXPECT_EQ(wire::get16(&std16[4]), 16);
  EXPECT_EQ(wire::get16(&std16[10]), kEventExposureEnd);
  EXPECT_EQ(wire::get16(&std16[14]), 0x0005);  // low 16 bits of the block id
  EXPECT_EQ(wire::get64(&std16[16]), 0x1122334455667788ull);
  // Extended items take 24 bytes each, so two make 48; the second starts at 8 + 24 and keeps the
  // full block id 0x10006 at +8 and its value at +16.
  Bytes ext = wire::buildEvent(9, {{kEventFrameStart, 0, 0x10005, 7}, {kEventExposureEnd, 0, 0x10006, 8}}, true);
  ASSERT_EQ(ext.size(), 8u + 48u);
  EXPECT_EQ(wire::get64(&ext[8 + 24 + 8]), 0x10006u);
  EXPECT_EQ(wire::get64(&ext[8 + 24 + 16]), 8u);
}

TEST(GigeSimWire, UpgradeRequestNeedsKeyAndConsistentLength) {
  // Key in byte 0, command at 2 to 3, total length at 4 to 5 counting the 8-byte header, sequence
  // at 6 to 7; a length of 8 means no data bytes.
  Bytes start{0x40, 0, 0x00, 0x02, 0x00, 0x08, 0x00, 0x01};
  auto r = wire::parseUpgradeRequest(start.data(), start.size());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->command, kUpgradeStart);
  EXPECT_EQ(r->sequence, 1);
  EXPECT_EQ(r->dataSize, 0u);
  Bytes bad = start;
  bad[0] = 0x41;
  EXPECT_FALSE(wire::parseUpgradeRequest(bad.data(), bad.size()));
  Bytes longer = start;
  longer[5] = 12;  // claims 4 data bytes it does not carry
  EXPECT_FALSE(wire::parseUpgradeRequest(longer.data(), longer.size()));
  // A progress answer carries the percent in byte 1 and the request's sequence in bytes 6 to 7, as
  // UpgradeServiceTest reads them back.
  Bytes progress = wire::buildUpgradeProgress(85, 7);
  EXPECT_EQ(progress, (Bytes{0x40, 85, 0x00, 0x01, 0x00, 0x08, 0x00, 0x07}));
}

}  // namespace
}  // namespace lm::gigesim
