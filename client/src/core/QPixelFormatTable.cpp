/*
 * Maps a camera pixel type to what the camera object needs per frame. The type is compared as a
 * 64-bit code, either against single named types or against inclusive code ranges for the 8-bit,
 * packed and 16-bit mosaic families. FrameSizes derives grab and display bytes from width times
 * height and falls back to the payload size for types without a rule; it refuses sizes beyond
 * LM_MAX_IMAGE_BYTES. ImagingType, RenderFormat and DisplayConversionTarget each sort the same
 * families into their own targets.
 */
#include "QPixelFormatTable.h"

#include <algorithm>
#include <cstdint>

#include "LmPeerLimits.h"

namespace {

// Widening to 64 bits lets the range bounds be compared as plain unsigned numbers, whatever the
// enum's underlying type.
uint64_t Code(LmGvspPixelType type) { return static_cast<uint64_t>(type); }

// Both bounds are inclusive.
bool InRange(LmGvspPixelType type, uint64_t first, uint64_t last)
{
    return Code(type) >= first && Code(type) <= last;
}

bool IsBayer8(LmGvspPixelType t) { return InRange(t, 0x01080008u, 0x0108000Bu); }
bool IsBayerPacked(LmGvspPixelType t) { return InRange(t, 0x010C0026u, 0x010C002Du); }
bool IsBayer16(LmGvspPixelType t) { return InRange(t, 0x0110000Cu, 0x01100013u); }

}  // namespace

bool QPixelFormatTable::IsBayer(LmGvspPixelType type)
{
    // The fourth range counts as Bayer only here; FrameSizes, RenderFormat and
    // DisplayConversionTarget handle its types like any type outside the families.
    return IsBayer8(type) || IsBayerPacked(type) || IsBayer16(type) || InRange(type, 0x0110002Eu, 0x01100031u);
}

bool QPixelFormatTable::IsMonoHighBit(LmGvspPixelType type)
{
    return type == LM_GVSP_PIX_MONO10 || type == LM_GVSP_PIX_MONO12 || type == LM_GVSP_PIX_MONO10_PACKED ||
           type == LM_GVSP_PIX_MONO12_PACKED;
}

bool QPixelFormatTable::IsYuv422(LmGvspPixelType type)
{
    return type == LM_GVSP_PIX_YUV422_PACKED || type == LM_GVSP_PIX_YUV422_YUYV_PACKED;
}

bool QPixelFormatTable::FrameSizes(LmGvspPixelType type, int width, int height, long long payloadSize,
                                   unsigned int& grabSize, unsigned int& displaySize, unsigned long long* pRefused)
{
    if (pRefused) *pRefused = 0;
    // Negative dimensions count as zero, which gives sizes of 0 and a true result. The 64-bit
    // product keeps a 65536 x 65536 frame, 4294967296 pixels, from wrapping before the bound
    // check.
    const uint64_t pixels = uint64_t(width > 0 ? width : 0) * uint64_t(height > 0 ? height : 0);
    uint64_t grab = 0;
    uint64_t display = 0;
    if (type == LM_GVSP_PIX_MONO8) {
        grab = display = pixels;
    } else if (IsBayer8(type)) {
        grab = pixels;
        // Four display bytes per pixel match the RGBA render format: a 1920 x 1080 frame grabs
        // 2073600 bytes and shows 8294400.
        display = 4 * pixels;
    } else if (type == LM_GVSP_PIX_MONO10_PACKED || type == LM_GVSP_PIX_MONO12_PACKED) {
        // Three bytes per two pixels, rounded down: 1920 x 1080 gives 3110400, and 3 pixels give
        // 4.
        grab = display = 3 * pixels / 2;
    } else if (IsBayerPacked(type)) {
        grab = 3 * pixels / 2;
        display = 4 * pixels;
    } else if (type == LM_GVSP_PIX_MONO10 || type == LM_GVSP_PIX_MONO12 || IsYuv422(type)) {
        grab = 3 * pixels;
        display = 4 * pixels;
    } else if (IsBayer16(type)) {
        grab = 2 * pixels;
        display = 4 * pixels;
    } else if (type == LM_GVSP_PIX_RGB8_PACKED || type == kJpegCode) {
        grab = display = 3 * pixels;
    } else {
        // A negative payload size means unknown, so nothing can be derived, and *pRefused stays 0.
        if (payloadSize < 0) return false;
        grab = display = uint64_t(payloadSize);
    }
    // Sizes the camera declares: nothing is allocated from one beyond the bound.
    if (grab > LM_MAX_IMAGE_BYTES || display > LM_MAX_IMAGE_BYTES) {
        // Reports the larger of the two sizes; grabSize and displaySize keep their old values.
        if (pRefused) *pRefused = std::max(grab, display);
        return false;
    }
    grabSize = static_cast<unsigned int>(grab);
    displaySize = static_cast<unsigned int>(display);
    return true;
}

