// Arbitrary bytes as a retired ring block: the walk must stay inside them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CGvspPacketRing.h"

using namespace lm::gvsp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  CGvspPacketRing::Target target;
  target.ip = 0x0A000102;
  target.port = 50000;
  target.vnetHeader = data[0] & 1;
  // An exact copy lets the sanitizer see any read past the block.
  const std::vector<uint8_t> block(data + 1, data + size);
  size_t seen = 0;
  CGvspPacketRing::WalkBlock(
      block.data(), block.size(), target,
      [](void* user, const uint8_t* p, uint32_t n, uint32_t, uint16_t) {
        size_t sum = 0;
        for (uint32_t i = 0; i < n; ++i) sum += p[i];
        *static_cast<size_t*>(user) += sum;
      },
      &seen);
  return 0;
}
