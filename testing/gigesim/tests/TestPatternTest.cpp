// The image content and chunk values receivers check against.
#include <gtest/gtest.h>

#include <vector>

#include "gigesim/Protocol.h"
#include "gigesim/TestPattern.h"
#include "gigesim/Wire.h"

namespace lm::gigesim {
namespace {

// Fills the same length for blocks 65535 and 1; sampling every 97th byte against testPatternByte
// checks that the fill and the byte function agree without comparing all 10000.
TEST(GigeSimPattern, FillMatchesTheByteFunctionAndDiffersPerBlock) {
  std::vector<uint8_t> a(10000), b(10000);
  fillTestPattern(a.data(), a.size(), 65535);
  fillTestPattern(b.data(), b.size(), 1);
  for (std::size_t i = 0; i < a.size(); i += 97) ASSERT_EQ(a[i], testPatternByte(65535, i)) << i;
  // findTestPatternMismatch returns the length when no byte differs, so a.size() means a full
  // match.
  EXPECT_EQ(findTestPatternMismatch(a.data(), a.size(), 65535), a.size());
  EXPECT_NE(a, b);
  // Block 1's data checked as block 65535 must fail within its first 16 bytes, so a wrong block id
  // is caught almost at once.
  EXPECT_LT(findTestPatternMismatch(b.data(), b.size(), 65535), 16u);
}

TEST(GigeSimPattern, SwappedPacketsAreFound) {
  const std::size_t packet = 1472;
  std::vector<uint8_t> frame(packet * 4);
  fillTestPattern(frame.data(), frame.size(), 42);
  // Swaps the second and third 1472-byte packets; the mismatch must be reported at byte 1472, the
  // first moved byte, so the pattern does not repeat with the packet length.
  std::swap_ranges(frame.begin() + packet, frame.begin() + 2 * packet, frame.begin() + 2 * packet);
  EXPECT_EQ(findTestPatternMismatch(frame.data(), frame.size(), 42), packet);
}

// The receiver's reading of the frame-information chunks, written out independently.
TEST(GigeSimPattern, FrameInfoChunk9EncodesTheDocumentedExample) {
  FrameInfo f;
  f.value116 = 0x456;
  f.value118 = 0x123;
  f.width = 0x0F0;
  f.height = 0x1400;
  // The first big-endian word packs 0x123 twelve bits above 0x456 into 0x00123456; the second
  // packs height 0x1400 twelve bits above width 0x0F0 into 0x014000F0.
  EXPECT_EQ(frameInfoChunkData(0xA5A50009, f), (std::vector<uint8_t>{0x00, 0x12, 0x34, 0x56, 0x01, 0x40, 0x00, 0xF0}));
}

TEST(GigeSimPattern, ChunkPayloadWalksBackToTheImageChunk) {
  std::vector<uint8_t> image(1000);
  fillTestPattern(image.data(), image.size(), 3);
  FrameInfo info = frameInfoFor(3, 640, 480);
  info.temperatureMilli = -2000;
  std::vector<uint8_t> payload = buildChunkPayload(image.data(), image.size(), info);

  std::vector<uint32_t> ids;
  std::size_t pos = payload.size(), imageLength = 0;
  int32_t temperature = 0;
  // Each chunk's data is followed by its id and then its length, so reading the length at pos-4
  // and the id at pos-8 steps back one chunk; ASSERT_LE keeps pos -= len from wrapping.
  while (pos > 8) {
    uint32_t len = wire::get32(&payload[pos - 4]);
    pos -= 8;
    uint32_t id = wire::get32(&payload[pos]);
    ASSERT_LE(len, pos);
    ids.push_back(id);
    if (id == kChunkIdImage) {
      imageLength = len;
      break;
    }
    pos -= len;
    if (id == 0xA5A50002) temperature = int32_t(wire::get32(&payload[pos]));
  }
  EXPECT_EQ(imageLength, 1000u);
  EXPECT_EQ(pos, 1000u);  // the image chunk's data starts the payload
  ASSERT_EQ(ids.size(), 10u);
  EXPECT_EQ(ids.front(), 0xA5A50009u);
  // The temperature chunk is read as signed, so -2000 milli-units come back as -2 after integer
  // division.
  EXPECT_EQ(temperature / 1000, -2);
  EXPECT_EQ(findTestPatternMismatch(payload.data(), 1000, 3), 1000u);
}

}  // namespace
}  // namespace lm::gigesim
