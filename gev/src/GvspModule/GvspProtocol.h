// GVSP wire format: packet layouts, statuses, chunk ids and the frame header
// that travels with every frame. Pure functions over bytes; no I/O, no policy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "LmResultCodes.h"

namespace lm {
namespace gvsp {

// ---- numbers on the wire -------------------------------------------------
constexpr uint16_t kGvcpPort = 3956;

constexpr uint16_t kStatusOk = 0x0000;
constexpr uint16_t kStatusResent = 0x0100;

constexpr uint8_t kFormatLeader = 1;
constexpr uint8_t kFormatTrailer = 2;
constexpr uint8_t kFormatPayload = 3;
constexpr uint8_t kFormatAllIn = 4;
constexpr uint8_t kFormatH264 = 5;
constexpr uint8_t kFormatMultiZone = 6;
constexpr uint8_t kFormatLast = kFormatMultiZone;

constexpr uint8_t kExtendedIdBit = 0x80;
constexpr uint8_t kFormatMask = 0x0F;
constexpr uint32_t kStandardHeaderLength = 8;
constexpr uint32_t kExtendedHeaderLength = 20;
constexpr uint32_t kIpUdpHeaderLength = 28;

constexpr uint16_t kPayloadImage = 1;
constexpr uint16_t kPayloadChunk = 4;
constexpr uint16_t kPayloadJpeg = 6;
constexpr uint16_t kPayloadJpeg2000 = 7;

constexpr uint32_t kLeaderMinLength = 4;  // up to and including the payload type
constexpr uint32_t kImageLeaderLength = 36;
constexpr uint32_t kChunkLeaderLength = 12;
constexpr uint32_t kJpegLeaderLength = 32;
constexpr uint32_t kTrailerMinLength = 4;
constexpr uint32_t kImageTrailerLength = 8;

constexpr uint32_t kChunkTagLength = 8;
constexpr uint32_t kChunkIdImage = 0x617D18DB;
constexpr uint32_t kChunkIdFrameInfo1 = 0xA5A50001;
constexpr uint32_t kChunkIdFrameInfo2 = 0xA5A50002;
constexpr uint32_t kChunkIdFrameInfo3 = 0xA5A50003;
constexpr uint32_t kChunkIdFrameInfo4 = 0xA5A50004;
constexpr uint32_t kChunkIdFrameInfo5 = 0xA5A50005;
constexpr uint32_t kChunkIdFrameInfo6 = 0xA5A50006;
constexpr uint32_t kChunkIdFrameInfo7 = 0xA5A50007;
constexpr uint32_t kChunkIdFrameInfo8 = 0xA5A50008;
constexpr uint32_t kChunkIdFrameInfo9 = 0xA5A50009;

// Pixel type the frame header carries for compressed frames.
constexpr uint32_t kPixelTypeCompressed = 0x80180001;
constexpr uint32_t kDefaultBitsPerPixel = 48;
// A chunk-mode block is at least this large before its trailer tells otherwise.
constexpr uint32_t kChunkMinImageSize = 76800;
constexpr uint32_t kJpegMinMaxLength = 0x200000;
constexpr uint32_t kChunkGrowStep = 0x100000;
// Last packet id of a resend request that runs to the end of the block.
constexpr uint32_t kResendToEnd = 0xFFFFFFFF;

// ---- records ---------------------------------------------------------------
struct _GVSP_PACKET_HEADER_ {
  uint16_t status;
  uint8_t extendedId;
  uint8_t format;
  uint32_t blockIdHigh;
  uint32_t blockIdLow;
  uint32_t packetId;
};
static_assert(sizeof(_GVSP_PACKET_HEADER_) == 16, "packet header record");

inline uint64_t BlockIdOf(const _GVSP_PACKET_HEADER_& h) {
  return (uint64_t(h.blockIdHigh) << 32) | h.blockIdLow;
}
inline uint32_t HeaderLengthOf(const _GVSP_PACKET_HEADER_& h) {
  return h.extendedId ? kExtendedHeaderLength : kStandardHeaderLength;
}

// Frame header that leaves the receiver's ring with every frame (and follows
// every frame the kernel filter driver returns), host byte order.
struct _LM_FRAME_HEADER_STRU_ {
  uint16_t width;
  uint16_t height;
  uint32_t pixelType;
  uint32_t blockIdLow;
  uint32_t blockIdHigh;
  uint32_t transport1;
  uint32_t transport2;
  uint32_t timestampHigh;
  uint32_t timestampLow;
  uint32_t driver32;
  uint32_t driver36;
  uint32_t lostPackets;
  uint32_t reserved44;
  uint32_t reserved48;
  uint32_t frameLength;
  uint32_t frameLengthHigh;
  uint32_t reserved60;
  uint32_t chunkInfo1Bits27;  // 0xA5A50001, bits 27..31
  uint32_t chunkInfo1Bits14;  // 0xA5A50001, bits 14..26
  uint32_t chunkInfo1Bits0;   // 0xA5A50001, bits 0..13
  int32_t chunkInfo2;         // 0xA5A50002 / 1000
  uint32_t chunkInfo3;
  uint32_t chunkInfo4;
  uint32_t chunkInfo8Bytes23;
  uint32_t chunkInfo8Bytes01;
  uint32_t chunkInfo8Word1;
  uint32_t chunkInfo5;
  uint32_t chunkInfo6;
  uint32_t chunkInfo7Byte3;
  uint32_t chunkInfo7Byte2;
  uint16_t chunkInfo9A;
  uint16_t chunkInfo9B;
  uint32_t reserved120;
  uint32_t frameCount;
  uint32_t frameCountHigh;
  uint8_t reserved132[152];
};
static_assert(sizeof(_LM_FRAME_HEADER_STRU_) == 284, "frame header is 284 bytes in both builds");
static_assert(offsetof(_LM_FRAME_HEADER_STRU_, pixelType) == 4, "");
static_assert(offsetof(_LM_FRAME_HEADER_STRU_, blockIdLow) == 8, "");
static_assert(offsetof(_LM_FRAME_HEADER_STRU_, transport1) == 16, "");
static_assert(offsetof(_LM_FRAME_HEADER_STRU_, timestampHigh) == 24, "");
static_assert(offsetof(_LM_FRAME_HEADER_STRU_, driver32) == 32, "");
static_assert(offsetof(_LM_FRAME_HEADER_STRU_, lostPackets) == 40, "");
static_assert(offsetof(_LM_FRAME_HEADER_STRU_, frameLength) == 52, "");
static_assert(offsetof(_LM_FRAME_HEADER_STRU_, chunkInfo1Bits27) == 64, "");
static_assert(offsetof(_LM_FRAME_HEADER_STRU_, chunkInfo2) == 76, "");
static_assert(offsetof(_LM_FRAME_HEADER_STRU_, chunkInfo8Bytes23) == 88, "");
static_assert(offsetof(_LM_FRAME_HEADER_STRU_, chunkInfo5) == 100, "");
static_assert(offsetof(_LM_FRAME_HEADER_STRU_, chunkInfo7Byte3) == 108, "");
static_assert(offsetof(_LM_FRAME_HEADER_STRU_, chunkInfo9A) == 116, "");
static_assert(offsetof(_LM_FRAME_HEADER_STRU_, chunkInfo9B) == 118, "");
static_assert(offsetof(_LM_FRAME_HEADER_STRU_, frameCount) == 124, "");
static_assert(offsetof(_LM_FRAME_HEADER_STRU_, reserved132) == 132, "");

// What the lost-packet callback receives: one resend request.
struct _LM_LOST_PACKET_INFO_ {
  uint64_t blockId;
  uint32_t firstPacketId;
  uint32_t lastPacketId;  // kResendToEnd: to the end of the block
  uint32_t channel;
  uint32_t reserved;
};
static_assert(sizeof(_LM_LOST_PACKET_INFO_) == 24, "lost-packet record, both builds");
static_assert(offsetof(_LM_LOST_PACKET_INFO_, channel) == 16, "");

// ---- byte helpers ------------------------------------------------------------
inline uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t Be24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }
inline uint32_t Be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline void PutBe16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}

