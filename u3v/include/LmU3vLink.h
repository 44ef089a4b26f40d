/* libLmU3vLink: USB3 Vision transport of the Lumo SDK. */
#ifndef LM_U3V_LINK_H
#define LM_U3V_LINK_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define LM_U3V_API __attribute__((visibility("default")))
#else
#define LM_U3V_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define LM_U3V_MAX_DEVICES 16
#define LM_U3V_TEXT_LENGTH 64

/* One USB3 Vision device as the enumeration found it. A boot-loader device has
 * control IN endpoint 0 and the user-defined name "UbootDevice". */
typedef struct U3V_DEV_INFO_T {
    uint8_t  nCtrlInEndPoint;
    uint8_t  nCtrlOutEndPoint;
    uint8_t  nStreamEndPoint;
    uint8_t  nEventEndPoint;
    uint16_t nVendorId;
    uint16_t nProductId;
    uint32_t nDeviceNumber; /* (bus << 16) | (address & 0xFF): the key a device is opened by */
    char     chDeviceGUID[LM_U3V_TEXT_LENGTH];
    char     chVendorName[LM_U3V_TEXT_LENGTH];
    char     chModelName[LM_U3V_TEXT_LENGTH];
    char     chFamilyName[LM_U3V_TEXT_LENGTH];
    char     chDeviceVersion[LM_U3V_TEXT_LENGTH];
    char     chManufacturerInfo[LM_U3V_TEXT_LENGTH];
    char     chSerialNumber[LM_U3V_TEXT_LENGTH];
    char     chUserDefinedName[LM_U3V_TEXT_LENGTH];
    uint32_t nCtrlLinkInfo; /* not filled here; the camera-control library copies it */
    uint32_t nReserved[3];
} U3V_DEV_INFO_T;

typedef struct U3V_DEV_INFO_LIST_T {
    uint32_t       nDeviceNum;
    U3V_DEV_INFO_T stDeviceInfo[LM_U3V_MAX_DEVICES];
} U3V_DEV_INFO_LIST_T;

/* Per-frame information handed out with every frame. */
typedef struct U3V_FRAME_INFO_T {
    uint32_t nWidth;
    uint32_t nHeight;
    uint32_t nPixelFormat;
    uint32_t nFrameNum;
    uint32_t nTimeStampHigh;
    uint32_t nTimeStampLow;
    uint32_t nReserved[2];
} U3V_FRAME_INFO_T;

typedef struct _LM_U3V_TRANSFER_INFO_T {
    uint64_t nRecvBytes;       /* synchronous reads: acknowledges and endpoint 0; not stream data */
    uint32_t nRecvFrames;      /* frames whose transfers all completed, whether or not they were
                                  whole, parsed and stored; a frame with a failed transfer is not,
                                  nor one dropped when the stream went out of step */
    uint32_t nParseFailFrames;
} _LM_U3V_TRANSFER_INFO_T;

#ifdef __cplusplus
#define LM_U3V_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define LM_U3V_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
/* These records hold no pointer: one layout for the 32-bit and the 64-bit build. */
LM_U3V_STATIC_ASSERT(sizeof(U3V_DEV_INFO_T) == 540, "U3V_DEV_INFO_T size");
LM_U3V_STATIC_ASSERT(offsetof(U3V_DEV_INFO_T, nVendorId) == 4, "U3V_DEV_INFO_T vendor");
LM_U3V_STATIC_ASSERT(offsetof(U3V_DEV_INFO_T, nDeviceNumber) == 8, "U3V_DEV_INFO_T key");
LM_U3V_STATIC_ASSERT(offsetof(U3V_DEV_INFO_T, chDeviceGUID) == 12, "U3V_DEV_INFO_T GUID");
LM_U3V_STATIC_ASSERT(offsetof(U3V_DEV_INFO_T, chSerialNumber) == 396, "U3V_DEV_INFO_T serial");
LM_U3V_STATIC_ASSERT(offsetof(U3V_DEV_INFO_T, chUserDefinedName) == 460, "U3V_DEV_INFO_T user name");
LM_U3V_STATIC_ASSERT(offsetof(U3V_DEV_INFO_T, nCtrlLinkInfo) == 524, "U3V_DEV_INFO_T link word");
LM_U3V_STATIC_ASSERT(sizeof(U3V_DEV_INFO_LIST_T) == 8644, "U3V_DEV_INFO_LIST_T size");
LM_U3V_STATIC_ASSERT(offsetof(U3V_DEV_INFO_LIST_T, stDeviceInfo) == 4, "U3V_DEV_INFO_LIST_T records");
LM_U3V_STATIC_ASSERT(sizeof(U3V_FRAME_INFO_T) == 32, "U3V_FRAME_INFO_T size");
LM_U3V_STATIC_ASSERT(offsetof(U3V_FRAME_INFO_T, nTimeStampLow) == 20, "U3V_FRAME_INFO_T time stamp");
LM_U3V_STATIC_ASSERT(sizeof(_LM_U3V_TRANSFER_INFO_T) == 16, "_LM_U3V_TRANSFER_INFO_T size");
LM_U3V_STATIC_ASSERT(offsetof(_LM_U3V_TRANSFER_INFO_T, nRecvFrames) == 8, "_LM_U3V_TRANSFER_INFO_T frames");
LM_U3V_STATIC_ASSERT(offsetof(_LM_U3V_TRANSFER_INFO_T, nParseFailFrames) == 12, "_LM_U3V_TRANSFER_INFO_T failures");

