/*
 * Produces and checks the repeatable byte pattern used as image data, plus the frame information
 * sent as chunks or embedded in an image. Every pattern byte is read from one table of kPeriod
 * bytes, and a block id only chooses the starting phase. So fillTestPattern, testPatternByte and
 * findTestPatternMismatch agree byte for byte, and a receiver can check a frame from its block id
 * alone. frameInfoFor derives every field from the block id. frameInfoChunkData and
 * buildChunkPayload pack those fields into chunks, while embedFrameInfo writes a separate set of
 * items, little-endian, into the image's first bytes.
 */
#include "gigesim/TestPattern.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "gigesim/Protocol.h"
#include "gigesim/Wire.h"

namespace lm::gigesim {
namespace {

constexpr std::size_t kPeriod = kTestPatternPeriod;

struct PatternTable {
  // Twice the period so that any window of kPeriod bytes is one memcpy.
  std::array<uint8_t, 2 * kPeriod> bytes;
  // Each byte depends only on its index, so the table is the same in every process.
  PatternTable() {
    for (std::size_t k = 0; k < kPeriod; ++k) {
      uint32_t x = uint32_t(k) * 2654435761u;
      bytes[k] = uint8_t((x >> 24) ^ k);
      bytes[k + kPeriod] = bytes[k];
    }
  }
};
// A function-local static is built once on first use, and C++ makes that initialisation
// thread-safe.
const PatternTable& table() {
  static const PatternTable t;
  return t;
}
// Consecutive block ids start 7919 bytes apart, taken modulo the period; the result is always
// below kPeriod.
std::size_t phase(uint64_t blockId, uint64_t offset) {
  return std::size_t((blockId * 7919 + offset) % kPeriod);
}

}  // namespace

// The start is always below kPeriod, which is why a buffer one period longer than an image holds
// every block's window.
std::size_t testPatternOffset(uint64_t blockId) { return phase(blockId, 0); }

uint8_t testPatternByte(uint64_t blockId, uint64_t offset) { return table().bytes[phase(blockId, offset)]; }

void fillTestPattern(uint8_t* out, std::size_t size, uint64_t blockId) {
  const uint8_t* src = table().bytes.data();
  std::size_t start = phase(blockId, 0);
  std::size_t done = 0;
  while (done < size) {
    std::size_t n = std::min(size - done, kPeriod);
    // Because (start+done)%kPeriod is below kPeriod and n is at most kPeriod, each copy stays
    // inside the doubled table.
    std::memcpy(out + done, src + (start + done) % kPeriod, n);
    done += n;
  }
}

// Each period is compared with memcmp, and only a window that fails is scanned byte by byte. The
// result is the first differing index, or size when every byte matches.
std::size_t findTestPatternMismatch(const uint8_t* data, std::size_t size, uint64_t blockId) {
  const uint8_t* src = table().bytes.data();
  std::size_t start = phase(blockId, 0);
  for (std::size_t done = 0; done < size;) {
    std::size_t n = std::min(size - done, kPeriod);
    const uint8_t* want = src + (start + done) % kPeriod;
    if (std::memcmp(data + done, want, n) != 0) {
      for (std::size_t i = 0; i < n; ++i)
        if (data[done + i] != want[i]) return done + i;
    }
    done += n;
  }
  return size;
}

// Only the low 32 bits of the block id are used, and the masks keep each value within its packed
// field. Example: block 150 gives gain code 22 and a temperature of 41250-50000 = -8750.
FrameInfo frameInfoFor(uint64_t blockId, uint32_t width, uint32_t height) {
  uint32_t b = uint32_t(blockId);
  FrameInfo f;
  f.gainCode = b % 32;
  f.shutterHigh = (b * 3) & 0x1FFF;
  f.shutterLow = (b * 5) & 0x3FFF;
  f.temperatureMilli = 41250 - int32_t(b % 100) * 1000;  // runs below zero for some blocks
  f.frameCounter = b;
  f.triggerCounter = b * 2;
  f.word5 = 0x50000000u | (b & 0xFFFF);
  f.word6 = 0x60000000u | (b & 0xFFFF);
  f.ioByte3 = uint8_t(b);
  f.ioByte2 = uint8_t(b >> 8);
  f.roiLow = uint16_t(width);
  f.roiHigh = uint16_t(height);
  f.roiWord1 = 0x00010001u * (b & 0x7FFF);
  f.value116 = uint16_t((b * 7) & 0xFFF);
  f.value118 = uint16_t((b * 11) & 0xFFF);
  f.width = uint16_t(width & 0xFFF);
  f.height = uint16_t(height);
  return f;
}

// Every chunk is 8 bytes, and any byte not filled stays zero; an id outside the handled set gives
// 8 zero bytes.
std::vector<uint8_t> frameInfoChunkData(uint32_t id, const FrameInfo& f) {
  std::vector<uint8_t> d(8, 0);
  using wire::put32;
  switch (id) {
    // The gain code sits in the top bits, above a 13-bit shutterHigh at bit 14 and a 14-bit
    // shutterLow.
    case 0xA5A50001: put32(d.data(), f.gainCode << 27 | (f.shutterHigh & 0x1FFF) << 14 | (f.shutterLow & 0x3FFF)); break;
    case 0xA5A50002: put32(d.data(), uint32_t(f.temperatureMilli)); break;
    case 0xA5A50003: put32(d.data(), f.frameCounter); break;
    case 0xA5A50004: put32(d.data(), f.triggerCounter); break;
    case 0xA5A50005: put32(d.data(), f.word5); break;
    case 0xA5A50006: put32(d.data(), f.word6); break;
    case 0xA5A50007: d[2] = f.ioByte2; d[3] = f.ioByte3; break;
    case 0xA5A50008:
      d[0] = uint8_t(f.roiHigh >> 8); d[1] = uint8_t(f.roiHigh);
      d[2] = uint8_t(f.roiLow >> 8); d[3] = uint8_t(f.roiLow);
      put32(d.data() + 4, f.roiWord1);
      break;
    case 0xA5A50009:
      // Two 12-bit values share d[1..3]; then 16 bits of height and 12 bits of width are packed by
      // nibbles into d[4..7].
      d[1] = uint8_t(f.value118 >> 4);
      d[2] = uint8_t((f.value118 & 0x0F) << 4 | (f.value116 >> 8 & 0x0F));
      d[3] = uint8_t(f.value116);
      d[4] = uint8_t(f.height >> 12 & 0x0F);
      d[5] = uint8_t(f.height >> 4);
      d[6] = uint8_t((f.height & 0x0F) << 4 | (f.width >> 8 & 0x0F));
      d[7] = uint8_t(f.width);
      break;
    default: break;
  }
  return d;
}

// The image chunk comes first, followed by each frame-info chunk in id order; the reserve assumes
// 16 bytes for each of nine small chunks.
std::vector<uint8_t> buildChunkPayload(const uint8_t* image, std::size_t imageSize, const FrameInfo& info) {
  std::vector<uint8_t> out;
  out.reserve(imageSize + kChunkTagSize + 9 * 16);
  wire::appendChunk(out, kChunkIdImage, image, imageSize);
  for (uint32_t id = kChunkIdFrameInfoFirst; id <= kChunkIdFrameInfoLast; ++id) {
    std::vector<uint8_t> d = frameInfoChunkData(id, info);
    wire::appendChunk(out, id, d.data(), d.size());
  }
  return out;
}

namespace {
// The byte size of each item, indexed by its bit number in the selection.
constexpr std::size_t kInfoItemBytes[9] = {4, 4, 4, 4, 8, 4, 4, 4, 8};
void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
// Rounds half away from zero: 2.5 gives 3, and -2.5 gives -3.
int32_t rounded(float v) { return int32_t(v < 0 ? v - 0.5f : v + 0.5f); }
}  // namespace

// Selected items are written back to back in bit order into an area zeroed first. Example: bits
// 0x3 need 4+4 = 8 bytes. A null or too-small image writes nothing and returns 0.
std::size_t embedFrameInfo(uint8_t* image, std::size_t size, uint32_t bits, const EmbeddedInfo& f) {
  std::size_t need = 0;
  for (uint32_t i = 0; i < 9; ++i)
    if (bits >> i & 1) need += kInfoItemBytes[i];
  if (!image || need > size) return 0;
  uint8_t* p = image;
  std::memset(p, 0, need);
  for (uint32_t i = 0; i < 9; ++i) {
    if (!(bits >> i & 1)) continue;
    switch (i) {
      case kInfoTimestamp: {
        // Nanoseconds are split into seconds modulo 32, 125 µs cycles, and a remainder scaled to
        // 0..3071. Example: 1.000250100 s gives 1 s, 2 cycles and offset 100*3072/125000 = 2.
        const uint64_t seconds = f.timestamp / 1000000000u, rest = f.timestamp % 1000000000u;
        const uint32_t cycles = uint32_t(rest / 125000u), offset = uint32_t(rest % 125000u * 3072u / 125000u);
        putLe32(p, uint32_t(seconds % 32) << 27 | (cycles & 0x1FFF) << 14 | (offset & 0x3FFF));
        break;
      }
      // Gain is stored in thousandths of a dB, so 6.2 dB is written as 6200; negative values are
      // stored as two's complement.
      case kInfoGain: putLe32(p, uint32_t(rounded(f.gainDb * 1000.0f))); break;
      case kInfoExposure: putLe32(p, uint32_t(rounded(f.exposureUs))); break;
      case kInfoFrameNumber: putLe32(p, f.frameNumber); break;
      case kInfoTriggerCount: putLe32(p, f.triggerCount); break;
      case kInfoLineStatus:
        p[0] = f.lineInput;
        p[1] = f.lineOutput;
        break;
      case kInfoRoi:
        // offsetX has its low bit forced to 1 and width has its low bit cleared; each 16-bit value
        // is little-endian.
        p[0] = uint8_t((f.offsetX & 0xFE) | 1);
        p[1] = uint8_t(f.offsetX >> 8);
        p[2] = uint8_t(f.offsetY);
        p[3] = uint8_t(f.offsetY >> 8);
        p[4] = uint8_t(f.width & 0xFE);
        p[5] = uint8_t(f.width >> 8);
        p[6] = uint8_t(f.height);
        p[7] = uint8_t(f.height >> 8);
        break;
      default: break;  // brightness and white balance: not measured here, zero
    }
    p += kInfoItemBytes[i];
  }
  return need;
}

}  // namespace lm::gigesim
