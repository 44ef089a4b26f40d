// Row geometry shared by the interpolating kernels: which columns of a row are
// green, which colour the other columns carry, and how output bytes are formed.
#ifndef LM_INTERIOR_ROWS_H
#define LM_INTERIOR_ROWS_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "BayerSites.h"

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
template <typename T>
inline uint8_t toByte(int v, int maxValue, int shift) {
  const int c = v < maxValue ? v : maxValue;
  if constexpr (std::is_same_v<T, uint8_t>) {
    (void)shift;
    return static_cast<uint8_t>(c);
  } else {
    return static_cast<uint8_t>(c >> shift);
  }
}

template <typename T>
inline T clampTo(int v, int maxValue) {
  return static_cast<T>(v < maxValue ? v : maxValue);
}

// Calls body.template operator()<GreenEven, Red>() for the row kind, so each
// row loop is compiled with its colour layout fixed.
template <typename Body>
inline void dispatchRow(RowKind kind, Body&& body) {
  if (kind.greenEven) {
    if (kind.red) body(std::true_type{}, std::true_type{});
    else body(std::true_type{}, std::false_type{});
  } else {
    if (kind.red) body(std::false_type{}, std::true_type{});
    else body(std::false_type{}, std::false_type{});
  }
}

}  // namespace lmbcfa

#endif