// ---- header ------------------------------------------------------------------
// Every field is written from this packet alone (a standard header's high
// word is 0), so no earlier packet shows through. Flag and format are stored
// before the status is judged, so a refused packet still shows what it
// claimed to be.
inline uint32_t DecodeHeader(const uint8_t* data, size_t length, _GVSP_PACKET_HEADER_* h) {
  if (!data || !h || length < kStandardHeaderLength) return LM_E_PARAMETER;
  *h = _GVSP_PACKET_HEADER_{};
  h->status = Be16(data);
  h->extendedId = (data[4] & kExtendedIdBit) ? 1 : 0;
  h->format = data[4] & kFormatMask;
  if (h->status != kStatusOk && h->status != kStatusResent) return LM_E_PARAMETER;
  if (!h->extendedId) {
    h->blockIdLow = Be16(data + 2);
    h->packetId = Be24(data + 5);
    return LM_OK;
  }
  if (length < kExtendedHeaderLength) return LM_E_PARAMETER;
  h->blockIdHigh = Be32(data + 8);
  h->blockIdLow = Be32(data + 12);
  h->packetId = Be32(data + 16);
  return LM_OK;
}

// Writes a header; returns its length.
inline uint32_t EncodeHeader(uint8_t* out, uint16_t status, uint64_t blockId, uint8_t format,
                             uint32_t packetId, bool extended) {
  PutBe16(out, status);
  if (!extended) {
    PutBe16(out + 2, uint16_t(blockId));
    out[4] = format & kFormatMask;
    out[5] = uint8_t(packetId >> 16); out[6] = uint8_t(packetId >> 8); out[7] = uint8_t(packetId);
    return kStandardHeaderLength;
  }
  PutBe16(out + 2, 0);
  out[4] = uint8_t(kExtendedIdBit | (format & kFormatMask));
  out[5] = out[6] = out[7] = 0;
  PutBe32(out + 8, uint32_t(blockId >> 32));
  PutBe32(out + 12, uint32_t(blockId));
  PutBe32(out + 16, packetId);
  return kExtendedHeaderLength;
}

