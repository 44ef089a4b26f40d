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
#pragma GCC ivdep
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
      bilinearRow<T, decltype(greenEven)::value, decltype(red)::value>(row - w, row, row + w, r, g, b, x0, x1,
                                                                       maxValue, shift);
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
