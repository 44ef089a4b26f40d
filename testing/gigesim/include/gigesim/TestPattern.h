// The simulator's deterministic image content and frame-information chunk values,
// so that a receiver under test can check every byte it assembled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lm::gigesim {

// Byte `offset` of the payload of block `blockId`. Raw bytes, whatever the pixel
// format: a period of 4093 bytes (prime, so no packet size lines up with it) shifted
// per block, so swapped packets and frames from another block both show.
uint8_t testPatternByte(uint64_t blockId, uint64_t offset);
void fillTestPattern(uint8_t* out, std::size_t size, uint64_t blockId);
// The pattern repeats every kTestPatternPeriod bytes, and block b's pattern is block 0's
// pattern from testPatternOffset(b) on: a sender can keep one long block-0 buffer and
// point into it instead of filling every frame.
constexpr std::size_t kTestPatternPeriod = 4093;
std::size_t testPatternOffset(uint64_t blockId);
// Offset of the first wrong byte, or `size` when all match.
std::size_t findTestPatternMismatch(const uint8_t* data, std::size_t size, uint64_t blockId);

// The JPEG payload of block `blockId` in compressed streaming: a baseline greyscale JPEG of a
// smooth ramp that moves with the block id.
std::vector<uint8_t> encodeTestJpeg(uint32_t width, uint32_t height, uint64_t blockId);

// Values the camera maker's frame-information chunks 0xA5A50001..0xA5A50009 carry.
struct FrameInfo {
  uint32_t gainCode = 0;        // 5 bits
  uint32_t shutterHigh = 0;     // 13 bits
  uint32_t shutterLow = 0;      // 14 bits
  int32_t temperatureMilli = 0; // chunk 2: degrees * 1000
  uint32_t frameCounter = 0;    // chunk 3
  uint32_t triggerCounter = 0;  // chunk 4
  uint32_t word5 = 0;           // chunk 5
  uint32_t word6 = 0;           // chunk 6
  uint8_t ioByte3 = 0, ioByte2 = 0;        // chunk 7
  uint16_t roiLow = 0, roiHigh = 0;        // chunk 8, bytes 2..3 and 0..1
  uint32_t roiWord1 = 0;                   // chunk 8, bytes 4..7
  uint16_t value116 = 0, value118 = 0;     // chunk 9, 12 bits each
  uint16_t width = 0;                      // chunk 9, 12 bits
  uint16_t height = 0;                     // chunk 9, 16 bits
};
FrameInfo frameInfoFor(uint64_t blockId, uint32_t width, uint32_t height);
// The 8 data bytes of chunk `id` (0xA5A50001..0xA5A50009) for these values.
std::vector<uint8_t> frameInfoChunkData(uint32_t id, const FrameInfo& info);
// A chunk-mode payload: image chunk (0x617D18DB) first, then the nine frame-information chunks.
std::vector<uint8_t> buildChunkPayload(const uint8_t* image, std::size_t imageSize, const FrameInfo& info);

// Values a frame reports at the start of its image when FrameSpecInfo asks for them.
struct EmbeddedInfo {
  uint64_t timestamp = 0;  // nanoseconds
  float gainDb = 0;
  float exposureUs = 0;
  uint32_t frameNumber = 0;
  uint32_t triggerCount = 0;
  uint8_t lineInput = 0, lineOutput = 0;
  uint32_t offsetX = 0, offsetY = 0, width = 0, height = 0;
};
// Writes the items of `bits` (FrameSpecInfoBit, Protocol.h) in bit order over the start of the
// image, little-endian: timestamp (seconds mod 32 in bits 31..27, 8 kHz cycles in 26..14, 1/3072
// of a cycle in 13..0), gain in milli-dB and exposure in microseconds (signed), brightness,
// white balance (8 bytes), frame number, trigger count, line input and output (4 bytes), and the
// region as offset X | 1, offset Y, width, height (16 bits each; X and width even). The bytes
// written; 0 (and nothing written) when they do not fit.
std::size_t embedFrameInfo(uint8_t* image, std::size_t size, uint32_t bits, const EmbeddedInfo& info);

}  // namespace lm::gigesim
