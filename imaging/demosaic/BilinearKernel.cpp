// Bilinear demosaic: interior by neighbour averages, then the border band.
#include "InteriorRows.h"
#include "LmImaging.h"

namespace lmbcfa {
namespace {

template <typename T, bool GreenEven, bool Red>
LM_INLINE void bilinearRow(const T* __restrict up, const T* __restrict row, const T* __restrict down,
                           uint8_t* __restrict r, uint8_t* __restrict g, uint8_t* __restrict b, int x0, int x1,
                           int maxValue, int shift) {
  using A = Acc<T>;
  // The row's own non-green colour sits left/right of its green sites; the
  // other colour above/below them and diagonal to the own sites.
  uint8_t* __restrict own = Red ? r : b;
  uint8_t* __restrict other = Red ? b : r;
LM_IVDEP
  for (int x = x0; x <= x1; ++x) {
    const A c = row[x], w = row[x - 1], e = row[x + 1], n = up[x], s = down[x];
    const A across = static_cast<A>((w + e) >> 1);
    const A along = static_cast<A>((n + s) >> 1);
    const A cross = static_cast<A>((n + s + w + e) >> 2);
    const A diag = static_cast<A>((up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1]) >> 2);
    const A colour = colourMask<GreenEven, A>(x);
    g[x] = toByte<T>(pick(colour, c, cross), maxValue, shift);
    own[x] = toByte<T>(pick(colour, across, c), maxValue, shift);
    other[x] = toByte<T>(pick(colour, along, diag), maxValue, shift);
  }
}

// 8-bit rows whose maximum is 255 need no clamp, and every average fits a
// byte: floor((a + b) / 2) = (a & b) + ((a ^ b) >> 1), and a four-sample
// average is the average of two pair averages plus the carry both pairs lost.
// Byte lanes give the compiler 32 pixels per AVX2 vector instead of 16.
LM_INLINE uint8_t floorAverage(uint8_t a, uint8_t b) {
  return static_cast<uint8_t>((a & b) + ((a ^ b) >> 1));
}
LM_INLINE uint8_t floorAverage4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const uint8_t ab = floorAverage(a, b), cd = floorAverage(c, d);
  const uint8_t carry = static_cast<uint8_t>((a ^ b) & (c ^ d) & 1);
  return static_cast<uint8_t>(floorAverage(ab, cd) + ((ab ^ cd) & carry));
}

template <bool GreenEven, bool Red>
LM_INLINE void bilinearRowBytes(const uint8_t* __restrict up, const uint8_t* __restrict row,
                                const uint8_t* __restrict down, uint8_t* __restrict r, uint8_t* __restrict g,
                                uint8_t* __restrict b, int x0, int x1) {
  uint8_t* __restrict own = Red ? r : b;
  uint8_t* __restrict other = Red ? b : r;
LM_IVDEP
  for (int x = x0; x <= x1; ++x) {
    const uint8_t c = row[x], w = row[x - 1], e = row[x + 1], n = up[x], s = down[x];
    const uint8_t across = floorAverage(w, e);
    const uint8_t along = floorAverage(n, s);
    const uint8_t cross = floorAverage4(n, s, w, e);
    const uint8_t diag = floorAverage4(up[x - 1], up[x + 1], down[x - 1], down[x + 1]);
    const uint8_t colour = colourMask<GreenEven, uint8_t>(x);
    g[x] = pick(colour, c, cross);
    own[x] = pick(colour, across, c);
    other[x] = pick(colour, along, diag);
  }
}

