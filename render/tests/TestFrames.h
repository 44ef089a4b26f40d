// Frames with a known pattern for every pixel format the library uploads, and
// the colour each pixel must be drawn with.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "LmView.h"
#include "XTestWindow.h"

// BT.601 limited range, as the YUV programs convert.
inline Rgb Bt601(int Y, int U, int V) {
  // Y is scaled from the 16–235 video range and U, V are centred on 128/255; each channel is
  // clamped to 0..1 before rounding. For example, Y=16 with U=V=128 gives (1,0,1), because 128
  // sits just above the 0.5 centre.
  const double y = 1.1643 * (Y / 255.0 - 0.0625), u = U / 255.0 - 0.5, v = V / 255.0 - 0.5;
  auto c = [](double x) { return static_cast<int>(std::lround(std::clamp(x, 0.0, 1.0) * 255.0)); };
  return Rgb{c(y + 1.5958 * v), c(y - 0.39173 * u - 0.81290 * v), c(y + 2.017 * u)};
}

// The test uploads bytes in the given format and then compares each drawn pixel with expected,
// allowing a difference of up to tolerance.
struct TestFrame {
  tagKVPixelFormat format;
  unsigned int width, height;
  std::vector<uint8_t> bytes;
  std::function<Rgb(int x, int y)> expected;  // pixel of the image, rows from the top
  int tolerance;
};

// These are pure functions of position and seed, so both the uploaded bytes and the expected
// colours come from one formula. For example, Luma(1,0,0) is 13.
inline int Luma(int x, int y, int seed) { return (x * 13 + y * 7 + seed * 29) & 255; }
inline int ChromaU(int cx, int cy, int seed) { return (cx * 31 + cy * 5 + seed * 11 + 64) & 255; }
inline int ChromaV(int cx, int cy, int seed) { return (cx * 7 + cy * 19 + seed * 3 + 100) & 255; }

inline TestFrame MakeFrame(tagKVPixelFormat format, unsigned int w, unsigned int h, int seed) {
  TestFrame f{format, w, h, {}, nullptr, 0};
  const int W = static_cast<int>(w), H = static_cast<int>(h), CW = W / 2, CH = H / 2;
  switch (format) {
    case KV_PIXEL_FORMAT_RGB24:
    case KV_PIXEL_FORMAT_RGBA: {
      const int bpp = format == KV_PIXEL_FORMAT_RGB24 ? 3 : 4;
      auto px = [seed](int x, int y) {
        return Rgb{(x * 7 + seed * 5) & 255, (y * 11 + seed) & 255, (x * 3 + y * 5 + seed * 13) & 255};
      };
      f.bytes.resize(static_cast<size_t>(W) * H * bpp);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          // Pixels are packed row by row with no padding. With W=4 and RGBA, pixel (2,1) starts at
          // byte (1*4+2)*4 = 24.
          uint8_t* p = &f.bytes[(static_cast<size_t>(y) * W + x) * bpp];
          const Rgb c = px(x, y);
          p[0] = c.r, p[1] = c.g, p[2] = c.b;
          // The byte of alpha varies across the row, but expected ignores it.
          if (bpp == 4) p[3] = static_cast<uint8_t>(255 - x);
        }
      f.expected = px;
      break;
    }
    case KV_PIXEL_FORMAT_MONO8: {
      f.bytes.resize(static_cast<size_t>(W) * H);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) f.bytes[static_cast<size_t>(y) * W + x] = static_cast<uint8_t>(Luma(x, y, seed));
      // The ends of the range and the video-range limits must all come out unchanged.
      const uint8_t marks[] = {0, 16, 235, 255};
      // The marks overwrite the first up-to-four pixels of row 0.
      for (int i = 0; i < 4 && i < W; ++i) f.bytes[i] = marks[i];
      // The lambda keeps its own copy, so the expected values include the marks.
      std::vector<uint8_t> copy = f.bytes;
      f.expected = [copy, W](int x, int y) {
        const int v = copy[static_cast<size_t>(y) * W + x];
        return Rgb{v, v, v};
      };
      f.tolerance = 1;
      break;
    }
    case KV_PIXEL_FORMAT_YV12:
    case KV_PIXEL_FORMAT_I420:
    case KV_PIXEL_FORMAT_NV12: {
      const size_t luma = static_cast<size_t>(W) * H, chroma = static_cast<size_t>(CW) * CH;
      // The luma plane is followed by two quarter-size chroma planes, or by one interleaved plane
      // of twice that size. With odd sizes, W/2 and H/2 round down.
      f.bytes.assign(luma + 2 * chroma, 0);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) f.bytes[static_cast<size_t>(y) * W + x] = static_cast<uint8_t>(Luma(x, y, seed));
      for (int cy = 0; cy < CH; ++cy)
        for (int cx = 0; cx < CW; ++cx) {
          const size_t i = static_cast<size_t>(cy) * CW + cx;
          const uint8_t u = static_cast<uint8_t>(ChromaU(cx, cy, seed));
          const uint8_t v = static_cast<uint8_t>(ChromaV(cx, cy, seed));
          // YV12 puts the V plane first and I420 puts U first. NV12 interleaves U and V pairs, so
          // sample i=3 lands at luma+6 and luma+7.
          if (format == KV_PIXEL_FORMAT_YV12) {
            f.bytes[luma + i] = v;
            f.bytes[luma + chroma + i] = u;
          } else if (format == KV_PIXEL_FORMAT_I420) {
            f.bytes[luma + i] = u;
            f.bytes[luma + chroma + i] = v;
          } else {
            f.bytes[luma + 2 * i] = u;
            f.bytes[luma + 2 * i + 1] = v;
          }
        }
      f.expected = [seed](int x, int y) {
        // Each chroma sample covers a 2×2 block of luma.
        return Bt601(Luma(x, y, seed), ChromaU(x / 2, y / 2, seed), ChromaV(x / 2, y / 2, seed));
      };
      f.tolerance = 2;
      break;
    }
    // An unlisted format gives empty bytes, a null expected and a tolerance of 0.
    default:
      break;
  }
  return f;
}
