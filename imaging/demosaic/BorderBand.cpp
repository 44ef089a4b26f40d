// Border band: the outer `band` rows and columns filled by 2x2 block
// replication, where the interpolating kernels lack neighbours.
#include "BayerSites.h"
#include "LmImaging.h"

namespace lmbcfa {
namespace {

template <typename T, int CH>
void bounds(const T* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift, T* green, int band) {
  if (!in || !out || w < 2 || h < 2 || band <= 0) return;
  band += band & 1;
  const int bottomStart = std::max(h - band, 0);
  const int rightStart = std::max(w - band, 0);
  auto fillRow = [&](int y, int start) {
    const int y0 = blockStart(y, start, h);
    for (int x = 0; x < w; ++x)
      writeFromBlock<T, CH>(in, w, phase, y0, blockStart(x, 0, w), y, x, out, maxValue, shift, green);
  };
  for (int y = 0; y < std::min(band, h); ++y) fillRow(y, 0);
  for (int y = std::max(bottomStart, band); y < h; ++y) fillRow(y, bottomStart);
  for (int y = 0; y < h; ++y) {
    const int y0 = blockStart(y, 0, h);
    for (int x = 0; x < std::min(band, w); ++x)
      writeFromBlock<T, CH>(in, w, phase, y0, blockStart(x, 0, w), y, x, out, maxValue, shift, green);
    for (int x = std::max(rightStart, band); x < w; ++x)
      writeFromBlock<T, CH>(in, w, phase, y0, blockStart(x, rightStart, w), y, x, out, maxValue, shift, green);
  }
}

}  // namespace
}  // namespace lmbcfa

extern "C" {
void LMBCFA_Bounds_RGB_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int band) {
  lmbcfa::bounds<uint8_t, 3>(in, w, h, phase, out, maxValue, 0, nullptr, band);
}
void LMBCFA_Bounds_RGBA_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int band) {
  lmbcfa::bounds<uint8_t, 4>(in, w, h, phase, out, maxValue, 0, nullptr, band);
}
void LMBCFA_Bounds_RGB_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift,
                           int band) {
  lmbcfa::bounds<uint16_t, 3>(in, w, h, phase, out, maxValue, shift, nullptr, band);
}
void LMBCFA_Bounds_RGBA_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift,
                            int band) {
  lmbcfa::bounds<uint16_t, 4>(in, w, h, phase, out, maxValue, shift, nullptr, band);
}
void LMBCFA_Bounds_RGB_08U_OPT(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue,
                               uint8_t* green, int band) {
  lmbcfa::bounds<uint8_t, 3>(in, w, h, phase, out, maxValue, 0, green, band);
}
void LMBCFA_Bounds_RGBA_08U_OPT(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue,
                                uint8_t* green, int band) {
  lmbcfa::bounds<uint8_t, 4>(in, w, h, phase, out, maxValue, 0, green, band);
}
void LMBCFA_Bounds_RGB_16U_OPT(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift,
                               uint16_t* green, int band) {
  lmbcfa::bounds<uint16_t, 3>(in, w, h, phase, out, maxValue, shift, green, band);
}
void LMBCFA_Bounds_RGBA_16U_OPT(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift,
                                uint16_t* green, int band) {
  lmbcfa::bounds<uint16_t, 4>(in, w, h, phase, out, maxValue, shift, green, band);
}
}
