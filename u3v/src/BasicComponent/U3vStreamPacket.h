// USB3 Vision stream: the layout of one frame's transfers, and parsing of the
// generic leader and trailer. Pure functions over bytes; all fields little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

#include "GenCpPacket.h"
#include "LmU3vLink.h"
#include "U3vProtocol.h"
#include "U3vResult.h"

namespace u3v {

// Leader fields (generic leader, image payload).
constexpr unsigned kLeaderSizeOffset = 6;
constexpr unsigned kLeaderBlockIdOffset = 8;
constexpr unsigned kLeaderPayloadTypeOffset = 18;
constexpr unsigned kLeaderTimestampOffset = 20;
constexpr unsigned kLeaderPixelFormatOffset = 28;
constexpr unsigned kLeaderSizeXOffset = 32;
constexpr unsigned kLeaderSizeYOffset = 36;
constexpr unsigned kLeaderOffsetXOffset = 40;
constexpr unsigned kLeaderOffsetYOffset = 44;
constexpr unsigned kLeaderGenericLength = 20;   // up to and including the payload type
constexpr unsigned kLeaderImageFieldsEnd = 48;  // the image fields read end here
// Trailer fields.
constexpr unsigned kTrailerSizeOffset = 6;
constexpr unsigned kTrailerBlockIdOffset = 8;
constexpr unsigned kTrailerStatusOffset = 16;
constexpr unsigned kTrailerValidPayloadOffset = 20;
constexpr unsigned kTrailerSizeYOffset = 28;
constexpr unsigned kTrailerFieldsEnd = 32;

struct LeaderInfo {
    uint64_t blockId = 0;
    uint16_t payloadType = 0;
    uint64_t timestamp = 0;
    uint32_t pixelFormat = 0;
    uint32_t sizeX = 0;
    uint32_t sizeY = 0;
    uint32_t offsetX = 0;
    uint32_t offsetY = 0;
};

struct TrailerInfo {
    uint64_t blockId = 0;
    uint16_t status = 0;
    uint64_t validPayloadSize = 0;
    uint32_t sizeY = 0;
};

// The leader as received (n bytes). Too short for its own size field or for
// the fields read: LM_E_PARAMETER; not a leader or not an image: LM_E_SUPPORT.
inline uint32_t ParseGenericLeader(const uint8_t* b, size_t n, LeaderInfo* out) {
    if (!b || !out || n < kLeaderGenericLength)
        return LM_E_PARAMETER;
    const uint16_t size = GetU16(b + kLeaderSizeOffset);
    if (n < size)
        return LM_E_PARAMETER;
    if (GetU32(b) != kLeaderMagic)
        return LM_E_PARAMETER;
    out->blockId = GetU64(b + kLeaderBlockIdOffset);
    out->payloadType = GetU16(b + kLeaderPayloadTypeOffset);
    if (out->payloadType != kPayloadTypeImage)
        return LM_E_SUPPORT;
    if (n < kLeaderImageFieldsEnd)
        return LM_E_PARAMETER;
    out->timestamp = GetU64(b + kLeaderTimestampOffset);
    out->pixelFormat = GetU32(b + kLeaderPixelFormatOffset);
    out->sizeX = GetU32(b + kLeaderSizeXOffset);
    out->sizeY = GetU32(b + kLeaderSizeYOffset);
    out->offsetX = GetU32(b + kLeaderOffsetXOffset);
    out->offsetY = GetU32(b + kLeaderOffsetYOffset);
    return LM_OK;
}

// The trailer as received (n bytes).
inline uint32_t ParseGenericTrailer(const uint8_t* b, size_t n, TrailerInfo* out) {
    if (!b || !out || n < kTrailerFieldsEnd)
        return LM_E_PARAMETER;
    if (GetU32(b) != kTrailerMagic || n < GetU16(b + kTrailerSizeOffset))
        return LM_E_PARAMETER;
    out->blockId = GetU64(b + kTrailerBlockIdOffset);
    out->status = GetU16(b + kTrailerStatusOffset);
    out->validPayloadSize = GetU64(b + kTrailerValidPayloadOffset);
    out->sizeY = GetU32(b + kTrailerSizeYOffset);
    return LM_OK;
}

// Whether n bytes a transfer brought begin as a leader (a trailer) does, by its magic: where a
// chunk lands in a slot not meant for it, this tells where the camera's frames begin and end.
inline bool BeginsAsLeader(const uint8_t* b, size_t n) {
    return b && n >= 4 && GetU32(b) == kLeaderMagic;
}
inline bool BeginsAsTrailer(const uint8_t* b, size_t n) {
    return b && n >= 4 && GetU32(b) == kTrailerMagic;
}

// Whether the trailer tells of a frame the camera did not finish: a status other than
// success, or fewer valid payload bytes than the image its record describes (SizeX by the
// trailer's SizeY at the pixel format's size, bits 16 to 23 of the PFNC code, line padding
// aside), counted up to the payload each frame is stored with.
inline bool TrailerTellsIncomplete(const LeaderInfo& leader, const TrailerInfo& trailer,
                                   uint32_t payloadSize) {
    if (trailer.status != kGenCpStatusSuccess)
        return true;
    const uint64_t bits = (leader.pixelFormat >> 16) & 0xFF;
    uint64_t image = (static_cast<uint64_t>(leader.sizeX) * trailer.sizeY * bits + 7) / 8;
    if (image > payloadSize)
        image = payloadSize;
    return trailer.validPayloadSize < image;
}

// The frame record: width is the leader's SizeX, height the trailer's SizeY.
inline U3V_FRAME_INFO_T MakeFrameInfo(const LeaderInfo& leader, const TrailerInfo& trailer) {
    U3V_FRAME_INFO_T info{};
    info.nWidth = leader.sizeX;
    info.nHeight = trailer.sizeY;
    info.nPixelFormat = leader.pixelFormat;
    info.nFrameNum = static_cast<uint32_t>(trailer.blockId);
    info.nTimeStampHigh = static_cast<uint32_t>(leader.timestamp >> 32);
    info.nTimeStampLow = static_cast<uint32_t>(leader.timestamp);
    return info;
}

// One frame's transfers laid out back to back in one buffer: leader slot,
// the payload slots, the final slots that are not empty, the trailer slot.
class FrameLayout {
public:
    static constexpr unsigned kMaxSlots = 4096;

