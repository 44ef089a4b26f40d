// Wire-format tests over crafted byte arrays: headers, leaders, trailers,
// chunk lists, and every malformed packet the receiver must refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CGigEVisionGVSP.h"
#include "GvspProtocol.h"
#include "GvspTestStream.h"

using namespace lm::gvsp;
using Bytes = std::vector<uint8_t>;

namespace {

struct HeaderCase {
  const char* name;
  Bytes bytes;
  uint32_t code;
  uint64_t blockId;
  uint32_t packetId;
  uint8_t format;
};

TEST(GvspHeader, DecodesBothFormsAndRefusesMalformed) {
  // Standard form: status in bytes 0-1, a 16-bit block id in 2-3, format in byte 4, a 24-bit
  // packet id in 5-7. With 0x83 in byte 4 the format reads 3, the block id comes from bytes 8-15
  // and the packet id from 16-19, and the header needs 20 bytes; bytes 2-3 (0xAABB) play no part
  // in the id.
  const HeaderCase cases[] = {
      {"standard status 0", {0x00, 0x00, 0x12, 0x34, 0x03, 0x01, 0x02, 0x03}, LM_OK, 0x1234, 0x010203, 3},
      {"resent status 0x0100", {0x01, 0x00, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00}, LM_OK, 7, 0, 1},
      {"status 0x0001 refused", {0x00, 0x01, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00}, LM_E_PARAMETER, 0, 0, 1},
      {"seven bytes refused", {0x00, 0x00, 0x00, 0x07, 0x01, 0x00, 0x00}, LM_E_PARAMETER, 0, 0, 0},
      {"extended, 19 bytes refused",
       {0, 0, 0, 0, 0x83, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, LM_E_PARAMETER, 0, 0, 3},
      {"extended, 20 bytes",
       {0, 0, 0xAA, 0xBB, 0x83, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFE}, LM_OK,
       0x100000002ull, 0xFFFFFFFE, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    _GVSP_PACKET_HEADER_ h{};
    EXPECT_EQ(DecodeHeader(c.bytes.data(), c.bytes.size(), &h), c.code);
    // The format is checked whenever 8 bytes are present, even on refused headers, so it is
    // decoded before the status is judged.
    if (c.bytes.size() >= 8) {
      EXPECT_EQ(h.format, c.format);
    }
    if (c.code == LM_OK) {
      EXPECT_EQ(BlockIdOf(h), c.blockId);
      EXPECT_EQ(h.packetId, c.packetId);
    }
  }
  // Null input with a null output record is refused with LM_E_PARAMETER.
  EXPECT_EQ(DecodeHeader(nullptr, 8, nullptr), LM_E_PARAMETER);
}

// The receiver parses every packet's header into the same record: nothing of
// an earlier header may show through, a standard header's high word is 0.
TEST(GvspHeader, EachHeaderIsParsedWhole) {
  // One record is reused across three decodes, to show that each decode rewrites every field.
  _GVSP_PACKET_HEADER_ h{};
  uint8_t b[20];
  // An extended header, 20 bytes, whose block id has 5 in the high word; the next standard decode
  // must set that word back to 0.
  EncodeHeader(b, kStatusOk, (5ull << 32) | 7, kFormatPayload, 3, true);
  ASSERT_EQ(DecodeHeader(b, sizeof b, &h), LM_OK);
  EXPECT_EQ(BlockIdOf(h), (5ull << 32) | 7);
  EncodeHeader(b, kStatusOk, 8, kFormatLeader, 0, false);
  ASSERT_EQ(DecodeHeader(b, kStandardHeaderLength, &h), LM_OK);
  EXPECT_EQ(BlockIdOf(h), 8u);
  EXPECT_EQ(h.blockIdHigh, 0u);
  EXPECT_EQ(h.packetId, 0u);
  EncodeHeader(b, 0x0001, 9, kFormatPayload, 4, false);
  EXPECT_EQ(DecodeHeader(b, kStandardHeaderLength, &h), LM_E_PARAMETER);
  // A refused header still rewrites the record: the earlier id 8 does not survive.
  EXPECT_EQ(BlockIdOf(h), 0u) << "a refused header leaves no block id behind";
}

TEST(GvspHeader, EncodeDecodeRoundTrip) {
  for (bool ext : {false, true}) {
    uint8_t b[20];
    const uint64_t id = ext ? 0x123456789ull : 0xBEEF;
    // The standard form keeps a 24-bit packet id (0xABCDEF), while only the extended form can
    // carry 0x01000000.
    const uint32_t len = EncodeHeader(b, kStatusResent, id, kFormatTrailer, ext ? 0x01000000 : 0xABCDEF, ext);
    _GVSP_PACKET_HEADER_ h{};
    ASSERT_EQ(DecodeHeader(b, len, &h), LM_OK);
    EXPECT_EQ(BlockIdOf(h), id);
    EXPECT_EQ(h.packetId, ext ? 0x01000000u : 0xABCDEFu);
    EXPECT_EQ(h.format, kFormatTrailer);
    EXPECT_EQ(h.extendedId, ext ? 1 : 0);
  }
}

TEST(GvspBlockDistance, FoldsStandardIdsAndComparesExtendedAs64Bit) {
  // Standard ids wrap over 1..0xFFFF: from 0xFFFE to 2 the steps are 0xFFFF, 1, 2, a distance of
  // 3. Extended ids are a plain 64-bit difference, even across 0xFFFF to 0x10000.
  struct Case { uint64_t a, b; bool ext; int64_t d; } cases[] = {
      {5, 7, false, 2},
      {7, 5, false, -2},
      {0xFFFF, 1, false, 1},      // 0 is never a block id
      {1, 0xFFFF, false, -1},
      {0xFFFE, 2, false, 3},
      {0x100, 0x7F00, false, 0x7E00},
      {0x10000, 0x18000, true, 0x8000},   // no 16-bit fold on extended ids
      {0x18000, 0x10000, true, -0x8000},
      {0xFFFF, 0x10000, true, 1},
      {0x1FFFFFFFFull, 0x200000000ull, true, 1},
      {0x200000000ull, 0x100000000ull, true, -0x100000000ll},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " -> " + std::to_string(c.b));
    EXPECT_EQ(BlockDistance(c.a, c.b, c.ext), c.d);
  }
}

TEST(GvspLeader, DecodesEachPayloadTypeAndRefusesShortOnes) {
  // Smallest leader lengths accepted: image 36, chunk 12, jpeg 32; jpeg2000 is refused at 31. A
  // length of 3 cannot hold the payload type in bytes 2-3, so it is LM_E_PARAMETER rather than
  // LM_E_GIGE_PACKET.
  struct Case { const char* name; uint16_t type; uint32_t length; uint32_t code; } cases[] = {
      {"image 36", kPayloadImage, 36, LM_OK},
      {"image 35", kPayloadImage, 35, LM_E_GIGE_PACKET},
      {"chunk 12", kPayloadChunk, 12, LM_OK},
      {"chunk 11", kPayloadChunk, 11, LM_E_GIGE_PACKET},
      {"jpeg 32", kPayloadJpeg, 32, LM_OK},
      {"jpeg2000 31", kPayloadJpeg2000, 31, LM_E_GIGE_PACKET},
      {"unknown type", 0x0002, 64, LM_E_PARAMETER},
      {"no payload type", kPayloadImage, 3, LM_E_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes body(64, 0);
    PutBe16(body.data() + 2, c.type);
    // The time stamp occupies bytes 4-11, high word first, and bytes 16-19 hold the compressed
    // size that jpeg leaders report.
    PutBe32(body.data() + 4, 0x01020304);
    PutBe32(body.data() + 8, 0x05060708);
    PutBe32(body.data() + 16, 640);
    LeaderFields f;
    EXPECT_EQ(DecodeLeader(body.data(), c.length, &f), c.code);
    // Every leader type but chunk data tells the block's time stamp; a chunk
    // frame's counts as 0.
    if (c.code == LM_OK) {
      EXPECT_EQ(f.Timestamp(), c.type == kPayloadChunk ? 0 : 0x0102030405060708ull);
    }
    if (c.code == LM_OK && (c.type == kPayloadJpeg || c.type == kPayloadJpeg2000)) {
      EXPECT_EQ(f.pixelFormat, kPixelTypeCompressed);
      EXPECT_EQ(f.compressedSize, 640u);
    }
  }
}

TEST(GvspSizes, ImageBytesAndExpectedPackets) {
  EXPECT_EQ(ImageBytes(640, 480, test::kMono8), 640u * 480u);
  // 307200 / 1440 = 213.3, which rounds up to 214 payload packets; 307200 / 1024 = 300 exactly,
  // plus 2 gives 302.
  EXPECT_EQ(ExpectedPackets(640 * 480, 1440), 216u);  // 214 payload packets + leader + trailer
  EXPECT_EQ(ExpectedPackets(640 * 480, 1024), 302u);  // exact division
  // 10 x 10 pixels at 48 bits (6 bytes) each gives 600 bytes.
  EXPECT_EQ(ImageBytes(10, 10, 0x12345678), 10u * 10u * 6u);  // unknown format: 48 bits
  // A hostile leader saturates instead of wrapping to a small size.
  EXPECT_EQ(ImageBytes(0x10000, 0x10000, test::kMono8), 0xFFFFFFFFu);
  EXPECT_EQ(ExpectedPackets(0xFFFFFFFF, 1), 0xFFFFFFFFu);
  // A packet size of 0 gives 0 packets instead of dividing by zero.
  EXPECT_EQ(ExpectedPackets(1000, 0), 0u);
}

TEST(GvspSizes, PixelBitsTable) {
  struct Case { uint32_t format, bits; } cases[] = {
      {0x01010037, 1}, {0x01020038, 2}, {0x01040039, 4}, {0x01080001, 8}, {0x0108000B, 8},
      {0x010C0004, 12}, {0x010C002D, 12}, {0x020C0042, 12}, {0x01100003, 16}, {0x02100045, 16},
      {0x02180014, 24}, {0x02180040, 24}, {0x02200016, 32}, {0x0220001D, 32},
      {0x0108000C, 48}, {0x01100014, 48}, {0, 48},
  };
  // The last row's formats all give 48, the same count ImageBytes used for 0x12345678 above.
  for (const auto& c : cases) EXPECT_EQ(PixelBits(c.format), c.bits) << std::hex << c.format;
}

// A chunk list: each chunk's data followed by its (id, length) tag.
Bytes ChunkList(std::initializer_list<std::pair<uint32_t, Bytes>> chunks, size_t leading = 0) {
  // leading filler bytes of 0xEE go before the first chunk; each chunk is then followed by a
  // big-endian tag of id and length, so a walk from the end finds the tag first and the data just
  // before it.
  Bytes out(leading, 0xEE);
  for (const auto& c : chunks) {
    out.insert(out.end(), c.second.begin(), c.second.end());
    uint8_t tag[8];
    PutBe32(tag, c.first);
    PutBe32(tag + 4, uint32_t(c.second.size()));
    out.insert(out.end(), tag, tag + 8);
  }
  return out;
}

TEST(GvspChunk, ImageChunkSetsFrameLengthOnlyWhenItFits) {
  // 1008 is exactly 1000 data bytes plus the 8-byte tag; at 1007 only 999 bytes precede the tag,
  // while 5000 leaves extra bytes before the chunk.
  for (size_t total : {1008u, 1007u, 5000u}) {
    SCOPED_TRACE(total);
    Bytes data(total, 0);
    PutBe32(data.data() + total - 8, kChunkIdImage);
    PutBe32(data.data() + total - 4, 1000);
    _LM_FRAME_HEADER_STRU_ h{};
    uint32_t imageSize = 4242;
    int unknown = 0;
    WalkChunks(data.data(), uint32_t(total), &h, &imageSize, [&](uint32_t) { ++unknown; });
    // Without a fitting image chunk the frame length comes from imageSize (4242), not the header's
    // zero.
    EXPECT_EQ(h.frameLength, total >= 1008 ? 1000u : 4242u);
    EXPECT_EQ(unknown, 0);
  }
}

TEST(GvspChunk, FrameInfoChunksFillTheHeader) {
  const Bytes data = ChunkList({
      {kChunkIdFrameInfo1, {0xF8, 0x00, 0x40, 0x05}},
      {kChunkIdFrameInfo2, {0xFF, 0xFF, 0xF8, 0x30}},  // -2000
      {kChunkIdFrameInfo3, {0, 0, 1, 0}},
      {0x12345678, {1, 2, 3}},                          // unknown: skipped, walk goes on
      {kChunkIdFrameInfo7, {9, 9, 0x22, 0x33}},
      {kChunkIdFrameInfo8, {0x01, 0x02, 0x03, 0x04, 0, 0, 0, 5}},
      {kChunkIdFrameInfo9, {0x00, 0x12, 0x34, 0x56, 0x01, 0x40, 0x00, 0xF0}},
  });
  _LM_FRAME_HEADER_STRU_ h{};
  uint32_t imageSize = 77;
  std::vector<uint32_t> unknown;
  WalkChunks(data.data(), uint32_t(data.size()), &h, &imageSize, [&](uint32_t id) { unknown.push_back(id); });
  // 0xF8004005: bits 27 and up give 0x1F, bit 14 gives 1, and the low bits give 5.
  EXPECT_EQ(h.chunkInfo1Bits27, 0x1Fu);
  EXPECT_EQ(h.chunkInfo1Bits14, 1u);
  EXPECT_EQ(h.chunkInfo1Bits0, 5u);
  // 0xFFFFF830 is -2000, stored as -2, that is, divided by 1000.
  EXPECT_EQ(h.chunkInfo2, -2);
  EXPECT_EQ(h.chunkInfo3, 256u);
  EXPECT_EQ(h.chunkInfo7Byte3, 0x33u);
  EXPECT_EQ(h.chunkInfo7Byte2, 0x22u);
  EXPECT_EQ(h.chunkInfo8Bytes23, 0x0304u);
  EXPECT_EQ(h.chunkInfo8Bytes01, 0x0102u);
  EXPECT_EQ(h.chunkInfo8Word1, 5u);
  // 0x00123456: the low 12 bits give 0x456 and the next 12 give 0x123.
  EXPECT_EQ(h.chunkInfo9A, 0x456);
  EXPECT_EQ(h.chunkInfo9B, 0x123);
  EXPECT_EQ(h.width, 0x0F0);
  EXPECT_EQ(h.height, 0x1400);
  EXPECT_EQ(unknown, std::vector<uint32_t>{0x12345678});
  // No image chunk is in the list, so the frame length falls back to imageSize.
  EXPECT_EQ(h.frameLength, 77u);
}

TEST(GvspChunk, LengthsPointingOutsideTheDataStopTheWalk) {
  struct Case { const char* name; Bytes data; } cases[] = {
      {"length larger than what precedes the tag", ChunkList({{kChunkIdFrameInfo3, {1, 2, 3, 4}}})},
      {"length 0xFFFFFFFF", Bytes{0, 0, 0, 0, 0xA5, 0xA5, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"tag only", Bytes{0xA5, 0xA5, 0, 3, 0, 0, 0, 0}},
      {"empty", Bytes{}},
  };
  // Drop the first chunk's data so its tag claims bytes before the buffer.
  cases[0].data.erase(cases[0].data.begin(), cases[0].data.begin() + 2);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    _LM_FRAME_HEADER_STRU_ h{};
    uint32_t imageSize = 9;
    // Each case leaves chunkInfo3 untouched and the frame length at imageSize: a length that
    // points before the buffer or past it, or an empty buffer, stops the walk.
    WalkChunks(c.data.data(), uint32_t(c.data.size()), &h, &imageSize, [](uint32_t) {});
    EXPECT_EQ(h.chunkInfo3, 0u);
    EXPECT_EQ(h.frameLength, 9u);
  }
}

TEST(GvspChunk, FrameInfoChunkShorterThanItsFieldsIsIgnored) {
  // FrameInfo8 carries 4 bytes where its fields need 8, and FrameInfo4 carries 1 byte; the walk
  // still crosses both tags.
  const Bytes data = ChunkList({{kChunkIdFrameInfo8, {1, 2, 3, 4}}, {kChunkIdFrameInfo4, {7}}});
  _LM_FRAME_HEADER_STRU_ h{};
  uint32_t imageSize = 0;
  WalkChunks(data.data(), uint32_t(data.size()), &h, &imageSize, [](uint32_t) {});
  EXPECT_EQ(h.chunkInfo8Word1, 0u);
  EXPECT_EQ(h.chunkInfo8Bytes01, 0u);
  EXPECT_EQ(h.chunkInfo4, 0u);
}

// ---- the receiver's entry for one datagram --------------------------------------

class GvspInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // InputOnePacket needs InitResource first: the fresh receiver below answers LM_E_CALLORDER.
    ASSERT_EQ(rx.InitResource(), LM_OK);
    // Payloads of 1000 bytes, which is why the tests count packets with ExpectedPackets(size,
    // 1000).
    rx.SetMaxPktDataSize(1000 + kStandardHeaderLength);
    rx.SetLogSink([](int, const char* text, void* self) { static_cast<GvspInput*>(self)->log += text; }, this);
  }
  uint32_t In(const Bytes& p) { return rx.InputOnePacket(p.data(), uint32_t(p.size())); }
  std::string log;  // outlives rx, which logs when it is released
  CGigEVisionGVSP rx;
  test::FrameSpec frame;
};

TEST_F(GvspInput, RefusesMalformedPackets) {
  Bytes payload7 = test::MakeHeaderOnly(frame, kFormatPayload, 1, 4);
  payload7[4] = 7;
  Bytes format0 = payload7;
  format0[4] = 0;
  Bytes leaderId1 = test::MakeLeader(frame);
  // Byte 7 is the low byte of the packet id; a leader must be packet 0.
  leaderId1[7] = 1;
  Bytes shortLeader = test::MakeLeader(frame);
  shortLeader.resize(shortLeader.size() - 1);
  Bytes payloadId0 = test::MakeHeaderOnly(frame, kFormatPayload, 0, 4);
  Bytes shortTrailer = test::MakeTrailer(frame, 5);
  shortTrailer.resize(shortTrailer.size() - 1);
  Bytes trailerType2 = test::MakeTrailer(frame, 5, 2, 1);
  Bytes allIn = test::MakeHeaderOnly(frame, kFormatAllIn, 0, 16);
  Bytes blockZero = test::MakeLeader(frame);
  // Bytes 2-3 are the standard block id; id 0 is dropped without an error.
  blockZero[2] = blockZero[3] = 0;
  // Packet id whose position lies far beyond any node this stream can have.
  Bytes farPacket = test::MakeHeaderOnly(frame, kFormatPayload, 0xFFFFFF, 4);
  struct Case { const char* name; Bytes bytes; uint32_t code; } cases[] = {
      {"format 7", payload7, LM_E_PARAMETER},
      {"format 0", format0, LM_E_PARAMETER},
      {"leader with packet id 1", leaderId1, LM_E_PARAMETER},
      {"image leader of 35 bytes", shortLeader, LM_E_GIGE_PACKET},
      {"payload with packet id 0", payloadId0, LM_E_PARAMETER},
      {"image trailer of 7 bytes", shortTrailer, LM_E_GIGE_PACKET},
      {"trailer of unknown payload type", trailerType2, LM_E_PARAMETER},
      {"all-in", allIn, LM_E_SUPPORT},
      {"block id 0 is ignored", blockZero, LM_OK},
      {"packet id beyond any node", farPacket, LM_E_GIGE_PACKET},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(In(c.bytes), c.code);
  }
  EXPECT_EQ(rx.InputOnePacket(nullptr, 10), LM_E_PARAMETER);
  CGigEVisionGVSP fresh;
  Bytes leader = test::MakeLeader(frame);
  EXPECT_EQ(fresh.InputOnePacket(leader.data(), uint32_t(leader.size())), LM_E_CALLORDER);
}

TEST_F(GvspInput, PayloadPastTheNodeIsRefusedNotWritten) {
  ASSERT_EQ(rx.SetBufferNode(1, 4096), LM_OK);
  ASSERT_EQ(In(test::MakeLeader(frame)), LM_OK);  // 64x48 Mono8 = 3072 bytes
  Bytes data(1000, 0x5A);
  // Packet 4 covers bytes 3000 to 4000, past the 3072-byte image but inside the 4096-byte node.
  EXPECT_EQ(In(test::MakePayload(frame, 4, data.data(), 1000)), LM_OK);
  // Packet 5 would end at 5000 > 4096 (image size + one packet fits).
  EXPECT_EQ(In(test::MakePayload(frame, 5, data.data(), 1000)), LM_E_UNKNOW);
}

TEST_F(GvspInput, LeaderSizesTheBlock) {
  struct Case { uint32_t w, h, fmt; } cases[] = {{640, 480, test::kMono8}, {100, 10, 0x02180014}};
  for (const auto& c : cases) {
    frame.width = c.w;
    frame.height = c.h;
    frame.pixelFormat = c.fmt;
    // A new block id each pass, so the second leader starts a block of its own.
    ++frame.blockId;
    ASSERT_EQ(In(test::MakeLeader(frame)), LM_OK);
    // The trailer closes the block; its frame length is the leader's image size.
    const uint32_t size = ImageBytes(c.w, c.h, c.fmt);
    // For 640x480 Mono8: 307200 bytes make 308 payload packets plus the leader and trailer, 310 in
    // all, so the trailer is packet 309 and 308 packets count as lost.
    const uint32_t last = ExpectedPackets(size, 1000) - 1;
    ASSERT_EQ(In(test::MakeTrailer(frame, last)), LM_OK);
    rx.ExaminePending();
    uint32_t length = 0;
    _LM_FRAME_HEADER_STRU_ h{};
    // The buffer leaves 2048 bytes of slack beyond the image size.
    std::vector<uint8_t> buffer(size + 2048);
    ASSERT_EQ(rx.ReadOneFrame(buffer.data(), uint32_t(buffer.size()), &length, &h), LM_OK);
    EXPECT_EQ(h.frameLength, size);
    EXPECT_EQ(h.width, c.w);
    EXPECT_EQ(h.height, c.h);
    EXPECT_EQ(h.pixelType, c.fmt);
    EXPECT_EQ(h.timestampHigh, 0x11223344u);
    EXPECT_EQ(h.timestampLow, 0x55667788u);
    EXPECT_EQ(h.lostPackets, last - 1);  // only leader and trailer came
  }
}

TEST_F(GvspInput, UnknownChunkIdIsLogged) {
  _LM_FRAME_HEADER_STRU_ h{};
  const Bytes data = ChunkList({{0xDEAD0001, {1, 2, 3, 4}}, {kChunkIdFrameInfo3, {0, 0, 0, 9}}});
  // ParseChunk logs the unknown id, goes on to FrameInfo3, and still returns LM_OK.
  EXPECT_EQ(rx.ParseChunk(data.data(), uint32_t(data.size()), &h), LM_OK);
  EXPECT_EQ(h.chunkInfo3, 9u);
  EXPECT_NE(log.find("ParseChunkId: can't parse chunkId["), std::string::npos);
}

// The single-chunk parser, the all-in parser and the pixel size are the
// receiver's own entries too, beside the walk and the packet input.
TEST_F(GvspInput, ChunkIdAllInAndPixelSizeEntries) {
  _LM_FRAME_HEADER_STRU_ h{};
  const uint8_t word[4] = {0, 0, 0, 7};
  EXPECT_EQ(rx.ParseChunkId(kChunkIdFrameInfo4, &h, word, 4), LM_OK);
  EXPECT_EQ(h.chunkInfo4, 7u);
  // Alone, an unknown id is refused with LM_E_PARAMETER as well as logged.
  EXPECT_EQ(rx.ParseChunkId(0xDEAD0002, &h, word, 4), LM_E_PARAMETER);
  EXPECT_NE(log.find("ParseChunkId: can't parse chunkId["), std::string::npos);
  // All-in packets are unsupported here, as InputOnePacket showed for kFormatAllIn.
  EXPECT_EQ(rx.ALLIN_ParsePacket(word, 4), LM_E_SUPPORT);
  EXPECT_EQ(CGigEVisionGVSP::GetPixelSize(test::kMono8), 8u);
}

}  // namespace
