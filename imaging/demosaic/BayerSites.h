// Colour sites of a Bayer mosaic and the 2x2 block fill shared by the nearest
// kernel and the border band.
#ifndef LM_BAYER_SITES_H
#define LM_BAYER_SITES_H

#include <algorithm>
#include <cstdint>

namespace lmbcfa {

enum Site : int { kRed = 0, kGreen = 1, kBlue = 2 };

// Colour at (row parity, column parity) for each phase: 0 GR/BG, 1 GB/RG, 2 RG/GB, 3 BG/GR.
inline Site siteAt(int phase, int y, int x) {
  static constexpr Site kTable[4][2][2] = {
      {{kGreen, kRed}, {kBlue, kGreen}},
      {{kGreen, kBlue}, {kRed, kGreen}},
      {{kRed, kGreen}, {kGreen, kBlue}},
      {{kBlue, kGreen}, {kGreen, kRed}},
  };
  return kTable[phase & 3][y & 1][x & 1];
}

template <typename T>
inline int clampSample(T v, int maxValue) {
  return std::min<int>(v, maxValue);
}

// The four samples of the 2x2 block at (y0, x0), each clamped; any block
// position holds one R, one B and one G per row.
struct BlockColours {
  int red, greenTop, greenBottom, blue;
};

template <typename T>
inline BlockColours blockColours(const T* in, int w, int phase, int y0, int x0, int maxValue) {
  BlockColours c{0, 0, 0, 0};
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      const int v = clampSample(in[static_cast<size_t>(y0 + dy) * w + x0 + dx], maxValue);
      switch (siteAt(phase, y0 + dy, x0 + dx)) {
        case kRed: c.red = v; break;
        case kBlue: c.blue = v; break;
        case kGreen: (dy == 0 ? c.greenTop : c.greenBottom) = v; break;
      }
    }
  }
  return c;
}

// Writes pixel (y, x) from the block anchored at (y0, x0) that contains it.
template <typename T, int CH>
inline void writeFromBlock(const T* in, int w, int phase, int y0, int x0, int y, int x, uint8_t* out, int maxValue,
                           int shift, T* green) {
  const BlockColours c = blockColours(in, w, phase, y0, x0, maxValue);
  const int g = (y == y0) ? c.greenTop : c.greenBottom;
  uint8_t* px = out + (static_cast<size_t>(y) * w + x) * CH;
  px[0] = static_cast<uint8_t>(c.red >> shift);
  px[1] = static_cast<uint8_t>(g >> shift);
  px[2] = static_cast<uint8_t>(c.blue >> shift);
  if (CH == 4) px[3] = 0;
  if (green) green[static_cast<size_t>(y) * w + x] = static_cast<T>(g);
}

// Block start for a coordinate in a band whose pairs begin at `start`, kept
// inside the frame so a last odd row or column reuses the block before it.
inline int blockStart(int v, int start, int size) {
  const int b = start + ((v - start) & ~1);
  return std::min(b, size - 2);
}

}  // namespace lmbcfa

#endif