// Signed distance from block a to block b. Standard ids run 1..0xFFFF and then
// 1 again (0 is never a block id), so they fold over that ring; extended ids
// do not wrap and are compared as plain 64-bit values.
inline int64_t BlockDistance(uint64_t a, uint64_t b, bool extended) {
  if (b == a) return 0;
  const int64_t d = int64_t(b - a);
  if (extended) return d;
  // A 16-bit id is no neighbour of one only 64-bit ids reach.
  if (a > 0xFFFF || b > 0xFFFF) return INT64_MAX;
  if (b > a) return (uint64_t(d) % 65536 > 0x7FFF) ? d - 0xFFFF : d;
  return ((a - b) % 65536 > 0x7FFF) ? d + 0xFFFF : d;
}

// ---- leader and trailer --------------------------------------------------------
struct LeaderFields {
  uint32_t payloadType = 0;
  uint32_t timestampHigh = 0;
  uint32_t timestampLow = 0;
  uint32_t pixelFormat = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t compressedSize = 0;
  uint64_t Timestamp() const { return (uint64_t(timestampHigh) << 32) | timestampLow; }
};

inline uint32_t DecodeLeader(const uint8_t* body, size_t length, LeaderFields* f) {
  if (!body || length < kLeaderMinLength) return LM_E_PARAMETER;
  f->payloadType = Be16(body + 2);
  switch (f->payloadType) {
    case kPayloadImage:
      if (length < kImageLeaderLength) return LM_E_GIGE_PACKET;
      f->timestampHigh = Be32(body + 4);
      f->timestampLow = Be32(body + 8);
      f->pixelFormat = Be32(body + 12);
      f->width = Be32(body + 16);
      f->height = Be32(body + 20);
      return LM_OK;
    case kPayloadChunk:
      if (length < kChunkLeaderLength) return LM_E_GIGE_PACKET;
      return LM_OK;
    case kPayloadJpeg:
    case kPayloadJpeg2000:
      if (length < kJpegLeaderLength) return LM_E_GIGE_PACKET;
      f->timestampHigh = Be32(body + 4);
      f->timestampLow = Be32(body + 8);
      f->compressedSize = Be32(body + 16);
      f->pixelFormat = kPixelTypeCompressed;
      return LM_OK;
    default:
      return LM_E_PARAMETER;
  }
}

// The time stamp a leader tells (0: none, or a leader that does not decode).
inline uint64_t LeaderStamp(const uint8_t* body, size_t length) {
  LeaderFields f;
  return DecodeLeader(body, length, &f) == LM_OK ? f.Timestamp() : 0;
}

