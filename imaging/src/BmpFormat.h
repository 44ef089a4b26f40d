// BMP file layout: sizes and header bytes of bottom-up 8-, 24- and 32-bit bitmaps.
#ifndef LM_BMP_FORMAT_H
#define LM_BMP_FORMAT_H

#include <cstdint>

namespace lmimaging {
namespace bmp {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;  // 54
constexpr uint32_t kGreyPaletteSize = 256 * 4;

inline uint64_t rowStride(uint32_t width, uint32_t bitsPerPixel) {
  return (static_cast<uint64_t>(width) * (bitsPerPixel / 8) + 3) & ~uint64_t{3};
}

inline uint64_t pixelOffset(uint32_t bitsPerPixel) {
  return kHeadersSize + (bitsPerPixel == 8 ? kGreyPaletteSize : 0);
}

inline uint64_t fileSize(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
  return pixelOffset(bitsPerPixel) + rowStride(width, bitsPerPixel) * height;
}

// Writes the file and info headers (and the grey palette for 8 bits) at out.
void writeHeaders(uint8_t* out, uint32_t width, uint32_t height, uint32_t bitsPerPixel);

// Copies rows bottom-up from packed source rows of width * bytesPerPixel bytes,
// zeroing each row's padding.
void writeRows(uint8_t* out, const uint8_t* src, uint32_t width, uint32_t height, uint32_t bitsPerPixel);

}  // namespace bmp
}  // namespace lmimaging

#endif
