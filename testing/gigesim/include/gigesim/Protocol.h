// Every protocol number the simulated GigE Vision camera speaks: GVCP commands,
// acknowledges and statuses, bootstrap registers, GVSP formats, the upgrade
// service and the camera's own register map. Nothing else spells these values.
#pragma once

#include <cstdint>

namespace lm::gigesim {

// ---- UDP ports ---------------------------------------------------------------------------
constexpr uint16_t kGvcpPort = 3956;
constexpr uint16_t kUpgradePort = 8000;

// ---- GVCP header -------------------------------------------------------------------------
constexpr uint8_t kGvcpKey = 0x42;
constexpr uint8_t kGvcpFlagAckRequired = 0x01;
constexpr uint8_t kGvcpFlagExtendedId = 0x10;  // PACKETRESEND / EVENT with 64-bit block ids
constexpr uint8_t kGvcpFlagDiscoveryBroadcastAck = 0x10;
constexpr std::size_t kGvcpHeaderSize = 8;
constexpr std::size_t kGvcpMaxDatagram = 548;
constexpr std::size_t kGvcpMaxPayload = kGvcpMaxDatagram - kGvcpHeaderSize;  // 540
constexpr std::size_t kGvcpMaxMemBlock = 536;

enum GvcpCommand : uint16_t {
  kDiscoveryCmd = 0x0002,
  kDiscoveryAck = 0x0003,
  kForceIpCmd = 0x0004,
  kForceIpAck = 0x0005,
  kPacketResendCmd = 0x0040,
  kReadRegCmd = 0x0080,
  kReadRegAck = 0x0081,
  kWriteRegCmd = 0x0082,
  kWriteRegAck = 0x0083,
  kReadMemCmd = 0x0084,
  kReadMemAck = 0x0085,
  kWriteMemCmd = 0x0086,
  kWriteMemAck = 0x0087,
  kPendingAck = 0x0089,
  kEventCmd = 0x00C0,
  kEventAck = 0x00C1,
  kActionCmd = 0x0100,
  kActionAck = 0x0101,
};

enum GvcpStatus : uint16_t {
  kStatusSuccess = 0x0000,
  kStatusPacketResend = 0x0100,  // GVSP: a packet sent again on request
  kStatusNotImplemented = 0x8001,
  kStatusInvalidParameter = 0x8002,
  kStatusInvalidAddress = 0x8003,
  kStatusWriteProtect = 0x8004,
  kStatusBadAlignment = 0x8005,
  kStatusAccessDenied = 0x8006,
  kStatusBusy = 0x8007,
  kStatusPacketUnavailable = 0x800C,
  kStatusInvalidHeader = 0x800E,
  kStatusError = 0x8FFF,
};

constexpr std::size_t kDiscoveryAckPayload = 248;
constexpr std::size_t kForceIpPayload = 56;

// ---- Bootstrap registers -----------------------------------------------------------------
enum Bootstrap : uint32_t {
  kRegVersion = 0x0000,
  kRegDeviceMode = 0x0004,
  kRegMacHigh = 0x0008,
  kRegMacLow = 0x000C,
  kRegIpConfigOptions = 0x0010,
  kRegIpConfigCurrent = 0x0014,
  kRegCurrentIp = 0x0024,
  kRegCurrentSubnet = 0x0034,
  kRegCurrentGateway = 0x0044,
  kRegManufacturerName = 0x0048,  // 32 bytes
  kRegModelName = 0x0068,         // 32 bytes
  kRegDeviceVersion = 0x0088,     // 32 bytes
  kRegManufacturerInfo = 0x00A8,  // 48 bytes
  kRegSerialNumber = 0x00D8,      // 16 bytes
  kRegUserName = 0x00E8,          // 16 bytes
  kRegFirstUrl = 0x0200,          // 512 bytes
  kRegSecondUrl = 0x0400,         // 512 bytes
  kRegNumInterfaces = 0x0600,
  kRegPersistentIp = 0x064C,
  kRegPersistentSubnet = 0x065C,
  kRegPersistentGateway = 0x066C,
  kRegLinkSpeed = 0x0670,
  kRegNumMessageChannels = 0x0900,
  kRegNumStreamChannels = 0x0904,
  kRegGvspCapability = 0x092C,
  kRegMessageCapability = 0x0930,
  kRegGvcpCapability = 0x0934,
  kRegHeartbeatTimeout = 0x0938,
  kRegTickFrequencyHigh = 0x093C,
  kRegTickFrequencyLow = 0x0940,
  kRegTimestampControl = 0x0944,
  kRegTimestampHigh = 0x0948,
  kRegTimestampLow = 0x094C,
  kRegGvcpConfig = 0x0954,
  kRegSwitchoverKey = 0x095C,
  kRegGvspConfig = 0x0960,
  kRegCcp = 0x0A00,
  kRegPrimaryPort = 0x0A04,
  kRegPrimaryAddress = 0x0A14,
  kRegMcp = 0x0B00,
  kRegMcda = 0x0B10,
  kRegMctt = 0x0B14,
  kRegMcrc = 0x0B18,
  kRegMcsp = 0x0B1C,
  kRegScp0 = 0x0D00,
  kRegScps0 = 0x0D04,
  kRegScpd0 = 0x0D08,
  kRegScda0 = 0x0D18,
  kRegScsp0 = 0x0D1C,
  kRegScc0 = 0x0D20,
  kRegSccfg0 = 0x0D24,
};
constexpr uint32_t kBootstrapSize = 0x1000;

constexpr uint32_t kStringRegSize32 = 32;
constexpr uint32_t kManufacturerInfoSize = 48;
constexpr uint32_t kStringRegSize16 = 16;
constexpr uint32_t kUrlSize = 512;

// Register bits (GigE Vision numbers bit 0 as the most significant).
constexpr uint32_t kIpConfigPersistent = 0x1;
constexpr uint32_t kIpConfigDhcp = 0x2;
constexpr uint32_t kIpConfigLla = 0x4;
constexpr uint32_t kLinkLocalNet = 0xA9FE0000;  // 169.254.0.0/16
constexpr uint32_t kLinkLocalMask = 0xFFFF0000;
constexpr uint32_t kDeviceModeBigEndian = 0x80000000;
constexpr uint32_t kDeviceModeUtf8 = 0x1;
constexpr uint32_t kCapUserName = 0x80000000;
constexpr uint32_t kCapSerialNumber = 0x40000000;
constexpr uint32_t kCapHeartbeatDisable = 0x20000000;
constexpr uint32_t kCapSwitchover = 0x00200000;
constexpr uint32_t kCapEvent = 0x8;
constexpr uint32_t kCapPacketResend = 0x4;
constexpr uint32_t kCapWriteMem = 0x2;
constexpr uint32_t kGvcpConfigHeartbeatDisable = 0x1;
constexpr uint32_t kGvspCapSourcePort = 0x80000000;  // SCSP tells the stream's source port
constexpr uint32_t kGvspCap16BitBlockId = 0x40000000;
constexpr uint32_t kGvspConfig64BitBlockId = 0x40000000;
constexpr uint32_t kMessageCapSourcePort = 0x80000000;
constexpr uint32_t kMessageCapAvailable = 0x1;  // the host library reads this bit
constexpr uint32_t kCcpExclusive = 0x1;
constexpr uint32_t kCcpControl = 0x2;
constexpr uint32_t kCcpSwitchoverEnable = 0x4;
constexpr uint32_t kScpsFireTestPacket = 0x80000000;
constexpr uint32_t kScpsDoNotFragment = 0x40000000;
constexpr uint32_t kScpsSizeMask = 0xFFFF;
constexpr uint32_t kSccBigLittleEndian = 0x80000000;
constexpr uint32_t kTimestampReset = 0x1;
constexpr uint32_t kTimestampLatch = 0x2;

// ---- GVSP ----------------------------------------------------------------------------------
enum GvspFormat : uint8_t {
  kGvspLeader = 1,
  kGvspTrailer = 2,
  kGvspPayload = 3,
};
constexpr uint8_t kGvspExtendedIdFlag = 0x80;
constexpr uint16_t kGvspFlagResend = 0x0001;
constexpr std::size_t kGvspHeaderSize = 8;
constexpr std::size_t kGvspExtendedHeaderSize = 20;
constexpr std::size_t kIpUdpHeaderSize = 28;

enum GvspPayloadType : uint16_t {
  kPayloadImage = 0x0001,
  kPayloadChunk = 0x0004,
  kPayloadJpeg = 0x0006,
};
constexpr std::size_t kImageLeaderSize = 36;
constexpr std::size_t kChunkLeaderSize = 12;
constexpr std::size_t kJpegLeaderSize = 32;
constexpr std::size_t kTrailerSize = 8;

// Chunk data: each chunk is its data followed by (id, length), read from the end.
constexpr uint32_t kChunkIdImage = 0x617D18DB;
constexpr uint32_t kChunkIdFrameInfoFirst = 0xA5A50001;
constexpr uint32_t kChunkIdFrameInfoLast = 0xA5A50009;
constexpr std::size_t kChunkTagSize = 8;

// ---- Pixel formats (GigE Vision / PFNC codes) ------------------------------------------------
enum PixelFormat : uint32_t {
  kMono8 = 0x01080001,
  kMono10 = 0x01100003,
  kMono10Packed = 0x010C0004,
  kMono12 = 0x01100005,
  kMono12Packed = 0x010C0006,
  kBayerGR8 = 0x01080008,
  kBayerRG8 = 0x01080009,
  kBayerGB8 = 0x0108000A,
  kBayerBG8 = 0x0108000B,
  kBayerGR10 = 0x0110000C,
  kBayerRG10 = 0x0110000D,
  kBayerGB10 = 0x0110000E,
  kBayerBG10 = 0x0110000F,
  kBayerGR12 = 0x01100010,
  kBayerRG12 = 0x01100011,
  kBayerGB12 = 0x01100012,
  kBayerBG12 = 0x01100013,
  kRGB8 = 0x02180014,
  kBGR8 = 0x02180015,
  kYUV422Packed = 0x0210001F,
  kBayerGR10Packed = 0x010C0026,
  kBayerRG10Packed = 0x010C0027,
  kBayerGB10Packed = 0x010C0028,
  kBayerBG10Packed = 0x010C0029,
  kBayerGR12Packed = 0x010C002A,
  kBayerRG12Packed = 0x010C002B,
  kBayerGB12Packed = 0x010C002C,
  kBayerBG12Packed = 0x010C002D,
  kYUV422YUYVPacked = 0x02100032,
  kJpegPixelType = 0x80180001,  // what receivers report for compressed frames
};

// ---- Camera register map (device-specific part; the description points here) ----------------
enum DeviceReg : uint32_t {
  kDevBase = 0x00020000,
  kDevWidth = kDevBase + 0x00,
  kDevHeight = kDevBase + 0x04,
  kDevOffsetX = kDevBase + 0x08,
  kDevOffsetY = kDevBase + 0x0C,
  kDevWidthMax = kDevBase + 0x10,
  kDevHeightMax = kDevBase + 0x14,
  kDevSensorWidth = kDevBase + 0x18,
  kDevSensorHeight = kDevBase + 0x1C,
  kDevPixelFormat = kDevBase + 0x20,
  kDevPayloadSize = kDevBase + 0x24,
  kDevAcquisitionMode = kDevBase + 0x28,
  kDevAcquisitionStart = kDevBase + 0x2C,
  kDevAcquisitionStop = kDevBase + 0x30,
  kDevTLParamsLocked = kDevBase + 0x34,
  kDevExposureTime = kDevBase + 0x38,  // IEEE float, microseconds
  kDevExposureAuto = kDevBase + 0x3C,
  kDevGain = kDevBase + 0x40,  // IEEE float, dB
  kDevGainAuto = kDevBase + 0x44,
  kDevFrameRate = kDevBase + 0x48,  // IEEE float, Hz
  kDevFrameRateEnable = kDevBase + 0x4C,
  kDevTriggerMode = kDevBase + 0x50,
  kDevTriggerSource = kDevBase + 0x54,
  kDevTriggerSoftware = kDevBase + 0x58,
  kDevCompressionMode = kDevBase + 0x5C,
  kDevChunkModeActive = kDevBase + 0x60,
  kDevAcquisitionFrameCount = kDevBase + 0x64,
  kDevUserSetSelector = kDevBase + 0x68,
  kDevUserSetLoad = kDevBase + 0x6C,
  kDevUserSetSave = kDevBase + 0x70,
  kDevUserSetDefault = kDevBase + 0x74,
  kDevEventSelector = kDevBase + 0x78,
  kDevTestPattern = kDevBase + 0x7C,
  kDevTemperature = kDevBase + 0x80,  // IEEE float, degrees
  kDevPersistentIpEnable = kDevBase + 0x84,
  kDevDeviceReset = kDevBase + 0x88,  // write non-zero: restart the IP configuration (write-only)
  kDevResultingFrameRate = kDevBase + 0x8C,  // IEEE float, Hz (read-only)
  kDevPixelSize = kDevBase + 0x90,           // bits per pixel of the pixel format (read-only)
  kDevTriggerSelector = kDevBase + 0x94,
  kDevTriggerActivation = kDevBase + 0x98,
  kDevLineSelector = kDevBase + 0x9C,
  kDevLineModeBase = kDevBase + 0xA0,  // one register per line, indexed by LineSelector
  kDevFrameSpecInfoSelector = kDevBase + 0xA8,
  kDevFrameSpecInfo = kDevBase + 0xAC,  // which items each frame carries at its start
  kDevRegEnd = kDevBase + 0xB0,

