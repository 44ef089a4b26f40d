// Half rows: an input row split once into its even and odd columns, so that
// each Bayer site kind is a contiguous run and each formula is evaluated only
// where it applies. For a row whose colour (non-green) sites have column parity
// p, colour site i is column 2i + p and green site j is column 2j + 1 - p.
#ifndef LM_HALF_ROWS_H
#define LM_HALF_ROWS_H

#include <cstddef>
#include <cstdint>

#include "HotLoops.h"
#include "PlanarInterleave.h"

namespace lmbcfa {

// Column-index offsets between the two halves of one row: the green half
// entry left of colour site i is at i + colourLeft, the colour half entry left
// of green site j at j + greenLeft (right neighbours one further).
struct HalfOffsets {
  int colourLeft, greenLeft;
};
inline HalfOffsets halfOffsets(int colourParity) {
  return colourParity == 0 ? HalfOffsets{-1, 0} : HalfOffsets{0, -1};
}

// First and last half index of the columns of one parity inside [xa, xb].
inline void halfRange(int parity, int xa, int xb, int& first, int& last) {
  first = (xa - parity + 1) / 2;
  last = (xb - parity) / 2;
}

template <typename T>
LM_INLINE void splitRow(const T* __restrict row, T* __restrict even, T* __restrict odd, int w) {
  const int pairs = w / 2;
  for (int i = 0; i < pairs; ++i) {
    even[i] = row[2 * i];
    odd[i] = row[2 * i + 1];
  }
  if (w & 1) even[pairs] = row[w - 1];
}

// Writes interior columns band .. w - band - 1 (band even) of one output row
// from the six half rows halves[parity * 3 + channel].
template <int CH>
LM_INLINE void emitInterior(uint8_t* const halves[6], uint8_t* outRow, int w, int band) {
  const int span = w - 2 * band;
  const uint8_t* const even[3] = {halves[0] + band / 2, halves[1] + band / 2, halves[2] + band / 2};
  const uint8_t* const odd[3] = {halves[3] + band / 2, halves[4] + band / 2, halves[5] + band / 2};
  if constexpr (CH == 3) interleaveHalvesRgb(even, odd, outRow + 3 * band, span / 2);
  else interleaveHalvesRgba(even, odd, outRow + 4 * band, span / 2);
  if (span & 1) {  // a lone last column is even
    const int x = w - band - 1;
    for (int c = 0; c < 3; ++c) outRow[CH * x + c] = halves[c][x / 2];
    if constexpr (CH == 4) outRow[4 * x + 3] = 0;
  }
}

}  // namespace lmbcfa

#endif
