// GVCP wire format: protocol numbers, bootstrap register addresses and pure
// build/parse helpers over byte buffers. All multi-byte fields are big-endian.
// Nothing here touches a socket; the channel class owns retries and time-outs.
#ifndef LM_GEV_GVCP_PROTOCOL_H
#define LM_GEV_GVCP_PROTOCOL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "GevResult.h"
#include "LmGevLink.h"

namespace gvcp {

constexpr uint16_t kPort = 3956;

// Header
constexpr uint8_t kKey = 0x42;
constexpr size_t kHeaderSize = 8;
constexpr size_t kPacketSize = 548;  // command and acknowledge buffers
constexpr size_t kMaxPayload = kPacketSize - kHeaderSize;
constexpr uint32_t kMaxMemChunk = 536;  // READMEM/WRITEMEM data bytes per command
constexpr uint32_t kMaxReadRegs = 135;
constexpr uint32_t kMaxWriteRegs = 67;
constexpr uint32_t kMaxEvents = 22;
constexpr size_t kEventSize = 24;

// Flags
constexpr uint8_t kFlagAckRequired = 0x01;
constexpr uint8_t kFlagExtendedIds = 0x10;
constexpr uint8_t kFlagActionScheduled = 0x80;

// Commands and their acknowledges (an acknowledge code is its command + 1).
constexpr uint16_t kDiscoveryCmd = 0x0002;
constexpr uint16_t kDiscoveryAck = 0x0003;
constexpr uint16_t kForceIpCmd = 0x0004;
constexpr uint16_t kForceIpAck = 0x0005;
constexpr uint16_t kPacketResendCmd = 0x0040;
constexpr uint16_t kReadRegCmd = 0x0080;
constexpr uint16_t kReadRegAck = 0x0081;
constexpr uint16_t kWriteRegCmd = 0x0082;
constexpr uint16_t kWriteRegAck = 0x0083;
constexpr uint16_t kReadMemCmd = 0x0084;
constexpr uint16_t kReadMemAck = 0x0085;
constexpr uint16_t kWriteMemCmd = 0x0086;
constexpr uint16_t kWriteMemAck = 0x0087;
constexpr uint16_t kEventCmd = 0x00C0;
constexpr uint16_t kEventAck = 0x00C1;
constexpr uint16_t kActionCmd = 0x0100;
constexpr uint16_t kActionAck = 0x0101;

constexpr uint16_t AckCodeOf(uint16_t command) { return static_cast<uint16_t>(command + 1); }

// Acknowledge statuses
constexpr uint16_t kStatusSuccess = 0x0000;
constexpr uint16_t kStatusNotImplemented = 0x8001;
constexpr uint16_t kStatusInvalidAddress = 0x8003;
constexpr uint16_t kStatusWriteProtect = 0x8004;
constexpr uint16_t kStatusAccessDenied = 0x8006;
constexpr uint16_t kStatusBusy = 0x8007;

// Bootstrap registers
constexpr uint32_t kRegVersion = 0x0000;
constexpr uint32_t kRegFirstUrl = 0x0200;
constexpr uint32_t kFirstUrlSize = 512;
constexpr uint32_t kRegGvspCapability = 0x092C;
constexpr uint32_t kRegMessageChannelCount = 0x0930;
constexpr uint32_t kRegGvcpCapability = 0x0934;
constexpr uint32_t kRegHeartbeatTimeout = 0x0938;
constexpr uint32_t kRegGvcpConfiguration = 0x0954;
constexpr uint32_t kRegControlPrivilege = 0x0A00;
constexpr uint32_t kRegMessageChannelPort = 0x0B00;
constexpr uint32_t kRegMessageChannelDestination = 0x0B10;
constexpr uint32_t kRegStreamChannelPort = 0x0D00;
constexpr uint32_t kRegStreamChannelPacketSize = 0x0D04;
constexpr uint32_t kRegStreamChannelPacketDelay = 0x0D08;
constexpr uint32_t kRegStreamChannelDestination = 0x0D18;
constexpr uint32_t kRegStreamChannelSourcePort = 0x0D1C;

constexpr uint32_t kCapabilityPacketResend = 0x4;
constexpr uint32_t kGvspCapabilitySourcePort = 0x80000000;  // kRegStreamChannelSourcePort is there

// Control channel privilege values
constexpr uint32_t kPrivilegeRelease = 0;
constexpr uint32_t kPrivilegeExclusive = 1;
constexpr uint32_t kPrivilegeControl = 2;
constexpr uint32_t kPrivilegeControlSwitchover = 6;
constexpr uint32_t kPrivilegeHeldMask = 0x3;  // exclusive or control bit
constexpr uint32_t PrivilegeWithKey(uint32_t value, uint16_t key) {
    return (static_cast<uint32_t>(key) << 16) + value;
}

// Fixed request ids: discovery always uses 1, the accessibility probe 0x3039.
constexpr uint16_t kDiscoveryRequestId = 0x0001;
constexpr uint16_t kProbeRequestId = 0x3039;

// Discovery / force IP sizes
constexpr size_t kDiscoveryAckSize = 256;
constexpr size_t kForceIpCmdSize = 64;

// Request ids run 1..0xFFFF and never 0.
constexpr uint32_t NormalizeRequestId(uint32_t id) { return (id == 0 || id >= 0x10000) ? 1 : id; }

// ---- byte helpers -------------------------------------------------------

inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void PutU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
inline void PutU64(uint8_t* p, uint64_t v) {
    PutU32(p, static_cast<uint32_t>(v >> 32));
    PutU32(p + 4, static_cast<uint32_t>(v));
}
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t GetU32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// ---- commands -----------------------------------------------------------

inline size_t BuildHeader(uint8_t* buf, uint8_t flags, uint16_t command, uint16_t length,
                          uint16_t requestId) {
    buf[0] = kKey;
    buf[1] = flags;
    PutU16(buf + 2, command);
    PutU16(buf + 4, length);
    PutU16(buf + 6, requestId);
    return kHeaderSize;
}
inline void SetRequestId(uint8_t* buf, uint16_t id) { PutU16(buf + 6, id); }
inline uint16_t CommandCodeOf(const uint8_t* buf) { return GetU16(buf + 2); }

// READREG of n addresses (n <= kMaxReadRegs); returns the command size.
inline size_t BuildReadReg(uint8_t* buf, const uint32_t* addresses, uint32_t n) {
    BuildHeader(buf, kFlagAckRequired, kReadRegCmd, static_cast<uint16_t>(4 * n), 0);
    for (uint32_t i = 0; i < n; ++i) PutU32(buf + kHeaderSize + 4 * i, addresses[i]);
    return kHeaderSize + 4 * n;
}

// WRITEREG of n (address, value) pairs (n <= kMaxWriteRegs).
inline size_t BuildWriteReg(uint8_t* buf, const uint32_t* addresses, const uint32_t* values,
                            uint32_t n) {
    BuildHeader(buf, kFlagAckRequired, kWriteRegCmd, static_cast<uint16_t>(8 * n), 0);
    for (uint32_t i = 0; i < n; ++i) {
        PutU32(buf + kHeaderSize + 8 * i, addresses[i]);
        PutU32(buf + kHeaderSize + 8 * i + 4, values[i]);
    }
    return kHeaderSize + 8 * n;
}

inline uint32_t RoundUp4(uint32_t n) { return (n + 3u) & ~3u; }

// READMEM of count bytes (a multiple of 4, at most kMaxMemChunk).
inline size_t BuildReadMem(uint8_t* buf, uint32_t address, uint16_t count) {
    BuildHeader(buf, kFlagAckRequired, kReadMemCmd, 8, 0);
    PutU32(buf + 8, address);
    PutU16(buf + 12, 0);
    PutU16(buf + 14, count);
    return 16;
}

// WRITEMEM of n data bytes (n <= kMaxMemChunk), zero-padded to a multiple of 4.
inline size_t BuildWriteMem(uint8_t* buf, uint32_t address, const void* data, uint32_t n) {
    const uint32_t padded = RoundUp4(n);
    BuildHeader(buf, kFlagAckRequired, kWriteMemCmd, static_cast<uint16_t>(padded + 4), 0);
    PutU32(buf + 8, address);
    std::memcpy(buf + 12, data, n);
    std::memset(buf + 12 + n, 0, padded - n);
    return 12 + padded;
}

// PACKETRESEND, standard ids: block id and packet ids cut to 16 and 24 bits.
inline size_t BuildPacketResend(uint8_t* buf, uint16_t channel, uint64_t blockId, uint32_t first,
                                uint32_t last) {
    BuildHeader(buf, 0, kPacketResendCmd, 12, 0);
    PutU16(buf + 8, channel);
    PutU16(buf + 10, static_cast<uint16_t>(blockId));
    PutU32(buf + 12, first & 0x00FFFFFFu);
    PutU32(buf + 16, last & 0x00FFFFFFu);
    return 20;
}

// PACKETRESEND with extended (64-bit block, 32-bit packet) ids.
inline size_t BuildPacketResendExtended(uint8_t* buf, uint16_t channel, uint64_t blockId,
                                        uint32_t first, uint32_t last) {
    BuildHeader(buf, kFlagExtendedIds, kPacketResendCmd, 20, 0);
    PutU16(buf + 8, channel);
    PutU16(buf + 10, 0);
    PutU32(buf + 12, first);
    PutU32(buf + 16, last);
    PutU64(buf + 20, blockId);
    return 28;
}

inline size_t BuildAction(uint8_t* buf, uint32_t deviceKey, uint32_t groupKey, uint32_t groupMask,
                          uint64_t actionTime) {
    BuildHeader(buf, kFlagActionScheduled | kFlagAckRequired, kActionCmd, 20, 0);
    PutU32(buf + 8, deviceKey);
    PutU32(buf + 12, groupKey);
    PutU32(buf + 16, groupMask);
    PutU64(buf + 20, actionTime);
    return 28;
}

struct EventItem {
    uint16_t eventId;
    uint16_t streamChannel;
    uint64_t blockId;
    uint64_t timestamp;
};

// EVENT with n items (n <= kMaxEvents).
inline size_t BuildEvent(uint8_t* buf, const EventItem* items, uint32_t n) {
    BuildHeader(buf, kFlagAckRequired, kEventCmd, static_cast<uint16_t>(kEventSize * n), 0);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* p = buf + kHeaderSize + kEventSize * i;
        PutU16(p, 0);
        PutU16(p + 2, items[i].eventId);
        PutU16(p + 4, items[i].streamChannel);
        PutU16(p + 6, static_cast<uint16_t>(items[i].blockId));
        PutU64(p + 8, items[i].blockId);
        PutU64(p + 16, items[i].timestamp);
    }
    return kHeaderSize + kEventSize * n;
}

