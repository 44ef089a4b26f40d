/*
 * Draws a synthetic colour test picture for a given frame number and converts it to the pixel
 * formats the stream can carry. renderColourSceneRgb paints into an RGB buffer through Canvas,
 * which clips every shape to the image; renderColourScene calls it straight into the output for
 * RGB8, or into a scratch RGB buffer it then reduces to Mono8 or BayerRG8. The picture is colour
 * bars over the top three fifths, a grey ramp, and a lower band with the frame number and a moving
 * ball.
 */
#include "gigesim/ColourScene.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gigesim/Protocol.h"

namespace lm::gigesim {
namespace {

// Segments a..g as bits 0..6: a top, b upper right, c lower right, d bottom, e lower left,
// f upper left, g middle.
constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Paints into a packed RGB buffer of three bytes per pixel, rows stored one after another.
class Canvas {
 public:
  Canvas(uint8_t* rgb, uint32_t width, uint32_t height) : rgb_(rgb), w_(int64_t(width)), h_(int64_t(height)) {}

  // Fills the half-open box [x0,x1) by [y0,y1) clamped to the canvas, so a shape partly or wholly
  // outside draws only its visible part or nothing.
  void fill(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Rgb c) {
    x0 = std::max<int64_t>(x0, 0), y0 = std::max<int64_t>(y0, 0);
    x1 = std::min(x1, w_), y1 = std::min(y1, h_);
    for (int64_t y = y0; y < y1; ++y)
      for (int64_t x = x0; x < x1; ++x) put(x, y, c);
  }
  // Paints every pixel whose distance from the centre is at most r; the loop bounds are clamped to
  // the canvas.
  void disc(int64_t cx, int64_t cy, int64_t r, Rgb c) {
    for (int64_t y = std::max<int64_t>(cy - r, 0); y <= std::min(cy + r, h_ - 1); ++y)
      for (int64_t x = std::max<int64_t>(cx - r, 0); x <= std::min(cx + r, w_ - 1); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) put(x, y, c);
  }
  // One digit of height h at (x, y); it is h / 2 wide.
  void digit(int64_t x, int64_t y, int64_t h, int d, Rgb c) {
    // Segments are a tenth of the height thick but at least one pixel: h 72 gives a digit 36 wide
    // with segments 7 thick.
    const int64_t w = h / 2, t = std::max<int64_t>(h / 10, 1), half = h / 2;
    const uint8_t s = kSegments[d % 10];
    if (s & 0x01) fill(x, y, x + w, y + t, c);
    if (s & 0x02) fill(x + w - t, y, x + w, y + half, c);
    if (s & 0x04) fill(x + w - t, y + half, x + w, y + h, c);
    if (s & 0x08) fill(x, y + h - t, x + w, y + h, c);
    if (s & 0x10) fill(x, y + half, x + t, y + h, c);
    if (s & 0x20) fill(x, y, x + t, y + half, c);
    if (s & 0x40) fill(x, y + half - t / 2, x + w, y + half - t / 2 + t, c);
  }

