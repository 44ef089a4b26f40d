// Hamilton-Adams demosaic: green along the smaller gradient, then red and blue
// from colour differences against that green, then the border band.
//
// Rows stream through small rings in the scratch: split input rows and the
// green estimates at red/blue sites, the only green values the colour pass
// reads. Colours go straight to the output, which equals composing from
// separate green and red/blue planes.
#include <cstdlib>

#include "HalfRows.h"
#include "InteriorRows.h"
#include "KernelEntry.h"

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

// Green at the colour sites of a row (i in [first, last]) from the split rows
// y-2 .. y+2: c* are the colour-parity halves, g0 the green-parity half of row y.
template <typename T>
LM_INLINE void greenAtColourSites(const T* __restrict cUp2, const T* __restrict cUp, const T* __restrict c0,
                                  const T* __restrict cDown, const T* __restrict cDown2, const T* __restrict g0,
                                  int left, T* __restrict green, int first, int last, int maxValue) {
  using A = Acc<T>;
  LM_IVDEP
  for (int i = first; i <= last; ++i) {
    const A c = c0[i], w = g0[i + left], e = g0[i + left + 1], n = cUp[i], s = cDown[i];
    const A c2 = static_cast<A>(2 * c);
    const A hLap = static_cast<A>(c2 - c0[i - 1] - c0[i + 1]);
    const A vLap = static_cast<A>(c2 - cUp2[i] - cDown2[i]);
    const A hSum = static_cast<A>(w + e), vSum = static_cast<A>(n + s);
    const A dH = static_cast<A>(iabs(hLap) + iabs(static_cast<A>(w - e)));
    const A dV = static_cast<A>(iabs(vLap) + iabs(static_cast<A>(n - s)));
    green[i] = clampTo<T>(directional(dH, dV, static_cast<A>(2 * hSum + hLap), static_cast<A>(2 * vSum + vLap),
                                      static_cast<A>(2 * (hSum + vSum) + hLap + vLap)),
                          maxValue);
  }
}

// Colour sites: own colour, green, and the other colour from the diagonal
// neighbours (colour sites of rows y-1, y+1, found in their colour halves dUp, dDown).
template <typename T>
LM_INLINE void colourSites(const T* __restrict c0, const T* __restrict green, const T* __restrict dUp,
                           const T* __restrict dDown, const T* __restrict gUp, const T* __restrict gDown, int left,
                           uint8_t* __restrict own, uint8_t* __restrict gOut, uint8_t* __restrict other, int first,
                           int last, int maxValue, int shift) {
  using A = Acc<T>;
  LM_IVDEP
  for (int i = first; i <= last; ++i) {
    const A gc = green[i];
    const A nw = dUp[i + left], ne = dUp[i + left + 1], sw = dDown[i + left], se = dDown[i + left + 1];
    const A g2 = static_cast<A>(2 * gc);
    const A lap1 = static_cast<A>(g2 - gUp[i + left] - gDown[i + left + 1]);  // NW - SE
    const A lap2 = static_cast<A>(g2 - gUp[i + left + 1] - gDown[i + left]);  // NE - SW
    const A sum1 = static_cast<A>(nw + se), sum2 = static_cast<A>(ne + sw);
    const A d1 = static_cast<A>(iabs(lap1) + iabs(static_cast<A>(nw - se)));
    const A d2 = static_cast<A>(iabs(lap2) + iabs(static_cast<A>(ne - sw)));
    own[i] = toByte<T>(static_cast<A>(c0[i]), maxValue, shift);
    gOut[i] = toByte<T>(gc, maxValue, shift);
    other[i] = toByte<T>(directional(d1, d2, static_cast<A>(2 * sum1 + lap1), static_cast<A>(2 * sum2 + lap2),
                                     static_cast<A>(2 * (sum1 + sum2) + lap1 + lap2)),
                         maxValue, shift);
  }
}

// Green sites: green, the colour beside (from this row's colour half c0 and
// its green estimates) and the colour above/below (colour halves of rows y-1, y+1).
template <typename T>
LM_INLINE void greenSites(const T* __restrict g0, const T* __restrict c0, const T* __restrict green,
                          const T* __restrict vUp, const T* __restrict vDown, const T* __restrict gUp,
                          const T* __restrict gDown, int left, uint8_t* __restrict beside, uint8_t* __restrict gOut,
                          uint8_t* __restrict above, int first, int last, int maxValue, int shift) {
  using A = Acc<T>;
  LM_IVDEP
  for (int j = first; j <= last; ++j) {
    const A c = g0[j];
    const A c2 = static_cast<A>(2 * c);
    const A besideSum =
        static_cast<A>(2 * (c0[j + left] + c0[j + left + 1]) + c2 - green[j + left] - green[j + left + 1]);
    const A aboveSum = static_cast<A>(2 * (vUp[j] + vDown[j]) + c2 - gUp[j] - gDown[j]);
    gOut[j] = toByte<T>(c, maxValue, shift);
    beside[j] = toByte<T>(static_cast<A>(nonNegative(besideSum) >> 2), maxValue, shift);
    above[j] = toByte<T>(static_cast<A>(nonNegative(aboveSum) >> 2), maxValue, shift);
  }
}

