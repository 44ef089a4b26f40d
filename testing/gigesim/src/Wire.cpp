#include "gigesim/Wire.h"

#include <algorithm>
#include <cstring>

namespace lm::gigesim::wire {

std::optional<CommandHeader> parseCommandHeader(const uint8_t* data, std::size_t size) {
  // Only a command header starts with the key byte; anything else, such as a stray acknowledge, is
  // rejected here.
  if (!data || size < kGvcpHeaderSize || data[0] != kGvcpKey) return std::nullopt;
  CommandHeader h;
  h.flags = data[1];
  h.command = get16(data + 2);
  h.length = get16(data + 4);
  h.requestId = get16(data + 6);
  // The declared payload length must fit in what arrived, e.g. size 12 with length 8 fails because
  // 8 + 8 > 12.
  if (kGvcpHeaderSize + h.length > size) return std::nullopt;
  return h;
}

void buildCommandHeader(uint8_t* out, const CommandHeader& h) {
  out[0] = kGvcpKey;
  out[1] = h.flags;
  put16(out + 2, h.command);
  put16(out + 4, h.length);
  put16(out + 6, h.requestId);
}

// Acknowledges carry no key byte, so only the size and the declared length are checked.
std::optional<AckHeader> parseAckHeader(const uint8_t* data, std::size_t size) {
  if (!data || size < kGvcpHeaderSize) return std::nullopt;
  AckHeader h{get16(data), get16(data + 2), get16(data + 4), get16(data + 6)};
  if (kGvcpHeaderSize + h.length > size) return std::nullopt;
  return h;
}

void buildAckHeader(uint8_t* out, const AckHeader& h) {
  put16(out, h.status);
  put16(out + 2, h.answer);
  put16(out + 4, h.length);
  put16(out + 6, h.ackId);
}

namespace {
void putText(uint8_t* out, std::size_t room, const std::string& text) {
  // Fields are zero padded; a text that fills the field has no terminator.
  std::memcpy(out, text.data(), std::min(room, text.size()));
}
}  // namespace

std::vector<uint8_t> buildDiscoveryAck(uint16_t ackId, const DiscoveryInfo& in) {
  // The buffer is zero-filled first, so unwritten gaps stay zero and short texts end up
  // zero-padded. Offsets here count from the start of the datagram, so the payload offset is 8
  // less: ip at 44 is payload byte 36.
  std::vector<uint8_t> out(kGvcpHeaderSize + kDiscoveryAckPayload, 0);
  buildAckHeader(out.data(), {kStatusSuccess, kDiscoveryAck, uint16_t(kDiscoveryAckPayload), ackId});
  uint8_t* p = out.data();
  put16(p + 8, in.versionMajor);
  put16(p + 10, in.versionMinor);
  put32(p + 12, in.deviceMode);
  std::memcpy(p + 18, in.mac, 6);
  put32(p + 24, in.ipOptions);
  put32(p + 28, in.ipCurrent);
  put32(p + 44, in.ip);
  put32(p + 60, in.subnet);
  put32(p + 76, in.gateway);
  putText(p + 80, 32, in.manufacturer);
  putText(p + 112, 32, in.model);
  putText(p + 144, 32, in.version);
  putText(p + 176, 48, in.info);
  // Serial and user name have only 16 bytes each, so longer texts are cut.
  putText(p + 224, 16, in.serial);
  putText(p + 240, 16, in.userName);
  return out;
}

std::optional<ForceIp> parseForceIp(const uint8_t* p, std::size_t size) {
  // Offsets are relative to the payload; the low MAC at 4 and the new ip at 20 match what a
  // FORCEIP sender puts there.
  if (size < kForceIpPayload) return std::nullopt;
  ForceIp f;
  f.macHigh = get16(p + 2);
  f.macLow = get32(p + 4);
  f.ip = get32(p + 20);
  f.subnet = get32(p + 36);
  f.gateway = get32(p + 52);
  return f;
}

bool parseReadReg(const uint8_t* p, std::size_t size, std::vector<uint32_t>& addresses) {
  addresses.clear();
  // An empty list or a size that is not a whole number of 4-byte addresses is rejected, and the
  // cleared vector stays empty.
  if (size == 0 || size % 4 != 0) return false;
  for (std::size_t i = 0; i < size; i += 4) addresses.push_back(get32(p + i));
  return true;
}

bool parseWriteReg(const uint8_t* p, std::size_t size, std::vector<std::pair<uint32_t, uint32_t>>& writes) {
  writes.clear();
  if (size == 0 || size % 8 != 0) return false;
  for (std::size_t i = 0; i < size; i += 8) writes.emplace_back(get32(p + i), get32(p + i + 4));
  return true;
}

std::optional<ReadMem> parseReadMem(const uint8_t* p, std::size_t size) {
  if (size < 8) return std::nullopt;
  // Address at 0 and count at 6; bytes 4 and 5 are not read.
  return ReadMem{get32(p), get16(p + 6)};
}

std::optional<WriteMem> parseWriteMem(const uint8_t* p, std::size_t size) {
  if (size < 4) return std::nullopt;
  // The data is not copied: it points 4 bytes into p and covers the rest of the payload.
  return WriteMem{get32(p), p + 4, size - 4};
}

std::optional<PacketResend> parsePacketResend(uint8_t flags, const uint8_t* p, std::size_t size) {
  PacketResend r;
  r.extended = (flags & kGvcpFlagExtendedId) != 0;
  // The extended form carries a 64-bit block id at 12, so it needs 20 bytes against 12 for the
  // standard one.
  if (size < (r.extended ? 20u : 12u)) return std::nullopt;
  r.channel = get16(p);
  r.firstPacket = get32(p + 4);
  r.lastPacket = get32(p + 8);
  if (r.extended) {
    r.blockId = get64(p + 12);
  } else {
    r.blockId = get16(p + 2);
    // Standard packet ids are 24 bits. The all-ones 24-bit value is widened to all-ones in 32
    // bits, so it compares like the extended all-ones id.
    r.firstPacket &= 0xFFFFFF;
    r.lastPacket &= 0xFFFFFF;
    if (r.lastPacket == 0xFFFFFF) r.lastPacket = 0xFFFFFFFF;
  }
  return r;
}

std::vector<uint8_t> buildPacketResend(uint16_t requestId, const PacketResend& r) {
  std::size_t length = r.extended ? 20 : 12;
  std::vector<uint8_t> out(kGvcpHeaderSize + length, 0);
  buildCommandHeader(out.data(), {uint8_t(r.extended ? kGvcpFlagExtendedId : 0), kPacketResendCmd,
                                  uint16_t(length), requestId});
  uint8_t* p = out.data() + kGvcpHeaderSize;
  put16(p, r.channel);
  put16(p + 2, r.extended ? 0 : uint16_t(r.blockId));
  // Masking reverses the widening done by parsePacketResend, so 0xFFFFFFFF goes out as 0xFFFFFF.
  put32(p + 4, r.extended ? r.firstPacket : r.firstPacket & 0xFFFFFF);
  put32(p + 8, r.extended ? r.lastPacket : r.lastPacket & 0xFFFFFF);
  if (r.extended) put64(p + 12, r.blockId);
  return out;
}

std::vector<uint8_t> buildEvent(uint16_t requestId, const std::vector<EventItem>& items, bool extended) {
  std::size_t itemSize = extended ? 24 : 16;
  // Items beyond what one payload holds are dropped. Each item is 16 bytes, or 24 in the extended
  // form.
  std::size_t count = std::min(items.size(), kGvcpMaxPayload / itemSize);
  std::vector<uint8_t> out(kGvcpHeaderSize + count * itemSize, 0);
  buildCommandHeader(out.data(),
                     {uint8_t(kGvcpFlagAckRequired | (extended ? kGvcpFlagExtendedId : 0)), kEventCmd,
                      uint16_t(count * itemSize), requestId});
  for (std::size_t i = 0; i < count; ++i) {
    uint8_t* p = out.data() + kGvcpHeaderSize + i * itemSize;
    // Bytes 0 and 1 of each item stay zero. The standard form keeps a 16-bit block id at 6 and a
    // timestamp at 8; the extended form keeps a 64-bit block id at 8 and a timestamp at 16.
    put16(p + 2, items[i].eventId);
    put16(p + 4, items[i].channel);
    put16(p + 6, extended ? 0 : uint16_t(items[i].blockId));
    if (extended) {
      put64(p + 8, items[i].blockId);
      put64(p + 16, items[i].timestamp);
    } else {
      put64(p + 8, items[i].timestamp);
    }
  }
  return out;
}

std::size_t buildGvspHeader(uint8_t* out, const GvspHeader& h) {
  put16(out, h.status);
  if (!h.extended) {
    put16(out + 2, uint16_t(h.blockId));
    // Standard form: the format takes the top nibble of byte 4 and the packet id the low 24 bits,
    // e.g. format 1 with packet 0x123456 gives 0x01123456.
    put32(out + 4, (h.packetId & 0xFFFFFF) | uint32_t(h.format & 0x0F) << 24);
    return kGvspHeaderSize;
  }
  put16(out + 2, h.flags);
  // Byte 4 holds the extended flag and the format, and bytes 5 to 7 stay zero. The block id and
  // packet id move to 64 bits at 8 and 32 bits at 16.
  put32(out + 4, uint32_t(kGvspExtendedIdFlag | (h.format & 0x0F)) << 24);
  put64(out + 8, h.blockId);
  put32(out + 16, h.packetId);
  return kGvspExtendedHeaderSize;
}

std::optional<GvspHeader> parseGvspHeader(const uint8_t* d, std::size_t size) {
  if (!d || size < kGvspHeaderSize) return std::nullopt;
  GvspHeader h;
  h.status = get16(d);
  // Byte 4 decides the layout, so it is read before anything that depends on it. A standard header
  // leaves flags at their default.
  h.extended = (d[4] & kGvspExtendedIdFlag) != 0;
  h.format = d[4] & 0x0F;
  if (!h.extended) {
    h.blockId = get16(d + 2);
    h.packetId = get32(d + 4) & 0xFFFFFF;
    return h;
  }
  // The extended layout is longer, so a packet long enough only for the standard header is
  // rejected here.
  if (size < kGvspExtendedHeaderSize) return std::nullopt;
  h.flags = get16(d + 2);
  h.blockId = get64(d + 8);
  h.packetId = get32(d + 16);
  return h;
}

std::size_t buildImageLeader(uint8_t* out, const ImageLeader& l) {
  // Zeroing first leaves the reserved and padding bytes at zero whatever the buffer held before.
  std::memset(out, 0, kImageLeaderSize);
  put16(out + 2, kPayloadImage);
  put64(out + 4, l.timestamp);
  put32(out + 12, l.pixelFormat);
  put32(out + 16, l.width);
  put32(out + 20, l.height);
  put32(out + 24, l.offsetX);
  put32(out + 28, l.offsetY);
  return kImageLeaderSize;
}

std::size_t buildChunkLeader(uint8_t* out, uint64_t timestamp) {
  std::memset(out, 0, kChunkLeaderSize);
  put16(out + 2, kPayloadChunk);
  put64(out + 4, timestamp);
  return kChunkLeaderSize;
}

std::size_t buildJpegLeader(uint8_t* out, uint64_t timestamp, uint64_t dataSize, uint64_t tickFrequency) {
  std::memset(out, 0, kJpegLeaderSize);
  put16(out + 2, kPayloadJpeg);
  put64(out + 4, timestamp);
  put64(out + 12, dataSize);
  put64(out + 20, tickFrequency);
  return kJpegLeaderSize;  // data format (bytes 28..31): 0, no colour-space flag
}

std::size_t buildImageTrailer(uint8_t* out, uint32_t height) {
  std::memset(out, 0, kTrailerSize);
  put16(out + 2, kPayloadImage);
  put32(out + 4, height);
  return kTrailerSize;
}

std::size_t buildChunkTrailer(uint8_t* out, uint32_t chunkLength) {
  std::memset(out, 0, kTrailerSize);
  put16(out + 2, kPayloadChunk);
  put32(out + 4, chunkLength);
  return kTrailerSize;
}

std::size_t buildJpegTrailer(uint8_t* out) {
  std::memset(out, 0, kTrailerSize);
  put16(out + 2, kPayloadJpeg);
  return kTrailerSize;
}

void appendChunk(std::vector<uint8_t>& out, uint32_t id, const uint8_t* data, std::size_t size) {
  std::size_t at = out.size();
  // Data first, then the 8-byte tag with id and length after it. A chunk of 6 bytes appended to
  // 100 bytes makes the size 114.
  out.resize(at + size + kChunkTagSize);
  // With size 0 only the tag is written, and the data pointer is never touched.
  if (size) std::memcpy(out.data() + at, data, size);
  put32(out.data() + at + size, id);
  put32(out.data() + at + size + 4, uint32_t(size));
}

std::optional<UpgradeRequest> parseUpgradeRequest(const uint8_t* d, std::size_t size) {
  if (!d || size < kUpgradeHeaderSize || d[0] != kUpgradeKey) return std::nullopt;
  UpgradeRequest r;
  r.command = get16(d + 2);
  r.length = get16(d + 4);
  r.sequence = get16(d + 6);
  // The length includes the header, so it must be at least the header size, no more than what
  // arrived, and no more than the header plus the largest data block.
  if (r.length < kUpgradeHeaderSize || r.length > size || r.length > kUpgradeHeaderSize + kUpgradeMaxData)
    return std::nullopt;
  r.data = d + kUpgradeHeaderSize;
  // The data is not copied: it points into d right after the header.
  r.dataSize = r.length - kUpgradeHeaderSize;
  return r;
}

std::vector<uint8_t> buildUpgradeAnswer(uint16_t status, uint16_t sequence) {
  std::vector<uint8_t> out(kUpgradeHeaderSize, 0);
  // Byte 1 stays zero in a plain answer. The length field counts only the header, because an
  // answer carries no data.
  out[0] = kUpgradeKey;
  put16(out.data() + 2, status);
  put16(out.data() + 4, uint16_t(kUpgradeHeaderSize));
  put16(out.data() + 6, sequence);
  return out;
}

std::vector<uint8_t> buildUpgradeProgress(uint8_t percent, uint16_t sequence) {
  std::vector<uint8_t> out = buildUpgradeAnswer(kUpgradeProgressAnswer, sequence);
  // The progress reply uses the answer's layout and puts the percent in byte 1, where the upgrade
  // test reads it.
  out[1] = percent;
  return out;
}

}  // namespace lm::gigesim::wire
