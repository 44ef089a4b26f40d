// The demo's colour scene: the same picture for the same frame, a new one for the next, and a
// Bayer RG 8 mosaic whose 2x2 cells give back the bar colours.
#include <gtest/gtest.h>

#include <vector>

#include "gigesim/ColourScene.h"
#include "gigesim/Protocol.h"

namespace lm::gigesim {
namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;

std::vector<uint8_t> Render(uint32_t format, uint64_t frame, std::size_t bytesPerPixel = 1) {
  std::vector<uint8_t> out(kWidth * kHeight * bytesPerPixel, 0xAA);
  EXPECT_TRUE(renderColourScene(out.data(), out.size(), kWidth, kHeight, format, frame));
  return out;
}

TEST(ColourScene, SameFrameSamePictureNextFrameAnother) {
  for (uint64_t frame : {0ull, 1ull, 9ull, 127ull, 65535ull}) {
    const auto a = Render(kBayerRG8, frame);
    EXPECT_EQ(a, Render(kBayerRG8, frame)) << frame;
    EXPECT_NE(a, Render(kBayerRG8, frame + 1)) << frame;
  }
  // The ball is back where it was after a lap, but the frame number is not.
  EXPECT_NE(Render(kBayerRG8, 3), Render(kBayerRG8, 3 + 256));
}

TEST(ColourScene, BayerCellsGiveTheBarColours) {
  struct Bar {
    uint8_t r, g, b;
  };
  const Bar expected[] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                          {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  for (uint64_t frame : {0ull, 200ull}) {
    const auto mosaic = Render(kBayerRG8, frame);
    const auto mono = Render(kMono8, frame);
    auto at = [&](const std::vector<uint8_t>& img, uint32_t x, uint32_t y) { return img[y * kWidth + x]; };
    for (int k = 0; k < 8; ++k) {
      SCOPED_TRACE(k);
      const uint32_t x = (kWidth * (2 * k + 1) / 16) & ~1u;  // an even column in the bar's middle
      for (uint32_t y : {0u, kHeight / 4 & ~1u, (colourSceneBarRows(kHeight) - 2) & ~1u}) {
        EXPECT_EQ(at(mosaic, x, y), expected[k].r);          // R at even row, even column
        EXPECT_EQ(at(mosaic, x + 1, y), expected[k].g);      // G beside it
        EXPECT_EQ(at(mosaic, x, y + 1), expected[k].g);      // G below it
        EXPECT_EQ(at(mosaic, x + 1, y + 1), expected[k].b);  // B diagonal
      }
      const Rgb c = colourSceneBar(k);
      EXPECT_EQ(c.r, expected[k].r);
      EXPECT_EQ(c.g, expected[k].g);
      EXPECT_EQ(c.b, expected[k].b);
    }
    EXPECT_EQ(at(mono, kWidth / 16, 10), 255);      // white bar
    EXPECT_EQ(at(mono, kWidth * 15 / 16, 10), 0);   // black bar
  }
}

TEST(ColourScene, RgbMatchesTheMosaicAndOtherFormatsAreLeftToThePattern) {
  const auto rgb = Render(kRGB8, 42, 3);
  const auto mosaic = Render(kBayerRG8, 42);
  for (uint32_t y = 0; y < kHeight; y += 7)
    for (uint32_t x = 0; x < kWidth; x += 5) {
      const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
      ASSERT_EQ(mosaic[y * kWidth + x], rgb[3 * (y * kWidth + x) + channel]) << x << "," << y;
    }
  std::vector<uint8_t> out(kWidth * kHeight * 2);
  EXPECT_FALSE(renderColourScene(out.data(), out.size(), kWidth, kHeight, kBayerRG12, 0));
  EXPECT_FALSE(renderColourScene(out.data(), 10, kWidth, kHeight, kBayerRG8, 0));  // too small
}

}  // namespace
}  // namespace lm::gigesim
