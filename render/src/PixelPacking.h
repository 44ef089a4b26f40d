// Frame bytes repacked into the texel layout the GL takes without converting
// them itself: four bytes per pixel, B, G, R, A in memory (GL_BGRA with
// GL_UNSIGNED_INT_8_8_8_8_REV), the way software GL keeps its textures.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kvpixel {

// n pixels of R, G, B bytes to n four-byte pixels B, G, R, 255.
void Rgb24ToBgra(const uint8_t* pSrc, size_t n, uint8_t* pDst);

// n pixels of R, G, B, A bytes to n four-byte pixels B, G, R, A.
void RgbaToBgra(const uint8_t* pSrc, size_t n, uint8_t* pDst);

}  // namespace kvpixel
