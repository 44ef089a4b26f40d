// Planar R, G, B byte rows to packed 3-byte pixels, with a byte-shuffle path
// where the processor has one.
#ifndef LM_PLANAR_INTERLEAVE_H
#define LM_PLANAR_INTERLEAVE_H

#include <cstdint>

namespace lmbcfa {

// out[3i .. 3i+2] = r[i], g[i], b[i] for i in [0, n).
void interleaveRgb(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* out, int n);

// The same from half rows: pixel 2i takes (rEven, gEven, bEven)[i], pixel 2i + 1
// (rOdd, gOdd, bOdd)[i], for i in [0, pairs).
void interleaveHalvesRgb(const uint8_t* const even[3], const uint8_t* const odd[3], uint8_t* out, int pairs);

}  // namespace lmbcfa

#endif