inline size_t BuildDiscovery(uint8_t* buf) {
    return BuildHeader(buf, kFlagAckRequired, kDiscoveryCmd, 0, kDiscoveryRequestId);
}

inline size_t BuildForceIp(uint8_t* buf, uint16_t requestId, uint16_t macHigh, uint32_t macLow,
                           uint32_t ip, uint32_t mask, uint32_t gateway) {
    std::memset(buf, 0, kForceIpCmdSize);
    BuildHeader(buf, kFlagAckRequired, kForceIpCmd, kForceIpCmdSize - kHeaderSize, requestId);
    PutU16(buf + 10, macHigh);
    PutU32(buf + 12, macLow);
    PutU32(buf + 28, ip);
    PutU32(buf + 44, mask);
    PutU32(buf + 60, gateway);
    return kForceIpCmdSize;
}

// ---- acknowledges -------------------------------------------------------

struct AckHeader {
    uint16_t status;
    uint16_t ackCode;
    uint16_t length;
    uint16_t ackId;
};

// False when fewer than 8 bytes were received.
inline bool ParseAckHeader(const uint8_t* data, size_t received, AckHeader* out) {
    if (received < kHeaderSize) return false;
    out->status = GetU16(data);
    out->ackCode = GetU16(data + 2);
    out->length = GetU16(data + 4);
    out->ackId = GetU16(data + 6);
    return true;
}

