// GenCP over USB3 Vision: building and parsing commands and acknowledges, the
// manifest entry and the stream-interface transfer layout. Pure functions over
// bytes; all fields little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "U3vProtocol.h"
#include "U3vResult.h"

namespace u3v {

inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
    PutU16(p, static_cast<uint16_t>(v));
    PutU16(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void PutU64(uint8_t* p, uint64_t v) {
    PutU32(p, static_cast<uint32_t>(v));
    PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
    return GetU16(p) | (static_cast<uint32_t>(GetU16(p + 2)) << 16);
}
inline uint64_t GetU64(const uint8_t* p) {
    return GetU32(p) | (static_cast<uint64_t>(GetU32(p + 4)) << 32);
}

// Common 12-byte head of commands and acknowledges. In an acknowledge the
// flags word carries the status.
struct GenCpHeader {
    uint32_t prefix = 0;
    uint16_t flagsOrStatus = 0;
    uint16_t commandId = 0;
    uint16_t length = 0;  // of the command- or acknowledge-specific part
    uint16_t requestId = 0;
};

inline void PutHeader(uint8_t* b, const GenCpHeader& h) {
    PutU32(b, h.prefix);
    PutU16(b + 4, h.flagsOrStatus);
    PutU16(b + 6, h.commandId);
    PutU16(b + 8, h.length);
    PutU16(b + 10, h.requestId);
}

inline bool ParseHeader(const uint8_t* b, size_t n, GenCpHeader* h) {
    if (!b || !h || n < kGenCpHeaderLength)
        return false;
    h->prefix = GetU32(b);
    h->flagsOrStatus = GetU16(b + 4);
    h->commandId = GetU16(b + 6);
    h->length = GetU16(b + 8);
    h->requestId = GetU16(b + 10);
    return true;
}

// READMEM as the library sends it: 28 bytes with a 16-byte specific part.
inline size_t BuildReadMemCommand(uint8_t* b, uint16_t requestId, uint64_t address,
                                  uint16_t count) {
    std::memset(b, 0, kGenCpReadMemCmdLength);
    PutHeader(b, {kGenCpPrefix, kGenCpFlagRequestAck, kGenCpReadMemCmd, kGenCpReadMemScdLength,
                  requestId});
    PutU64(b + 12, address);
    PutU16(b + 20, 0);
    PutU16(b + 22, count);
    return kGenCpReadMemCmdLength;
}

// WRITEMEM: 20-byte head (with the address), then the data.
inline size_t BuildWriteMemCommand(uint8_t* b, uint16_t requestId, uint64_t address,
                                   const uint8_t* data, uint16_t n) {
    PutHeader(b, {kGenCpPrefix, kGenCpFlagRequestAck, kGenCpWriteMemCmd,
                  static_cast<uint16_t>(n + 8), requestId});
    PutU64(b + 12, address);
    std::memcpy(b + kGenCpWriteMemCmdHeader, data, n);
    return kGenCpWriteMemCmdHeader + n;
}

// Device side: acknowledges (used by the simulated camera).
inline size_t BuildReadMemAck(uint8_t* b, uint16_t status, uint16_t requestId,
                              const uint8_t* data, uint16_t n) {
    PutHeader(b, {kGenCpPrefix, status, kGenCpReadMemAck, n, requestId});
    if (n)
        std::memcpy(b + kGenCpHeaderLength, data, n);
    return kGenCpHeaderLength + n;
}
inline size_t BuildWriteMemAck(uint8_t* b, uint16_t status, uint16_t requestId,
                               uint16_t written) {
    PutHeader(b, {kGenCpPrefix, status, kGenCpWriteMemAck,
                  static_cast<uint16_t>(kGenCpWriteMemAckScdLength), requestId});
    PutU16(b + 12, 0);
    PutU16(b + 14, written);
    return kGenCpHeaderLength + kGenCpWriteMemAckScdLength;
}

inline size_t BuildPendingAck(uint8_t* b, uint16_t requestId, uint16_t timeMs) {
    PutHeader(b, {kGenCpPrefix, kGenCpStatusSuccess, kGenCpPendingAck,
                  static_cast<uint16_t>(kGenCpPendingAckScdLength), requestId});
    PutU16(b + 12, 0);
    PutU16(b + kGenCpPendingAckTimeOffset, timeMs);
    return kGenCpHeaderLength + kGenCpPendingAckScdLength;
}

// A pending acknowledge of request 'requestId' (n bytes received): the device needs longer
// and tells how long (ms) in 'timeMs'.
inline bool ParsePendingAck(const uint8_t* b, int n, uint16_t requestId, uint16_t* timeMs) {
    GenCpHeader h;
    if (n < static_cast<int>(kGenCpHeaderLength + kGenCpPendingAckScdLength) ||
        !ParseHeader(b, static_cast<size_t>(n), &h))
        return false;
    if (h.prefix != kGenCpPrefix || h.flagsOrStatus != kGenCpStatusSuccess ||
        h.commandId != kGenCpPendingAck || h.requestId != requestId ||
        h.length < kGenCpPendingAckScdLength)
        return false;
    *timeMs = GetU16(b + kGenCpPendingAckTimeOffset);
    return true;
}

// An acknowledge carrying an older request id than the command's (ids wrap).
inline bool IsStaleRequestId(uint16_t ackId, uint16_t currentId) {
    return static_cast<int16_t>(static_cast<uint16_t>(ackId - currentId)) < 0;
}

// GenCP status to the library's result code.
inline uint32_t GenCpStatusToResult(uint16_t status) {
    if (status == kGenCpStatusSuccess)
        return LM_OK;
    return status == kGenCpStatusNotImplemented ? LM_E_SUPPORT : LM_E_PARAMETER;
}

// Entry 0 of the manifest table (64 bytes).
struct ManifestEntry {
    uint32_t fileType = 0;
    uint64_t address = 0;
    uint64_t size = 0;
};
inline ManifestEntry ParseManifestEntry(const uint8_t* e) {
    ManifestEntry m;
    m.fileType = (GetU32(e + kManifestEntryFileInfo) >> kManifestFileTypeShift) &
                 kManifestFileTypeMask;
    m.address = GetU64(e + kManifestEntryAddress);
    m.size = GetU64(e + kManifestEntrySizeField);
    return m;
}

// The stream configuration handed to the stream receiver.
struct _U3V_STREAM_CONFIG_T {
    uint32_t nRequiredPayloadSize;
    uint32_t nPayloadTransferSize;
    uint32_t nPayloadTransferCount;
    uint32_t nPayloadFinalTransfer1Size;
    uint32_t nPayloadFinalTransfer2Size;
    uint32_t nMaxLeaderSize;
    uint32_t nMaxTrailerSize;
};

// Alignment from SI info (top byte is log2 of it); values past 2^31 are not
// representable and are treated as no alignment.
inline uint32_t AlignmentFromSiInfo(uint32_t siInfo) {
    uint32_t e = siInfo >> kSirmAlignmentShift;
    return e < 32 ? (1u << e) : 1u;
}

// Payload split into full transfers and one final transfer rounded up to the
// alignment.
struct TransferLayout {
    uint32_t count = 0;
    uint32_t final1 = 0;
};
inline TransferLayout ComputeTransferLayout(uint32_t payload, uint32_t transferSize,
                                            uint32_t alignment) {
    TransferLayout t;
    if (transferSize == 0)
        return t;
    t.count = payload / transferSize;
    uint64_t rest = payload % transferSize;
    if (rest && alignment > 1)
        rest = (rest + alignment - 1) / alignment * alignment;
    t.final1 = static_cast<uint32_t>(rest);
    return t;
}

}  // namespace u3v
