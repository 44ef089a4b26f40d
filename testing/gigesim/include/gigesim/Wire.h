// Pure build and parse functions over bytes for the simulated camera's side of
// GVCP, GVSP, chunk data and the upgrade service. No sockets, no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gigesim/Protocol.h"

namespace lm::gigesim::wire {

// Big-endian readers and writers used by every parser and builder; the caller must make sure 2, 4
// or 8 bytes are there. For example get16 of bytes 0x12 0x34 is 0x1234, and put32(p, 0x0A0B0C0D)
// writes 0A 0B 0C 0D.
inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// The first four bytes form the high word and the next four the low word.
inline uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) << 32 | get32(p + 4); }
inline void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void put32(uint8_t* p, uint32_t v) {
  put16(p, uint16_t(v >> 16));
  put16(p + 2, uint16_t(v));
}
inline void put64(uint8_t* p, uint64_t v) {
  put32(p, uint32_t(v >> 32));
  put32(p + 4, uint32_t(v));
}

// ---- GVCP -------------------------------------------------------------------------------
struct CommandHeader {
  // Flags byte of a command; CameraImpl tests it for the ack-required and discovery broadcast-ack
  // bits.
  uint8_t flags = 0;
  uint16_t command = 0;
  uint16_t length = 0;  // payload bytes after the header
  // Copied into the acknowledge's ackId; CameraImpl's replay cache and its stale and wrong-id
  // faults work on this value.
  uint16_t requestId = 0;
};
// A command: key 0x42 and a length field that the datagram holds.
std::optional<CommandHeader> parseCommandHeader(const uint8_t* data, std::size_t size);
void buildCommandHeader(uint8_t* out, const CommandHeader& header);

struct AckHeader {
  uint16_t status = 0;
  // Acknowledge code; CameraImpl sets it to the command code plus one, or to a fixed ack code such
  // as the READREG one.
  uint16_t answer = 0;
  uint16_t length = 0;
  uint16_t ackId = 0;
};
std::optional<AckHeader> parseAckHeader(const uint8_t* data, std::size_t size);
void buildAckHeader(uint8_t* out, const AckHeader& header);

// Values CameraImpl copies from its registers under the lock before building the DISCOVERY_ACK;
// the strings go into the fixed-size text fields of that datagram.
struct DiscoveryInfo {
  uint16_t versionMajor = 2;
  uint16_t versionMinor = 0;
  uint32_t deviceMode = 0;
  // MAC in transmission order, byte 0 first.
  uint8_t mac[6] = {};
  uint32_t ipOptions = 0;
  uint32_t ipCurrent = 0;
  uint32_t ip = 0;  // host order
  uint32_t subnet = 0;
  uint32_t gateway = 0;
  std::string manufacturer, model, version, info, serial, userName;
};
// Whole DISCOVERY_ACK datagram (8 + 248 bytes).
std::vector<uint8_t> buildDiscoveryAck(uint16_t ackId, const DiscoveryInfo& info);

struct ForceIp {
  // The target MAC split as the high 16 bits and the low 32 bits, which CameraImpl compares with
  // its MAC high and low registers.
  uint16_t macHigh = 0;
  uint32_t macLow = 0;
  uint32_t ip = 0, subnet = 0, gateway = 0;
};
std::optional<ForceIp> parseForceIp(const uint8_t* payload, std::size_t size);

// Both parsers fill the output vector and return false on a malformed payload; CameraImpl passes
// the header's length field as size, not the datagram size.
bool parseReadReg(const uint8_t* payload, std::size_t size, std::vector<uint32_t>& addresses);
bool parseWriteReg(const uint8_t* payload, std::size_t size,
                   std::vector<std::pair<uint32_t, uint32_t>>& writes);

struct ReadMem {
  uint32_t address = 0;
  uint16_t count = 0;
};
std::optional<ReadMem> parseReadMem(const uint8_t* payload, std::size_t size);

struct WriteMem {
  uint32_t address = 0;
  const uint8_t* data = nullptr;
  std::size_t size = 0;
};
std::optional<WriteMem> parseWriteMem(const uint8_t* payload, std::size_t size);