 private:
  // Writes without a bounds check; every caller here clips first through fill or disc.
  void put(int64_t x, int64_t y, Rgb c) {
    uint8_t* p = rgb_ + 3 * (y * w_ + x);
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  }
  uint8_t* rgb_;
  int64_t w_, h_;
};

}  // namespace

Rgb colourSceneBar(int k) {
  static const Rgb bars[kColourSceneBars] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                             {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  return bars[std::clamp(k, 0, kColourSceneBars - 1)];
}

uint32_t colourSceneBarRows(uint32_t height) { return height * 3 / 5; }

void renderColourSceneRgb(uint8_t* rgb, uint32_t width, uint32_t height, uint64_t frame) {
  if (!rgb || !width || !height) return;
  Canvas canvas(rgb, width, height);
  const int64_t w = width, h = height;
  // Rows split as three fifths bars, three twentieths ramp and the rest band: height 480 gives
  // 288, 72 and 120 rows.
  const int64_t barRows = colourSceneBarRows(height);
  const int64_t rampRows = h * 3 / 20;
  for (int k = 0; k < kColourSceneBars; ++k)
    canvas.fill(w * k / kColourSceneBars, 0, w * (k + 1) / kColourSceneBars, barRows, colourSceneBar(k));
  for (int64_t x = 0; x < w; ++x) {
    // Column x gets x*255/(w-1), so the first column is 0 and the last 255; a one-pixel-wide image
    // gets 0.
    const uint8_t v = uint8_t(w > 1 ? x * 255 / (w - 1) : 0);
    canvas.fill(x, barRows, x + 1, barRows + rampRows, Rgb{v, v, v});
  }
  const int64_t top = barRows + rampRows;
  canvas.fill(0, top, w, h, Rgb{24, 24, 48});
  // The frame number on a black plate at the left of the lower band...
  const int64_t band = h - top;
  const std::string digits = std::to_string(frame);
  // With band 120: dh 72, dw 36, gap 12, so frame 42 gives a plate ending at 12 + 2*48 = 108.
  const int64_t dh = std::max<int64_t>(band * 3 / 5, 5), dw = dh / 2, gap = std::max<int64_t>(dh / 6, 1);
  const int64_t dx = gap, dy = top + (band - dh) / 2;
  const int64_t plateRight = dx + int64_t(digits.size()) * (dw + gap);
  canvas.fill(0, dy - gap, plateRight, dy + dh + gap, Rgb{0, 0, 0});
  for (std::size_t i = 0; i < digits.size(); ++i)
    canvas.digit(dx + int64_t(i) * (dw + gap), dy, dh, digits[i] - '0', Rgb{255, 255, 255});
  // ...and right of it a ball going to and fro, one lap every 256 frames.
  const int64_t r = std::max<int64_t>(band / 3, 1);
  const int64_t left = std::min(plateRight + gap, w - 2 * r);
  const int64_t travel = std::max<int64_t>(w - left - 2 * r, 1);
  const int64_t step = int64_t(frame % 256);
  // With width 640 and band 120: r 40, left 120, travel 440; frame 64 puts the ball at offset 220
  // and frame 128 at 440, its edge touching column 640.
  const int64_t pos = (step < 128 ? step : 256 - step) * travel / 128;
  canvas.disc(left + r + pos, top + band / 2, r, Rgb{255, 140, 0});
}

bool renderColourScene(uint8_t* out, std::size_t size, uint32_t width, uint32_t height, uint32_t pixelFormat,
                       uint64_t frame) {
  const std::size_t pixels = std::size_t(width) * height;
  // RGB8 needs three bytes per pixel and the other two formats one; any other format or a
  // too-small buffer returns false before anything is written.
  const std::size_t need = pixelFormat == kRGB8 ? 3 * pixels : pixels;
  if (pixelFormat != kMono8 && pixelFormat != kBayerRG8 && pixelFormat != kRGB8) return false;
  if (!out || size < need) return false;
  if (pixelFormat == kRGB8) {
    renderColourSceneRgb(out, width, height, frame);
    return true;
  }
  std::vector<uint8_t> rgb(3 * pixels);
  renderColourSceneRgb(rgb.data(), width, height, frame);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = rgb.data() + 3 * std::size_t(y) * width;
    uint8_t* dst = out + std::size_t(y) * width;
    for (uint32_t x = 0; x < width; ++x, src += 3) {
      if (pixelFormat == kMono8)
        dst[x] = uint8_t((77 * src[0] + 150 * src[1] + 29 * src[2]) >> 8);
      else  // RGGB: R G on even rows, G B on odd rows
        dst[x] = (y & 1) == 0 ? ((x & 1) == 0 ? src[0] : src[1]) : ((x & 1) == 0 ? src[1] : src[2]);
    }
  }
  return true;
}

}  // namespace lm::gigesim
