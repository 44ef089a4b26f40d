// One entry of the receiver's block ring.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <vector>

#include "GvspProtocol.h"

namespace lm {
namespace gvsp {

// Each block keeps the address calloc gave just before its aligned start.
struct AlignedFree {
  void operator()(uint8_t* p) const {
    if (p) std::free(reinterpret_cast<void**>(p)[-1]);
  }
};
using AlignedBytes = std::unique_ptr<uint8_t, AlignedFree>;

// Zeroed, 64-byte aligned; null when memory runs out. calloc: a large block
// comes from the system already zero, so its pages are touched only when
// written (a node grown for a large frame costs nothing until data arrive).
inline AlignedBytes AllocateAligned(size_t size) {
  constexpr size_t kAlign = 64;
  const size_t rounded = size ? (size + kAlign - 1) / kAlign * kAlign : kAlign;
  if (rounded < size) return nullptr;
  void* raw = std::calloc(1, rounded + kAlign + sizeof(void*));
  if (!raw) return nullptr;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + kAlign - 1) & ~uintptr_t(kAlign - 1);
  reinterpret_cast<void**>(start)[-1] = raw;
  return AlignedBytes(reinterpret_cast<uint8_t*>(start));
}

struct _LM_BLOCK_NODE_ {
  AlignedBytes data;
  uint32_t capacity = 0;
  // A waiting reader's buffer (lentSize bytes) the block is written into
  // instead of data while it fits; null while the node uses its own.
  uint8_t* lent = nullptr;
  uint32_t lentSize = 0;
  uint8_t* Bytes() const { return lent ? lent : data.get(); }
  std::unique_ptr<_LM_FRAME_HEADER_STRU_> header;

  uint32_t used = 0;
  uint32_t use = 0;  // counts the blocks the node was taken for
  uint32_t headerLength = 0;  // of the packet the block began with: 8 or 20
  uint32_t trailerReceived = 0;
  uint32_t dataLength = 0;  // end of the furthest payload written
  uint32_t missing = 0;     // counted lost and not received again
  uint32_t lost = 0;        // counted lost in total
  uint32_t readable = 0;
  uint32_t reading = 0;  // the reader is copying it out, outside the ring lock
  uint64_t blockId = 0;
  int prev = -1;  // handed-out list, in hand-out order
  int next = -1;

  // What the block carries: its own leader's, else the stream's last leader's.
  uint32_t payloadType = 0;
  uint32_t imageSize = 0;
  uint32_t receivedLength = 0;  // of a compressed frame: the end of its payload, lost tail included

  // Which packet ids of the block arrived, so that a duplicate never counts
  // as a packet received again and completeness is exact.
  std::vector<uint64_t> arrived;
  uint32_t expectedPackets = 0;  // 0: neither leader nor trailer seen

  // The block's own leader, as first received: a later leader or trailer that
  // contradicts it makes the block incomplete instead of changing it.
  struct Leader {
    bool seen = false;
    uint32_t payloadType = 0, height = 0, size = 0;
    uint32_t expectedPackets = 0;  // 0 where the leader does not tell
    // Its bytes as they came: the camera sends a leader again unchanged.
    std::array<uint8_t, 64> body{};
    uint32_t bodyLength = 0;
    bool SameBody(const uint8_t* data, uint32_t length) const {
      return length == bodyLength && std::memcmp(body.data(), data, std::min<size_t>(length, body.size())) == 0;
    }
  } leader;
  bool conflict = false;  // leader or trailer packets of this block disagreed, or its chunks did not parse
  // Its leader was asked for again, its packets having resumed after a pause:
  // until it comes back unchanged the block may carry another frame's leader.
  bool leaderAskedAgain = false;
  uint32_t trailerPayloadType = 0;  // as its trailer tells; 0 before the trailer
  uint32_t trailerValue = 0;        // its lines, or its chunk data's length

  // Holds no block: nothing of the last one shows. The ring's own marks (its
  // links, a lend, a reader's) are the ring's to clear.
  void ClearBlock() {
    used = trailerReceived = readable = 0;
    missing = lost = dataLength = expectedPackets = trailerPayloadType = 0;
    trailerValue = 0;
    receivedLength = 0;
    blockId = 0;
    leader = Leader{};
    conflict = false;
    leaderAskedAgain = false;
  }

  bool Arrived(uint32_t id) const {
    const size_t word = id / 64;
    return word < arrived.size() && (arrived[word] >> (id % 64)) & 1;
  }
  bool TestAndSetArrived(uint32_t id) {
    const size_t word = id / 64;
    if (word >= arrived.size()) return false;
    const uint64_t bit = uint64_t(1) << (id % 64);
    const bool was = (arrived[word] & bit) != 0;
    arrived[word] |= bit;
    return !was;
  }
  uint32_t ArrivedBelow(uint32_t n) const {
    uint32_t count = 0;
    const size_t full = n / 64;
    for (size_t i = 0; i < full && i < arrived.size(); ++i) count += uint32_t(__builtin_popcountll(arrived[i]));
    if (full < arrived.size() && n % 64) count += uint32_t(__builtin_popcountll(arrived[full] & ((uint64_t(1) << (n % 64)) - 1)));
    return count;
  }
};

}  // namespace gvsp
}  // namespace lm
