// Half rows of R, G, B bytes to packed 3- or 4-byte pixels, with vector paths
// where the processor has them.
#ifndef LM_PLANAR_INTERLEAVE_H
#define LM_PLANAR_INTERLEAVE_H

#include <cstdint>

namespace lmbcfa {

// Packed R, G, B pixels from half rows: pixel 2i takes (rEven, gEven, bEven)[i],
// pixel 2i + 1 (rOdd, gOdd, bOdd)[i], for i in [0, pairs).
void interleaveHalvesRgb(const uint8_t* const even[3], const uint8_t* const odd[3], uint8_t* out, int pairs);

// The same to 4-byte pixels R, G, B, 0.
void interleaveHalvesRgba(const uint8_t* const even[3], const uint8_t* const odd[3], uint8_t* out, int pairs);

}  // namespace lmbcfa

#endif