/* Callbacks. Only the exception callback is ever called: with 0x8001 on the
 * heartbeat thread (device lost) or 0x8003 on the receive thread (a frame that
 * cannot be parsed; the stream then ends until the next start). */
typedef void (*LM_U3V_EXCEPTION_CB)(uint32_t nCode, void* pUser);
typedef void (*LM_U3V_IMAGE_CB)(unsigned char* pData, U3V_FRAME_INFO_T* pstFrameInfo, void* pUser);
typedef void (*LM_U3V_USER_CB)(void* pUser);

/* Handle-free functions. */
LM_U3V_API uint32_t LM_U3V_GetSDKVersion(void);
LM_U3V_API uint32_t LM_U3V_GetDriverVersion(void);
LM_U3V_API uint32_t LM_U3V_EnumDevice(U3V_DEV_INFO_LIST_T* pstDevList);

/* Handles. A handle the library does not hold gives 0x80000000 everywhere. */
LM_U3V_API uint32_t LM_U3V_CreateHandle(void** phHandle);
LM_U3V_API uint32_t LM_U3V_CreateHandleEx(void** phHandle, int nWithLog);
LM_U3V_API uint32_t LM_U3V_DestroyHandle(void* hHandle);

LM_U3V_API uint32_t LM_U3V_ConnectDevice(void* hHandle, U3V_DEV_INFO_T* pstDevInfo);
LM_U3V_API uint32_t LM_U3V_ConnectDeviceForUpgrade(void* hHandle, U3V_DEV_INFO_T* pstDevInfo);
LM_U3V_API uint32_t LM_U3V_DisConnectDevice(void* hHandle);
LM_U3V_API uint32_t LM_U3V_ReadMem(void* hHandle, void* pBuffer, int64_t nAddress, int64_t nLength);
LM_U3V_API uint32_t LM_U3V_WriteMem(void* hHandle, const void* pBuffer, int64_t nAddress, int64_t nLength);
LM_U3V_API uint32_t LM_U3V_GetGenICamXML(void* hHandle, unsigned char* pBuffer, uint32_t nBufferSize,
                                         uint32_t* pnLength);
LM_U3V_API uint32_t LM_U3V_GetGenICamZIP(void* hHandle, unsigned char* pBuffer, uint32_t nBufferSize,
                                         uint32_t* pnLength);

LM_U3V_API uint32_t LM_U3V_StartAcquisition(void* hHandle);
LM_U3V_API uint32_t LM_U3V_StopAcquisition(void* hHandle);
LM_U3V_API uint32_t LM_U3V_SetImageNodeNum(void* hHandle, uint32_t nNum);
/* Holds no handle lock while it waits: a frame wait never blocks other calls on the handle.
 * Stop, disconnect and destroy end a wait (LM_E_NODATA) before they go on. */
LM_U3V_API uint32_t LM_U3V_GetOneFrameTimeout(void* hHandle, unsigned char* pData, uint32_t nDataSize,
                                              U3V_FRAME_INFO_T* pstFrameInfo, uint32_t nMsec);
LM_U3V_API uint32_t LM_U3V_GetOneFrameCopy(void* hHandle, unsigned char* pData, uint32_t nDataSize,
                                           U3V_FRAME_INFO_T* pstFrameInfo);

LM_U3V_API uint32_t LM_U3V_RegisterExceptionCallBack(void* hHandle, LM_U3V_EXCEPTION_CB cbException,
                                                     void* pUser);
LM_U3V_API uint32_t LM_U3V_RegisterImageCallBack(void* hHandle, LM_U3V_IMAGE_CB cbImage, void* pUser);
LM_U3V_API uint32_t LM_U3V_RegisterImageCompleteCallback(void* hHandle, LM_U3V_USER_CB cbComplete,
                                                         void* pUser);
LM_U3V_API uint32_t LM_U3V_RegisterCopyCompleteCallback(void* hHandle, LM_U3V_USER_CB cbComplete,
                                                        void* pUser);
LM_U3V_API uint32_t LM_U3V_RegisterRecieveBuffer(void* hHandle, unsigned char* pBuffer, uint32_t nSize,
                                                 U3V_FRAME_INFO_T* pstFrameInfo);
LM_U3V_API uint32_t LM_U3V_RegisterCopyBuffer(void* hHandle, unsigned char* pBuffer, uint32_t nSize,
                                              U3V_FRAME_INFO_T* pstFrameInfo);
LM_U3V_API uint32_t LM_U3V_SetDataCopyEnable(void* hHandle, uint32_t nEnable);
LM_U3V_API uint32_t LM_U3V_GetU3VTranferInfo(void* hHandle, _LM_U3V_TRANSFER_INFO_T* pstInfo);

/* Raw vendor requests on endpoint 0: bytes moved, or a negative USB error. */
LM_U3V_API int LM_U3V_ReadEP0Info(void* hHandle, int nRequest, char* pBuffer, uint32_t nLength);
LM_U3V_API int LM_U3V_WriteEP0Info(void* hHandle, int nRequest, char* pBuffer, uint32_t nLength);

/* Firmware upgrade: start it, then poll the progress (percent) until it is 100
 * or the result is a failure. */
LM_U3V_API uint32_t LM_U3V_LocalUpgrade(void* hHandle, const char* pFilePath);
LM_U3V_API uint32_t LM_U3V_GetUpgradeProcess(void* hHandle, uint32_t* pnProcess);

#ifdef __cplusplus
}
#endif

#endif /* LM_U3V_LINK_H */
