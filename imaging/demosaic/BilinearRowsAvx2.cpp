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

// The average of the left and right neighbours of 32 columns: a row's own
// colour at its green sites, and the diagonal pairs of the rows above and below.
LM_AVX2 avx2::PairAverage besidePair(const uint8_t* row, int x, __m256i one) {
  return avx2::floorAverage(load(row + x - 1), load(row + x + 1), one);
}

// Everything one row's 32 pixels take: every estimate for every column.
struct Estimates {
  __m256i centre;
  avx2::PairAverage vertical, beside, upDiagonals, downDiagonals;
};

// Per column the estimates its site takes (colourSites marks the colour-site
// bytes); Red: the row's colour is red.
template <bool Red>
LM_AVX2 void sitePixels(const Estimates& e, __m256i colourSites, __m256i px[3]) {
  const __m256i one = _mm256_set1_epi8(1);
  const __m256i own = _mm256_blendv_epi8(e.beside.avg, e.centre, colourSites);
  const __m256i green = _mm256_blendv_epi8(e.centre, avx2::floorAverage4(e.vertical, e.beside, one), colourSites);
  const __m256i other =
      _mm256_blendv_epi8(e.vertical.avg, avx2::floorAverage4(e.upDiagonals, e.downDiagonals, one), colourSites);
  px[0] = Red ? own : other;
  px[1] = green;
  px[2] = Red ? other : own;
}

template <int CH>
LM_AVX2 void storePixels(const __m256i px[3], const avx2::Rgb24Shuffles& shuffles, uint8_t* out) {
  if constexpr (CH == 3) avx2::storeRgb24(px, shuffles, out);
  else avx2::storeRgba32(px, out, shuffles.alpha);
}

// Rows y and y + 1 at column x from input rows y - 1 .. y + 2 (in[0..3]):
// the pairs beside rows y and y + 1 serve both. Colour sites and colours
// alternate from one row to the next.
template <int CH, bool Red>
LM_AVX2 void rowPairStep(const uint8_t* const in[4], int x, __m256i colourSites, const avx2::Rgb24Shuffles& shuffles,
                         uint8_t* const out[2]) {
  const __m256i one = _mm256_set1_epi8(1);
  const avx2::PairAverage beside[4] = {besidePair(in[0], x, one), besidePair(in[1], x, one),
                                       besidePair(in[2], x, one), besidePair(in[3], x, one)};
  __m256i px[3];
  const __m256i centre1 = load(in[1] + x), centre2 = load(in[2] + x);
  sitePixels<Red>({centre1, avx2::floorAverage(load(in[0] + x), centre2, one), beside[1], beside[0], beside[2]},
                  colourSites, px);
  storePixels<CH>(px, shuffles, out[0] + CH * x);
  sitePixels<!Red>({centre2, avx2::floorAverage(centre1, load(in[3] + x), one), beside[2], beside[1], beside[3]},
                   _mm256_xor_si256(colourSites, _mm256_set1_epi8(-1)), px);
  storePixels<CH>(px, shuffles, out[1] + CH * x);
}

// One row y at column x from input rows y - 1 .. y + 1 (in[0..2]).
template <int CH, bool Red>
LM_AVX2 void rowStep(const uint8_t* const in[3], int x, __m256i colourSites, const avx2::Rgb24Shuffles& shuffles,
                     uint8_t* out) {
  const __m256i one = _mm256_set1_epi8(1);
  __m256i px[3];
  sitePixels<Red>({load(in[1] + x), avx2::floorAverage(load(in[0] + x), load(in[2] + x), one),
                   besidePair(in[1], x, one), besidePair(in[0], x, one), besidePair(in[2], x, one)},
                  colourSites, px);
  storePixels<CH>(px, shuffles, out + CH * x);
}

