// Exact floor averages of bytes without widening, shared by the scalar and
// vector bilinear paths so both round the same way.
#ifndef LM_BYTE_AVERAGES_H
#define LM_BYTE_AVERAGES_H

#include <cstdint>

#include "HotLoops.h"

namespace lmbcfa {

// floor((a + b) / 2) = (a & b) + ((a ^ b) >> 1); a four-sample average is the
// average of two pair averages plus the carry both pairs lost.
LM_INLINE uint8_t floorAverage(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a & b) + ((a ^ b) >> 1)); }
LM_INLINE uint8_t floorAverage4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const uint8_t ab = floorAverage(a, b), cd = floorAverage(c, d);
  const uint8_t carry = static_cast<uint8_t>((a ^ b) & (c ^ d) & 1);
  return static_cast<uint8_t>(floorAverage(ab, cd) + ((ab ^ cd) & carry));
}

}  // namespace lmbcfa

#endif
