// Builds model sequences: at random from a seed (a camera with losses, burst
// losses, reorder, duplicates, outages, restarts and short acquisitions,
// trigger gaps, frames of several sizes up to thousands of packets, marked
// and unmarked answers, chunk mode, strays and refreshed forgeries, another
// camera beside it), or by hand from the same parts (the table's rows).
#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "GvspModelSequence.h"

namespace lm {
namespace gvsp {
namespace model {

class GvspModelGenerator {
 public:
  // plain: no strays, nine nodes and a reader taking each frame at once (to
  // tell the camera's and network's part of a failure from the rest).
  // pending: also the kinds of camera the receiver does not serve yet
  // (unmarked answers); they are drawn all the same, so that
  // turning them on changes only the seeds that draw them. chunks: false
  // leaves chunk mode out (a seed found before it was drawn, as it was then).
  static Sequence Random(uint64_t seed, bool plain = false, bool pending = false, bool chunks = true);

  // A camera block sent at ms (its packets spreadMs apart over the block),
  // less the dropped packet ids; returns its serial. height 0: the sequence's.
  static int AddBlock(Sequence& s, uint64_t id, bool extended, int64_t ms, const std::set<uint32_t>& drop = {},
                      int64_t spreadMs = 0, uint32_t height = 0);
  // One packet of a camera block (dropped from AddBlock), first sent, delivered at ms.
  static void AddPacket(Sequence& s, int block, uint32_t packetId, int64_t ms);
  // The camera's answer to (block, packet), status resent, delivered at ms.
  static void AddAnswer(Sequence& s, int block, uint32_t packetId, int64_t ms);
  static void AddStray(Sequence& s, int64_t ms, Packet bytes, const std::string& note);
  // Sorts the deliveries by time (the order given stays within one ms) and sets the end.
  static void Finish(Sequence& s);

  // Strays.
  static Packet Leader(uint64_t id, bool extended, uint32_t width, uint32_t height, uint32_t pixel,
                       uint16_t payloadType = kPayloadImage, uint64_t timestamp = 0xF0F0F0F0ull);
  static Packet Payload(uint64_t id, bool extended, uint32_t packetId, uint8_t format, uint32_t length,
                        uint8_t fill);
  static Packet Trailer(uint64_t id, bool extended, uint32_t packetId, uint16_t payloadType, uint32_t value);

  static uint64_t NextId(uint64_t id, bool extended);
  static uint64_t Advance(uint64_t id, bool extended, uint64_t by);

 private:
  // The sequence drawn beside another has none beside it.
  static Sequence Draw(uint64_t seed, bool plain, bool pending, bool mayHaveBeside, bool chunks);
};

}  // namespace model
}  // namespace gvsp
}  // namespace lm
