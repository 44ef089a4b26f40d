// Interior of the 8-bit bilinear kernel computed straight into packed pixels.
#ifndef LM_BILINEAR_ROWS_AVX2_H
#define LM_BILINEAR_ROWS_AVX2_H

#include <cstdint>

namespace lmbcfa {

// Rows and columns kBand .. size - kBand - 1 of 8-bit input whose maximum is
// 255 (so nothing needs a clamp), 32 pixels per step from the three input rows
// to 3- or 4-byte pixels, with no intermediate rows. Returns false, writing
// nothing, when the processor lacks AVX2; the caller then takes the portable path. 4-byte
// pixels get `alpha` as their fourth byte. Frames narrower than 8 + 32 columns take a
// per-pixel path whose 4-byte pixels have alpha 0.
bool bilinearInteriorBytesAvx2(const uint8_t* in, int w, int h, int phase, uint8_t* out, int channels,
                               uint8_t alpha = 0);

}  // namespace lmbcfa

#endif
