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

template <typename A>
LM_INLINE A iabs(A v) {
  return static_cast<A>(v < 0 ? -v : v);
}
template <typename A>
LM_INLINE A nonNegative(A v) {
  return std::max(v, static_cast<A>(0));
}

// The estimate along the smaller gradient, the >> 3 blend of both on a tie.
template <typename A>
LM_INLINE A directional(A gradA, A gradB, A alongA, A alongB, A sumBoth) {
  const A a = static_cast<A>(nonNegative(alongA) >> 2);
  const A b = static_cast<A>(nonNegative(alongB) >> 2);
  const A both = static_cast<A>(nonNegative(sumBoth) >> 3);
  return gradA < gradB ? a : (gradB < gradA ? b : both);
}

// Green at every column of a row: the sample at green sites, the
// Hamilton-Adams estimate at red and blue sites.
template <typename T, bool GreenEven>
LM_INLINE void greenRow(const T* __restrict up2, const T* __restrict up, const T* __restrict row,
                        const T* __restrict down, const T* __restrict down2, T* __restrict g, int x0, int x1,
                        int maxValue) {
  using A = Acc<T>;
LM_IVDEP
  for (int x = x0; x <= x1; ++x) {
    const A c = row[x], w = row[x - 1], e = row[x + 1], n = up[x], s = down[x];
    const A c2 = static_cast<A>(2 * c);
    const A hLap = static_cast<A>(c2 - row[x - 2] - row[x + 2]);
    const A vLap = static_cast<A>(c2 - up2[x] - down2[x]);
    const A hSum = static_cast<A>(w + e), vSum = static_cast<A>(n + s);
    const A dH = static_cast<A>(iabs(hLap) + iabs(static_cast<A>(w - e)));
    const A dV = static_cast<A>(iabs(vLap) + iabs(static_cast<A>(n - s)));
    const A estimate = directional(dH, dV, static_cast<A>(2 * hSum + hLap), static_cast<A>(2 * vSum + vLap),
                                   static_cast<A>(2 * (hSum + vSum) + hLap + vLap));
    g[x] = clampTo<T>(pick(colourMask<GreenEven, A>(x), c, estimate), maxValue);
  }
}

// Output colours of a row from the raw rows and the green plane.
template <typename T, bool GreenEven, bool Red>
LM_INLINE void colourRow(const T* __restrict up, const T* __restrict row, const T* __restrict down,
                         const T* __restrict gUp, const T* __restrict g, const T* __restrict gDown,
                         uint8_t* __restrict r, uint8_t* __restrict gOut, uint8_t* __restrict b, int x0, int x1,
                         int maxValue, int shift) {
  using A = Acc<T>;
  uint8_t* __restrict own = Red ? r : b;
  uint8_t* __restrict other = Red ? b : r;
LM_IVDEP
  for (int x = x0; x <= x1; ++x) {
    const A c = row[x], gc = g[x];
    const A c2 = static_cast<A>(2 * c);
    // Green sites: the colours beside and above/below, corrected by green.
    const A beside = static_cast<A>(nonNegative(static_cast<A>(2 * (row[x - 1] + row[x + 1]) + c2 - g[x - 1] - g[x + 1])) >> 2);
    const A above = static_cast<A>(nonNegative(static_cast<A>(2 * (up[x] + down[x]) + c2 - gUp[x] - gDown[x])) >> 2);
    // Colour sites: the other colour from the diagonals along the smaller gradient.
    const A g2 = static_cast<A>(2 * gc);
    const A lap1 = static_cast<A>(g2 - gUp[x - 1] - gDown[x + 1]);  // NW - SE
    const A lap2 = static_cast<A>(g2 - gUp[x + 1] - gDown[x - 1]);  // NE - SW
    const A sum1 = static_cast<A>(up[x - 1] + down[x + 1]);
    const A sum2 = static_cast<A>(up[x + 1] + down[x - 1]);
    const A d1 = static_cast<A>(iabs(lap1) + iabs(static_cast<A>(up[x - 1] - down[x + 1])));
    const A d2 = static_cast<A>(iabs(lap2) + iabs(static_cast<A>(up[x + 1] - down[x - 1])));
    const A diagonal = directional(d1, d2, static_cast<A>(2 * sum1 + lap1), static_cast<A>(2 * sum2 + lap2),
                                   static_cast<A>(2 * (sum1 + sum2) + lap1 + lap2));
    const A colour = colourMask<GreenEven, A>(x);
    gOut[x] = toByte<T>(pick(colour, c, gc), maxValue, shift);
    own[x] = toByte<T>(pick(colour, beside, c), maxValue, shift);
    other[x] = toByte<T>(pick(colour, above, diagonal), maxValue, shift);
  }
}

