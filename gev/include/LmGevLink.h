// Public interface of libLmGevLink: the GigE Vision transport.
// Every IPv4 address in this interface is a 32-bit value in host byte order
// (first octet in the most significant byte).
#ifndef LM_GEV_LINK_H
#define LM_GEV_LINK_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define LM_GEV_API __attribute__((visibility("default")))
#else
#define LM_GEV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Addressing of one device: the order matches the first five words of _LM_DEVICE_INFO_.
typedef struct _LM_IP_INFO_ {
    uint32_t nDevIp;
    uint32_t nMacHigh;
    uint32_t nMacLow;
    uint32_t nDevPort;   // GVCP port of the device, normally 3956
    uint32_t nHostIp;    // local interface that reaches the device
} _LM_IP_INFO_;

// One DISCOVERY_ACK, as enumeration hands it out. Text fields are copied as
// the device sent them and are not terminated by the library.
typedef struct _LM_DEVICE_INFO_ {
    uint32_t nDevIp;
    uint32_t nMacHigh;
    uint32_t nMacLow;
    uint32_t nDevPort;
    uint32_t nHostIp;
    uint16_t nSpecVersionMajor;
    uint16_t nSpecVersionMinor;
    uint32_t nDeviceMode;
    uint16_t nMacAddrHigh;
    uint16_t nReserved;
    uint32_t nMacAddrLow;
    uint32_t nIpConfigOptions;
    uint32_t nIpConfigCurrent;
    uint32_t nCurrentIp;
    uint32_t nCurrentSubnetMask;
    uint32_t nDefaultGateway;
    char chManufacturerName[32];
    char chModelName[32];
    char chDeviceVersion[32];
    char chManufacturerSpecificInfo[48];
    char chSerialNumber[16];
    char chUserDefinedName[16];
} _LM_DEVICE_INFO_;


// Receive path of a connected handle.
typedef uint32_t _NET_TRANS_MODE_;
#define LM_GEV_TRANS_DRIVER 0u
#define LM_GEV_TRANS_SOCKET 1u

// Value of the camera's "AcquisitionMode" entry: 0 single frame, 1 multi-frame, 2 continuous.
typedef uint32_t _LM_ACQUISITION_MODE_;

// One frame as the frame call hands it out; the library writes bytes 0..99.
typedef struct _LM_IMAGE_INFO_ {
    uint32_t nWidth;
    uint32_t nHeight;
    uint32_t nPixelType;
    uint32_t nFrameNum;
    uint32_t nTimeStampHigh;
    uint32_t nTimeStampLow;
    uint32_t nTransport1;
    uint32_t nTransport2;
    uint32_t nDriver32;
    uint32_t nDriver36;
    uint32_t nFrameLen;
    uint32_t nGain;          // frame-information chunk 1, bits 27..31
    uint32_t nShutterHigh;   // chunk 1, bits 14..26
    uint32_t nShutterLow;    // chunk 1, bits 0..13
    float fTemperature;      // chunk 2 / 1000
    float fFrameCounter;     // chunk 3
    uint32_t nTriggerCounter;
    uint32_t nRoi23;
    uint32_t nRoi01;
    uint32_t nRoiWord1;
    uint32_t nChunk5;
    uint32_t nChunk6;
    uint32_t nIoByte3;
    uint32_t nIoByte2;
    uint16_t nChunk9A;
    uint16_t nChunk9B;
    uint32_t nReserved[41];
} _LM_IMAGE_INFO_;

// Stream statistics since the last acquisition start; the library writes bytes 0..19.
typedef struct _LM_GIGE_NETTRANS_INFO_ {
    uint64_t nReceiveDataSize;
    uint64_t nLostPackets;
    uint32_t nNetLostFrame;
    uint32_t nReserved[5];
} _LM_GIGE_NETTRANS_INFO_;

// Region of interest; bytes 8..263 are not touched by the library.
typedef struct _LM_AOI_INFO_ {
    uint32_t nWidth;
    uint32_t nHeight;
    uint8_t chReserved[256];
    uint32_t nOffsetX;
    uint32_t nOffsetY;
} _LM_AOI_INFO_;

typedef void (*LmGevEventCallback)(uint32_t nEvent, void* pUser);
typedef void (*LmGevImageCallback)(uint8_t* pData, _LM_IMAGE_INFO_* pInfo, void* pUser);
typedef void (*LmGevUserCallback)(void* pUser);

