// GVSP protocol numbers (stream channel). Parsing lives with the receiver.
#ifndef LM_GEV_GVSP_PROTOCOL_H
#define LM_GEV_GVSP_PROTOCOL_H

#include <cstddef>
#include <cstdint>

namespace gvsp {

constexpr size_t kHeaderSize = 8;            // standard ids
constexpr size_t kExtendedHeaderSize = 20;   // 64-bit block id, 32-bit packet id
constexpr size_t kIpUdpHeaderSize = 28;
constexpr uint8_t kExtendedIdFlag = 0x80;
constexpr uint8_t kPacketFormatMask = 0x0F;

// Statuses a receiver accepts
constexpr uint16_t kStatusSuccess = 0x0000;
constexpr uint16_t kStatusResent = 0x0100;

// Packet formats
constexpr uint8_t kFormatLeader = 1;
constexpr uint8_t kFormatTrailer = 2;
constexpr uint8_t kFormatPayload = 3;
constexpr uint8_t kFormatAllIn = 4;
constexpr uint8_t kFormatH264 = 5;
constexpr uint8_t kFormatMultiZone = 6;

// Payload types
constexpr uint16_t kPayloadImage = 1;
constexpr uint16_t kPayloadChunkData = 4;
constexpr uint16_t kPayloadJpeg = 6;
constexpr uint16_t kPayloadJpeg2000 = 7;

// Leader / trailer minimum lengths after the header
constexpr size_t kImageLeaderSize = 36;
constexpr size_t kChunkLeaderSize = 12;
constexpr size_t kJpegLeaderSize = 32;
constexpr size_t kTrailerMinSize = 8;

// Chunk tag: id and length, both big-endian, after each chunk's data
constexpr size_t kChunkTagSize = 8;

}  // namespace gvsp

#endif
