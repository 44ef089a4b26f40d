// Every parser the simulator runs on datagrams from the network, fed arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "UpgradeService.h"
#include "gigesim/Wire.h"

using namespace lm::gigesim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The payload parsers run only when the header parses, bounded by the header's length, which
  // WireTest shows must fit within the datagram.
  if (auto h = wire::parseCommandHeader(data, size)) {
    const uint8_t* p = data + kGvcpHeaderSize;
    std::vector<uint32_t> addresses;
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    wire::parseReadReg(p, h->length, addresses);
    wire::parseWriteReg(p, h->length, writes);
    wire::parseReadMem(p, h->length);
    if (auto w = wire::parseWriteMem(p, h->length); w && w->size) {
      // Reading the last claimed byte through a volatile keeps the read from being optimized out,
      // so a memory checker sees any data span reaching past the input.
      volatile uint8_t last = w->data[w->size - 1];
      (void)last;
    }
    wire::parseForceIp(p, h->length);
    wire::parsePacketResend(h->flags, p, h->length);
  }
  wire::parseAckHeader(data, size);
  wire::parseGvspHeader(data, size);
  // Static, so the upgrade service carries its state from one input into the next.
  static UpgradeService upgrade{Faults{}};
  upgrade.handle(data, size);
  return 0;
}
