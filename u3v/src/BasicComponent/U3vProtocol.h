// Every USB3 Vision, GenCP and USB number the library speaks, in one place.
#pragma once
#include <cstdint>

#include "LmPeerLimits.h"

#ifndef LM_U3V_MAKER_VENDOR_ID
// The camera maker's registered USB vendor id. Set at configure time
// (-DLM_U3V_MAKER_VENDOR_ID=0x....); the default is the open shared test id.
#define LM_U3V_MAKER_VENDOR_ID 0x1209
#endif

namespace u3v {

// ---- USB identities -------------------------------------------------------
constexpr uint16_t kMakerVendorId = LM_U3V_MAKER_VENDOR_ID;
constexpr uint16_t kMakerCameraProductId = 0x0001;

// A standard USB3 Vision device: miscellaneous class with interface
// association at device level, and interfaces of class 0xEF subclass 0x05.
constexpr uint8_t kMiscDeviceClass = 0xEF;
constexpr uint8_t kMiscDeviceSubClass = 0x02;
constexpr uint8_t kMiscDeviceProtocolIad = 0x01;
constexpr uint8_t kU3vInterfaceClass = 0xEF;
constexpr uint8_t kU3vInterfaceSubClass = 0x05;
constexpr uint8_t kU3vProtocolControl = 0x00;
constexpr uint8_t kU3vProtocolEvent = 0x01;
constexpr uint8_t kU3vProtocolStream = 0x02;

// ---- USB standard requests and descriptors --------------------------------
constexpr uint8_t kReqTypeStandardIn = 0x80;
constexpr uint8_t kReqTypeVendorIn = 0xC0;
constexpr uint8_t kReqTypeVendorOut = 0x40;
constexpr uint8_t kReqGetDescriptor = 0x06;
constexpr uint8_t kDescTypeConfiguration = 0x02;
constexpr uint8_t kDescTypeString = 0x03;
constexpr uint8_t kDescTypeInterface = 0x04;
constexpr uint8_t kDescTypeEndpoint = 0x05;
constexpr uint8_t kDescTypeInterfaceAssociation = 0x0B;
constexpr uint8_t kDescTypeSsEndpointCompanion = 0x30;
constexpr uint8_t kDescTypeClassSpecific = 0x24;  // USB3 Vision device info
constexpr uint8_t kU3vDeviceInfoSubtype = 0x01;
constexpr unsigned kConfigHeaderLength = 9;
constexpr unsigned kInterfaceDescLength = 9;
constexpr unsigned kEndpointDescLength = 7;
constexpr uint32_t kUsbMaxPacketSize = 1024;         // SuperSpeed bulk
constexpr unsigned kEndpointDirIn = 0x80;
// Endpoint addresses above this are IN endpoints (direction bit set).
constexpr unsigned kEndpointOutLimit = 0x10;
// Device-info descriptor: the eight string indexes start at byte 11
// (GUID, vendor, model, family, version, manufacturer info, serial, user name).
constexpr unsigned kDevInfoStringIndexOffset = 11;
constexpr unsigned kDevInfoStringCount = 8;
constexpr unsigned kDevInfoMinLength = kDevInfoStringIndexOffset + kDevInfoStringCount;
// Largest configuration descriptor the enumeration reads.
constexpr unsigned kMaxConfigDescriptorLength = 4096;
constexpr unsigned kControlTimeoutMs = 1000;
constexpr unsigned kUsbInterfaceControl = 0;
constexpr int kUsbConfigurationValue = 1;

// ---- GenCP over USB (control channel) -------------------------------------
constexpr uint32_t kGenCpPrefix = 0x43563355;        // "U3VC"
constexpr uint16_t kGenCpFlagRequestAck = 0x4000;
constexpr uint16_t kGenCpReadMemCmd = 0x0800;
constexpr uint16_t kGenCpReadMemAck = 0x0801;
constexpr uint16_t kGenCpWriteMemCmd = 0x0802;
constexpr uint16_t kGenCpWriteMemAck = 0x0803;
constexpr uint16_t kGenCpPendingAck = 0x0805;
constexpr uint16_t kGenCpStatusSuccess = 0x0000;
constexpr uint16_t kGenCpStatusNotImplemented = 0x8001;
constexpr uint16_t kGenCpStatusInvalidParameter = 0x8002;
constexpr uint16_t kGenCpStatusInvalidAddress = 0x8003;
constexpr uint16_t kGenCpStatusWriteProtect = 0x8004;
constexpr uint16_t kGenCpStatusBadAlignment = 0x8005;
constexpr uint16_t kGenCpStatusAccessDenied = 0x8006;
constexpr uint16_t kGenCpStatusBusy = 0x8007;
constexpr unsigned kGenCpHeaderLength = 12;          // prefix, flags/status, id, length, req id
constexpr unsigned kGenCpReadMemCmdLength = 28;      // as sent: 12 + 16
constexpr uint16_t kGenCpReadMemScdLength = 16;
constexpr unsigned kGenCpWriteMemCmdHeader = 20;     // header + address
constexpr unsigned kGenCpWriteMemAckScdLength = 4;
constexpr unsigned kGenCpPendingAckScdLength = 4;    // reserved u16, then the time needed (ms)
constexpr unsigned kGenCpPendingAckTimeOffset = 14;
// Limits a device may report; below these the channel cannot work.
constexpr unsigned kMinCmdTransferLength = 16;
constexpr unsigned kMinAckTransferLength = 16;
constexpr unsigned kDefaultMaxTransferLength = 64;
constexpr unsigned kDefaultMaxUnitData = 1024;
constexpr unsigned kChannelBufferSize = 0x100000;
// u16 length fields bound one unit's data.
constexpr unsigned kMaxReadUnitData = 0xFFFF;
constexpr unsigned kMaxWriteUnitData = 0xFFFF - 8;
constexpr unsigned kGenCpTimeoutMs = 1000;
constexpr unsigned kGenCpAttempts = 2;
// Pending acknowledges one command may answer with, each extending the wait by the time it gives.
constexpr unsigned kGenCpMaxPendingAcks = 100;

// ---- Bootstrap registers ---------------------------------------------------
constexpr uint64_t kAbrmGenCpVersion = 0x0000;
constexpr uint64_t kAbrmManufacturerName = 0x0004;
constexpr uint64_t kAbrmUserDefinedName = 0x0184;
constexpr uint64_t kAbrmDeviceCapability = 0x01C4;
constexpr uint64_t kAbrmMaxDeviceResponseTime = 0x01CC;
constexpr uint64_t kAbrmManifestTableAddress = 0x01D0;
constexpr uint64_t kAbrmSbrmAddress = 0x01D8;
constexpr uint64_t kSbrmU3vVersion = 0x00;
constexpr uint64_t kSbrmU3vcpCapability = 0x04;
constexpr uint64_t kSbrmMaxCmdTransferLength = 0x14;
constexpr uint64_t kSbrmMaxAckTransferLength = 0x18;
constexpr uint64_t kSbrmSirmAddress = 0x20;
constexpr uint64_t kSirmInfo = 0x00;
constexpr uint64_t kSirmControl = 0x04;
constexpr uint64_t kSirmRequiredPayloadSize = 0x08;
constexpr uint64_t kSirmRequiredLeaderSize = 0x10;
constexpr uint64_t kSirmRequiredTrailerSize = 0x14;
constexpr uint64_t kSirmMaxLeaderSize = 0x18;
constexpr uint64_t kSirmPayloadTransferSize = 0x1C;
constexpr uint64_t kSirmPayloadTransferCount = 0x20;
constexpr uint64_t kSirmPayloadFinalTransfer1Size = 0x24;
constexpr uint64_t kSirmPayloadFinalTransfer2Size = 0x28;
constexpr uint64_t kSirmMaxTrailerSize = 0x2C;
constexpr unsigned kSirmAlignmentShift = 24;         // SI info top byte: log2(alignment)
constexpr uint32_t kSirmControlEnable = 1;
constexpr uint32_t kSirmControlDisable = 0;
constexpr uint32_t kDefaultPayloadTransferSize = 0x100000;
// The largest payload alignment a camera may ask for (log2): a final transfer rounded up to it is
// never longer than a payload transfer.
constexpr unsigned kMaxPayloadAlignmentLog2 = 20;
static_assert((1u << kMaxPayloadAlignmentLog2) <= kDefaultPayloadTransferSize, "final transfer beyond a payload transfer");
// The largest required payload a camera may declare: each of the stream's three transfer
// buffers and each frame node holds one.
constexpr uint64_t kMaxRequiredPayloadSize = LM_MAX_IMAGE_BYTES;
constexpr uint32_t kDefaultMaxLeaderSize = 1024;
constexpr uint32_t kDefaultMaxTrailerSize = 1024;

// Manifest: u64 entry count, then 64-byte entries.
constexpr unsigned kManifestEntryCountSize = 8;
constexpr unsigned kManifestEntrySize = 64;
constexpr unsigned kManifestEntryFileInfo = 4;       // u32; file type in bits 10..15
constexpr unsigned kManifestEntryAddress = 8;        // u64
constexpr unsigned kManifestEntrySizeField = 16;     // u64
constexpr unsigned kManifestFileTypeShift = 10;
constexpr uint32_t kManifestFileTypeMask = 0x3F;
constexpr uint32_t kFileTypeXml = 0;
constexpr uint32_t kFileTypeZip = 1;
// Largest description file accepted from a device's manifest.
constexpr uint32_t kMaxDescriptionFileSize = LM_MAX_DESCRIPTION_SIZE;

// ---- Stream protocol (leader and trailer) ----------------------------------
constexpr uint32_t kLeaderMagic = 0x4C563355;        // "U3VL"
constexpr uint32_t kTrailerMagic = 0x54563355;       // "U3VT"
constexpr uint16_t kPayloadTypeImage = 0x0001;
constexpr unsigned kImageLeaderLength = 50;
constexpr unsigned kImageTrailerLength = 32;

// ---- Firmware upgrade vendor requests on endpoint 0 -----------------------
constexpr uint8_t kUpgReqSendPacket = 1;
constexpr uint8_t kUpgReqReadAck = 2;
constexpr uint8_t kUpgReqReadProgress = 5;
constexpr uint8_t kUpgMagic[4] = {'Z', 'P', 'Q', 'T'};
constexpr unsigned kUpgHeaderLength = 32;
constexpr unsigned kUpgDataPerPacket = 992;
constexpr unsigned kUpgPacketLength = kUpgHeaderLength + kUpgDataPerPacket;
constexpr unsigned kUpgReplyBufferLength = 1024;
constexpr uint32_t kUpgCmdHead = 1;
constexpr uint32_t kUpgCmdData = 2;
constexpr uint32_t kUpgCmdTail = 3;
constexpr uint32_t kUpgCmdResendFlag = 0x06000000;  // top byte of a command sent again
constexpr uint32_t kUpgStatusMask = 0x00FFFFFF;
constexpr uint32_t kUpgStatusAccepted = 0;
constexpr uint32_t kUpgStatusBusy = 3;
constexpr uint32_t kUpgProgressDone = 100;
constexpr unsigned kUpgAttempts = 3;
constexpr unsigned kUpgTimeoutMs = 1000;
constexpr size_t kUpgPathLength = 256;
// The sequence field is 16 bits wide: 65,536 packets at most.
constexpr uint64_t kUpgMaxFileSize = 65536ull * kUpgDataPerPacket - 1;

// ---- Exception codes handed to the exception callback ----------------------
constexpr uint32_t kExceptionDeviceLost = 0x8001;
constexpr uint32_t kExceptionStreamParse = 0x8003;

}  // namespace u3v