// Versions and handles. A handle is the library's per-device object; every
// handle-bound call answers 0x80000000 for a handle the library does not hold.
LM_GEV_API uint32_t LM_GEV_GetSDKVision(void);
LM_GEV_API uint32_t LM_GEV_GetDriverVersion(void);
LM_GEV_API uint32_t LM_GEV_CreateHandle(void** handle);
LM_GEV_API uint32_t LM_GEV_CreateHandleWithoutLog(void** handle);
LM_GEV_API uint32_t LM_GEV_DestroyHandle(void* handle);

// Control channel
LM_GEV_API uint32_t LM_GEV_ConnectDevice(void* handle, _LM_IP_INFO_* pstIpInfo, uint32_t nAccessMode,
                                         uint16_t nSwitchoverKey);
LM_GEV_API uint32_t LM_GEV_DisConnectDevice(void* handle);
LM_GEV_API uint32_t LM_GEV_RegisterExceptionCallBack(void* handle, void (*cbException)(uint32_t nCode, void* pUser),
                                                     void* pUser);
LM_GEV_API uint32_t LM_GEV_ReadReg(void* handle, void* pBuffer, int64_t nAddress, int64_t nLength);
LM_GEV_API uint32_t LM_GEV_WriteReg(void* handle, const void* pBuffer, int64_t nAddress, int64_t nLength);
// Memory: a length below 0 or above 0xFFFFFFFF is refused with 0x80000004.
LM_GEV_API uint32_t LM_GEV_ReadMem(void* handle, void* pBuffer, int64_t nAddress, int64_t nLength);
LM_GEV_API uint32_t LM_GEV_WriteMem(void* handle, const void* pBuffer, int64_t nAddress, int64_t nLength);
LM_GEV_API uint32_t LM_GEV_SetGvcpTimeout(void* handle, uint32_t nMilliseconds);
LM_GEV_API uint32_t LM_GEV_CustomSendGVCPCommand(void* handle, void* pCommand, uint32_t nCommandLength, void* pAck,
                                                 uint32_t nAckSize, uint32_t* pnAckLength);
LM_GEV_API uint32_t LM_GEV_ForceIp(void* handle, uint16_t nMacHigh, uint32_t nMacLow, uint32_t nIp, uint32_t nMask,
                                   uint32_t nGateway, uint32_t nHostIp, uint32_t nCurrentIp);

// Description file
LM_GEV_API uint32_t LM_GEV_GetGenICamXML(void* handle, uint8_t* pBuffer, uint32_t nSize, uint32_t* pnLength);
LM_GEV_API uint32_t LM_GEV_GetGenICamZip(void* handle, uint8_t* pBuffer, uint32_t nSize, uint32_t* pnLength);
LM_GEV_API uint32_t LM_GEV_GetGenICamXMLSize(void* handle, uint32_t* pnSize);

// Receive path
LM_GEV_API uint32_t LM_GEV_IsDriverWorking(void* handle);
LM_GEV_API uint32_t LM_GEV_GetNetTransMode(void* handle, _NET_TRANS_MODE_* pMode);
LM_GEV_API uint32_t LM_GEV_SetNetTransMode(void* handle, _NET_TRANS_MODE_ mode);

// Acquisition and frames
// A start while acquiring is refused with 0x80000003.
LM_GEV_API uint32_t LM_GEV_StartAcquisition(void* handle);
LM_GEV_API uint32_t LM_GEV_StopAcquisition(void* handle);
LM_GEV_API uint32_t LM_GEV_GetOneFrameTimeout(void* handle, uint8_t* pBuffer, uint32_t nSize, _LM_IMAGE_INFO_* pInfo,
                                              int32_t nTimeoutMs);
LM_GEV_API uint32_t LM_GEV_SetImageNodeNum(void* handle, uint32_t nCount);
LM_GEV_API uint32_t LM_GEV_SetThrowAbnormalImage(void* handle, int32_t nOn);
LM_GEV_API uint32_t LM_GEV_SetResendEnable(void* handle, int32_t nEnable, uint32_t nMaxPercent, uint32_t nTimeoutMs);
LM_GEV_API uint32_t LM_GEV_GetOptimalPacketSize(void* handle);
LM_GEV_API uint32_t LM_GEV_GetNetTransInfo(void* handle, _LM_GIGE_NETTRANS_INFO_* pInfo);
LM_GEV_API uint32_t LM_GEV_RegisterEventCallBack(void* handle, LmGevEventCallback cbEvent, void* pUser);