struct TrailerFields {
  uint32_t payloadType = 0;
  uint32_t value = 0;  // image: the height; chunk data: the chunk-data length
};

inline uint32_t DecodeTrailer(const uint8_t* body, size_t length, TrailerFields* f) {
  if (!body || length < kTrailerMinLength) return LM_E_PARAMETER;
  f->payloadType = Be16(body + 2);
  switch (f->payloadType) {
    case kPayloadImage:
    case kPayloadChunk:
      if (length < kImageTrailerLength) return LM_E_GIGE_PACKET;
      f->value = Be32(body + 4);
      return LM_OK;
    case kPayloadJpeg:
    case kPayloadJpeg2000:
      return LM_OK;
    default:
      return LM_E_PARAMETER;
  }
}

inline uint32_t EncodeImageLeader(uint8_t* body, uint32_t pixelFormat, uint32_t width, uint32_t height,
                                  uint64_t timestamp) {
  std::memset(body, 0, kImageLeaderLength);
  PutBe16(body + 2, kPayloadImage);
  PutBe32(body + 4, uint32_t(timestamp >> 32));
  PutBe32(body + 8, uint32_t(timestamp));
  PutBe32(body + 12, pixelFormat);
  PutBe32(body + 16, width);
  PutBe32(body + 20, height);
  return kImageLeaderLength;
}

inline uint32_t EncodeTrailer(uint8_t* body, uint16_t payloadType, uint32_t value) {
  std::memset(body, 0, kImageTrailerLength);
  PutBe16(body + 2, payloadType);
  PutBe32(body + 4, value);
  return kImageTrailerLength;
}

// ---- sizes -------------------------------------------------------------------------
// Bits per pixel of a GVSP pixel format; unknown codes count as 48.
inline uint32_t PixelBits(uint32_t f) {
  switch (f) {
    case 0x01010037: case 0x01020038: case 0x01040039:
    case 0x01080001: case 0x01080002:
    case 0x01080008: case 0x01080009: case 0x0108000A: case 0x0108000B:
    case 0x010C0004: case 0x010C0006:
    case 0x010C0026: case 0x010C0027: case 0x010C0028: case 0x010C0029:
    case 0x010C002A: case 0x010C002B: case 0x010C002C: case 0x010C002D:
    case 0x020C001E: case 0x020C003C: case 0x020C003F: case 0x020C0042:
    case 0x01100003: case 0x01100005: case 0x01100007:
    case 0x0110000C: case 0x0110000D: case 0x0110000E: case 0x0110000F:
    case 0x01100010: case 0x01100011: case 0x01100012: case 0x01100013:
    case 0x01100025:
    case 0x0110002E: case 0x0110002F: case 0x01100030: case 0x01100031:
    case 0x0210001F: case 0x02100032: case 0x02100035: case 0x02100036:
    case 0x0210003B: case 0x0210003E: case 0x02100041:
    case 0x02100043: case 0x02100044: case 0x02100045:
    case 0x02180014: case 0x02180015: case 0x02180020: case 0x02180021:
    case 0x0218003A: case 0x0218003D: case 0x02180040:
    case 0x02200016: case 0x02200017: case 0x0220001C: case 0x0220001D:
      return (f >> 16) & 0xFF;
    default:
      return kDefaultBitsPerPixel;
  }
}

// Image bytes of an uncompressed frame, saturated to 32 bits so that a
// hostile leader cannot wrap it into a small number.
inline uint32_t ImageBytes(uint32_t width, uint32_t height, uint32_t pixelFormat) {
  const uint64_t bytes = uint64_t(width) * height * PixelBits(pixelFormat) / 8;
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(bytes);
}

// Leader + payload packets + trailer.
inline uint32_t ExpectedPackets(uint32_t imageSize, uint32_t payloadPerPacket) {
  if (payloadPerPacket == 0) return 0;
  const uint64_t n = uint64_t(imageSize) / payloadPerPacket + 2 + (imageSize % payloadPerPacket ? 1 : 0);
  return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(n);
}