// The acknowledge answers the command: same id and the command's own acknowledge code.
inline bool AckAnswers(const uint8_t* data, size_t received, uint16_t command, uint16_t requestId) {
    AckHeader h{};
    return ParseAckHeader(data, received, &h) && h.ackId == requestId && h.ackCode == AckCodeOf(command);
}

// Acknowledge status to the library's result code.
inline uint32_t StatusToCode(uint16_t status) {
    switch (status) {
        case kStatusSuccess: return lmgev::kOk;
        case kStatusNotImplemented: return lmgev::kErrNotImplemented;
        case kStatusInvalidAddress: return lmgev::kErrInvalidAddress;
        case kStatusWriteProtect: return lmgev::kErrWriteProtect;
        case kStatusAccessDenied: return lmgev::kErrAccessDenied;
        case kStatusBusy: return lmgev::kErrBusy;
        default: return lmgev::kErrParameter;
    }
}

// A DISCOVERY_ACK that answers our request: success, the acknowledge code and
// request id of our DISCOVERY, and a full record whose length field matches
// the bytes received.
inline bool IsDiscoveryAck(const uint8_t* data, size_t received) {
    AckHeader h{};
    if (!ParseAckHeader(data, received, &h)) return false;
    return h.status == kStatusSuccess && h.ackCode == kDiscoveryAck && h.ackId == kDiscoveryRequestId &&
           h.length >= kDiscoveryAckSize - kHeaderSize && received == kHeaderSize + h.length;
}

