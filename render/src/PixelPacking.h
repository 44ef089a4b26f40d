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

// A plane of nBytes-byte texels, nSrcWidth to a row, thinned to nDstWidth x nDstHeight texels:
// texel (x, y) of the result is texel (x * nStepX, y * nStepY) of the source, which the caller
// keeps inside the source plane.
void ReducePlane(const uint8_t* pSrc, unsigned int nSrcWidth, unsigned int nBytes, unsigned int nStepX,
                 unsigned int nStepY, uint8_t* pDst, unsigned int nDstWidth, unsigned int nDstHeight);

}  // namespace kvpixel