// Feature shortcuts
LM_GEV_API uint32_t LM_GEV_GetAcquisitionMode(void* handle, _LM_ACQUISITION_MODE_* pMode);
LM_GEV_API uint32_t LM_GEV_SetAcquisitionMode(void* handle, _LM_ACQUISITION_MODE_ mode);
LM_GEV_API uint32_t LM_GEV_SetSingleShot(void* handle);
LM_GEV_API uint32_t LM_GEV_GetSensorResolution(void* handle, _LM_IMAGE_INFO_* pInfo);
LM_GEV_API uint32_t LM_GEV_GetAOIInfo(void* handle, _LM_AOI_INFO_* pAoi);
LM_GEV_API uint32_t LM_GEV_SetAOIInfo(void* handle, _LM_AOI_INFO_ aoi);
LM_GEV_API uint32_t LM_GEV_GetCurPixelFormat(void* handle, uint32_t* pnPixelFormat);
LM_GEV_API uint32_t LM_GEV_SetCurPixelFormat(void* handle, uint32_t nPixelFormat);

// Not supported by this library: each answers 0x80000001 for a valid handle.
LM_GEV_API uint32_t LM_GEV_RegisterImageCallBack(void* handle, LmGevImageCallback cbImage, void* pUser);
LM_GEV_API uint32_t LM_GEV_RegisterCopyBuffer(void* handle, uint8_t* pBuffer, uint32_t nSize, _LM_IMAGE_INFO_* pInfo);
LM_GEV_API uint32_t LM_GEV_RegisterRecieveBuffer(void* handle, uint8_t* pBuffer, uint32_t nSize,
                                                 _LM_IMAGE_INFO_* pInfo);
LM_GEV_API uint32_t LM_GEV_RegisterCopyCompleteCallback(void* handle, LmGevUserCallback cb, void* pUser);
LM_GEV_API uint32_t LM_GEV_RegisterImageCompleteCallback(void* handle, LmGevUserCallback cb, void* pUser);
LM_GEV_API uint32_t LM_GEV_StartAcquisitionByTimeout(void* handle);
LM_GEV_API uint32_t LM_GEV_GetOneFrame(void* handle, uint8_t* pBuffer, uint32_t nSize, _LM_IMAGE_INFO_* pInfo);
LM_GEV_API uint32_t LM_GEV_GetOneFrameCopy(void* handle, uint8_t* pBuffer, uint32_t nSize, _LM_IMAGE_INFO_* pInfo);
LM_GEV_API uint32_t LM_GEV_SetDataCopyEnable(void* handle, uint32_t nOn);
LM_GEV_API uint32_t LM_GEV_SetCurFrameRate(void* handle, uint32_t nFrameRate);
LM_GEV_API uint32_t LM_GEV_GetCurFrameRate(void* handle, uint32_t* pnFrameRate);

// Firmware upgrade
LM_GEV_API uint32_t LM_GEV_LocalUpgrade(void* handle, const void* pFilePath);
LM_GEV_API uint32_t LM_GEV_GetUpgradeProcess(void* handle, uint32_t* pnPercent);

// Handle-free exports.
LM_GEV_API void* LM_GEV_CreateNetObject(void);
// A net object already destroyed (or never made here) is refused with 0x80000000.
LM_GEV_API uint32_t LM_GEV_DestroyNetObject(void* pNetObject);
// *pnCount is set to the number of devices that answered properly, once each.
LM_GEV_API uint32_t LM_GEV_EnumDevice(void* pNetObject, int32_t* pnCount,
                                      _LM_DEVICE_INFO_* pstDevices, int32_t nMax);
LM_GEV_API uint32_t LM_GEV_GetDeviceInfo(void* pNetObject, uint32_t nDevIp,
                                         _LM_DEVICE_INFO_* pstDevice);
LM_GEV_API uint32_t LM_GEV_IsDeviceAccessible(uint32_t nHostIp, uint32_t nDevIp,
                                               uint32_t nAccessMode);

