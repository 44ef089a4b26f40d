#include "BayerToPacked8.h"

#include <cstddef>

#include "BayerSites.h"
#include "BilinearRowsAvx2.h"
#include "ByteAverages.h"
#include "InteriorRows.h"

namespace lmimaging {
namespace {

using lmbcfa::floorAverage;
using lmbcfa::floorAverage4;
using lmbcfa::kGreen;
using lmbcfa::kRed;
using lmbcfa::siteAt;

template <int CH>
inline void put(uint8_t* p, uint8_t r, uint8_t g, uint8_t b) {
  p[0] = r;
  p[1] = g;
  p[2] = b;
  if constexpr (CH == 4) p[3] = 255;
}

template <int CH>
class Frame {
 public:
  Frame(const uint8_t* src, int w, int phase, uint8_t* dst) : m_src(src), m_w(w), m_dst(dst) {
    // Where red, blue and the two greens sit in every 2 x 2 cell (offset dy * w + dx).
    int greens = 0;
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) {
        const int at = dy * w + dx;
        switch (siteAt(phase, dy, dx)) {
          case kRed: m_red = at; break;
          case kGreen: m_green[greens++] = at; break;
          default: m_blue = at; break;
        }
      }
    for (int y = 0; y < 2; ++y) m_kind[y] = lmbcfa::rowKind(phase, y);
  }

  // The 2 x 2 cells of rows y0, y0 + 1 from column x0 to x1 (even, inclusive), each spread
  // over its own pixels.
  void CopyCells(int y0, int x0, int x1) const {
    for (int x = x0; x <= x1; x += 2) {
      const uint8_t* cell = m_src + static_cast<size_t>(y0) * m_w + x;
      const uint8_t r = cell[m_red], b = cell[m_blue];
      const uint8_t between = floorAverage(cell[m_green[0]], cell[m_green[1]]);
      for (int dy = 0; dy < 2; ++dy) {
        const bool greenEven = m_kind[dy].greenEven;
        uint8_t* out = Pixel(y0 + dy, x);
        const uint8_t* in = cell + dy * m_w;
        put<CH>(out, r, greenEven ? in[0] : between, b);
        put<CH>(out + CH, r, greenEven ? between : in[1], b);
      }
    }
  }

  // Row y from column x0 to x1 by interpolation (needs the eight neighbours of each).
  void Interpolate(int y, int x0, int x1) const {
    const uint8_t* row = m_src + static_cast<size_t>(y) * m_w;
    const uint8_t* up = row - m_w;
    const uint8_t* down = row + m_w;
    const lmbcfa::RowKind kind = m_kind[y & 1];
    uint8_t* out = Pixel(y, x0);
    for (int x = x0; x <= x1; ++x, out += CH) {
      uint8_t own, green, other;
      if (((x & 1) == 0) == kind.greenEven) {
        green = row[x];
        own = floorAverage(row[x - 1], row[x + 1]);
        other = floorAverage(up[x], down[x]);
      } else {
        own = row[x];
        green = floorAverage4(up[x], down[x], row[x - 1], row[x + 1]);
        other = floorAverage4(up[x - 1], up[x + 1], down[x - 1], down[x + 1]);
      }
      if (kind.red) put<CH>(out, own, green, other);
      else put<CH>(out, other, green, own);
    }
  }

 private:
  uint8_t* Pixel(int y, int x) const { return m_dst + (static_cast<size_t>(y) * m_w + x) * CH; }

  const uint8_t* m_src;
  int m_w;
  uint8_t* m_dst;
  int m_red = 0, m_blue = 0, m_green[2] = {0, 0};
  lmbcfa::RowKind m_kind[2];
};

template <int CH>
void convert(const uint8_t* src, int w, int h, int phase, uint8_t* dst) {
  const Frame<CH> f(src, w, phase, dst);
  f.CopyCells(0, 0, w - 2);
  if (h > 2) f.CopyCells(h - 2, 0, w - 2);
  for (int y0 = 2; y0 < h - 2; y0 += 2) {
    f.CopyCells(y0, 0, 0);
    if (w > 2) f.CopyCells(y0, w - 2, w - 2);
  }
  if (w < 6 || h < 6) return;  // no interpolated part

  // Rows and columns 2 .. size - 3 by interpolation; the vector rows take 4 .. size - 5 of
  // frames wide enough for them, the rest goes pixel by pixel.
  constexpr int kBand = lmbcfa::kBand;
  const bool vector = w >= 2 * kBand + 32 && h >= 2 * kBand + 1 &&
                      lmbcfa::bilinearInteriorBytesAvx2(src, w, h, phase, dst, CH, 255);
  if (!vector) {
    for (int y = 2; y <= h - 3; ++y) f.Interpolate(y, 2, w - 3);
    return;
  }
  for (int y : {2, 3, h - 4, h - 3}) f.Interpolate(y, 2, w - 3);
  for (int y = kBand; y <= h - kBand - 1; ++y) {
    f.Interpolate(y, 2, kBand - 1);
    f.Interpolate(y, w - kBand, w - 3);
  }
}

}  // namespace

void bayer8ToPacked(const uint8_t* src, int w, int h, int phase, uint8_t* dst, PackedOrder order) {
  // Red and blue play the same parts, so BGR is RGB of the pattern with the two exchanged.
  if (order == PackedOrder::kRgba32) convert<4>(src, w, h, phase & 3, dst);
  else convert<3>(src, w, h, (order == PackedOrder::kBgr24 ? phase ^ 1 : phase) & 3, dst);
}

}  // namespace lmimaging
