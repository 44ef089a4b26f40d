// Nearest-neighbour demosaic: 2x2 block replication over the whole frame.
#include "BayerSites.h"
#include "LmImaging.h"

namespace lmbcfa {
namespace {

// For each 2 x 2 block, red and blue are copied to all four pixels, greenTop to both top pixels
// and greenBottom to both bottom pixels, and RGBA alpha is set to 0. Example: a 12-bit red of 4095
// shifted right by 4 gives 255.
template <typename T, int CH>
void nearest(const T* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift) {
  // Frames smaller than 2 x 2, or calls without buffers, are left untouched.
  if (!in || !out || w < 2 || h < 2) return;
  // The loops cover whole blocks only. Example: for w = 5 they pair columns 0-1 and 2-3, which
  // leaves column 4 to the pass below.
  for (int y0 = 0; y0 + 1 < h; y0 += 2) {
    uint8_t* top = out + static_cast<size_t>(y0) * w * CH;
    uint8_t* bottom = top + static_cast<size_t>(w) * CH;
    for (int x0 = 0; x0 + 1 < w; x0 += 2) {
      const BlockColours c = blockColours(in, w, phase, y0, x0, maxValue);
      for (int dx = 0; dx < 2; ++dx) {
        uint8_t* t = top + (x0 + dx) * CH;
        uint8_t* b = bottom + (x0 + dx) * CH;
        t[0] = b[0] = static_cast<uint8_t>(c.red >> shift);
        t[1] = static_cast<uint8_t>(c.greenTop >> shift);
        b[1] = static_cast<uint8_t>(c.greenBottom >> shift);
        t[2] = b[2] = static_cast<uint8_t>(c.blue >> shift);
        if (CH == 4) t[3] = b[3] = 0;
      }
    }
  }
  // A last odd column or row repeats the block next to it, so no pixel keeps stale bytes.
  if (w & 1)
    for (int y = 0; y < h; ++y)
      writeFromBlock<T, CH>(in, w, phase, blockStart(y, 0, h), w - 2, y, w - 1, out, maxValue, shift, nullptr);
  // The last row reads the block that starts at row h - 2. When both sides are odd, the corner
  // pixel is written by both passes and this pass writes it last.
  if (h & 1)
    for (int x = 0; x < w; ++x)
      writeFromBlock<T, CH>(in, w, phase, h - 2, blockStart(x, 0, w), h - 1, x, out, maxValue, shift, nullptr);
}

}  // namespace
}  // namespace lmbcfa

extern "C" {
// Each entry point fixes the sample type and channel count; the 8-bit forms pass a shift of 0.
void LMBCFA_Nearest_RGB_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue) {
  lmbcfa::nearest<uint8_t, 3>(in, w, h, phase, out, maxValue, 0);
}
void LMBCFA_Nearest_RGBA_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue) {
  lmbcfa::nearest<uint8_t, 4>(in, w, h, phase, out, maxValue, 0);
}
void LMBCFA_Nearest_RGB_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift) {
  lmbcfa::nearest<uint16_t, 3>(in, w, h, phase, out, maxValue, shift);
}
void LMBCFA_Nearest_RGBA_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift) {
  lmbcfa::nearest<uint16_t, 4>(in, w, h, phase, out, maxValue, shift);
}
}
