// Baseline JPEG compression into a caller buffer through libjpeg. A libjpeg
// error comes back as a result code; it never ends the process.
#ifndef LM_JPEG_ENCODER_H
#define LM_JPEG_ENCODER_H

#include <cstdint>

namespace lmimaging {

struct JpegResult {
  uint32_t code;    // LM_MP_ result code
  uint64_t length;  // bytes of the compressed stream (also when it did not fit)
};

// components 1: grey; 3: bytes R, G, B. quality 50..99. The stream is written into `out` as it
// is made: a stream that does not fit leaves `out` holding its first outSize bytes.
JpegResult compressJpeg(const uint8_t* pixels, uint32_t width, uint32_t height, int components, uint32_t quality,
                        uint8_t* out, uint64_t outSize);

}  // namespace lmimaging

#endif
