// Row geometry and helpers shared by the interpolating kernels.
//
// Row kinds, clamping and per-column site masks shared by the kernels.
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

// Calls body(greenEven, red) with both as compile-time constants.
template <typename Body>
LM_INLINE void dispatchRow(RowKind kind, Body&& body) {
  if (kind.greenEven) {
    if (kind.red) body(std::true_type{}, std::true_type{});
    else body(std::true_type{}, std::false_type{});
  } else {
    if (kind.red) body(std::false_type{}, std::true_type{});
    else body(std::false_type{}, std::false_type{});
  }
}

// Working integer type of a kernel: 16-bit lanes hold every intermediate of
// 8-bit input (at most 8 x 255 + 2 x 510), 16-bit input needs 32-bit lanes.
template <typename T>
using Acc = std::conditional_t<std::is_same_v<T, uint8_t>, int16_t, int32_t>;

// All ones where column x is a colour (non-green) site, else zero; an integer
// mask keeps the per-column choice a vector blend.
template <bool GreenEven, typename A>
LM_INLINE A colourMask(int x) {
  return static_cast<A>(-static_cast<A>((x + (GreenEven ? 0 : 1)) & 1));
}

template <typename A>
LM_INLINE A pick(A colourSites, A atGreen, A atColour) {
  return static_cast<A>((atGreen & ~colourSites) | (atColour & colourSites));
}

}  // namespace lmbcfa

#endif
