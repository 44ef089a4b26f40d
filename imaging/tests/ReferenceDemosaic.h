// Demosaic written straight from the kernel definitions, pixel by pixel and
// pass by pass, as the yardstick for the library's fused, vectorised kernels.
#ifndef LM_TEST_REFERENCE_DEMOSAIC_H
#define LM_TEST_REFERENCE_DEMOSAIC_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ref {

enum Colour { R = 0, G = 1, B = 2 };

// Phase table: 0 G R / B G, 1 G B / R G, 2 R G / G B, 3 B G / G R.
inline Colour colourAt(int phase, int y, int x) {
  const char* rows[4][2] = {{"GR", "BG"}, {"GB", "RG"}, {"RG", "GB"}, {"BG", "GR"}};
  const char c = rows[phase][y % 2][x % 2];
  return c == 'R' ? R : (c == 'G' ? G : B);
}

struct Bayer {
  int w, h;
  std::vector<int> v;  // samples, row-major
  int at(int y, int x) const { return v[y * w + x]; }
};

struct Rgb {
  int w, h, ch;
  std::vector<uint8_t> px;
  Rgb(int w_, int h_, int ch_) : w(w_), h(h_), ch(ch_), px(static_cast<size_t>(w_) * h_ * ch_, 0xEE) {}
  void set(int y, int x, int r, int g, int b) {
    uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * ch];
    p[0] = static_cast<uint8_t>(r);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(b);
    if (ch == 4) p[3] = 0;
  }
};

// Fills pixel (y, x) from the 2x2 block at (y0, x0): R and B of the block, the
// green of the pixel's own block row; samples clamped to m, shifted to 8 bits.
inline void fillFromBlock(const Bayer& in, int phase, int m, int shift, int y0, int x0, int y, int x, Rgb& out) {
  int r = 0, b = 0, g[2] = {0, 0};
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      const int s = std::min(in.at(y0 + dy, x0 + dx), m);
      switch (colourAt(phase, y0 + dy, x0 + dx)) {
        case R: r = s; break;
        case B: b = s; break;
        case G: g[dy] = s; break;
      }
    }
  out.set(y, x, r >> shift, g[y - y0] >> shift, b >> shift);
}

// Block origin along one axis for pairs counted from `start`, kept inside the frame.
inline int origin(int v, int start, int size) { return std::min(start + (v - start) / 2 * 2, size - 2); }

inline Rgb nearest(const Bayer& in, int phase, int m, int shift, int ch) {
  Rgb out(in.w, in.h, ch);
  for (int y = 0; y < in.h; ++y)
    for (int x = 0; x < in.w; ++x)
      fillFromBlock(in, phase, m, shift, origin(y, 0, in.h), origin(x, 0, in.w), y, x, out);
  return out;
}

inline void band(const Bayer& in, int phase, int m, int shift, Rgb& out, int k = 4) {
  const int w = in.w, h = in.h;
  // Bands wider than the frame start at its edge.
  const int bottomStart = std::max(h - k, 0), rightStart = std::max(w - k, 0);
  for (int y = 0; y < h; ++y) {
    const bool top = y < k, bottom = y >= h - k;
    for (int x = 0; x < w; ++x) {
      const bool left = x < k, right = x >= w - k;
      if (left || right) {  // the column pass comes last and wins, its right blocks after its left ones
        fillFromBlock(in, phase, m, shift, origin(y, 0, h), origin(x, right ? rightStart : 0, w), y, x, out);
      } else if (top || bottom) {  // bottom rows after top rows
        fillFromBlock(in, phase, m, shift, origin(y, bottom ? bottomStart : 0, h), origin(x, 0, w), y, x, out);
      }
    }
  }
}

inline Rgb bilinear(const Bayer& in, int phase, int m, int shift, int ch) {
  Rgb out(in.w, in.h, ch);
  auto c = [&](int v) { return std::min(v, m) >> shift; };
  for (int y = 2; y <= in.h - 2; ++y)
    for (int x = 2; x <= in.w - 2; ++x) {
      const int C = in.at(y, x), N = in.at(y - 1, x), S = in.at(y + 1, x), W = in.at(y, x - 1), E = in.at(y, x + 1);
      const int diag = (in.at(y - 1, x - 1) + in.at(y - 1, x + 1) + in.at(y + 1, x - 1) + in.at(y + 1, x + 1)) >> 2;
      int rgb[3];
      const Colour own = colourAt(phase, y, x);
      if (own == G) {
        rgb[G] = C;
        rgb[colourAt(phase, y, x + 1)] = (W + E) >> 1;
        rgb[colourAt(phase, y + 1, x)] = (N + S) >> 1;
      } else {
        rgb[own] = C;
        rgb[G] = (N + S + W + E) >> 2;
        rgb[own == R ? B : R] = diag;
      }
      out.set(y, x, c(rgb[R]), c(rgb[G]), c(rgb[B]));
    }
  band(in, phase, m, shift, out);
  return out;
}

