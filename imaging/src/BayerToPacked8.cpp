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

struct Frame {
  const uint8_t* src;
  int w, h, phase;
  uint8_t* dst;
  int channels;

  uint8_t at(int y, int x) const { return src[static_cast<size_t>(y) * w + x]; }
  uint8_t* pixel(int y, int x) const { return dst + (static_cast<size_t>(y) * w + x) * channels; }
  void put(int y, int x, uint8_t r, uint8_t g, uint8_t b) const {
    uint8_t* p = pixel(y, x);
    p[0] = r;
    p[1] = g;
    p[2] = b;
    if (channels == 4) p[3] = 255;
  }
};

// The 2 x 2 cell at even (y0, x0) spread over its own pixels.
void copyCell(const Frame& f, int y0, int x0) {
  uint8_t r = 0, b = 0, g[2] = {0, 0};
  int greens = 0;
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      const uint8_t v = f.at(y0 + dy, x0 + dx);
      switch (siteAt(f.phase, y0 + dy, x0 + dx)) {
        case kRed: r = v; break;
        case kGreen: g[greens++ & 1] = v; break;
        default: b = v; break;
      }
    }
  const uint8_t between = floorAverage(g[0], g[1]);
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      const int y = y0 + dy, x = x0 + dx;
      f.put(y, x, r, siteAt(f.phase, y, x) == kGreen ? f.at(y, x) : between, b);
    }
}

// One pixel of the interpolated part (needs its eight neighbours).
void interpolatePixel(const Frame& f, int y, int x) {
  const uint8_t own = f.at(y, x);
  const int site = siteAt(f.phase, y, x);
  if (site == kGreen) {
    const uint8_t beside = floorAverage(f.at(y, x - 1), f.at(y, x + 1));
    const uint8_t above = floorAverage(f.at(y - 1, x), f.at(y + 1, x));
    if (siteAt(f.phase, y, x + 1) == kRed) f.put(y, x, beside, own, above);
    else f.put(y, x, above, own, beside);
    return;
  }
  const uint8_t g = floorAverage4(f.at(y - 1, x), f.at(y + 1, x), f.at(y, x - 1), f.at(y, x + 1));
  const uint8_t other = floorAverage4(f.at(y - 1, x - 1), f.at(y - 1, x + 1), f.at(y + 1, x - 1), f.at(y + 1, x + 1));
  if (site == kRed) f.put(y, x, own, g, other);
  else f.put(y, x, other, g, own);
}

void interpolateSpan(const Frame& f, int y, int x0, int x1) {
  for (int x = x0; x <= x1; ++x) interpolatePixel(f, y, x);
}

}  // namespace

void bayer8ToPacked(const uint8_t* src, int w, int h, int phase, uint8_t* dst, PackedOrder order) {
  // Red and blue play the same parts, so BGR is RGB of the pattern with the two exchanged.
  const int effectivePhase = order == PackedOrder::kBgr24 ? (phase ^ 1) : phase;
  const Frame f{src, w, h, effectivePhase & 3, dst, order == PackedOrder::kRgba32 ? 4 : 3};

  for (int y0 : {0, h - 2})
    for (int x0 = 0; x0 < w; x0 += 2) copyCell(f, y0, x0);
  for (int y0 = 2; y0 < h - 2; y0 += 2)
    for (int x0 : {0, w - 2})
      if (x0 >= 0) copyCell(f, y0, x0);
  if (w < 6 || h < 6) return;  // no interpolated part

  // Rows and columns 2 .. size - 3 by interpolation; the vector rows take 4 .. size - 5 of
  // frames wide enough for them, the rest goes pixel by pixel.
  constexpr int kBand = lmbcfa::kBand;
  const bool vector = w >= 2 * kBand + 32 && h >= 2 * kBand + 1 &&
                      lmbcfa::bilinearInteriorBytesAvx2(src, w, h, f.phase, dst, f.channels, 255);
  if (!vector) {
    for (int y = 2; y <= h - 3; ++y) interpolateSpan(f, y, 2, w - 3);
    return;
  }
  for (int y : {2, 3, h - 4, h - 3}) interpolateSpan(f, y, 2, w - 3);
  for (int y = kBand; y <= h - kBand - 1; ++y) {
    interpolateSpan(f, y, 2, kBand - 1);
    interpolateSpan(f, y, w - kBand, w - 3);
  }
}

}  // namespace lmimaging
