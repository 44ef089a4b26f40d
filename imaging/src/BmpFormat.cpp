/*
 * Builds bottom-up BMP files in a caller's buffer of at least fileSize bytes: writeHeaders fills
 * the little-endian file and info headers and, for 8 bits, a grey palette, then writeRows places
 * the pixel rows at pixelOffset, using the same layout helpers.
 */
#include "BmpFormat.h"

#include <cstring>

namespace lmimaging {
namespace bmp {
namespace {

void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void writeHeaders(uint8_t* out, uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
  std::memset(out, 0, kHeadersSize);
  out[0] = 'B';
  out[1] = 'M';
  put32(out + 2, static_cast<uint32_t>(fileSize(width, height, bitsPerPixel)));
  put32(out + 10, static_cast<uint32_t>(pixelOffset(bitsPerPixel)));
  uint8_t* info = out + kFileHeaderSize;
  put32(info + 0, kInfoHeaderSize);
  put32(info + 4, width);
  put32(info + 8, height);  // positive: rows run bottom-up
  put16(info + 12, 1);
  put16(info + 14, static_cast<uint16_t>(bitsPerPixel));
  if (bitsPerPixel == 8) {
    uint8_t* pal = out + kHeadersSize;
    for (int i = 0; i < 256; ++i) {
      // Entry i has blue, green and red all equal to i, so each 8-bit index is its own grey level.
      pal[4 * i + 0] = pal[4 * i + 1] = pal[4 * i + 2] = static_cast<uint8_t>(i);
      pal[4 * i + 3] = 0;
    }
  }
}

void writeRows(uint8_t* out, const uint8_t* src, uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
  const size_t rowBytes = static_cast<size_t>(width) * (bitsPerPixel / 8);
  const size_t stride = static_cast<size_t>(rowStride(width, bitsPerPixel));
  uint8_t* dst = out + pixelOffset(bitsPerPixel);
  for (uint32_t k = 0; k < height; ++k) {
    uint8_t* row = dst + k * stride;
    // Output row k takes source row height - 1 - k; at width 5 and 24 bits, 15 pixel bytes fill a
    // 16-byte stride and one padding byte is zeroed.
    std::memcpy(row, src + (static_cast<size_t>(height) - 1 - k) * rowBytes, rowBytes);
    std::memset(row + rowBytes, 0, stride - rowBytes);
  }
}

}  // namespace bmp
}  // namespace lmimaging
