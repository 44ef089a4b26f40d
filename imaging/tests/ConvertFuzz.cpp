// Random records against LM_MP_ConvertPixelType and LM_MP_SaveImage: sizes,
// types and lengths come from the input, every buffer is exactly as long as
// the record says, so any over-read or over-write trips the sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "LmImaging.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  // Builds a big-endian value from the next bytes. After the input ends it reads zeros, so a
  // record is always complete: a lone 0x01 read with take(2) gives 0x0100.
  uint32_t take(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      v = (v << 8) | (size ? *data : 0);
      if (size) {
        ++data;
        --size;
      }
    }
    return v;
  }
};

void* handle() {
  // A static local, so one handle serves every input and the state left by one run carries into
  // the next.
  static void* h = LM_MP_CreateHandle();
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  // Sizes run 0..79, zero included. Types run 0..35, so the values past the last type are covered.
  const uint16_t w = static_cast<uint16_t>(in.take(1) % 80), h = static_cast<uint16_t>(in.take(1) % 80);
  const uint32_t src = in.take(1) % 36, dst = in.take(1) % 36;
  const bool save = in.take(1) & 1;
  // Lengths are drawn independently of width, height and type, so lengths that do not match the
  // frame are exercised.
  const uint32_t srcLen = in.take(2) % 32768, dstLen = in.take(2) % 32768;
  std::vector<uint8_t> source(srcLen), out(dstLen);
  for (auto& b : source) b = static_cast<uint8_t>(in.take(1));
  if (save) {
    _LM_IMG_CONVERT_PARAM_ p{};
    p.enInputPixelType = static_cast<_LM_PIXEL_TYPE_>(src);
    // An empty vector is passed as nullptr.
    p.pInputData = source.empty() ? nullptr : source.data();
    p.nInputDataLen = srcLen;
    p.nWidth = w;
    p.nHeight = h;
    p.enImageType = dst % 3;
    p.pOutputBuffer = out.empty() ? nullptr : out.data();
    p.nOutputBufferSize = dstLen;
    // The quality runs 45..80, so values below 50 are included.
    p.nJpgQuality = 45 + dst;
    LM_MP_SaveImage(handle(), &p);
  } else {
    _LM_PIXEL_CONVERT_PARAM_ p{};
    p.nWidth = w;
    p.nHeight = h;
    p.enSrcPixelType = static_cast<_LM_PIXEL_TYPE_>(src);
    p.pSrcData = source.empty() ? nullptr : source.data();
    p.nSrcDataLen = srcLen;
    p.enDstPixelType = static_cast<_LM_PIXEL_TYPE_>(dst);
    p.pDstBuffer = out.empty() ? nullptr : out.data();
    p.nDstBufferSize = dstLen;
    LM_MP_ConvertPixelType(handle(), &p);
  }
  // The result code is ignored; only memory errors count.
  return 0;
}
