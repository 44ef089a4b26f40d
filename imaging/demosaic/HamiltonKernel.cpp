// Hamilton-Adams demosaic: green along the smaller gradient, then red and blue
// from colour differences against that green, then the border band.
//
// The green plane (scratch) holds green at every site of the rows the colour
// pass reads; the colour pass writes the output directly, which equals
// composing from separate red/blue planes.
#include <cstdlib>

#include "InteriorRows.h"
#include "LmImaging.h"

namespace lmbcfa {
namespace {

inline int iabs(int v) { return v < 0 ? -v : v; }
inline int nonNegative(int v) { return v < 0 ? 0 : v; }

// Picks the estimate along the smaller gradient, the >> 3 blend on a tie.
inline int directional(int gradA, int gradB, int alongA, int alongB, int sumBoth) {
  const int a = nonNegative(alongA) >> 2;
  const int b = nonNegative(alongB) >> 2;
  const int both = nonNegative(sumBoth) >> 3;
  return gradA < gradB ? a : (gradB < gradA ? b : both);
}

template <typename T, bool GreenEven>
void greenRow(const T* __restrict up2, const T* __restrict up, const T* __restrict row, const T* __restrict down,
              const T* __restrict down2, T* __restrict g, int x0, int x1, int maxValue) {
  auto greenSite = [&](int x) { g[x] = clampTo<T>(row[x], maxValue); };
  auto colourSite = [&](int x) {
    const int c2 = 2 * row[x];
    const int hLap = c2 - row[x - 2] - row[x + 2];
    const int vLap = c2 - up2[x] - down2[x];
    const int hSum = row[x - 1] + row[x + 1];
    const int vSum = up[x] + down[x];
    const int dH = iabs(hLap) + iabs(row[x - 1] - row[x + 1]);
    const int dV = iabs(vLap) + iabs(up[x] - down[x]);
    g[x] = clampTo<T>(directional(dH, dV, 2 * hSum + hLap, 2 * vSum + vLap, 2 * (hSum + vSum) + hLap + vLap),
                      maxValue);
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

template <typename T, int CH, bool GreenEven, bool Red>
void colourRow(const T* __restrict up, const T* __restrict row, const T* __restrict down, const T* __restrict gUp,
               const T* __restrict g, const T* __restrict gDown, uint8_t* __restrict out, int x0, int x1,
               int maxValue, int shift) {
  constexpr int own = Red ? 0 : 2;
  constexpr int other = Red ? 2 : 0;
  auto greenSite = [&](int x) {
    uint8_t* px = out + x * CH;
    const int c2 = 2 * row[x];
    px[1] = toByte<T>(row[x], maxValue, shift);
    px[own] = toByte<T>(nonNegative(2 * (row[x - 1] + row[x + 1]) + c2 - g[x - 1] - g[x + 1]) >> 2, maxValue, shift);
    px[other] = toByte<T>(nonNegative(2 * (up[x] + down[x]) + c2 - gUp[x] - gDown[x]) >> 2, maxValue, shift);
    if constexpr (CH == 4) px[3] = 0;
  };
  auto colourSite = [&](int x) {
    uint8_t* px = out + x * CH;
    const int g2 = 2 * g[x];
    const int lap1 = g2 - gUp[x - 1] - gDown[x + 1];  // NW - SE diagonal
    const int lap2 = g2 - gUp[x + 1] - gDown[x - 1];  // NE - SW diagonal
    const int sum1 = up[x - 1] + down[x + 1];
    const int sum2 = up[x + 1] + down[x - 1];
    const int d1 = iabs(lap1) + iabs(up[x - 1] - down[x + 1]);
    const int d2 = iabs(lap2) + iabs(up[x + 1] - down[x - 1]);
    px[own] = toByte<T>(row[x], maxValue, shift);
    px[1] = toByte<T>(g[x], maxValue, shift);
    px[other] = toByte<T>(directional(d1, d2, 2 * sum1 + lap1, 2 * sum2 + lap2, 2 * (sum1 + sum2) + lap1 + lap2),
                          maxValue, shift);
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
void hamilton(const T* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift, void* scratch,
              void (*band)(const T*, int, int, int, uint8_t*, int, int, T*, int)) {
  if (!in || !out || !scratch || w < 2 || h < 2) return;
  T* green = static_cast<T*>(scratch);
  const size_t stride = static_cast<size_t>(w);
  // Green one row and column beyond the kept interior, which the colour pass reads.
  const int gx0 = kBand - 2, gx1 = w - kBand;  // pairs start on an even column
  for (int y = kBand - 1; y <= h - kBand; ++y) {
    const T* row = in + y * stride;
    T* g = green + y * stride;
    dispatchRow(rowKind(phase, y), [&](auto greenEven, auto) {
      greenRow<T, decltype(greenEven)::value>(row - 2 * stride, row - stride, row, row + stride, row + 2 * stride, g,
                                              gx0, gx1, maxValue);
    });
  }
  for (int y = kBand; y <= h - kBand - 1; ++y) {
    const T* row = in + y * stride;
    const T* g = green + y * stride;
    uint8_t* o = out + y * stride * CH;
    dispatchRow(rowKind(phase, y), [&](auto greenEven, auto red) {
      colourRow<T, CH, decltype(greenEven)::value, decltype(red)::value>(
          row - stride, row, row + stride, g - stride, g, g + stride, o, kBand, w - kBand - 1, maxValue, shift);
    });
  }
  band(in, w, h, phase, out, maxValue, shift, green, kBand);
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
void LMBCFA_Hamilton_RGB_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, void* scratch) {
  lmbcfa::hamilton<uint8_t, 3>(in, w, h, phase, out, maxValue, 0, scratch, lmbcfa::band8rgb);
}
void LMBCFA_Hamilton_RGBA_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue,
                              void* scratch) {
  lmbcfa::hamilton<uint8_t, 4>(in, w, h, phase, out, maxValue, 0, scratch, lmbcfa::band8rgba);
}
void LMBCFA_Hamilton_RGB_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int bits,
                             void* scratch) {
  lmbcfa::hamilton<uint16_t, 3>(in, w, h, phase, out, maxValue, bits - 8, scratch, LMBCFA_Bounds_RGB_16U_OPT);
}
void LMBCFA_Hamilton_RGBA_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int bits,
                              void* scratch) {
  lmbcfa::hamilton<uint16_t, 4>(in, w, h, phase, out, maxValue, bits - 8, scratch, LMBCFA_Bounds_RGBA_16U_OPT);
}
}