// ---- chunk data --------------------------------------------------------------------
// Stores one of the maker's frame-information chunks in the frame header; an
// id it does not know, or data too short for the id, change nothing.
inline void ApplyFrameInfoChunk(uint32_t id, const uint8_t* d, uint32_t length, _LM_FRAME_HEADER_STRU_* h) {
  const uint32_t need = (id == kChunkIdFrameInfo8 || id == kChunkIdFrameInfo9) ? 8 : 4;
  if (length < need) return;
  const uint32_t w0 = Be32(d);
  switch (id) {
    case kChunkIdFrameInfo1:
      h->chunkInfo1Bits27 = w0 >> 27;
      h->chunkInfo1Bits14 = (w0 >> 14) & 0x1FFF;
      h->chunkInfo1Bits0 = w0 & 0x3FFF;
      break;
    case kChunkIdFrameInfo2: h->chunkInfo2 = int32_t(double(int32_t(w0)) / 1000.0); break;
    case kChunkIdFrameInfo3: h->chunkInfo3 = w0; break;
    case kChunkIdFrameInfo4: h->chunkInfo4 = w0; break;
    case kChunkIdFrameInfo5: h->chunkInfo5 = w0; break;
    case kChunkIdFrameInfo6: h->chunkInfo6 = w0; break;
    case kChunkIdFrameInfo7:
      h->chunkInfo7Byte3 = d[3];
      h->chunkInfo7Byte2 = d[2];
      break;
    case kChunkIdFrameInfo8:
      h->chunkInfo8Bytes23 = uint32_t(d[2] << 8 | d[3]);
      h->chunkInfo8Bytes01 = uint32_t(d[0] << 8 | d[1]);
      h->chunkInfo8Word1 = Be32(d + 4);
      break;
    case kChunkIdFrameInfo9:
      h->chunkInfo9A = uint16_t((d[2] & 0x0F) << 8 | d[3]);
      h->chunkInfo9B = uint16_t(d[1] << 4 | d[2] >> 4);
      h->width = uint16_t((d[6] & 0x0F) << 8 | d[7]);
      h->height = uint16_t((d[4] & 0x0F) << 12 | d[5] << 4 | d[6] >> 4);
      break;
  }
}

// Walks a chunk list from its end (each chunk is its data followed by an
// 8-byte id/length tag). The image chunk's length becomes *imageSize and ends
// the walk; a length that points outside the data ends it. onUnknown(id) is
// called for ids the receiver does not know. True when the chain lies inside
// the data: it ends at the data's start or at an image chunk that fits.
template <typename OnUnknown>
bool WalkChunks(const uint8_t* data, uint32_t length, _LM_FRAME_HEADER_STRU_* h, uint32_t* imageSize,
                OnUnknown onUnknown) {
  uint32_t pos = length;
  bool whole = false;
  while (pos >= kChunkTagLength) {
    const uint32_t chunkLength = Be32(data + pos - 4);
    pos -= kChunkTagLength;
    const uint32_t id = Be32(data + pos);
    if (chunkLength > pos) break;
    if (id == kChunkIdImage) {
      *imageSize = chunkLength;
      whole = true;
      break;
    }
    pos -= chunkLength;
    if (id >= kChunkIdFrameInfo1 && id <= kChunkIdFrameInfo9)
      ApplyFrameInfoChunk(id, data + pos, chunkLength, h);
    else
      onUnknown(id);
    if (pos == 0) whole = true;
  }
  h->frameLength = *imageSize;
  h->frameLengthHigh = 0;
  return whole;
}

inline bool IsCompressedPayload(uint32_t payloadType) {
  return payloadType == kPayloadJpeg || payloadType == kPayloadJpeg2000;
}

// Whether a block of payload type `block` can belong to a stream that carries
// `stream` (0: not known, any type). A compressed stream carries either
// compressed type; an image stream neither compressed nor chunk-only blocks.
inline bool StreamCarries(uint32_t stream, uint32_t block) {
  if (stream == 0) return true;
  if (IsCompressedPayload(stream)) return IsCompressedPayload(block);
  return block == stream;
}

// Whether a frame of this geometry fits in `bytes`: a caller sizes its
// conversion from width, height and pixel type. A compressed frame has no
// such size.
inline bool FrameFits(uint32_t width, uint32_t height, uint32_t pixelType, uint32_t bytes) {
  if (pixelType == kPixelTypeCompressed) return true;
  return uint64_t(width) * height * PixelBits(pixelType) / 8 <= bytes;
}

}  // namespace gvsp
}  // namespace lm
