/*
 * Plain loops that convert pixel buffers: Bayer 8-bit, 10-bit and packed forms widened to 12-bit
 * words, Mono10 and Mono12 reduced to 8 bits, four-byte pixels cut to three, and red and blue
 * swapped in place. Words pass through putWord and getWord one byte at a time, so any alignment
 * works and the byte order is little-endian on every host. Source and destination are __restrict
 * and must not overlap. The caller sizes both buffers for n pixels.
 */
#include "PixelRoutines.h"

#include "HotLoops.h"

namespace lmimaging {
namespace {

LM_INLINE void putWord(uint8_t* dst, size_t i, unsigned v) {
  dst[2 * i] = static_cast<uint8_t>(v);
  dst[2 * i + 1] = static_cast<uint8_t>(v >> 8);
}
LM_INLINE unsigned getWord(const uint8_t* src, size_t i) { return src[2 * i] | (src[2 * i + 1] << 8); }

}  // namespace

LM_HOT_CLONES void bayer8ToBayer12(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst) {
  // The value is shifted left by 4: 255 becomes 0xFF0.
  for (size_t i = 0; i < n; ++i) putWord(dst, i, static_cast<unsigned>(src[i]) << 4);
}

LM_HOT_CLONES void bayer10ToBayer12(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst) {
  // The 0x3FF mask drops dirty high bits, so the word 0xFC01 becomes 1, then 4.
  for (size_t i = 0; i < n; ++i) putWord(dst, i, (getWord(src, i) & 0x3FF) << 2);
}

LM_HOT_CLONES void bayer12PackedToBayer12(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst) {
  // With an odd n, the last pixel is not written.
  for (size_t k = 0; k < n / 2; ++k) {
    const unsigned b0 = src[3 * k], b1 = src[3 * k + 1], b2 = src[3 * k + 2];
    // b0 holds pixel 0's high byte and b1's low nibble its low bits; b2 and b1's high nibble make
    // pixel 1. Bytes 12 34 56 give 0x124 and 0x563.
    putWord(dst, 2 * k, (b0 << 4) + (b1 & 0x0F));
    putWord(dst, 2 * k + 1, (b2 << 4) + (b1 >> 4));
  }
}

LM_HOT_CLONES void bayer10PackedToBayer12(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst) {
  for (size_t k = 0; k < n / 2; ++k) {
    const unsigned b0 = src[3 * k], b1 = src[3 * k + 1], b2 = src[3 * k + 2];
    // Bits 0-1 and 4-5 of b1 are the two pixels' low bits, placed so the result is the 10-bit
    // value times 4. Bytes FF 03 give 0xFFC.
    putWord(dst, 2 * k, (b0 << 4) + ((b1 & 0x03) << 2));
    putWord(dst, 2 * k + 1, (b2 << 4) + ((b1 & 0x30) >> 2));
  }
}

LM_HOT_CLONES void monoWordsToMono8(const uint8_t* __restrict src, size_t n, int shift, uint8_t* __restrict dst) {
  if (shift == 4) {
    // Both branches compute word >> shift; this one has the shift as a constant. For example,
    // 0x0ABC >> 4 gives 0xAB.
    for (size_t i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(getWord(src, i) >> 4);
  } else {
    for (size_t i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(getWord(src, i) >> shift);
  }
}

LM_HOT_CLONES void monoPackedToMono8(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst) {
  const size_t pairs = n / 2;
  for (size_t k = 0; k < pairs; ++k) {
    // Byte 1 of each group, which holds the low bits, is skipped.
    dst[2 * k] = src[3 * k];
    dst[2 * k + 1] = src[3 * k + 2];
  }
  if (n & 1) dst[n - 1] = src[3 * pairs];  // a lone last pixel: byte 0 of its group
}

LM_HOT_CLONES void rgbaToRgb24(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst) {
  for (size_t i = 0; i < n; ++i) {
    // Byte 3 (alpha) is dropped.
    dst[3 * i] = src[4 * i];
    dst[3 * i + 1] = src[4 * i + 1];
    dst[3 * i + 2] = src[4 * i + 2];
  }
}

LM_HOT_CLONES void bgraToRgb24(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst) {
  for (size_t i = 0; i < n; ++i) {
    dst[3 * i] = src[4 * i + 2];
    dst[3 * i + 1] = src[4 * i + 1];
    dst[3 * i + 2] = src[4 * i];
  }
}

LM_HOT_CLONES void swapRedBlue24(uint8_t* data, size_t n) {
  // Runs in place, so this routine takes one pointer and no __restrict.
  for (size_t i = 0; i < n; ++i) {
    const uint8_t r = data[3 * i];
    data[3 * i] = data[3 * i + 2];
    data[3 * i + 2] = r;
  }
}

}  // namespace lmimaging
