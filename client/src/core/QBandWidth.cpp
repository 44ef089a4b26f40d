#include "QBandWidth.h"

#include <cstdint>

#include "QPixelFormatTable.h"

int QBandWidth::BitsPerPixel(int pixelSize, LmGvspPixelType type)
{
    if (pixelSize > 0) return pixelSize;
    const uint64_t code = static_cast<uint64_t>(type);
    if (code > UINT32_MAX) return 0;  // no format read (-1)
    return static_cast<int>((code >> 16) & 0xFF);
}

float QBandWidth::Mbps(int width, int height, float fps, int pixelSize, LmGvspPixelType type,
                       unsigned int frameLength)
{
    if (fps < 0) return kUnknown;  // no rate measured yet
    // A compressed frame's size is its length in bytes: 8 bits each, as for every other format.
    if (type == QPixelFormatTable::kJpegCode) return float(frameLength) * 8.0f * fps / 1000000.0f;
    const int bits = BitsPerPixel(pixelSize, type);
    if (bits <= 0) return kUnknown;
    return float(width) * fps * float(height) * float(bits) / 1000000.0f;
}