    explicit FrameLayout(const _U3V_STREAM_CONFIG_T& c) : m_config(c) {}

    // False for a configuration that cannot be laid out (no leader or trailer
    // room, a payload the slots cannot hold, or sizes past 32 bits).
    bool Valid() const {
        const uint64_t payloadRoom =
            static_cast<uint64_t>(m_config.nPayloadTransferSize) * m_config.nPayloadTransferCount +
            m_config.nPayloadFinalTransfer1Size + m_config.nPayloadFinalTransfer2Size;
        return m_config.nMaxLeaderSize >= kLeaderImageFieldsEnd &&
               m_config.nMaxTrailerSize >= kTrailerFieldsEnd &&
               payloadRoom >= m_config.nRequiredPayloadSize &&
               (m_config.nPayloadTransferCount == 0 || m_config.nPayloadTransferSize != 0) &&
               m_config.nPayloadTransferCount + 4u <= kMaxSlots &&
               TotalSize64() <= 0xFFFFFFFFu;
    }
    uint32_t SlotCount() const {
        return 2 + m_config.nPayloadTransferCount + (m_config.nPayloadFinalTransfer1Size != 0) +
               (m_config.nPayloadFinalTransfer2Size != 0);
    }
    uint32_t TotalSize() const { return static_cast<uint32_t>(TotalSize64()); }
    uint32_t SlotSize(uint32_t i) const {
        if (i == 0)
            return m_config.nMaxLeaderSize;
        if (i + 1 == SlotCount())
            return m_config.nMaxTrailerSize;
        if (i <= m_config.nPayloadTransferCount)
            return m_config.nPayloadTransferSize;
        if (i == m_config.nPayloadTransferCount + 1 && m_config.nPayloadFinalTransfer1Size)
            return m_config.nPayloadFinalTransfer1Size;
        return m_config.nPayloadFinalTransfer2Size;
    }
    uint32_t SlotOffset(uint32_t i) const {
        uint64_t at = 0;
        for (uint32_t k = 0; k < i; ++k)
            at += SlotSize(k);
        return static_cast<uint32_t>(at);
    }
    uint32_t TrailerOffset() const { return TotalSize() - m_config.nMaxTrailerSize; }
    // The image starts right behind the leader slot: payload and final slots
    // follow each other without gaps, and a final slot's alignment padding
    // lies behind the image, not in front of it.
    uint32_t ImageOffset() const { return m_config.nMaxLeaderSize; }
    uint32_t ImageSize() const { return m_config.nRequiredPayloadSize; }

    // Whether the payload slots received every image byte: each slot up to the
    // end of the image must be filled as far as the image reaches into it.
    // actual[i] is the byte count received by slot i.
    bool PayloadComplete(const int* actual) const {
        uint64_t need = m_config.nRequiredPayloadSize;
        for (uint32_t i = 1; i + 1 < SlotCount() && need; ++i) {
            const uint64_t want = need < SlotSize(i) ? need : SlotSize(i);
            if (actual[i] < 0 || static_cast<uint64_t>(actual[i]) < want)
                return false;
            need -= want;
        }
        return need == 0;
    }

private:
    uint64_t TotalSize64() const {
        return static_cast<uint64_t>(m_config.nMaxLeaderSize) + m_config.nMaxTrailerSize +
               static_cast<uint64_t>(m_config.nPayloadTransferSize) * m_config.nPayloadTransferCount +
               m_config.nPayloadFinalTransfer1Size + m_config.nPayloadFinalTransfer2Size;
    }

    _U3V_STREAM_CONFIG_T m_config;
};

}  // namespace u3v
