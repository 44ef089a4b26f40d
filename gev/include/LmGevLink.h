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
LM_GEV_API uint32_t LM_GEV_ReadMem(void* handle, void* pBuffer, int64_t nAddress, int64_t nLength);
LM_GEV_API uint32_t LM_GEV_WriteMem(void* handle, const void* pBuffer, int64_t nAddress, int64_t nLength);
LM_GEV_API uint32_t LM_GEV_SetGvcpTimeout(void* handle, uint32_t nMilliseconds);
LM_GEV_API uint32_t LM_GEV_CustomSendGVCPCommand(void* handle, void* pCommand, uint32_t nCommandLength, void* pAck,
                                                 uint32_t nAckSize, uint32_t* pnAckLength);
LM_GEV_API uint32_t LM_GEV_ForceIp(void* handle, uint16_t nMacHigh, uint32_t nMacLow, uint32_t nIp, uint32_t nMask,
                                   uint32_t nGateway, uint32_t nHostIp, uint32_t nCurrentIp);

// Firmware upgrade
LM_GEV_API uint32_t LM_GEV_LocalUpgrade(void* handle, const void* pFilePath);
LM_GEV_API uint32_t LM_GEV_GetUpgradeProcess(void* handle, uint32_t* pnPercent);

// Handle-free exports.
LM_GEV_API void* LM_GEV_CreateNetObject(void);
LM_GEV_API uint32_t LM_GEV_DestroyNetObject(void* pNetObject);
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
#endif

#endif  // LM_GEV_LINK_H