_LM_PIXEL_TYPE_ QPixelFormatTable::ImagingType(LmGvspPixelType type)
{
    // Every type not listed maps to the library's 8-bit mono, including MONO8, JPEG and any other
    // unknown code.
    switch (Code(type)) {
    case LM_GVSP_PIX_MONO10: return LM_PIXEL_MONO10;
    case LM_GVSP_PIX_MONO12: return LM_PIXEL_MONO12;
    case LM_GVSP_PIX_MONO10_PACKED: return LM_PIXEL_MONO10_PACKED;
    case LM_GVSP_PIX_MONO12_PACKED: return LM_PIXEL_MONO12_PACKED;
    case LM_GVSP_PIX_BAYGR8: return LM_PIXEL_BAYGR8;
    case LM_GVSP_PIX_BAYRG8: return LM_PIXEL_BAYRG8;
    case LM_GVSP_PIX_BAYGB8: return LM_PIXEL_BAYGB8;
    case LM_GVSP_PIX_BAYBG8: return LM_PIXEL_BAYBG8;
    case LM_GVSP_PIX_BAYGB10: return LM_PIXEL_BAYGB10;
    case LM_GVSP_PIX_BAYGB10_PACKED: return LM_PIXEL_BAYGB10_PACKED;
    case LM_GVSP_PIX_BAYBG10: return LM_PIXEL_BAYBG10;
    case LM_GVSP_PIX_BAYBG10_PACKED: return LM_PIXEL_BAYBG10_PACKED;
    case LM_GVSP_PIX_BAYRG10: return LM_PIXEL_BAYRG10;
    case LM_GVSP_PIX_BAYRG10_PACKED: return LM_PIXEL_BAYRG10_PACKED;
    case LM_GVSP_PIX_BAYGR10: return LM_PIXEL_BAYGR10;
    case LM_GVSP_PIX_BAYGR10_PACKED: return LM_PIXEL_BAYGR10_PACKED;
    case LM_GVSP_PIX_BAYGB12: return LM_PIXEL_BAYGB12;
    case LM_GVSP_PIX_BAYGB12_PACKED: return LM_PIXEL_BAYGB12_PACKED;
    case LM_GVSP_PIX_BAYBG12: return LM_PIXEL_BAYBG12;
    case LM_GVSP_PIX_BAYBG12_PACKED: return LM_PIXEL_BAYBG12_PACKED;
    case LM_GVSP_PIX_BAYRG12: return LM_PIXEL_BAYRG12;
    case LM_GVSP_PIX_BAYRG12_PACKED: return LM_PIXEL_BAYRG12_PACKED;
    case LM_GVSP_PIX_BAYGR12: return LM_PIXEL_BAYGR12;
    case LM_GVSP_PIX_BAYGR12_PACKED: return LM_PIXEL_BAYGR12_PACKED;
    case LM_GVSP_PIX_YUV422_PACKED: return LM_PIXEL_YUV422_UYVY;
    case LM_GVSP_PIX_YUV422_YUYV_PACKED: return LM_PIXEL_YUV422_YUYV;
    case LM_GVSP_PIX_RGB8_PACKED: return LM_PIXEL_RGB24;
    default: return LM_PIXEL_MONO8;
    }
}

bool QPixelFormatTable::RenderFormat(LmGvspPixelType type, tagKVPixelFormat& format)
{
    // Mono types with 10 or 12 bits are shown as 8-bit mono.
    if (type == LM_GVSP_PIX_MONO8 || IsMonoHighBit(type)) {
        format = KV_PIXEL_FORMAT_MONO8;
        return true;
    }
    // 8-bit mosaics are demosaiced straight into four-byte texels, which software GL copies
    // as they are; three-byte texels it would convert one by one.
    if (IsBayer8(type)) {
        format = KV_PIXEL_FORMAT_RGBA;
        return true;
    }
    if (IsBayerPacked(type) || IsBayer16(type) || IsYuv422(type) ||
        type == LM_GVSP_PIX_RGB8_PACKED || type == kJpegCode) {
        format = KV_PIXEL_FORMAT_RGB24;
        return true;
    }
    // An unknown type leaves format untouched.
    return false;
}

int QPixelFormatTable::DisplayConversionTarget(LmGvspPixelType type)
{
    // 32 is not an image library type; it selects the Bayer path. The other returns are image
    // library type values.
    if (IsBayer8(type) || IsBayerPacked(type) || IsBayer16(type)) return 32;
    if (IsYuv422(type) || type == LM_GVSP_PIX_RGB8_PACKED || type == kJpegCode) return LM_PIXEL_RGB24;
    return LM_PIXEL_MONO8;
}
