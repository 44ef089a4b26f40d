// Bilinear demosaic: interior by neighbour averages, then the border band.
#include "BilinearRowsAvx2.h"
#include "ByteAverages.h"
#include "HalfRows.h"
#include "InteriorRows.h"
#include "KernelEntry.h"

namespace lmbcfa {
namespace {

// Exact floor averages: byte arithmetic for 8-bit input up to 255, else the
// working integer type with the clamp and the shift to 8 bits.
template <typename T, bool Bytes>
LM_INLINE uint8_t average2(T a, T b, int maxValue, int shift) {
  if constexpr (Bytes) {
    return floorAverage(a, b);
  } else {
    return toByte<T>(static_cast<Acc<T>>((a + b) >> 1), maxValue, shift);
  }
}
template <typename T, bool Bytes>
LM_INLINE uint8_t average4(T a, T b, T c, T d, int maxValue, int shift) {
  if constexpr (Bytes) {
    return floorAverage4(a, b, c, d);
  } else {
    return toByte<T>(static_cast<Acc<T>>((a + b + c + d) >> 2), maxValue, shift);
  }
}
template <typename T, bool Bytes>
LM_INLINE uint8_t sample(T v, int maxValue, int shift) {
  if constexpr (Bytes) {
    return v;
  } else {
    return toByte<T>(static_cast<Acc<T>>(v), maxValue, shift);
  }
}

// Colour sites of row y (half indices [first, last]): c0/g0 the colour and
// green halves of row y, vUp/vDown the same-parity halves of rows y-1, y+1
// (their green sites), dUp/dDown the other halves (their colour sites).
template <typename T, bool Bytes>
LM_INLINE void bilinearColourSites(const T* __restrict c0, const T* __restrict g0, const T* __restrict vUp,
                                   const T* __restrict vDown, const T* __restrict dUp, const T* __restrict dDown,
                                   int left, uint8_t* __restrict own, uint8_t* __restrict g, uint8_t* __restrict other,
                                   int first, int last, int maxValue, int shift) {
  LM_IVDEP
  for (int i = first; i <= last; ++i) {
    own[i] = sample<T, Bytes>(c0[i], maxValue, shift);
    g[i] = average4<T, Bytes>(vUp[i], vDown[i], g0[i + left], g0[i + left + 1], maxValue, shift);
    other[i] =
        average4<T, Bytes>(dUp[i + left], dUp[i + left + 1], dDown[i + left], dDown[i + left + 1], maxValue, shift);
  }
}

// Green sites of row y: g0/c0 the green and colour halves of row y, vUp/vDown
// the same-parity halves of rows y-1, y+1 (their colour sites).
template <typename T, bool Bytes>
LM_INLINE void bilinearGreenSites(const T* __restrict g0, const T* __restrict c0, const T* __restrict vUp,
                                  const T* __restrict vDown, int left, uint8_t* __restrict beside,
                                  uint8_t* __restrict g, uint8_t* __restrict above, int first, int last, int maxValue,
                                  int shift) {
  LM_IVDEP
  for (int j = first; j <= last; ++j) {
    g[j] = sample<T, Bytes>(g0[j], maxValue, shift);
    beside[j] = average2<T, Bytes>(c0[j + left], c0[j + left + 1], maxValue, shift);
    above[j] = average2<T, Bytes>(vUp[j], vDown[j], maxValue, shift);
  }
}

// Rows 4 .. h-5, columns 4 .. w-5, through a ring of three split rows. The
// buffers live at the start of the scratch block, whose green plane the band
// pass fills afterwards.
template <typename T, int CH, bool Bytes>
LM_INLINE void bilinearInterior(const T* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift,
                                void* scratch) {
  if (w < 2 * kBand + 1 || h < 2 * kBand + 1) return;
  const size_t half = static_cast<size_t>(w + 1) / 2;
  // At most 12 (w + 1) bytes, within the 2 w h the bilinear scratch holds.
  T* splitRing = static_cast<T*>(scratch);                             // 3 rows x (even, odd)
  uint8_t* halves = reinterpret_cast<uint8_t*>(splitRing + 6 * half);  // [parity][channel]
  const size_t stride = static_cast<size_t>(w);
  auto split = [&](int y, int parity)
                   LM_LAMBDA_INLINE { return splitRing + (static_cast<size_t>(y % 3) * 2 + parity) * half; };
  auto halfOut = [&](int parity, int channel) LM_LAMBDA_INLINE { return halves + (parity * 3 + channel) * half; };
  auto splitInput = [&](int y) LM_LAMBDA_INLINE { splitRow(in + y * stride, split(y, 0), split(y, 1), w); };

  splitInput(kBand - 1);
  splitInput(kBand);
  for (int y = kBand; y <= h - kBand - 1; ++y) {
    splitInput(y + 1);
    const RowKind kind = rowKind(phase, y);
    const int p = kind.greenEven ? 1 : 0, q = 1 - p;
    const int own = kind.red ? 0 : 2, other = 2 - own;
    const HalfOffsets off = halfOffsets(p);
    int first, last;
    halfRange(p, kBand, w - kBand - 1, first, last);
    bilinearColourSites<T, Bytes>(split(y, p), split(y, q), split(y - 1, p), split(y + 1, p), split(y - 1, q),
                                  split(y + 1, q), off.colourLeft, halfOut(p, own), halfOut(p, 1), halfOut(p, other),
                                  first, last, maxValue, shift);
    halfRange(q, kBand, w - kBand - 1, first, last);
    bilinearGreenSites<T, Bytes>(split(y, q), split(y, p), split(y - 1, q), split(y + 1, q), off.greenLeft,
                                 halfOut(q, own), halfOut(q, 1), halfOut(q, other), first, last, maxValue, shift);
    uint8_t* const halfRows[6] = {halfOut(0, 0), halfOut(0, 1), halfOut(0, 2),
                                  halfOut(1, 0), halfOut(1, 1), halfOut(1, 2)};
    emitInterior<CH>(halfRows, out + y * stride * CH, w, kBand);
  }
}

template <int CH>
LM_INLINE void bilinearInterior8(const uint8_t* in, int w, int h, int p, uint8_t* out, int m, void* s) {
  if (m >= 255)
    bilinearInterior<uint8_t, CH, true>(in, w, h, p, out, m, 0, s);
  else
    bilinearInterior<uint8_t, CH, false>(in, w, h, p, out, m, 0, s);
}

LM_HOT_CLONES void interior8rgb(const uint8_t* in, int w, int h, int p, uint8_t* out, int m, void* s) {
  bilinearInterior8<3>(in, w, h, p, out, m, s);
}
LM_HOT_CLONES void interior8rgba(const uint8_t* in, int w, int h, int p, uint8_t* out, int m, void* s) {
  bilinearInterior8<4>(in, w, h, p, out, m, s);
}
// 8-bit input up to 255 takes the AVX2 rows where the processor has them.
template <int CH>
void interior8(const uint8_t* in, int w, int h, int p, uint8_t* out, int m, int, void* s) {
  if (m >= 255 && bilinearInteriorBytesAvx2(in, w, h, p, out, CH))
    return;
  if constexpr (CH == 3)
    interior8rgb(in, w, h, p, out, m, s);
  else
    interior8rgba(in, w, h, p, out, m, s);
}
LM_HOT_CLONES void interior16rgb(const uint16_t* in, int w, int h, int p, uint8_t* out, int m, int sh, void* s) {
  bilinearInterior<uint16_t, 3, false>(in, w, h, p, out, m, sh, s);
}
LM_HOT_CLONES void interior16rgba(const uint16_t* in, int w, int h, int p, uint8_t* out, int m, int sh, void* s) {
  bilinearInterior<uint16_t, 4, false>(in, w, h, p, out, m, sh, s);
}

}  // namespace
}  // namespace lmbcfa

extern "C" {
void LMBCFA_Bilinear_RGB_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, void* scratch) {
  lmbcfa::interpolate<3>(lmbcfa::interior8<3>, in, w, h, phase, out, maxValue, 0, scratch);
}
void LMBCFA_Bilinear_RGBA_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, void* scratch) {
  lmbcfa::interpolate<4>(lmbcfa::interior8<4>, in, w, h, phase, out, maxValue, 0, scratch);
}
void LMBCFA_Bilinear_RGB_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int bits,
                             void* scratch) {
  lmbcfa::interpolate<3>(lmbcfa::interior16rgb, in, w, h, phase, out, maxValue, bits - 8, scratch);
}
void LMBCFA_Bilinear_RGBA_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int bits,
                              void* scratch) {
  lmbcfa::interpolate<4>(lmbcfa::interior16rgba, in, w, h, phase, out, maxValue, bits - 8, scratch);
}
}