// The parser takes the command flags with the payload and reports in extended which of the two
// layouts it read; extended requests carry a 64-bit block id.
struct PacketResend {
  uint16_t channel = 0;
  uint64_t blockId = 0;
  uint32_t firstPacket = 0;
  uint32_t lastPacket = 0;
  bool extended = false;
};
std::optional<PacketResend> parsePacketResend(uint8_t flags, const uint8_t* payload, std::size_t size);
// Host side of the same command, for tests and peers written against this simulator.
std::vector<uint8_t> buildPacketResend(uint16_t requestId, const PacketResend& request);

struct EventItem {
  uint16_t eventId = 0;
  // 0xFFFF is the default channel; CameraImpl builds its items with channel 0.
  uint16_t channel = 0xFFFF;
  uint64_t blockId = 0;
  uint64_t timestamp = 0;
};
// EVENT_CMD with 16-byte items, or 24-byte items with 64-bit block ids when extended.
std::vector<uint8_t> buildEvent(uint16_t requestId, const std::vector<EventItem>& items, bool extended);

// ---- GVSP -------------------------------------------------------------------------------
struct GvspHeader {
  uint16_t status = 0;
  uint16_t flags = 0;  // extended form only
  uint64_t blockId = 0;
  uint32_t packetId = 0;
  uint8_t format = 0;
  bool extended = false;
};
// Chooses between the two header sizes from Protocol.h, so builders and parsers agree where the
// payload starts.
inline std::size_t gvspHeaderSize(bool extended) {
  return extended ? kGvspExtendedHeaderSize : kGvspHeaderSize;
}
// Returns the number of header bytes written, which is the offset of the packet payload in out.
std::size_t buildGvspHeader(uint8_t* out, const GvspHeader& header);
std::optional<GvspHeader> parseGvspHeader(const uint8_t* data, std::size_t size);

struct ImageLeader {
  uint64_t timestamp = 0;
  uint32_t pixelFormat = 0;
  uint32_t width = 0, height = 0, offsetX = 0, offsetY = 0;
};
// Each leader and trailer builder writes into out, which must have room, and returns the byte
// count written.
std::size_t buildImageLeader(uint8_t* out, const ImageLeader& leader);
std::size_t buildChunkLeader(uint8_t* out, uint64_t timestamp);
std::size_t buildJpegLeader(uint8_t* out, uint64_t timestamp, uint64_t dataSize, uint64_t tickFrequency);
std::size_t buildImageTrailer(uint8_t* out, uint32_t height);
std::size_t buildChunkTrailer(uint8_t* out, uint32_t chunkLength);
std::size_t buildJpegTrailer(uint8_t* out);

// Data followed by its (id, length) tag.
void appendChunk(std::vector<uint8_t>& out, uint32_t id, const uint8_t* data, std::size_t size);

// Bits per pixel of a pixel format code (bits 16..23).
inline uint32_t bitsPerPixel(uint32_t pixelFormat) { return (pixelFormat >> 16) & 0xFF; }
// Rounds up to whole bytes for packed formats: 101 x 1 pixels at 12 bits is (1212 + 7) / 8 = 152
// bytes.
inline std::size_t imageBytes(uint32_t width, uint32_t height, uint32_t pixelFormat) {
  return (std::size_t(width) * height * bitsPerPixel(pixelFormat) + 7) / 8;
}

// ---- Upgrade service --------------------------------------------------------------------
struct UpgradeRequest {
  // Upgrade-service request header fields; data and dataSize give the bytes after that header.
  uint16_t command = 0;
  uint16_t length = 0;
  uint16_t sequence = 0;
  const uint8_t* data = nullptr;
  std::size_t dataSize = 0;
};
std::optional<UpgradeRequest> parseUpgradeRequest(const uint8_t* data, std::size_t size);
std::vector<uint8_t> buildUpgradeAnswer(uint16_t status, uint16_t sequence);
std::vector<uint8_t> buildUpgradeProgress(uint8_t percent, uint16_t sequence);

}  // namespace lm::gigesim::wire
