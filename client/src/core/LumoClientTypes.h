// Plain records and enumerations the client's camera core shares with its windows.
#ifndef LUMO_CLIENT_TYPES_H
#define LUMO_CLIENT_TYPES_H

#include <QString>

#include <cstddef>
#include <cstdint>

// Message-log levels.
enum _MESSAGE_LOG_LEVEL_ { MESSAGE_LOG_MESSAGE = 0, MESSAGE_LOG_CRITICAL = 1, MESSAGE_LOG_WARNING = 2 };

// Icons of the message dialog.
enum _MESSAGE_ICON_TYPE_ { MESSAGE_ICON_INFORMATION = 0, MESSAGE_ICON_ERROR = 1, MESSAGE_ICON_WARNING = 2 };

// Software white-balance mode: 0 off, 1 once, 2 continuous.
enum _BAYER_WB_MODE_ { BAYER_WB_OFF = 0, BAYER_WB_ONCE = 1, BAYER_WB_CONTINUOUS = 2 };

// Camera states.
enum { LUMO_CAMERA_CLOSED = 0, LUMO_CAMERA_OPENED = 1, LUMO_CAMERA_ACQUIRING = 2 };

// The information a camera embeds at the start of each frame; a field whose flag bit is clear
// stays 0.
struct _EMBEDDED_IMAGE_INFO_ {
    uint32_t nTimeStampSecondCount;  // bit 0
    uint32_t nTimeStampCycleCount;   // bit 0
    uint32_t nTimeStampCycleOffset;  // bit 0
    float fGain;                     // bit 1
    float fExposure;                 // bit 2
    float fExposureFactor;           // bit 2
    uint32_t nBrightness;            // bit 3
    uint32_t nWbRed;                 // bit 4
    uint32_t nWbGreen;               // bit 4
    uint32_t nWbBlue;                // bit 4
    uint32_t nFrameNumber;           // bit 5
    uint32_t nTriggerCount;          // bit 6
    uint32_t nAlarmInput;            // bit 7
    uint32_t nAlarmOutput;           // bit 7
    uint32_t nRoiOffsetX;            // bit 8
    uint32_t nRoiOffsetY;            // bit 8
    uint32_t nRoiWidth;              // bit 8
    uint32_t nRoiHeight;             // bit 8
};
static_assert(sizeof(_EMBEDDED_IMAGE_INFO_) == 72, "eighteen 32-bit fields");

// GigE transfer statistics answered by LM_CC_GetAllMatchInfo for info type 1 (running totals).
struct _LM_MATCH_INFO_NET_DETECT_ {
    int64_t nReceiveDataSize;     // received image data in bytes
    int64_t nLostPacketCount;     // lost packets
    uint32_t nLostFrameCount;     // frames lost on the network
    uint32_t nReserved[5];
};
static_assert(sizeof(_LM_MATCH_INFO_NET_DETECT_) == 40, "net detect record size");
static_assert(offsetof(_LM_MATCH_INFO_NET_DETECT_, nLostPacketCount) == 8, "net detect layout");
static_assert(offsetof(_LM_MATCH_INFO_NET_DETECT_, nLostFrameCount) == 16, "net detect layout");

// One IPv4 host interface: address and netmask in dotted text.
struct _HOST_IP_INFO_STRU {
    QString strIP;
    QString strMask;
};

// The client's code for JPEG-compressed frames.
constexpr uint64_t LUMO_PIXEL_JPEG = 0x80180001u;

#endif
