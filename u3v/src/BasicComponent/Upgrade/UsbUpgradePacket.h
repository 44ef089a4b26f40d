// Firmware upgrade over endpoint 0: packets the host sends and the camera's
// acknowledges and progress reports. Pure functions over bytes; little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../GenCpPacket.h"
#include "../U3vProtocol.h"

namespace u3v {

// Sum of the data's whole little-endian words; a partial last word counts as
// the camera's loader counts it: its bytes in the low end of a zeroed word,
// shifted right by the bytes missing.
inline uint32_t UpgradeChecksum(const uint8_t* data, size_t n) {
    uint32_t sum = 0;
    const size_t words = n / 4;
    for (size_t i = 0; i < words; ++i)
        sum += GetU32(data + 4 * i);
    const size_t rest = n % 4;
    if (rest) {
        uint32_t w = 0;
        for (size_t i = 0; i < rest; ++i)
            w |= static_cast<uint32_t>(data[4 * words + i]) << (8 * i);
        sum += w >> (8 * (4 - rest));
    }
    return sum;
}

// Header and data of one packet into out (room for kUpgPacketLength); returns its length.
inline uint32_t BuildUpgradePacket(uint8_t* out, uint32_t command, uint16_t seq,
                                   uint32_t packetCount, uint32_t checksum, const uint8_t* data,
                                   uint32_t n) {
    const uint32_t length = kUpgHeaderLength + n;
    std::memset(out, 0, kUpgHeaderLength);
    std::memcpy(out, kUpgMagic, sizeof kUpgMagic);
    PutU32(out + 4, command);
    PutU32(out + 8, (length << 16) | seq);
    PutU32(out + 12, checksum);
    PutU32(out + 16, 0);
    PutU32(out + 20, packetCount);
    if (n)
        std::memcpy(out + kUpgHeaderLength, data, n);
    return length;
}

inline void MarkUpgradeResend(uint8_t* packet) {
    PutU32(packet + 4, (GetU32(packet + 4) & kUpgStatusMask) | kUpgCmdResendFlag);
}

struct UpgradeReply {
    bool magicOk = false;
    uint32_t status = 0;
    uint16_t seq = 0;
    uint32_t progress = 0;
};

// An acknowledge or progress report; false when shorter than its header.
inline bool ParseUpgradeReply(const uint8_t* b, int n, UpgradeReply* out) {
    if (!b || !out || n < static_cast<int>(kUpgHeaderLength))
        return false;
    out->magicOk = std::memcmp(b, kUpgMagic, sizeof kUpgMagic) == 0;
    out->status = GetU32(b + 4) & kUpgStatusMask;
    out->seq = GetU16(b + 8);
    out->progress = GetU32(b + 16);
    return true;
}

}  // namespace u3v