template <int CH, bool Red, int Rows>
LM_AVX2 void rowsStep(const uint8_t* const in[Rows + 2], int x, __m256i colourSites,
                      const avx2::Rgb24Shuffles& shuffles, uint8_t* const out[Rows]) {
  if constexpr (Rows == 2) rowPairStep<CH, Red>(in, x, colourSites, shuffles, out);
  else rowStep<CH, Red>(in, x, colourSites, shuffles, out[0]);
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

LM_AVX2 __m256i colourSiteBytes(int x, int colourParity) {
  const __m256i oddBytes = _mm256_set1_epi16(static_cast<int16_t>(0xFF00));
  return (x & 1) == colourParity ? _mm256_xor_si256(oddBytes, _mm256_set1_epi8(-1)) : oddBytes;
}

// Columns [kBand, end) of `Rows` output rows, end - kBand at least one step:
// one step at kBand, steps from the first column whose output in the first
// row is 32-byte aligned, and one that ends at `end`. Columns two steps cover
// get the same bytes twice.
template <int CH, bool Red, int Rows>
LM_AVX2 void rowSpan(const uint8_t* const in[Rows + 2], int end, int colourParity,
                     const avx2::Rgb24Shuffles& shuffles, uint8_t* const out[Rows]) {
  rowsStep<CH, Red, Rows>(in, kBand, colourSiteBytes(kBand, colourParity), shuffles, out);
  int x = alignedColumn<CH>(out[0], kBand);
  const __m256i colourSites = colourSiteBytes(x, colourParity);
  for (; x + 32 <= end; x += 32) rowsStep<CH, Red, Rows>(in, x, colourSites, shuffles, out);
  if (x < end) rowsStep<CH, Red, Rows>(in, end - 32, colourSiteBytes(end - 32, colourParity), shuffles, out);
}

template <int CH>
__attribute__((target("avx2"))) void interiorRows(const uint8_t* in, int w, int h, int phase, uint8_t* out,
                                                  uint8_t alpha) {
  const size_t stride = static_cast<size_t>(w);
  const avx2::Rgb24Shuffles shuffles = avx2::rgb24Shuffles(alpha);
  const int end = w - kBand;  // one past the last interior column
  auto inRow = [&](int y) { return in + static_cast<size_t>(y) * stride; };
  auto outRow = [&](int y) { return out + static_cast<size_t>(y) * stride * CH; };
  int y = kBand;
  if (kBand + 32 <= end) {
    for (; y + 1 <= h - kBand - 1; y += 2) {
      const RowKind kind = rowKind(phase, y);
      const uint8_t* const rows[4] = {inRow(y - 1), inRow(y), inRow(y + 1), inRow(y + 2)};
      uint8_t* const outs[2] = {outRow(y), outRow(y + 1)};
      if (kind.red) rowSpan<CH, true, 2>(rows, end, kind.greenEven ? 1 : 0, shuffles, outs);
      else rowSpan<CH, false, 2>(rows, end, kind.greenEven ? 1 : 0, shuffles, outs);
    }
    if (y <= h - kBand - 1) {
      const RowKind kind = rowKind(phase, y);
      const uint8_t* const rows[3] = {inRow(y - 1), inRow(y), inRow(y + 1)};
      uint8_t* const outs[1] = {outRow(y)};
      if (kind.red) rowSpan<CH, true, 1>(rows, end, kind.greenEven ? 1 : 0, shuffles, outs);
      else rowSpan<CH, false, 1>(rows, end, kind.greenEven ? 1 : 0, shuffles, outs);
    }
    return;
  }
  for (; y <= h - kBand - 1; ++y) {  // narrower than one step
    const RowKind kind = rowKind(phase, y);
    for (int x = kBand; x < end; ++x)
      bilinearPixel<CH>(inRow(y - 1), inRow(y), inRow(y + 1), x, (x & 1) == (kind.greenEven ? 1 : 0), kind.red,
                        outRow(y) + static_cast<size_t>(CH) * x);
  }
}

#endif

}  // namespace

bool bilinearInteriorBytesAvx2(const uint8_t* in, int w, int h, int phase, uint8_t* out, int channels,
                               uint8_t alpha) {
#ifdef LM_HAVE_AVX2_PIXELS
  static const bool haveAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
  if (!haveAvx2) return false;
  if (w < 2 * kBand + 1 || h < 2 * kBand + 1) return true;
  if (channels == 4) interiorRows<4>(in, w, h, phase, out, alpha);
  else interiorRows<3>(in, w, h, phase, out, alpha);
  return true;
#else
  (void)in, (void)w, (void)h, (void)phase, (void)out, (void)channels, (void)alpha;
  return false;
#endif
}

}  // namespace lmbcfa
