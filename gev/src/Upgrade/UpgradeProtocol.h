// Wire format of the camera's firmware-upgrade service (UDP port 8000):
// an 8-byte header (big-endian u16 fields) and up to 540 data bytes.
#ifndef LM_GEV_UPGRADE_PROTOCOL_H
#define LM_GEV_UPGRADE_PROTOCOL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace upg {

constexpr uint16_t kPort = 8000;
constexpr uint8_t kMagic = 0x40;
constexpr size_t kHeaderSize = 8;
constexpr size_t kChunkSize = 540;
constexpr size_t kMaxPacketSize = kHeaderSize + kChunkSize;
constexpr size_t kAnswerBufferSize = 1024;

// Request commands
constexpr uint16_t kCmdData = 0x0001;
constexpr uint16_t kCmdStart = 0x0002;
constexpr uint16_t kCmdQueryProgress = 0x0004;

// Code of a progress answer (bytes 2-3)
constexpr uint16_t kProgressAnswer = 0x0001;

// Transfer answer statuses
constexpr uint16_t kStatusAccepted = 0;
constexpr uint16_t kStatusPacketError = 2;
constexpr uint16_t kStatusNotReady = 3;
constexpr uint16_t kStatusCheckError = 4;

// Progress values
constexpr uint8_t kProgressDone = 100;
constexpr uint8_t kProgressFailed = 111;

inline size_t BuildPacket(uint8_t* buf, uint16_t command, uint16_t sequence, const void* data, size_t n) {
    buf[0] = kMagic;
    buf[1] = 0;
    buf[2] = static_cast<uint8_t>(command >> 8);
    buf[3] = static_cast<uint8_t>(command);
    const uint16_t length = static_cast<uint16_t>(kHeaderSize + n);
    buf[4] = static_cast<uint8_t>(length >> 8);
    buf[5] = static_cast<uint8_t>(length);
    buf[6] = static_cast<uint8_t>(sequence >> 8);
    buf[7] = static_cast<uint8_t>(sequence);
    if (n) std::memcpy(buf + kHeaderSize, data, n);
    return kHeaderSize + n;
}

struct Answer {
    uint8_t magic;
    uint8_t progress;   // progress answers only
    uint16_t code;      // status of a transfer answer, kProgressAnswer for progress
    uint16_t sequence;
};

// False when fewer than 8 bytes arrived.
inline bool ParseAnswer(const uint8_t* p, size_t received, Answer* out) {
    if (received < kHeaderSize) return false;
    out->magic = p[0];
    out->progress = p[1];
    out->code = static_cast<uint16_t>((p[2] << 8) | p[3]);
    out->sequence = static_cast<uint16_t>((p[6] << 8) | p[7]);
    return true;
}

}  // namespace upg

#endif