#ifdef __cplusplus
}  // extern "C"

// Layouts are the same in both word sizes: neither record holds a pointer.
static_assert(sizeof(_LM_IP_INFO_) == 20, "_LM_IP_INFO_ size");
static_assert(offsetof(_LM_IP_INFO_, nHostIp) == 16, "_LM_IP_INFO_ layout");
static_assert(sizeof(_LM_DEVICE_INFO_) == (sizeof(void*) == 8 ? 232 : 232), "_LM_DEVICE_INFO_ size");
static_assert(offsetof(_LM_DEVICE_INFO_, nDevPort) == 12, "_LM_DEVICE_INFO_ layout");
static_assert(offsetof(_LM_DEVICE_INFO_, nHostIp) == 16, "_LM_DEVICE_INFO_ layout");
static_assert(offsetof(_LM_DEVICE_INFO_, nSpecVersionMajor) == 20, "_LM_DEVICE_INFO_ layout");
static_assert(offsetof(_LM_DEVICE_INFO_, nDeviceMode) == 24, "_LM_DEVICE_INFO_ layout");
static_assert(offsetof(_LM_DEVICE_INFO_, nMacAddrHigh) == 28, "_LM_DEVICE_INFO_ layout");
static_assert(offsetof(_LM_DEVICE_INFO_, nMacAddrLow) == 32, "_LM_DEVICE_INFO_ layout");
static_assert(offsetof(_LM_DEVICE_INFO_, nCurrentIp) == 44, "_LM_DEVICE_INFO_ layout");
static_assert(offsetof(_LM_DEVICE_INFO_, nDefaultGateway) == 52, "_LM_DEVICE_INFO_ layout");
static_assert(offsetof(_LM_DEVICE_INFO_, chManufacturerName) == 56, "_LM_DEVICE_INFO_ layout");
static_assert(offsetof(_LM_DEVICE_INFO_, chModelName) == 88, "_LM_DEVICE_INFO_ layout");
static_assert(offsetof(_LM_DEVICE_INFO_, chDeviceVersion) == 120, "_LM_DEVICE_INFO_ layout");
static_assert(offsetof(_LM_DEVICE_INFO_, chManufacturerSpecificInfo) == 152, "_LM_DEVICE_INFO_ layout");
static_assert(offsetof(_LM_DEVICE_INFO_, chSerialNumber) == 200, "_LM_DEVICE_INFO_ layout");
static_assert(offsetof(_LM_DEVICE_INFO_, chUserDefinedName) == 216, "_LM_DEVICE_INFO_ layout");
static_assert(sizeof(_LM_IMAGE_INFO_) == (sizeof(void*) == 8 ? 264 : 264), "_LM_IMAGE_INFO_ size");
static_assert(offsetof(_LM_IMAGE_INFO_, nFrameLen) == 40, "_LM_IMAGE_INFO_ layout");
static_assert(offsetof(_LM_IMAGE_INFO_, fTemperature) == 56, "_LM_IMAGE_INFO_ layout");
static_assert(offsetof(_LM_IMAGE_INFO_, nChunk9A) == 96, "_LM_IMAGE_INFO_ layout");
static_assert(offsetof(_LM_IMAGE_INFO_, nReserved) == 100, "_LM_IMAGE_INFO_ layout");
static_assert(sizeof(_LM_GIGE_NETTRANS_INFO_) == (sizeof(void*) == 8 ? 40 : 40), "_LM_GIGE_NETTRANS_INFO_ size");
static_assert(offsetof(_LM_GIGE_NETTRANS_INFO_, nLostPackets) == 8, "_LM_GIGE_NETTRANS_INFO_ layout");
static_assert(offsetof(_LM_GIGE_NETTRANS_INFO_, nNetLostFrame) == 16, "_LM_GIGE_NETTRANS_INFO_ layout");
static_assert(sizeof(_LM_AOI_INFO_) == (sizeof(void*) == 8 ? 272 : 272), "_LM_AOI_INFO_ size");
static_assert(offsetof(_LM_AOI_INFO_, nOffsetX) == 264, "_LM_AOI_INFO_ layout");
static_assert(offsetof(_LM_AOI_INFO_, nOffsetY) == 268, "_LM_AOI_INFO_ layout");
#endif

#endif  // LM_GEV_LINK_H