inline Rgb hamilton(const Bayer& in, int phase, int m, int shift, int ch) {
  const int w = in.w, h = in.h;
  std::vector<int> gp(static_cast<size_t>(w) * h, 0), rb(static_cast<size_t>(w) * h * 2, 0);
  auto Gh = [&](int y, int x) -> int& { return gp[y * w + x]; };
  auto RB = [&](int y, int x, Colour c) -> int& { return rb[(y * w + x) * 2 + (c == R ? 0 : 1)]; };
  auto clampM = [&](int v) { return std::min(v, m); };
  auto pos = [](int v) { return std::max(0, v); };
  auto interior = [&](auto visit) {
    for (int y = 2; y <= h - 3; ++y)
      for (int x = 2; x <= w - 3; ++x) visit(y, x);
  };
  // Passes 1, 2: green at R, then B sites.
  for (Colour want : {R, B})
    interior([&](int y, int x) {
      if (colourAt(phase, y, x) != want) return;
      const int C = in.at(y, x), W = in.at(y, x - 1), E = in.at(y, x + 1), N = in.at(y - 1, x), S = in.at(y + 1, x);
      const int W2 = in.at(y, x - 2), E2 = in.at(y, x + 2), N2 = in.at(y - 2, x), S2 = in.at(y + 2, x);
      const int dH = std::abs(2 * C - W2 - E2) + std::abs(W - E);
      const int dV = std::abs(2 * C - N2 - S2) + std::abs(N - S);
      int g;
      if (dH < dV) g = pos(2 * (W + E) + 2 * C - W2 - E2) >> 2;
      else if (dV < dH) g = pos(2 * (N + S) + 2 * C - N2 - S2) >> 2;
      else g = pos(2 * (W + E + N + S) + (2 * C - W2 - E2) + (2 * C - N2 - S2)) >> 3;
      Gh(y, x) = clampM(g);
    });
  // Passes 3, 4: the other colour at B, then R sites.
  for (Colour want : {B, R})
    interior([&](int y, int x) {
      if (colourAt(phase, y, x) != want) return;
      const int g = Gh(y, x);
      const int NW = in.at(y - 1, x - 1), NE = in.at(y - 1, x + 1), SW = in.at(y + 1, x - 1), SE = in.at(y + 1, x + 1);
      const int gNW = Gh(y - 1, x - 1), gNE = Gh(y - 1, x + 1), gSW = Gh(y + 1, x - 1), gSE = Gh(y + 1, x + 1);
      const int D1 = std::abs(2 * g - gNW - gSE) + std::abs(NW - SE);
      const int D2 = std::abs(2 * g - gNE - gSW) + std::abs(NE - SW);
      int v;
      if (D1 < D2) v = pos(2 * (NW + SE) + 2 * g - gNW - gSE) >> 2;
      else if (D2 < D1) v = pos(2 * (NE + SW) + 2 * g - gNE - gSW) >> 2;
      else v = pos(2 * (NW + NE + SW + SE) + (2 * g - gNW - gSE) + (2 * g - gNE - gSW)) >> 3;
      RB(y, x, want == R ? B : R) = clampM(v);
      RB(y, x, want) = clampM(in.at(y, x));
    });
  // Passes 5, 6: both colours at the G sites (rows with B sites, then rows with R sites).
  for (Colour rowColour : {B, R})
    interior([&](int y, int x) {
      if (colourAt(phase, y, x) != G) return;
      const Colour lr = colourAt(phase, y, x + 1), ud = colourAt(phase, y + 1, x);
      if (lr != rowColour) return;
      const int C = in.at(y, x);
      Gh(y, x) = clampM(C);
      RB(y, x, lr) = clampM(pos(2 * (in.at(y, x - 1) + in.at(y, x + 1)) + 2 * C - Gh(y, x - 1) - Gh(y, x + 1)) >> 2);
      RB(y, x, ud) = clampM(pos(2 * (in.at(y - 1, x) + in.at(y + 1, x)) + 2 * C - Gh(y - 1, x) - Gh(y + 1, x)) >> 2);
    });
  Rgb out(w, h, ch);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.set(y, x, RB(y, x, R) >> shift, Gh(y, x) >> shift, RB(y, x, B) >> shift);
  band(in, phase, m, shift, out);
  return out;
}

}  // namespace ref

#endif