// Green one row and column beyond the kept interior (rows 3 .. h-4, columns
// 3 .. w-4) and colours of rows 4 .. h-5, columns 4 .. w-5, streamed through
// rings of split rows and green rows in the scratch block.
template <typename T, int CH>
LM_INLINE void hamiltonInterior(const T* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift,
                                void* scratch) {
  if (w < 2 * kBand + 1 || h < 2 * kBand + 1) return;
  const size_t half = static_cast<size_t>(w + 1) / 2;
  // Layout from the block's start (the band pass fills the green plane there
  // only afterwards): 19 (w + 1) bytes at most, within the 3 A the block holds.
  T* splitRing = static_cast<T*>(scratch);                             // 5 rows x (even, odd)
  T* greenRing = splitRing + 10 * half;                                // 3 rows
  uint8_t* halves = reinterpret_cast<uint8_t*>(greenRing + 3 * half);  // [parity][channel]
  const size_t stride = static_cast<size_t>(w);

  auto split = [&](int y, int parity)
                   LM_LAMBDA_INLINE { return splitRing + (static_cast<size_t>(y % 5) * 2 + parity) * half; };
  auto green = [&](int y) LM_LAMBDA_INLINE { return greenRing + static_cast<size_t>(y % 3) * half; };
  auto halfOut = [&](int parity, int channel) LM_LAMBDA_INLINE { return halves + (parity * 3 + channel) * half; };
  auto colourParity = [&](int y) LM_LAMBDA_INLINE { return rowKind(phase, y).greenEven ? 1 : 0; };

  auto splitInput = [&](int y) LM_LAMBDA_INLINE { splitRow(in + y * stride, split(y, 0), split(y, 1), w); };
  auto greenPass = [&](int y) LM_LAMBDA_INLINE {
    const int p = colourParity(y);
    int first, last;
    halfRange(p, kBand - 1, w - kBand, first, last);
    greenAtColourSites(split(y - 2, p), split(y - 1, p), split(y, p), split(y + 1, p), split(y + 2, p), split(y, 1 - p),
                       halfOffsets(p).colourLeft, green(y), first, last, maxValue);
  };
  auto colourPass = [&](int y) LM_LAMBDA_INLINE {
    const RowKind kind = rowKind(phase, y);
    const int p = kind.greenEven ? 1 : 0, q = 1 - p;
    const int own = kind.red ? 0 : 2, other = 2 - own;
    const HalfOffsets off = halfOffsets(p);
    int first, last;
    halfRange(p, kBand, w - kBand - 1, first, last);
    colourSites(split(y, p), green(y), split(y - 1, q), split(y + 1, q), green(y - 1), green(y + 1), off.colourLeft,
                halfOut(p, own), halfOut(p, 1), halfOut(p, other), first, last, maxValue, shift);
    halfRange(q, kBand, w - kBand - 1, first, last);
    greenSites(split(y, q), split(y, p), green(y), split(y - 1, q), split(y + 1, q), green(y - 1), green(y + 1),
               off.greenLeft, halfOut(q, own), halfOut(q, 1), halfOut(q, other), first, last, maxValue, shift);
    uint8_t* const halfRows[6] = {halfOut(0, 0), halfOut(0, 1), halfOut(0, 2),
                                  halfOut(1, 0), halfOut(1, 1), halfOut(1, 2)};
    emitInterior<CH>(halfRows, out + y * stride * CH, w, kBand);
  };

  for (int y = kBand - 3; y <= kBand; ++y) splitInput(y);
  for (int y = kBand - 1; y <= h - kBand; ++y) {
    splitInput(y + 2);
    greenPass(y);
    if (y >= kBand + 1) colourPass(y - 1);
  }
}

LM_HOT_CLONES void interior8rgb(const uint8_t* in, int w, int h, int p, uint8_t* out, int m, int, void* s) {
  hamiltonInterior<uint8_t, 3>(in, w, h, p, out, m, 0, s);
}
LM_HOT_CLONES void interior8rgba(const uint8_t* in, int w, int h, int p, uint8_t* out, int m, int, void* s) {
  hamiltonInterior<uint8_t, 4>(in, w, h, p, out, m, 0, s);
}
LM_HOT_CLONES void interior16rgb(const uint16_t* in, int w, int h, int p, uint8_t* out, int m, int sh, void* s) {
  hamiltonInterior<uint16_t, 3>(in, w, h, p, out, m, sh, s);
}
LM_HOT_CLONES void interior16rgba(const uint16_t* in, int w, int h, int p, uint8_t* out, int m, int sh, void* s) {
  hamiltonInterior<uint16_t, 4>(in, w, h, p, out, m, sh, s);
}

}  // namespace
}  // namespace lmbcfa

extern "C" {
void LMBCFA_Hamilton_RGB_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, void* scratch) {
  lmbcfa::interpolate<3>(lmbcfa::interior8rgb, in, w, h, phase, out, maxValue, 0, scratch);
}
void LMBCFA_Hamilton_RGBA_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, void* scratch) {
  lmbcfa::interpolate<4>(lmbcfa::interior8rgba, in, w, h, phase, out, maxValue, 0, scratch);
}
void LMBCFA_Hamilton_RGB_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int bits,
                             void* scratch) {
  lmbcfa::interpolate<3>(lmbcfa::interior16rgb, in, w, h, phase, out, maxValue, bits - 8, scratch);
}
void LMBCFA_Hamilton_RGBA_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int bits,
                              void* scratch) {
  lmbcfa::interpolate<4>(lmbcfa::interior16rgba, in, w, h, phase, out, maxValue, bits - 8, scratch);
}
}
