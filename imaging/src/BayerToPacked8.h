// 8-bit Bayer to packed RGB 24, BGR 24 or RGBA 32 with exactly the bytes the scaler's Bayer
// input gives at unchanged size: on rows and columns 2 .. size - 3 bilinear interpolation with
// floor averages; on the two outer rows and columns each 2 x 2 cell spreads its own samples
// over its four pixels (red and blue everywhere, green sites keep theirs, red and blue sites
// take the floor average of the cell's two greens). RGBA gets alpha 255.
#ifndef LM_BAYER_TO_PACKED8_H
#define LM_BAYER_TO_PACKED8_H

#include <cstdint>

namespace lmimaging {

enum class PackedOrder { kRgb24, kBgr24, kRgba32 };

// w and h even and at least 2; phase as the demosaic library numbers it (0 GR, 1 GB, 2 RG,
// 3 BG); dst holds w * h pixels of the order's size.
void bayer8ToPacked(const uint8_t* src, int w, int h, int phase, uint8_t* dst, PackedOrder order);

}  // namespace lmimaging

#endif
