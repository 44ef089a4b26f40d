#include "BilinearRowsAvx2.h"

#include <cstddef>

#include "Avx2Pixels.h"
#include "ByteAverages.h"
#include "InteriorRows.h"

namespace lmbcfa {
namespace {

// One pixel: at a colour site its own colour, green from the four direct
// neighbours and the other colour from the four diagonal ones; at a green
// site green, its row's colour from left and right, the other from above and below.
template <int CH>
LM_INLINE void bilinearPixel(const uint8_t* up, const uint8_t* row, const uint8_t* down, int x, bool colourSite,
                             bool red, uint8_t* px) {
  uint8_t own, green, other;
  if (colourSite) {
    own = row[x];
    green = floorAverage4(up[x], down[x], row[x - 1], row[x + 1]);
    other = floorAverage4(up[x - 1], up[x + 1], down[x - 1], down[x + 1]);
  } else {
    green = row[x];
    own = floorAverage(row[x - 1], row[x + 1]);
    other = floorAverage(up[x], down[x]);
  }
  px[0] = red ? own : other;
  px[1] = green;
  px[2] = red ? other : own;
  if constexpr (CH == 4) px[3] = 0;
}

#ifdef LM_HAVE_AVX2_PIXELS

LM_AVX2 __m256i load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// The same 32 pixels at once: every estimate for every column, then per
// column the ones its site takes (colourSites marks the colour-site bytes).
// Red: the row's colour is red.
template <bool Red>
LM_AVX2 void bilinearStep(const uint8_t* up, const uint8_t* row, const uint8_t* down, int x, __m256i colourSites,
                          __m256i px[3]) {
  const __m256i one = _mm256_set1_epi8(1);
  const avx2::PairAverage vertical = avx2::floorAverage(load(up + x), load(down + x), one);
  const avx2::PairAverage beside = avx2::floorAverage(load(row + x - 1), load(row + x + 1), one);
  const avx2::PairAverage upDiagonals = avx2::floorAverage(load(up + x - 1), load(up + x + 1), one);
  const avx2::PairAverage downDiagonals = avx2::floorAverage(load(down + x - 1), load(down + x + 1), one);
  const __m256i centre = load(row + x);
  const __m256i own = _mm256_blendv_epi8(beside.avg, centre, colourSites);
  const __m256i green = _mm256_blendv_epi8(centre, avx2::floorAverage4(vertical, beside, one), colourSites);
  const __m256i other =
      _mm256_blendv_epi8(vertical.avg, avx2::floorAverage4(upDiagonals, downDiagonals, one), colourSites);
  px[0] = Red ? own : other;
  px[1] = green;
  px[2] = Red ? other : own;
}

// First column at or after x whose output pixel starts on a 32-byte boundary,
// within one step; x itself when none does (4-byte pixels off a 4-byte boundary).
template <int CH>
int alignedColumn(const uint8_t* outRow, int x) {
  const int misalignment = static_cast<int>(reinterpret_cast<uintptr_t>(outRow + CH * x) & 31);
  if (misalignment == 0) return x;
  if constexpr (CH == 3) {
    return x + (32 - misalignment) * 11 % 32;  // 3 * 11 = 1 (mod 32)
  } else {
    return misalignment % 4 == 0 ? x + (32 - misalignment) / 4 : x;
  }
}

template <int CH, bool Aligned>
LM_AVX2 void storePixels(const __m256i px[3], const avx2::Rgb24Shuffles& shuffles, uint8_t* out) {
  if constexpr (CH == 3) avx2::storeRgb24<Aligned>(px, shuffles, out);
  else avx2::storeRgba32<Aligned>(px, out);
}

LM_AVX2 __m256i colourSiteBytes(int x, int colourParity) {
  const __m256i oddBytes = _mm256_set1_epi16(static_cast<int16_t>(0xFF00));
  return (x & 1) == colourParity ? _mm256_xor_si256(oddBytes, _mm256_set1_epi8(-1)) : oddBytes;
}

// Columns [x, end) of one row, `end - x` at least one step: one unaligned
// step, aligned ones from the first aligned column, and an unaligned one that
// ends at `end`. Columns two steps cover get the same bytes twice.
template <int CH, bool Red>
LM_AVX2 void rowSteps(const uint8_t* up, const uint8_t* row, const uint8_t* down, int x, int end, int colourParity,
                     const avx2::Rgb24Shuffles& shuffles, uint8_t* outRow) {
  __m256i px[3];
  bilinearStep<Red>(up, row, down, x, colourSiteBytes(x, colourParity), px);
  storePixels<CH, false>(px, shuffles, outRow + CH * x);
  x = alignedColumn<CH>(outRow, x);
  const __m256i colourSites = colourSiteBytes(x, colourParity);
  for (; x + 32 <= end; x += 32) {
    bilinearStep<Red>(up, row, down, x, colourSites, px);
    storePixels<CH, true>(px, shuffles, outRow + CH * x);
  }
  if (x < end) {
    x = end - 32;
    bilinearStep<Red>(up, row, down, x, colourSiteBytes(x, colourParity), px);
    storePixels<CH, false>(px, shuffles, outRow + CH * x);
  }
}

template <int CH>
__attribute__((target("avx2"))) void interiorRows(const uint8_t* in, int w, int h, int phase, uint8_t* out) {
  const size_t stride = static_cast<size_t>(w);
  const avx2::Rgb24Shuffles shuffles = avx2::rgb24Shuffles();
  const int end = w - kBand;  // one past the last interior column
  for (int y = kBand; y <= h - kBand - 1; ++y) {
    const RowKind kind = rowKind(phase, y);
    const int colourParity = kind.greenEven ? 1 : 0;
    const uint8_t* row = in + static_cast<size_t>(y) * stride;
    const uint8_t* up = row - stride;
    const uint8_t* down = row + stride;
    uint8_t* outRow = out + static_cast<size_t>(y) * stride * CH;
    if (kBand + 32 <= end) {
      if (kind.red) rowSteps<CH, true>(up, row, down, kBand, end, colourParity, shuffles, outRow);
      else rowSteps<CH, false>(up, row, down, kBand, end, colourParity, shuffles, outRow);
    } else {  // narrower than one step
      for (int x = kBand; x < end; ++x)
        bilinearPixel<CH>(up, row, down, x, (x & 1) == colourParity, kind.red, outRow + static_cast<size_t>(CH) * x);
    }
  }
}

#endif

}  // namespace

bool bilinearInteriorBytesAvx2(const uint8_t* in, int w, int h, int phase, uint8_t* out, int channels) {
#ifdef LM_HAVE_AVX2_PIXELS
  static const bool haveAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
  if (!haveAvx2) return false;
  if (w < 2 * kBand + 1 || h < 2 * kBand + 1) return true;
  if (channels == 4) interiorRows<4>(in, w, h, phase, out);
  else interiorRows<3>(in, w, h, phase, out);
  return true;
#else
  (void)in, (void)w, (void)h, (void)phase, (void)out, (void)channels;
  return false;
#endif
}

}  // namespace lmbcfa
