// Builds the packets a camera sends for one frame: leader, payload, trailer.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "GvspProtocol.h"

namespace lm {
namespace gvsp {
namespace test {

using Packet = std::vector<uint8_t>;

constexpr uint32_t kMono8 = 0x01080001;

// Deterministic test pattern of a frame, different for every block.
inline std::vector<uint8_t> Pattern(uint64_t blockId, uint32_t size) {
  std::vector<uint8_t> v(size);
  // Each byte depends on its index and on blockId, so frames of different blocks differ; e.g. for
  // blockId 1, byte 0 is 13 and byte 1 is 20.
  for (uint32_t i = 0; i < size; ++i) v[i] = uint8_t(i * 7 + blockId * 13 + (i >> 8));
  return v;
}

struct FrameSpec {
  uint64_t blockId = 1;
  bool extended = false;
  uint32_t width = 64;
  uint32_t height = 48;
  uint32_t pixelFormat = kMono8;
  uint32_t payloadPerPacket = 1000;  // packet data size less the GVSP header
  uint64_t timestamp = 0x1122334455667788ull;
  uint16_t status = kStatusOk;
};

// Sizes the buffer for the extended header, then resizes to the header length EncodeHeader reports
// plus the body, so the body always ends the packet and callers write it at p.size() - bodyLength.
inline Packet MakeHeaderOnly(const FrameSpec& s, uint8_t format, uint32_t packetId, uint32_t bodyLength) {
  Packet p(kExtendedHeaderLength + bodyLength);
  const uint32_t h = EncodeHeader(p.data(), s.status, s.blockId, format, packetId, s.extended);
  p.resize(h + bodyLength);
  return p;
}

inline Packet MakeLeader(const FrameSpec& s) {
  Packet p = MakeHeaderOnly(s, kFormatLeader, 0, kImageLeaderLength);
  EncodeImageLeader(p.data() + p.size() - kImageLeaderLength, s.pixelFormat, s.width, s.height, s.timestamp);
  return p;
}

inline Packet MakePayload(const FrameSpec& s, uint32_t packetId, const uint8_t* data, uint32_t length) {
  Packet p = MakeHeaderOnly(s, kFormatPayload, packetId, length);
  std::copy(data, data + length, p.end() - length);
  return p;
}

inline Packet MakeTrailer(const FrameSpec& s, uint32_t packetId, uint16_t payloadType = kPayloadImage,
                          uint32_t value = 0) {
  Packet p = MakeHeaderOnly(s, kFormatTrailer, packetId, kImageTrailerLength);
  // An image trailer given no value carries the frame height instead, so the default spec writes
  // 48.
  EncodeTrailer(p.data() + p.size() - kImageTrailerLength, payloadType,
                payloadType == kPayloadImage && value == 0 ? s.height : value);
  return p;
}

// All packets of one image frame, in order: [0] leader ... [n-1] trailer.
inline std::vector<Packet> MakeFrame(const FrameSpec& s, const std::vector<uint8_t>& image) {
  std::vector<Packet> out;
  out.push_back(MakeLeader(s));
  uint32_t id = 1;
  // Payload ids start at 1 because the leader has id 0; e.g. 64x48 Mono8 is 3072 bytes, which at
  // 1000 per packet gives ids 1 to 4, the last with 72 bytes.
  for (size_t pos = 0; pos < image.size(); pos += s.payloadPerPacket, ++id) {
    const uint32_t n = uint32_t(std::min<size_t>(s.payloadPerPacket, image.size() - pos));
    out.push_back(MakePayload(s, id, image.data() + pos, n));
  }
  // After the loop, id is one past the last payload, so the trailer follows directly; with an
  // empty image it gets id 1.
  out.push_back(MakeTrailer(s, id));
  return out;
}

inline std::vector<Packet> MakeFrame(const FrameSpec& s) {
  // Image bytes are width * height * bits per pixel / 8, computed in uint32_t.
  return MakeFrame(s, Pattern(s.blockId, s.width * s.height * PixelBits(s.pixelFormat) / 8));
}

}  // namespace test
}  // namespace gvsp
}  // namespace lm
