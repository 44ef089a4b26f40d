/*
 * Maps each _LM_PIXEL_TYPE_ to the numbers the converter needs: frame byte counts, scaler bit
 * depth and scaler pixel format, Bayer phase and depth, and the demosaic format codes. Every
 * function is a pure switch or range test on the type value. The Bayer helpers rely on the 10-bit
 * and 12-bit Bayer types forming one contiguous range, with the 10-bit types first and the packed
 * forms at even values. bayerPhase gives the index that bayer12Unpacked and
 * demosaicDescriptorFormat look up.
 */
#include "PixelFormats.h"

namespace lmimaging {

uint64_t frameBytes(uint32_t type, uint64_t n) {
  switch (type) {
    case LM_PIXEL_MONO8:
    case LM_PIXEL_BAYGR8:
    case LM_PIXEL_BAYRG8:
    case LM_PIXEL_BAYGB8:
    case LM_PIXEL_BAYBG8:
    case LM_PIXEL_RGB8_PACKED:
      return n;
    case LM_PIXEL_MONO10_PACKED:
    case LM_PIXEL_MONO12_PACKED:
    case LM_PIXEL_YUV420P:
      // Two pixels share three bytes. Integer division drops the half byte of an odd count, so n =
      // 5 gives 7.
      return n * 3 / 2;
    case LM_PIXEL_RGB24:
    case LM_PIXEL_BGR24:
      return n * 3;
    case LM_PIXEL_RGBA32:
    case LM_PIXEL_BGRA32:
      return n * 4;
    case LM_PIXEL_MONO10:
    case LM_PIXEL_MONO12:
    case LM_PIXEL_YUV422_UYVY:
    case LM_PIXEL_YUV422_YUYV:
      return n * 2;
    default:
      // Covers every 10-bit and 12-bit Bayer type not listed above. A packed type with n = 4 gives
      // 6 bytes; an unpacked one gives 8.
      if (type >= LM_PIXEL_BAYGB10 && type <= LM_PIXEL_BAYGR12_PACKED) return isBayerPacked(type) ? n * 3 / 2 : n * 2;
      return 0;
  }
}

// Any type not listed gives 0, including Mono10 and Mono12 and the 10-bit Bayer types.
uint32_t scalerBits(uint32_t type) {
  switch (type) {
    case LM_PIXEL_MONO8:
    case LM_PIXEL_BAYGR8:
    case LM_PIXEL_BAYRG8:
    case LM_PIXEL_BAYGB8:
    case LM_PIXEL_BAYBG8:
    case LM_PIXEL_RGB8_PACKED:
      return 8;
    case LM_PIXEL_BAYGB12:
    case LM_PIXEL_BAYBG12:
    case LM_PIXEL_BAYRG12:
    case LM_PIXEL_BAYGR12:
    case LM_PIXEL_YUV422_UYVY:
    case LM_PIXEL_YUV422_YUYV:
      return 16;
    case LM_PIXEL_BAYGB12_PACKED:
    case LM_PIXEL_YUV420P:
      return 12;
    case LM_PIXEL_RGB24:
    case LM_PIXEL_BGR24:
      return 24;
    case LM_PIXEL_RGBA32:
    case LM_PIXEL_BGRA32:
      return 32;
    default:
      return 0;
  }
}

AVPixelFormat scalerFormat(uint32_t type) {
  switch (type) {
    case LM_PIXEL_MONO8: return AV_PIX_FMT_GRAY8;
    case LM_PIXEL_BAYGR8: return AV_PIX_FMT_BAYER_GRBG8;
    case LM_PIXEL_BAYRG8: return AV_PIX_FMT_BAYER_RGGB8;
    case LM_PIXEL_BAYGB8: return AV_PIX_FMT_BAYER_GBRG8;
    case LM_PIXEL_BAYBG8: return AV_PIX_FMT_BAYER_BGGR8;
    // The 12-bit unpacked Bayer types are two-byte little-endian words, so they map to the 16-bit
    // LE Bayer formats.
    case LM_PIXEL_BAYGB12: return AV_PIX_FMT_BAYER_GBRG16LE;
    case LM_PIXEL_BAYBG12: return AV_PIX_FMT_BAYER_BGGR16LE;
    case LM_PIXEL_BAYRG12: return AV_PIX_FMT_BAYER_RGGB16LE;
    case LM_PIXEL_BAYGR12: return AV_PIX_FMT_BAYER_GRBG16LE;
    case LM_PIXEL_YUV422_UYVY: return AV_PIX_FMT_UYVY422;
    case LM_PIXEL_YUV422_YUYV: return AV_PIX_FMT_YUYV422;
    case LM_PIXEL_RGB24: return AV_PIX_FMT_RGB24;
    case LM_PIXEL_YUV420P: return AV_PIX_FMT_YUV420P;
    case LM_PIXEL_RGB8_PACKED: return AV_PIX_FMT_RGB8;
    case LM_PIXEL_BGR24: return AV_PIX_FMT_BGR24;
    case LM_PIXEL_RGBA32: return AV_PIX_FMT_RGBA;
    default: return AV_PIX_FMT_NONE;
  }
}

// The phase is the index into the tables of bayer12Unpacked and demosaicDescriptorFormat.
int bayerPhase(uint32_t type) {
  switch (type) {
    case LM_PIXEL_BAYGR8: case LM_PIXEL_BAYGR10: case LM_PIXEL_BAYGR10_PACKED:
    case LM_PIXEL_BAYGR12: case LM_PIXEL_BAYGR12_PACKED:
      return 0;
    case LM_PIXEL_BAYGB8: case LM_PIXEL_BAYGB10: case LM_PIXEL_BAYGB10_PACKED:
    case LM_PIXEL_BAYGB12: case LM_PIXEL_BAYGB12_PACKED:
      return 1;
    case LM_PIXEL_BAYRG8: case LM_PIXEL_BAYRG10: case LM_PIXEL_BAYRG10_PACKED:
    case LM_PIXEL_BAYRG12: case LM_PIXEL_BAYRG12_PACKED:
      return 2;
    case LM_PIXEL_BAYBG8: case LM_PIXEL_BAYBG10: case LM_PIXEL_BAYBG10_PACKED:
    case LM_PIXEL_BAYBG12: case LM_PIXEL_BAYBG12_PACKED:
      return 3;
    default:
      return -1;
  }
}

int bayerBits(uint32_t type) {
  if (type >= LM_PIXEL_BAYGR8 && type <= LM_PIXEL_BAYBG8) return 8;
  if (type >= LM_PIXEL_BAYGB10 && type <= LM_PIXEL_BAYGR10_PACKED) return 10;
  if (type >= LM_PIXEL_BAYGB12 && type <= LM_PIXEL_BAYGR12_PACKED) return 12;
  return 0;
}

// Within the 10-bit and 12-bit Bayer range, an even type value means the packed form.
bool isBayerPacked(uint32_t type) {
  return type >= LM_PIXEL_BAYGB10 && type <= LM_PIXEL_BAYGR12_PACKED && (type % 2) == 0;
}

bool isBayer12Unpacked(uint32_t type) {
  return type == LM_PIXEL_BAYGB12 || type == LM_PIXEL_BAYBG12 || type == LM_PIXEL_BAYRG12 ||
         type == LM_PIXEL_BAYGR12;
}

uint32_t bayer12Unpacked(int phase) {
  static constexpr uint32_t kByPhase[4] = {LM_PIXEL_BAYGR12, LM_PIXEL_BAYGB12, LM_PIXEL_BAYRG12, LM_PIXEL_BAYBG12};
  // The mask keeps the index in 0..3, so a phase of -1 selects entry 3 (BG12).
  return kByPhase[phase & 3];
}

uint32_t demosaicFormat(uint32_t type) {
  // A bayerBits result of 8 or 0 both fall to code 5.
  switch (bayerBits(type)) {
    case 12: return 3;
    case 10: return 4;
    default: return 5;
  }
}

int32_t demosaicDescriptorFormat(uint32_t type) {
  const int bits = bayerBits(type);
  // A bits value of 10 or 12 guarantees a Bayer type, so bayerPhase below is never -1.
  if ((bits != 10 && bits != 12) || isBayerPacked(type)) return 1;
  // 300.. GR, RG, BG, GB for 10-bit; 304.. the same for 12-bit.
  static constexpr int32_t kOffsetByPhase[4] = {0, 3, 1, 2};
  // The table reorders phase order (GR, GB, RG, BG) into descriptor order (GR, RG, BG, GB). A
  // 12-bit RG type has phase 2, offset 1, and gives 305; a 10-bit GB type gives 303.
  return (bits == 10 ? 300 : 304) + kOffsetByPhase[bayerPhase(type)];
}

}  // namespace lmimaging