// Rows 4 .. h-5, columns 4 .. w-5; the planar row buffers live at the start of
// the scratch block, whose green plane the band pass fills afterwards.
template <typename T, int CH>
LM_INLINE void bilinearInterior(const T* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift,
                                void* scratch) {
  uint8_t* r = static_cast<uint8_t*>(scratch);
  uint8_t* g = r + w;
  uint8_t* b = g + w;
  const int x0 = kBand, x1 = w - kBand - 1;
  for (int y = kBand; y <= h - kBand - 1; ++y) {
    const T* row = in + static_cast<size_t>(y) * w;
    dispatchRow(rowKind(phase, y), [&](auto greenEven, auto red) {
      constexpr bool kGreenEven = decltype(greenEven)::value, kRed = decltype(red)::value;
      if constexpr (std::is_same_v<T, uint8_t>) {
        if (maxValue >= 255) {
          bilinearRowBytes<kGreenEven, kRed>(row - w, row, row + w, r, g, b, x0, x1);
          return;
        }
      }
      bilinearRow<T, kGreenEven, kRed>(row - w, row, row + w, r, g, b, x0, x1, maxValue, shift);
    });
    interleave<CH>(r, g, b, out + static_cast<size_t>(y) * w * CH, x0, x1);
  }
}

LM_HOT_CLONES void interior8rgb(const uint8_t* in, int w, int h, int p, uint8_t* out, int m, void* s) {
  bilinearInterior<uint8_t, 3>(in, w, h, p, out, m, 0, s);
}
LM_HOT_CLONES void interior8rgba(const uint8_t* in, int w, int h, int p, uint8_t* out, int m, void* s) {
  bilinearInterior<uint8_t, 4>(in, w, h, p, out, m, 0, s);
}
LM_HOT_CLONES void interior16rgb(const uint16_t* in, int w, int h, int p, uint8_t* out, int m, int sh, void* s) {
  bilinearInterior<uint16_t, 3>(in, w, h, p, out, m, sh, s);
}
LM_HOT_CLONES void interior16rgba(const uint16_t* in, int w, int h, int p, uint8_t* out, int m, int sh, void* s) {
  bilinearInterior<uint16_t, 4>(in, w, h, p, out, m, sh, s);
}

bool usable(const void* in, int w, int h, const void* out, const void* scratch) {
  return in && out && scratch && w >= 2 && h >= 2;
}

}  // namespace
}  // namespace lmbcfa

extern "C" {
void LMBCFA_Bilinear_RGB_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, void* scratch) {
  if (!lmbcfa::usable(in, w, h, out, scratch)) return;
  lmbcfa::interior8rgb(in, w, h, phase, out, maxValue, scratch);
  LMBCFA_Bounds_RGB_08U_OPT(in, w, h, phase, out, maxValue, static_cast<uint8_t*>(scratch), lmbcfa::kBand);
}
void LMBCFA_Bilinear_RGBA_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue,
                              void* scratch) {
  if (!lmbcfa::usable(in, w, h, out, scratch)) return;
  lmbcfa::interior8rgba(in, w, h, phase, out, maxValue, scratch);
  LMBCFA_Bounds_RGBA_08U_OPT(in, w, h, phase, out, maxValue, static_cast<uint8_t*>(scratch), lmbcfa::kBand);
}
void LMBCFA_Bilinear_RGB_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int bits,
                             void* scratch) {
  if (!lmbcfa::usable(in, w, h, out, scratch)) return;
  lmbcfa::interior16rgb(in, w, h, phase, out, maxValue, bits - 8, scratch);
  LMBCFA_Bounds_RGB_16U_OPT(in, w, h, phase, out, maxValue, bits - 8, static_cast<uint16_t*>(scratch),
                            lmbcfa::kBand);
}
void LMBCFA_Bilinear_RGBA_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int bits,
                              void* scratch) {
  if (!lmbcfa::usable(in, w, h, out, scratch)) return;
  lmbcfa::interior16rgba(in, w, h, phase, out, maxValue, bits - 8, scratch);
  LMBCFA_Bounds_RGBA_16U_OPT(in, w, h, phase, out, maxValue, bits - 8, static_cast<uint16_t*>(scratch),
                             lmbcfa::kBand);
}
}
