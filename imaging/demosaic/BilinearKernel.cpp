// Bilinear demosaic: interior by neighbour averages, then the border band.
#include "InteriorRows.h"
#include "LmImaging.h"

namespace lmbcfa {
namespace {

template <typename T, int CH, bool GreenEven, bool Red>
void bilinearRow(const T* __restrict up, const T* __restrict row, const T* __restrict down, uint8_t* __restrict out,
                 int x0, int x1, int maxValue, int shift) {
  // Channel of the row's own non-green colour (carried left/right of a green
  // site) and of the other colour (up/down of a green site, diagonal of the own).
  constexpr int own = Red ? 0 : 2;
  constexpr int other = Red ? 2 : 0;
  auto greenSite = [&](int x) {
    uint8_t* px = out + x * CH;
    px[1] = toByte<T>(row[x], maxValue, shift);
    px[own] = toByte<T>((row[x - 1] + row[x + 1]) >> 1, maxValue, shift);
    px[other] = toByte<T>((up[x] + down[x]) >> 1, maxValue, shift);
    if constexpr (CH == 4) px[3] = 0;
  };
  auto colourSite = [&](int x) {
    uint8_t* px = out + x * CH;
    px[own] = toByte<T>(row[x], maxValue, shift);
    px[1] = toByte<T>((up[x] + down[x] + row[x - 1] + row[x + 1]) >> 2, maxValue, shift);
    px[other] = toByte<T>((up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1]) >> 2, maxValue, shift);
    if constexpr (CH == 4) px[3] = 0;
  };
  int x = x0;  // even
  for (; x + 1 <= x1; x += 2) {
    if constexpr (GreenEven) {
      greenSite(x);
      colourSite(x + 1);
    } else {
      colourSite(x);
      greenSite(x + 1);
    }
  }
  if (x <= x1) {
    if constexpr (GreenEven) greenSite(x);
    else colourSite(x);
  }
}

template <typename T, int CH>
void bilinear(const T* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift, void* scratch,
              void (*band)(const T*, int, int, int, uint8_t*, int, int, T*, int)) {
  if (!in || !out || w < 2 || h < 2) return;
  for (int y = kBand; y <= h - kBand - 1; ++y) {
    const T* row = in + static_cast<size_t>(y) * w;
    uint8_t* o = out + static_cast<size_t>(y) * w * CH;
    dispatchRow(rowKind(phase, y), [&](auto greenEven, auto red) {
      bilinearRow<T, CH, decltype(greenEven)::value, decltype(red)::value>(row - w, row, row + w, o, kBand,
                                                                            w - kBand - 1, maxValue, shift);
    });
  }
  band(in, w, h, phase, out, maxValue, shift, static_cast<T*>(scratch), kBand);
}

void band8rgb(const uint8_t* in, int w, int h, int p, uint8_t* out, int m, int, uint8_t* g, int k) {
  LMBCFA_Bounds_RGB_08U_OPT(in, w, h, p, out, m, g, k);
}
void band8rgba(const uint8_t* in, int w, int h, int p, uint8_t* out, int m, int, uint8_t* g, int k) {
  LMBCFA_Bounds_RGBA_08U_OPT(in, w, h, p, out, m, g, k);
}

}  // namespace
}  // namespace lmbcfa

extern "C" {
void LMBCFA_Bilinear_RGB_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, void* scratch) {
  lmbcfa::bilinear<uint8_t, 3>(in, w, h, phase, out, maxValue, 0, scratch, lmbcfa::band8rgb);
}
void LMBCFA_Bilinear_RGBA_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue,
                              void* scratch) {
  lmbcfa::bilinear<uint8_t, 4>(in, w, h, phase, out, maxValue, 0, scratch, lmbcfa::band8rgba);
}
void LMBCFA_Bilinear_RGB_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int bits,
                             void* scratch) {
  lmbcfa::bilinear<uint16_t, 3>(in, w, h, phase, out, maxValue, bits - 8, scratch, LMBCFA_Bounds_RGB_16U_OPT);
}
void LMBCFA_Bilinear_RGBA_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int bits,
                              void* scratch) {
  lmbcfa::bilinear<uint16_t, 4>(in, w, h, phase, out, maxValue, bits - 8, scratch, LMBCFA_Bounds_RGBA_16U_OPT);
}
}
