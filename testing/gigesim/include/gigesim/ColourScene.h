// A moving colour scene for a person to watch in a viewer: colour bars, a grey ramp, a ball that
// crosses the picture and the frame number in seven-segment digits. Deterministic per frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lm::gigesim {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

constexpr int kColourSceneBars = 8;
// Bar k (0..7, left to right) of the upper band: white, yellow, cyan, green, magenta, red, blue, black.
Rgb colourSceneBar(int k);
// The bars fill rows [0, colourSceneBarRows(h)); the ramp, ball and digits lie below them.
uint32_t colourSceneBarRows(uint32_t height);

// width * height RGB triples of frame `frame`.
void renderColourSceneRgb(uint8_t* rgb, uint32_t width, uint32_t height, uint64_t frame);

// The scene in a pixel format the simulator streams: Mono8 (luminance), BayerRG8 (R at even rows
// and even columns, B at odd rows and odd columns) or RGB8. `size` must hold the image. Returns
// false for any other format, which keeps the byte pattern.
bool renderColourScene(uint8_t* out, std::size_t size, uint32_t width, uint32_t height, uint32_t pixelFormat,
                       uint64_t frame);

}  // namespace lm::gigesim