// The device's MAC address in a DISCOVERY_ACK (IsDiscoveryAck holds): 48 bits from byte 18.
inline uint64_t DiscoveryAckMac(const uint8_t* data) {
    return static_cast<uint64_t>(GetU16(data + 18)) << 32 | GetU32(data + 20);
}

// Fills a device record from a DISCOVERY_ACK. Only the bytes actually received
// are read; fields beyond them read as zero. The reserved word is left alone.
inline void ParseDiscoveryAck(const uint8_t* data, size_t received, uint32_t senderIp,
                              uint16_t senderPort, uint32_t interfaceIp, _LM_DEVICE_INFO_* out) {
    uint8_t ack[kDiscoveryAckSize] = {};
    std::memcpy(ack, data, received < sizeof(ack) ? received : sizeof(ack));
    out->nDevIp = senderIp;
    out->nDevPort = senderPort;
    out->nHostIp = interfaceIp;
    out->nSpecVersionMajor = GetU16(ack + 8);
    out->nSpecVersionMinor = GetU16(ack + 10);
    out->nDeviceMode = GetU32(ack + 12);
    out->nMacAddrHigh = GetU16(ack + 18);
    out->nMacAddrLow = GetU32(ack + 20);
    out->nIpConfigOptions = GetU32(ack + 24);
    out->nIpConfigCurrent = GetU32(ack + 28);
    out->nCurrentIp = GetU32(ack + 44);
    out->nCurrentSubnetMask = GetU32(ack + 60);
    out->nDefaultGateway = GetU32(ack + 76);
    std::memcpy(out->chManufacturerName, ack + 80, 32);
    std::memcpy(out->chModelName, ack + 112, 32);
    std::memcpy(out->chDeviceVersion, ack + 144, 32);
    std::memcpy(out->chManufacturerSpecificInfo, ack + 176, 48);
    std::memcpy(out->chSerialNumber, ack + 224, 16);
    std::memcpy(out->chUserDefinedName, ack + 240, 16);
    out->nMacHigh = out->nMacAddrHigh;
    out->nMacLow = out->nMacAddrLow;
}

// ---- events received on the message channel
constexpr size_t kEventItemSize = 16;
constexpr size_t kEventItemSizeExtended = 24;
constexpr uint8_t kEventLegacyExtendedBit = 0x20;  // in byte 0 (the key byte) by an older convention
constexpr size_t kEventAckSize = 8;

// Item size of a received EVENT: 24 bytes with 64-bit block ids, flagged by the
// standard's extended-id flag in the flag byte (or, by an older convention, bit
// 0x20 of the key byte), else 16.
inline size_t EventItemSizeOf(const uint8_t* data) {
    return ((data[1] & kFlagExtendedIds) || (data[0] & kEventLegacyExtendedBit)) ? kEventItemSizeExtended
                                                                                 : kEventItemSize;
}
// Items whose bytes lie within the received datagram, as many as its length field promises at most.
inline uint32_t EventItemCount(const uint8_t* data, size_t received) {
    if (received < kHeaderSize) return 0;
    const size_t item = EventItemSizeOf(data);
    const size_t promised = GetU16(data + 4) / item;
    const size_t present = (received - kHeaderSize) / item;
    return static_cast<uint32_t>(promised < present ? promised : present);
}
inline uint16_t EventIdOf(const uint8_t* data, uint32_t index) {
    return GetU16(data + kHeaderSize + index * EventItemSizeOf(data) + 2);
}
// EVENT_ACK for a received datagram: its request id copied unchanged.
inline size_t BuildEventAck(uint8_t* ack, const uint8_t* received) {
    PutU16(ack, kStatusSuccess);
    PutU16(ack + 2, kEventAck);
    PutU16(ack + 4, 0);
    ack[6] = received[6];
    ack[7] = received[7];
    return kEventAckSize;
}

}  // namespace gvcp

#endif