  // File access (the features that reach user sets through the file protocol).
  kDevFileSelector = kDevBase + 0x100,
  kDevFileOperationSelector = kDevBase + 0x104,
  kDevFileOperationExecute = kDevBase + 0x108,
  kDevFileOpenMode = kDevBase + 0x10C,
  kDevFileAccessOffset = kDevBase + 0x110,
  kDevFileAccessLength = kDevBase + 0x114,
  kDevFileOperationStatus = kDevBase + 0x118,
  kDevFileOperationResult = kDevBase + 0x11C,
  kDevFileSize = kDevBase + 0x120,
  kDevFileRegEnd = kDevBase + 0x124,
  kDevFileAccessBuffer = kDevBase + 0x200,
  kDevFileAccessBufferSize = 512,

  // Event notification: one register per event id, at kDevEventNotifyBase + 4 * id.
  kDevEventNotifyBase = 0x00010000,
  // Event data registers (read-only): id, timestamp, frame id of the last event of each kind.
  kDevEventDataBase = kDevBase + 0x400,
};

constexpr uint32_t kDescriptionAddress = 0x00100000;
constexpr uint32_t kDescriptionRegion = 0x00080000;  // room for either form
// Plain writable memory with no meaning of its own: a test's description may place extra
// features here (lookup tables, HDR, selectors) that the built-in one lacks.
constexpr uint32_t kDevScratchBase = 0x00040000;
constexpr uint32_t kDevScratchSize = 0x00010000;

enum AcquisitionModeValue : uint32_t { kAcqSingleFrame = 0, kAcqMultiFrame = 1, kAcqContinuous = 2 };
enum TriggerSourceValue : uint32_t { kTriggerSoftware = 0, kTriggerLine0 = 1 };
enum CompressionValue : uint32_t { kCompressionOff = 0, kCompressionJpeg = 1 };
enum FileOperation : uint32_t { kFileOpen = 0, kFileClose = 1, kFileRead = 2, kFileWrite = 3 };
enum FileOpenModeValue : uint32_t { kOpenRead = 0, kOpenWrite = 1, kOpenReadWrite = 2 };
enum FileStatusValue : uint32_t { kFileSuccess = 0, kFileFailure = 1 };
enum TriggerSelectorValue : uint32_t { kTriggerFrameStart = 0 };
enum TriggerActivationValue : uint32_t { kActivationRisingEdge = 0, kActivationFallingEdge = 1 };
enum LineModeValue : uint32_t { kLineInput = 0, kLineOutput = 1 };
constexpr uint32_t kLineCount = 2;  // Line0 (input), Line1 (output)

// Frame information embedded at the start of each image: one bit of FrameSpecInfo per item, the
// items in bit order, each in the layout of embedFrameInfo (TestPattern.h). The simulator has no
// brightness and no white balance, so it offers neither.
enum FrameSpecInfoBit : uint32_t {
  kInfoTimestamp = 0,
  kInfoGain = 1,
  kInfoExposure = 2,
  kInfoBrightness = 3,
  kInfoWhiteBalance = 4,
  kInfoFrameNumber = 5,
  kInfoTriggerCount = 6,
  kInfoLineStatus = 7,
  kInfoRoi = 8,
};
constexpr uint32_t kFrameSpecInfoOffered = 1u << kInfoTimestamp | 1u << kInfoGain | 1u << kInfoExposure |
                                           1u << kInfoFrameNumber | 1u << kInfoTriggerCount |
                                           1u << kInfoLineStatus | 1u << kInfoRoi;
constexpr uint32_t kUserSetCount = 3;  // files UserSet1..UserSet3 (FileSelector values 1..3)

// Event identifiers (device-specific range) in EventSelector order.
enum EventId : uint16_t {
  kEventExposureEnd = 0x9001,
  kEventFrameStartOvertrigger = 0x9002,
  kEventAcquisitionStartOvertrigger = 0x9003,
  kEventFrameStart = 0x9004,
  kEventAcquisitionStart = 0x9005,
  kEventOverrun = 0x9006,
};
constexpr uint16_t kEventIdFirst = kEventExposureEnd;
constexpr uint16_t kEventIdLast = kEventOverrun;
constexpr uint32_t kEventDataStride = 16;  // id, timestamp high, timestamp low, frame id

// ---- Firmware upgrade service (UDP 8000) -----------------------------------------------------
constexpr uint8_t kUpgradeKey = 0x40;
constexpr std::size_t kUpgradeHeaderSize = 8;
constexpr std::size_t kUpgradeMaxData = 540;
enum UpgradeCommand : uint16_t {
  kUpgradeData = 0x0001,
  kUpgradeStart = 0x0002,
  kUpgradeProgress = 0x0004,
};
constexpr uint16_t kUpgradeProgressAnswer = 0x0001;
enum UpgradeStatus : uint16_t {
  kUpgradeOk = 0,
  kUpgradePacketError = 2,
  kUpgradeNotReady = 3,
  kUpgradeCheckError = 4,
};
constexpr uint8_t kUpgradeFailedPercent = 111;

}  // namespace lm::gigesim