// Green one row and column beyond the kept interior (rows 3 .. h-4), which the
// colour pass reads; then the colours of rows 4 .. h-5, columns 4 .. w-5. The
// planar row buffers sit past the green plane, where the red/blue plane would.
template <typename T, int CH>
LM_INLINE void hamiltonInterior(const T* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift,
                                void* scratch) {
  T* green = static_cast<T*>(scratch);
  const size_t stride = static_cast<size_t>(w);
  const size_t planeBytes = (2 * stride * h + 127) & ~size_t{127};
  uint8_t* r = static_cast<uint8_t*>(scratch) + planeBytes;
  uint8_t* g = r + w;
  uint8_t* b = g + w;
  for (int y = kBand - 1; y <= h - kBand; ++y) {
    const T* row = in + y * stride;
    dispatchRow(rowKind(phase, y), [&](auto greenEven, auto) {
      greenRow<T, decltype(greenEven)::value>(row - 2 * stride, row - stride, row, row + stride, row + 2 * stride,
                                              green + y * stride, kBand - 2, w - kBand, maxValue);
    });
  }
  const int x0 = kBand, x1 = w - kBand - 1;
  for (int y = kBand; y <= h - kBand - 1; ++y) {
    const T* row = in + y * stride;
    const T* gRow = green + y * stride;
    dispatchRow(rowKind(phase, y), [&](auto greenEven, auto red) {
      colourRow<T, decltype(greenEven)::value, decltype(red)::value>(row - stride, row, row + stride, gRow - stride,
                                                                     gRow, gRow + stride, r, g, b, x0, x1,
                                                                     maxValue, shift);
    });
    interleave<CH>(r, g, b, out + y * stride * CH, x0, x1);
  }
}

LM_HOT_CLONES void interior8rgb(const uint8_t* in, int w, int h, int p, uint8_t* out, int m, void* s) {
  hamiltonInterior<uint8_t, 3>(in, w, h, p, out, m, 0, s);
}
LM_HOT_CLONES void interior8rgba(const uint8_t* in, int w, int h, int p, uint8_t* out, int m, void* s) {
  hamiltonInterior<uint8_t, 4>(in, w, h, p, out, m, 0, s);
}
LM_HOT_CLONES void interior16rgb(const uint16_t* in, int w, int h, int p, uint8_t* out, int m, int sh, void* s) {
  hamiltonInterior<uint16_t, 3>(in, w, h, p, out, m, sh, s);
}
LM_HOT_CLONES void interior16rgba(const uint16_t* in, int w, int h, int p, uint8_t* out, int m, int sh, void* s) {
  hamiltonInterior<uint16_t, 4>(in, w, h, p, out, m, sh, s);
}

bool usable(const void* in, int w, int h, const void* out, const void* scratch) {
  return in && out && scratch && w >= 2 && h >= 2;
}

}  // namespace
}  // namespace lmbcfa

extern "C" {
void LMBCFA_Hamilton_RGB_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, void* scratch) {
  if (!lmbcfa::usable(in, w, h, out, scratch)) return;
  lmbcfa::interior8rgb(in, w, h, phase, out, maxValue, scratch);
  LMBCFA_Bounds_RGB_08U_OPT(in, w, h, phase, out, maxValue, static_cast<uint8_t*>(scratch), lmbcfa::kBand);
}
void LMBCFA_Hamilton_RGBA_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue,
                              void* scratch) {
  if (!lmbcfa::usable(in, w, h, out, scratch)) return;
  lmbcfa::interior8rgba(in, w, h, phase, out, maxValue, scratch);
  LMBCFA_Bounds_RGBA_08U_OPT(in, w, h, phase, out, maxValue, static_cast<uint8_t*>(scratch), lmbcfa::kBand);
}
void LMBCFA_Hamilton_RGB_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int bits,
                             void* scratch) {
  if (!lmbcfa::usable(in, w, h, out, scratch)) return;
  lmbcfa::interior16rgb(in, w, h, phase, out, maxValue, bits - 8, scratch);
  LMBCFA_Bounds_RGB_16U_OPT(in, w, h, phase, out, maxValue, bits - 8, static_cast<uint16_t*>(scratch),
                            lmbcfa::kBand);
}
void LMBCFA_Hamilton_RGBA_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int bits,
                              void* scratch) {
  if (!lmbcfa::usable(in, w, h, out, scratch)) return;
  lmbcfa::interior16rgba(in, w, h, phase, out, maxValue, bits - 8, scratch);
  LMBCFA_Bounds_RGBA_16U_OPT(in, w, h, phase, out, maxValue, bits - 8, static_cast<uint16_t*>(scratch),
                             lmbcfa::kBand);
}
}
