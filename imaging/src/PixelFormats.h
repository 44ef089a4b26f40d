// What the converter knows about each _LM_PIXEL_TYPE_: frame sizes, scaler
// bit counts and formats, Bayer patterns and demosaic parameters.
#ifndef LM_PIXEL_FORMATS_H
#define LM_PIXEL_FORMATS_H

#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "LmImaging.h"

namespace lmimaging {

// Bytes of a frame of n pixels as the size query answers it; 0 for an unknown type.
uint64_t frameBytes(uint32_t type, uint64_t n);

// Bits per pixel on the scaler path; 0 when the type cannot be a scaler input or output.
uint32_t scalerBits(uint32_t type);

// Scaler pixel format, or AV_PIX_FMT_NONE.
AVPixelFormat scalerFormat(uint32_t type);

// Bayer pattern of a 10/12-bit (packed or unpacked) or 8-bit Bayer type: the
// demosaic phase 0 GR, 1 GB, 2 RG, 3 BG; -1 for other types.
int bayerPhase(uint32_t type);
int bayerBits(uint32_t type);  // 8, 10, 12, or 0
bool isBayerPacked(uint32_t type);
bool isBayer12Unpacked(uint32_t type);
uint32_t bayer12Unpacked(int phase);  // the 12-bit unpacked type of a pattern

// Demosaic input format code (12-bit to RGBA = 3, 10-bit to RGBA = 4, 8-bit to RGBA = 5;
// the RGB forms are 3 lower)
// and image-descriptor format (300..307, 1 otherwise).
uint32_t demosaicFormat(uint32_t type);
int32_t demosaicDescriptorFormat(uint32_t type);

}  // namespace lmimaging

#endif
