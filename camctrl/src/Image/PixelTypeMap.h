// Camera pixel codes against the image-processing library's pixel types and the facts about a
// code the handle needs (bits per pixel, frame size).
#ifndef PIXELTYPEMAP_H
#define PIXELTYPEMAP_H

#include <cstdint>

#include "LmDeviceApi.h"
#include "LmImaging.h"
#include "LmPeerLimits.h"

namespace lmcc {

constexpr int32_t kNoImgProcType = -1;

// The image library's type for a camera code; kNoImgProcType for a code it cannot take.
int32_t ImgProcPixelType(uint64_t pixelType);

// As the image library's enumeration: a code it cannot take becomes its all-ones 31-bit value,
// which it refuses as unknown (-1 itself lies outside the enumeration's range).
inline _LM_PIXEL_TYPE_ ImgProcEnum(uint64_t pixelType) {
    const int32_t type = ImgProcPixelType(pixelType);
    return type == kNoImgProcType ? LM_PIXEL_TYPE_FORCE32 : static_cast<_LM_PIXEL_TYPE_>(type);
}

// Bits 16 to 23 of the code.
inline uint32_t PixelBits(uint64_t pixelType) { return static_cast<uint32_t>((pixelType >> 16) & 0xFF); }

// Bytes of one width x height frame of the code (rounded up to whole bytes).
inline uint64_t FrameBytes(uint64_t pixelType, uint32_t width, uint32_t height) {
    return (static_cast<uint64_t>(width) * height * PixelBits(pixelType) + 7) / 8;
}

// Bytes of a width x height image of bytesPerPixel bytes a pixel, in 64 bits so that a camera's
// geometry never wraps it; false when a buffer that large is not to be made from a camera's word
// (beyond one image buffer).
inline bool ImageBufferBytes(uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint64_t* bytes) {
    *bytes = static_cast<uint64_t>(width) * height * bytesPerPixel;
    return *bytes <= LM_MAX_IMAGE_BYTES;
}

}  // namespace lmcc

#endif
