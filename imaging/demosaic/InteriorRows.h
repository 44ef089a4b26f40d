// Row geometry, working types and clamping shared by the interpolating kernels.
#ifndef LM_INTERIOR_ROWS_H
#define LM_INTERIOR_ROWS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "BayerSites.h"
#include "HotLoops.h"

namespace lmbcfa {

// Interior kept by the interpolating kernels: everything else is border band.
constexpr int kBand = 4;

// A row kind: green on even or odd columns, and whether the row's other colour is red.
struct RowKind {
  bool greenEven;
  bool red;
};

inline RowKind rowKind(int phase, int y) {
  const bool greenEven = siteAt(phase, y, 0) == kGreen;
  const Site other = siteAt(phase, y, greenEven ? 1 : 0);
  return RowKind{greenEven, other == kRed};
}

// Clamp to the maximum sample value and reduce to 8 bits (8-bit input has no shift).
template <typename T, typename V>
LM_INLINE uint8_t toByte(V v, int maxValue, int shift) {
  const V c = std::min(v, static_cast<V>(maxValue));
  if constexpr (std::is_same_v<T, uint8_t>) {
    (void)shift;
    return static_cast<uint8_t>(c);
  } else {
    return static_cast<uint8_t>(c >> shift);
  }
}

template <typename T, typename V>
LM_INLINE T clampTo(V v, int maxValue) {
  return static_cast<T>(std::min(v, static_cast<V>(maxValue)));
}

// Working integer type of a kernel: 16-bit lanes hold every intermediate of
// 8-bit input (at most 8 x 255 + 2 x 510), 16-bit input needs 32-bit lanes.
template <typename T>
using Acc = std::conditional_t<std::is_same_v<T, uint8_t>, int16_t, int32_t>;

}  // namespace lmbcfa

#endif
