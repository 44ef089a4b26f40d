// JPEG payloads for compressed streaming.
#pragma once

#include <cstdint>
#include <vector>

namespace lm::gigesim {

// A baseline greyscale JPEG of a smooth ramp that moves with the block id.
std::vector<uint8_t> encodeTestJpeg(uint32_t width, uint32_t height, uint64_t blockId);

}  // namespace lm::gigesim
