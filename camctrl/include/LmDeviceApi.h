/* Public interface of libLmDeviceApi: one flat function interface to every supported camera.
 * A camera handle is an untyped pointer made by LM_CC_CreateHandle and ended only by
 * LM_CC_DestroyHandle. Results are 32-bit codes (LmResultCodes.h), 0 for success.
 *
 * Every record below is laid out with natural alignment; the 32-bit build aligns 8-byte
 * integers, doubles and LmGvspPixelType to 4 bytes, the 64-bit build to 8. The static_asserts
 * beside each record pin its size and offsets for both word sizes. */
#ifndef LM_DEVICE_API_H
#define LM_DEVICE_API_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "LmResultCodes.h"

#if defined(__GNUC__)
#define LM_CC_API __attribute__((visibility("default")))
#else
#define LM_CC_API
#endif

#ifdef __cplusplus
#define LM_CC_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define LM_CC_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
/* LM_CC_LAYOUT(x32, x64): the value of the build's word size */
#define LM_CC_LAYOUT(x32, x64) (sizeof(void*) == 8 ? (x64) : (x32))

#define LM_CC_SDK_VERSION 0x02020009u

/* transport types (masks for enumeration) */
#define LM_CC_GIGE_DEVICE 0x00000001u
#define LM_CC_1394_DEVICE 0x00000002u /* not supported */
#define LM_CC_USB3_DEVICE 0x00000004u
#define LM_CC_CL_DEVICE   0x00000008u /* not supported */

#define LM_CC_MAX_DEVICE_NUM 256
#define LM_CC_MAX_ENUM_VALUES 64
#define LM_CC_MAX_XML_CHILDREN 128
#define LM_CC_MAX_XML_SYMBOLICS 64

/* access modes of LM_CC_OpenDevice (GigE control privilege) */
#define LM_CC_ACCESS_EXCLUSIVE 1u
#define LM_CC_ACCESS_EXCLUSIVE_WITH_SWITCH 2u
#define LM_CC_ACCESS_CONTROL 3u
#define LM_CC_ACCESS_CONTROL_WITH_SWITCH 4u
#define LM_CC_ACCESS_CONTROL_SWITCH_ENABLE 5u
#define LM_CC_ACCESS_CONTROL_SWITCH_ENABLE_WITH_KEY 6u
#define LM_CC_ACCESS_MONITOR 7u

/* _LM_ALL_MATCH_INFO_ types */
#define LM_CC_MATCH_TYPE_NET_DETECT 1u /* GigE: _LM_GIGE_NETTRANS_INFO_, at least 40 bytes */
#define LM_CC_MATCH_TYPE_USB_DETECT 2u /* USB3: _LM_U3V_TRANSFER_INFO_T, at least 24 bytes */

/* save image types */
#define LM_CC_IMAGE_BMP 1u
#define LM_CC_IMAGE_JPEG 2u

/* GigE Vision pixel code in an 8-byte value; bits 16 to 23 give the bits per pixel. */
#ifdef __cplusplus
enum LmGvspPixelType : uint64_t {
#else
typedef uint64_t LmGvspPixelType;
enum {
#endif
    LM_GVSP_PIX_MONO8 = 0x01080001u,
    LM_GVSP_PIX_MONO10 = 0x01100003u,
    LM_GVSP_PIX_MONO10_PACKED = 0x010C0004u,
    LM_GVSP_PIX_MONO12 = 0x01100005u,
    LM_GVSP_PIX_MONO12_PACKED = 0x010C0006u,
    LM_GVSP_PIX_BAYGR8 = 0x01080008u,
    LM_GVSP_PIX_BAYRG8 = 0x01080009u,
    LM_GVSP_PIX_BAYGB8 = 0x0108000Au,
    LM_GVSP_PIX_BAYBG8 = 0x0108000Bu,
    LM_GVSP_PIX_BAYGR10 = 0x0110000Cu,
    LM_GVSP_PIX_BAYRG10 = 0x0110000Du,
    LM_GVSP_PIX_BAYGB10 = 0x0110000Eu,
    LM_GVSP_PIX_BAYBG10 = 0x0110000Fu,
    LM_GVSP_PIX_BAYGR12 = 0x01100010u,
    LM_GVSP_PIX_BAYRG12 = 0x01100011u,
    LM_GVSP_PIX_BAYGB12 = 0x01100012u,
    LM_GVSP_PIX_BAYBG12 = 0x01100013u,
    LM_GVSP_PIX_BAYGR10_PACKED = 0x010C0026u,
    LM_GVSP_PIX_BAYRG10_PACKED = 0x010C0027u,
    LM_GVSP_PIX_BAYGB10_PACKED = 0x010C0028u,
    LM_GVSP_PIX_BAYBG10_PACKED = 0x010C0029u,
    LM_GVSP_PIX_BAYGR12_PACKED = 0x010C002Au,
    LM_GVSP_PIX_BAYRG12_PACKED = 0x010C002Bu,
    LM_GVSP_PIX_BAYGB12_PACKED = 0x010C002Cu,
    LM_GVSP_PIX_BAYBG12_PACKED = 0x010C002Du,
    LM_GVSP_PIX_YUV422_PACKED = 0x0210001Fu,
    LM_GVSP_PIX_YUV422_YUYV_PACKED = 0x02100032u,
    LM_GVSP_PIX_RGB8_PACKED = 0x02180014u,
    LM_GVSP_PIX_BGR8_PACKED = 0x02180015u,
    LM_GVSP_PIX_RGBA8_PACKED = 0x02200016u,
    LM_GVSP_PIX_BGRA8_PACKED = 0x02200017u
};
LM_CC_STATIC_ASSERT(sizeof(LmGvspPixelType) == 8, "LmGvspPixelType is 8 bytes in both builds");

/* ---- device information ---- */

/* GigE part of a device record: the discovery answer's values, copied unchanged. */
typedef struct _LM_CC_GIGE_DEVICE_INFO_ {
    uint32_t nIpCfgOption;
    uint32_t nIpCfgCurrent;
    uint32_t nCurrentIp;
    uint32_t nCurrentSubNetMask;
    uint32_t nDefultGateWay;
    unsigned char chManufacturerName[32];
    unsigned char chModelName[32];
    unsigned char chDeviceVersion[32];
    unsigned char chManufacturerSpecificInfo[48];
    unsigned char chSerialNumber[16];
    unsigned char chUserDefinedName[16];
    uint32_t nNetExport; /* host interface on which the device answered */
    uint32_t nReserved[85];
} _LM_CC_GIGE_DEVICE_INFO_;
LM_CC_STATIC_ASSERT(sizeof(_LM_CC_GIGE_DEVICE_INFO_) == 540, "_LM_CC_GIGE_DEVICE_INFO_ size");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_GIGE_DEVICE_INFO_, nCurrentIp) == 8, "GigE part layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_GIGE_DEVICE_INFO_, chManufacturerName) == 20, "GigE part layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_GIGE_DEVICE_INFO_, chManufacturerSpecificInfo) == 116, "GigE part layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_GIGE_DEVICE_INFO_, chSerialNumber) == 164, "GigE part layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_GIGE_DEVICE_INFO_, chUserDefinedName) == 180, "GigE part layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_GIGE_DEVICE_INFO_, nNetExport) == 196, "GigE part layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_GIGE_DEVICE_INFO_, nReserved) == 200, "GigE part layout");

/* USB3 part: byte for byte the USB3 library's device record, handed back to it at open. */
typedef struct _LM_CC_USB3_DEVICE_INFO_ {
    unsigned char CrtlInEndPoint; /* 0 marks a device in boot-loader mode */
    unsigned char CrtlOutEndPoint;
    unsigned char StreamEndPoint;
    unsigned char EventEndPoint;
    uint16_t idVendor;
    uint16_t idProduct;
    uint32_t nDeviceNumber; /* bus << 16 | address */
    unsigned char chDeviceGUID[64];
    unsigned char chVendorName[64];
    unsigned char chModelName[64];
    unsigned char chFamilyName[64];
    unsigned char chDeviceVersion[64];
    unsigned char chManufacturerName[64];
    unsigned char chSerialNumber[64];
    unsigned char chUserDefinedName[64];
    uint32_t nbcdUSB;
    uint32_t nReserved[3];
} _LM_CC_USB3_DEVICE_INFO_;
LM_CC_STATIC_ASSERT(sizeof(_LM_CC_USB3_DEVICE_INFO_) == 540, "_LM_CC_USB3_DEVICE_INFO_ size");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_USB3_DEVICE_INFO_, idVendor) == 4, "USB3 part layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_USB3_DEVICE_INFO_, nDeviceNumber) == 8, "USB3 part layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_USB3_DEVICE_INFO_, chDeviceGUID) == 12, "USB3 part layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_USB3_DEVICE_INFO_, chSerialNumber) == 396, "USB3 part layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_USB3_DEVICE_INFO_, chUserDefinedName) == 460, "USB3 part layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_USB3_DEVICE_INFO_, nbcdUSB) == 524, "USB3 part layout");

/* One camera: 572 bytes in both builds. */
typedef struct _LM_CC_DEVICE_INFO_ {
    uint16_t nMajorVer;
    uint16_t nMinorVer;
    uint32_t nMacAddrHigh; /* upper 16 bits of the MAC address in the low half */
    uint32_t nMacAddrLow;
    uint32_t nTLayerType; /* LM_CC_GIGE_DEVICE or LM_CC_USB3_DEVICE */
    uint32_t nReserved[4];
    union {
        _LM_CC_GIGE_DEVICE_INFO_ stGigEInfo;
        _LM_CC_USB3_DEVICE_INFO_ stUsb3Info;
    } SpecialInfo;
} _LM_CC_DEVICE_INFO_;
LM_CC_STATIC_ASSERT(sizeof(_LM_CC_DEVICE_INFO_) == 572, "_LM_CC_DEVICE_INFO_ size");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_DEVICE_INFO_, nMacAddrHigh) == 4, "_LM_CC_DEVICE_INFO_ layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_DEVICE_INFO_, nTLayerType) == 12, "_LM_CC_DEVICE_INFO_ layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_DEVICE_INFO_, nReserved) == 16, "_LM_CC_DEVICE_INFO_ layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_DEVICE_INFO_, SpecialInfo) == 32, "_LM_CC_DEVICE_INFO_ layout");

/* Result of enumeration; entries beyond the count are null. The records belong to the library. */
typedef struct _LM_CC_DEVICE_INFO_LIST_ {
    uint32_t nDeviceNum;
    _LM_CC_DEVICE_INFO_* pDeviceInfo[LM_CC_MAX_DEVICE_NUM];
} _LM_CC_DEVICE_INFO_LIST_;
LM_CC_STATIC_ASSERT(sizeof(_LM_CC_DEVICE_INFO_LIST_) == LM_CC_LAYOUT(1028, 2056), "_LM_CC_DEVICE_INFO_LIST_ size");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_DEVICE_INFO_LIST_, pDeviceInfo) == LM_CC_LAYOUT(4, 8), "device list layout");

/* ---- frame information ---- */

/* Information on one frame, from the frame-wait calls and the extended image callbacks. */
typedef struct _LM_FRAME_OUT_INFO_EX_ {
    uint16_t nWidth;
    uint16_t nHeight;
    LmGvspPixelType enPixelType;
    uint32_t nFrameNum;
    uint32_t nDevTimeStampHigh;
    uint32_t nDevTimeStampLow;
    uint32_t nReserved0; /* never written by the library */
    uint32_t nTransWord[2]; /* the transport's own words, copied without interpreting them */
    uint32_t nFrameLen;
    uint32_t nChunkWord[13]; /* camera maker's frame-information chunks (GigE only) */
    uint16_t nChunkValue16[2];
    uint32_t nReserved[41];
} _LM_FRAME_OUT_INFO_EX_;
LM_CC_STATIC_ASSERT(sizeof(_LM_FRAME_OUT_INFO_EX_) == LM_CC_LAYOUT(260, 264), "_LM_FRAME_OUT_INFO_EX_ size");
LM_CC_STATIC_ASSERT(offsetof(_LM_FRAME_OUT_INFO_EX_, enPixelType) == LM_CC_LAYOUT(4, 8), "frame info layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_FRAME_OUT_INFO_EX_, nFrameNum) == LM_CC_LAYOUT(12, 16), "frame info layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_FRAME_OUT_INFO_EX_, nReserved0) == LM_CC_LAYOUT(24, 28), "frame info layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_FRAME_OUT_INFO_EX_, nTransWord) == LM_CC_LAYOUT(28, 32), "frame info layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_FRAME_OUT_INFO_EX_, nFrameLen) == LM_CC_LAYOUT(36, 40), "frame info layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_FRAME_OUT_INFO_EX_, nChunkWord) == LM_CC_LAYOUT(40, 44), "frame info layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_FRAME_OUT_INFO_EX_, nChunkValue16) == LM_CC_LAYOUT(92, 96), "frame info layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_FRAME_OUT_INFO_EX_, nReserved) == LM_CC_LAYOUT(96, 100), "frame info layout");

/* Short frame information of the plain frame call and the plain image callback. */
typedef struct _LM_FRAME_OUT_INFO_ {
    uint16_t nWidth;
    uint16_t nHeight;
    LmGvspPixelType enPixelType;
    uint32_t nFrameNum;
    uint32_t nDevTimeStampHigh;
    uint32_t nDevTimeStampLow;
    uint32_t nReserved0;
    uint32_t nTransWord[2];
    uint32_t nFrameLen;
    uint32_t nReserved[3];
} _LM_FRAME_OUT_INFO_;
LM_CC_STATIC_ASSERT(sizeof(_LM_FRAME_OUT_INFO_) == LM_CC_LAYOUT(52, 56), "_LM_FRAME_OUT_INFO_ size");
LM_CC_STATIC_ASSERT(offsetof(_LM_FRAME_OUT_INFO_, nFrameLen) == LM_CC_LAYOUT(36, 40), "short frame info layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_FRAME_OUT_INFO_, nReserved) == LM_CC_LAYOUT(40, 44), "short frame info layout");

/* ---- statistics ---- */

/* Query for transport statistics, filled by the caller. */
typedef struct _LM_ALL_MATCH_INFO_ {
    uint32_t nType; /* LM_CC_MATCH_TYPE_* */
    void* pInfo;
    uint32_t nInfoSize;
} _LM_ALL_MATCH_INFO_;
LM_CC_STATIC_ASSERT(sizeof(_LM_ALL_MATCH_INFO_) == LM_CC_LAYOUT(12, 24), "_LM_ALL_MATCH_INFO_ size");
LM_CC_STATIC_ASSERT(offsetof(_LM_ALL_MATCH_INFO_, pInfo) == LM_CC_LAYOUT(4, 8), "match info layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_ALL_MATCH_INFO_, nInfoSize) == LM_CC_LAYOUT(8, 16), "match info layout");

/* GigE transfer statistics of LM_GIGE_GetNetTransInfo. */
typedef struct _LM_NETTRANS_INFO_ {
    int64_t nReviceDataSize;
    uint32_t nNetRecvFrameCount_Lost;
} _LM_NETTRANS_INFO_;
LM_CC_STATIC_ASSERT(sizeof(_LM_NETTRANS_INFO_) == LM_CC_LAYOUT(12, 16), "_LM_NETTRANS_INFO_ size");
LM_CC_STATIC_ASSERT(offsetof(_LM_NETTRANS_INFO_, nNetRecvFrameCount_Lost) == 8, "net trans layout");

/* ---- feature values (no pointers: one layout in both builds) ---- */

typedef struct _LMCC_INTVALUE_T {
    uint32_t nCurValue;
    uint32_t nMax;
    uint32_t nMin;
    uint32_t nInc;
    uint32_t nReserved[4];
} _LMCC_INTVALUE_T;
LM_CC_STATIC_ASSERT(sizeof(_LMCC_INTVALUE_T) == 32, "_LMCC_INTVALUE_T size");
LM_CC_STATIC_ASSERT(offsetof(_LMCC_INTVALUE_T, nInc) == 12, "_LMCC_INTVALUE_T layout");

typedef struct _LMCC_FLOATVALUE_T {
    float fCurValue;
    float fMax;
    float fMin;
    uint32_t nReserved[4];
} _LMCC_FLOATVALUE_T;
LM_CC_STATIC_ASSERT(sizeof(_LMCC_FLOATVALUE_T) == 28, "_LMCC_FLOATVALUE_T size");
LM_CC_STATIC_ASSERT(offsetof(_LMCC_FLOATVALUE_T, nReserved) == 12, "_LMCC_FLOATVALUE_T layout");

typedef struct _LMCC_ENUMVALUE_T {
    uint32_t nCurValue;
    uint32_t nSupportedNum; /* at most LM_CC_MAX_ENUM_VALUES */
    uint32_t nSupportValue[LM_CC_MAX_ENUM_VALUES];
    uint32_t nReserved[4];
} _LMCC_ENUMVALUE_T;
LM_CC_STATIC_ASSERT(sizeof(_LMCC_ENUMVALUE_T) == 280, "_LMCC_ENUMVALUE_T size");
LM_CC_STATIC_ASSERT(offsetof(_LMCC_ENUMVALUE_T, nSupportValue) == 8, "_LMCC_ENUMVALUE_T layout");
LM_CC_STATIC_ASSERT(offsetof(_LMCC_ENUMVALUE_T, nReserved) == 264, "_LMCC_ENUMVALUE_T layout");

typedef struct _LMCC_STRINGVALUE_T {
    char chCurValue[64];
    uint32_t nReserved[4];
} _LMCC_STRINGVALUE_T;
LM_CC_STATIC_ASSERT(sizeof(_LMCC_STRINGVALUE_T) == 80, "_LMCC_STRINGVALUE_T size");

/* Frame geometry, rate and formats of LM_CC_GetImageInfo. */
typedef struct _LM_IMAGE_BASIC_INFO_ {
    uint16_t nWidthValue;
    uint16_t nWidthMin;
    uint32_t nWidthMax;
    uint32_t nWidthInc;
    uint32_t nHeightValue;
    uint32_t nHeightMin;
    uint32_t nHeightMax;
    uint32_t nHeightInc;
    float fFrameRateValue;
    float fFrameRateMin;
    float fFrameRateMax;
    uint32_t enPixelType;
    uint32_t nSupportedPixelFmtNum;
    uint32_t enPixelList[LM_CC_MAX_ENUM_VALUES];
    uint32_t nReserved[4];
} _LM_IMAGE_BASIC_INFO_;
LM_CC_STATIC_ASSERT(sizeof(_LM_IMAGE_BASIC_INFO_) == 320, "_LM_IMAGE_BASIC_INFO_ size");
LM_CC_STATIC_ASSERT(offsetof(_LM_IMAGE_BASIC_INFO_, nWidthMax) == 4, "image info layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_IMAGE_BASIC_INFO_, fFrameRateValue) == 28, "image info layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_IMAGE_BASIC_INFO_, enPixelType) == 40, "image info layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_IMAGE_BASIC_INFO_, enPixelList) == 48, "image info layout");

/* ---- conversion and saving ---- */

typedef struct _LM_PIXEL_CONVERT_PARAM_T_ {
    uint16_t nWidth;
    uint16_t nHeight;
    LmGvspPixelType enSrcPixelType;
    unsigned char* pSrcData;
    uint32_t nSrcDataLen;
    LmGvspPixelType enDstPixelType;
    unsigned char* pDstBuffer;
    uint32_t nDstLen; /* out: bytes written, or the bytes needed */
    uint32_t nDstBufferSize;
} _LM_PIXEL_CONVERT_PARAM_T_;
LM_CC_STATIC_ASSERT(sizeof(_LM_PIXEL_CONVERT_PARAM_T_) == LM_CC_LAYOUT(40, 56), "convert record size");
LM_CC_STATIC_ASSERT(offsetof(_LM_PIXEL_CONVERT_PARAM_T_, enSrcPixelType) == LM_CC_LAYOUT(4, 8), "convert layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_PIXEL_CONVERT_PARAM_T_, pSrcData) == LM_CC_LAYOUT(12, 16), "convert layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_PIXEL_CONVERT_PARAM_T_, nSrcDataLen) == LM_CC_LAYOUT(16, 24), "convert layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_PIXEL_CONVERT_PARAM_T_, enDstPixelType) == LM_CC_LAYOUT(20, 32), "convert layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_PIXEL_CONVERT_PARAM_T_, pDstBuffer) == LM_CC_LAYOUT(28, 40), "convert layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_PIXEL_CONVERT_PARAM_T_, nDstLen) == LM_CC_LAYOUT(32, 48), "convert layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_PIXEL_CONVERT_PARAM_T_, nDstBufferSize) == LM_CC_LAYOUT(36, 52), "convert layout");

typedef struct _LM_CC_IMAGE_SAVE_PARAM_ {
    unsigned char* pData;
    uint32_t nDataLen;
    LmGvspPixelType enPixelType;
    uint16_t nWidth;
    uint16_t nHeight;
    unsigned char* pImageBuffer;
    uint32_t nImageLen; /* in and out: replaced by the encoded length */
    uint32_t nBufferSize;
    uint32_t enImageType; /* LM_CC_IMAGE_BMP or LM_CC_IMAGE_JPEG */
    uint32_t nJpgQuality; /* read only by LM_CC_SaveImageEx */
} _LM_CC_IMAGE_SAVE_PARAM_;
LM_CC_STATIC_ASSERT(sizeof(_LM_CC_IMAGE_SAVE_PARAM_) == LM_CC_LAYOUT(40, 56), "save record size");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_IMAGE_SAVE_PARAM_, nDataLen) == LM_CC_LAYOUT(4, 8), "save layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_IMAGE_SAVE_PARAM_, enPixelType) == LM_CC_LAYOUT(8, 16), "save layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_IMAGE_SAVE_PARAM_, nWidth) == LM_CC_LAYOUT(16, 24), "save layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_IMAGE_SAVE_PARAM_, pImageBuffer) == LM_CC_LAYOUT(20, 32), "save layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_IMAGE_SAVE_PARAM_, nImageLen) == LM_CC_LAYOUT(24, 40), "save layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_IMAGE_SAVE_PARAM_, enImageType) == LM_CC_LAYOUT(32, 48), "save layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_CC_IMAGE_SAVE_PARAM_, nJpgQuality) == LM_CC_LAYOUT(36, 52), "save layout");

/* ---- node tree ---- */

typedef enum LM_XML_InterfaceType {
    LM_XML_IInteger = 2,
    LM_XML_IBoolean = 3,
    LM_XML_ICommand = 4,
    LM_XML_IFloat = 5,
    LM_XML_IString = 6,
    LM_XML_IRegister = 7,
    LM_XML_ICategory = 8,
    LM_XML_IEnumeration = 9,
    LM_XML_IEnumEntry = 10,
    LM_XML_IPort = 11
} LM_XML_InterfaceType;
LM_CC_STATIC_ASSERT(sizeof(LM_XML_InterfaceType) == 4, "LM_XML_InterfaceType is 32-bit");

typedef struct _LM_XML_NODE_FEATURE_ {
    uint32_t enType; /* LM_XML_InterfaceType */
    uint32_t enVisivility;
    char strDescription[512];
    char strDisplayName[64];
    char strName[64];
    char strToolTip[512];
    uint32_t nReserved[4];
} _LM_XML_NODE_FEATURE_;
LM_CC_STATIC_ASSERT(sizeof(_LM_XML_NODE_FEATURE_) == 1176, "_LM_XML_NODE_FEATURE_ size");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_NODE_FEATURE_, strDisplayName) == 520, "node record layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_NODE_FEATURE_, strName) == 584, "node record layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_NODE_FEATURE_, strToolTip) == 648, "node record layout");

typedef struct _LM_XML_NODES_LIST_ {
    uint32_t nNodeNum; /* at most LM_CC_MAX_XML_CHILDREN */
    _LM_XML_NODE_FEATURE_ stNodes[LM_CC_MAX_XML_CHILDREN];
} _LM_XML_NODES_LIST_;
LM_CC_STATIC_ASSERT(sizeof(_LM_XML_NODES_LIST_) == 150532, "_LM_XML_NODES_LIST_ size");

/* Head A of the per-type feature records. */
#define LM_XML_FEATURE_HEAD_A     \
    char strName[64];             \
    char strDisplayName[64];      \
    char strDescription[512];     \
    char strToolTip[512];         \
    uint32_t enVisivility;        \
    uint32_t enAccessMode;        \
    uint32_t nHeadReserved
/* Head B, for the enumeration and port records. */
#define LM_XML_FEATURE_HEAD_B     \
    uint32_t enVisivility;        \
    char strDescription[512];     \
    char strDisplayName[64];      \
    char strName[64];             \
    char strToolTip[512]

typedef struct _LM_XML_INTEGER_FEATURE_ {
    LM_XML_FEATURE_HEAD_A;
    int64_t nValue;
    int64_t nMinValue;
    int64_t nMaxValue;
    int64_t nIncrement;
    uint32_t nReserved[4];
} _LM_XML_INTEGER_FEATURE_;
LM_CC_STATIC_ASSERT(sizeof(_LM_XML_INTEGER_FEATURE_) == LM_CC_LAYOUT(1212, 1216), "integer feature size");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_INTEGER_FEATURE_, enVisivility) == 1152, "head A layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_INTEGER_FEATURE_, nHeadReserved) == 1160, "head A layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_INTEGER_FEATURE_, nValue) == LM_CC_LAYOUT(1164, 1168), "integer feature layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_INTEGER_FEATURE_, nIncrement) == LM_CC_LAYOUT(1188, 1192), "integer feature layout");

typedef struct _LM_XML_BOOLEAN_FEATURE_ {
    LM_XML_FEATURE_HEAD_A;
    unsigned char bValue;
    unsigned char nReserved[19];
} _LM_XML_BOOLEAN_FEATURE_;
LM_CC_STATIC_ASSERT(sizeof(_LM_XML_BOOLEAN_FEATURE_) == 1184, "boolean feature size");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_BOOLEAN_FEATURE_, bValue) == 1164, "boolean feature layout");

typedef struct _LM_XML_COMMAND_FEATURE_ {
    LM_XML_FEATURE_HEAD_A;
    uint32_t nReserved[4];
} _LM_XML_COMMAND_FEATURE_;
LM_CC_STATIC_ASSERT(sizeof(_LM_XML_COMMAND_FEATURE_) == 1180, "command feature size");

typedef struct _LM_XML_FLOAT_FEATURE_ {
    LM_XML_FEATURE_HEAD_A;
    double dfValue;
    double dfMinValue;
    double dfMaxValue;
    unsigned char nReserved[24];
} _LM_XML_FLOAT_FEATURE_;
LM_CC_STATIC_ASSERT(sizeof(_LM_XML_FLOAT_FEATURE_) == LM_CC_LAYOUT(1212, 1216), "float feature size");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_FLOAT_FEATURE_, dfValue) == LM_CC_LAYOUT(1164, 1168), "float feature layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_FLOAT_FEATURE_, dfMaxValue) == LM_CC_LAYOUT(1180, 1184), "float feature layout");

typedef struct _LM_XML_STRING_FEATURE_ {
    LM_XML_FEATURE_HEAD_A;
    char strValue[64];
    uint32_t nReserved[4];
} _LM_XML_STRING_FEATURE_;
LM_CC_STATIC_ASSERT(sizeof(_LM_XML_STRING_FEATURE_) == 1244, "string feature size");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_STRING_FEATURE_, strValue) == 1164, "string feature layout");

typedef struct _LM_XML_REGISTER_FEATURE_ {
    LM_XML_FEATURE_HEAD_A;
    int64_t nAddrValue;
    uint32_t nReserved[4];
} _LM_XML_REGISTER_FEATURE_;
LM_CC_STATIC_ASSERT(sizeof(_LM_XML_REGISTER_FEATURE_) == LM_CC_LAYOUT(1188, 1192), "register feature size");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_REGISTER_FEATURE_, nAddrValue) == LM_CC_LAYOUT(1164, 1168), "register feature layout");

typedef struct _LM_XML_ENUMERATION_FEATURE_ {
    LM_XML_FEATURE_HEAD_B;
    uint32_t nSymbolicNum; /* at most LM_CC_MAX_XML_SYMBOLICS */
    char strCurrentSymbolic[64];
    char strSymbolic[LM_CC_MAX_XML_SYMBOLICS][64];
    uint32_t enAccessMode;
    uint32_t nNotWritten;
    int64_t nValue;
    uint32_t nReserved[4];
} _LM_XML_ENUMERATION_FEATURE_;
LM_CC_STATIC_ASSERT(sizeof(_LM_XML_ENUMERATION_FEATURE_) == 5352, "enumeration feature size");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_ENUMERATION_FEATURE_, strDisplayName) == 516, "head B layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_ENUMERATION_FEATURE_, strName) == 580, "head B layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_ENUMERATION_FEATURE_, nSymbolicNum) == 1156, "enumeration feature layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_ENUMERATION_FEATURE_, strSymbolic) == 1224, "enumeration feature layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_ENUMERATION_FEATURE_, enAccessMode) == 5320, "enumeration feature layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_ENUMERATION_FEATURE_, nValue) == 5328, "enumeration feature layout");

typedef struct _LM_XML_ENUMENTRY_FEATURE_ {
    char strName[64];
    char strDisplayName[64];
    char strDescription[512];
    char strToolTip[512];
    unsigned char nNotWritten[10568 - 1152];
    uint32_t enVisivility;
    int64_t nValue;
    uint32_t enAccessMode;
    unsigned char nReserved[36];
} _LM_XML_ENUMENTRY_FEATURE_;
LM_CC_STATIC_ASSERT(sizeof(_LM_XML_ENUMENTRY_FEATURE_) == LM_CC_LAYOUT(10620, 10624), "enum entry feature size");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_ENUMENTRY_FEATURE_, enVisivility) == 10568, "enum entry feature layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_ENUMENTRY_FEATURE_, nValue) == LM_CC_LAYOUT(10572, 10576), "enum entry layout");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_ENUMENTRY_FEATURE_, enAccessMode) == LM_CC_LAYOUT(10580, 10584), "enum entry layout");

typedef struct _LM_XML_PORT_FEATURE_ {
    LM_XML_FEATURE_HEAD_B;
    uint32_t enAccessMode;
    unsigned char nReserved[20];
} _LM_XML_PORT_FEATURE_;
LM_CC_STATIC_ASSERT(sizeof(_LM_XML_PORT_FEATURE_) == 1180, "port feature size");
LM_CC_STATIC_ASSERT(offsetof(_LM_XML_PORT_FEATURE_, enAccessMode) == 1156, "port feature layout");

#undef LM_XML_FEATURE_HEAD_A
#undef LM_XML_FEATURE_HEAD_B

/* ---- functions ---- */

#ifdef __cplusplus
class CTransportLayer; /* the handle's GenApi port */
extern "C" {
#else
typedef struct CTransportLayer CTransportLayer;
#endif

typedef void (*LM_CC_ExceptionCallBack)(unsigned int nCode, void* pUser);
typedef void (*LM_CC_EventCallBack)(unsigned int nEvent, void* pUser);
typedef void (*LM_CC_ImageCallBack)(unsigned char* pData, _LM_FRAME_OUT_INFO_* pstFrameInfo, void* pUser);
typedef void (*LM_CC_ImageCallBackEx)(unsigned char* pData, _LM_FRAME_OUT_INFO_EX_* pstFrameInfo, void* pUser);

/* calls that take no handle */
LM_CC_API unsigned int LM_CC_GetSDKVersion(void);
LM_CC_API int LM_CC_EnumerateTls(void);
LM_CC_API int LM_CC_GetFrameSpecInfoAbility(void);
LM_CC_API int LM_CC_SetFrameSpecInfoAbility(void);

/* enumeration: GigE cameras first, then USB3 cameras, each sorted by serial number; the records
 * belong to the library and stay valid until the same transport is enumerated again */
LM_CC_API int LM_CC_EnumDevices(unsigned int nTLayerType, _LM_CC_DEVICE_INFO_LIST_* pstDevList);
LM_CC_API int LM_CC_EnumDevicesEx(unsigned int nTLayerType, _LM_CC_DEVICE_INFO_LIST_* pstDevList,
                                  const char* strManufacturerName);

/* handle lifecycle */
LM_CC_API int LM_CC_CreateHandle(void** handle, const _LM_CC_DEVICE_INFO_* pstDevInfo);
LM_CC_API int LM_CC_CreateHandleWithoutLog(void** handle, const _LM_CC_DEVICE_INFO_* pstDevInfo);
LM_CC_API int LM_CC_DestroyHandle(void* handle);

/* device */
LM_CC_API int LM_CC_OpenDevice(void* handle, unsigned int nAccessMode, unsigned short nSwitchoverKey);
LM_CC_API int LM_CC_OpenDeviceForUpgrade(void* handle, unsigned int nAccessMode, unsigned short nSwitchoverKey);
LM_CC_API int LM_CC_CloseDevice(void* handle);
LM_CC_API CTransportLayer* LM_CC_GetTlProxy(void* handle);
LM_CC_API int LM_CC_GetDeviceInfo(void* handle, _LM_CC_DEVICE_INFO_* pstDevInfo);
LM_CC_API int LM_CC_IsDeviceAccessible(_LM_CC_DEVICE_INFO_* pstDevInfo, unsigned int nAccessMode);
LM_CC_API int LM_CC_RegisterExceptionCallBack(void* handle, LM_CC_ExceptionCallBack cbException, void* pUser);
LM_CC_API int LM_CC_LocalUpgrade(void* handle, const void* pFilePathName);
LM_CC_API int LM_CC_GetUpgradeProcess(void* handle, unsigned int* pnProcess);

/* GigE cameras only */
LM_CC_API int LM_GIGE_SetGvcpTimeout(void* handle, unsigned int nMillisec);
LM_CC_API int LM_GIGE_SetIpConfig(void* handle, unsigned int nType);
LM_CC_API int LM_GIGE_ForceIp(void* handle, unsigned int nIP);
LM_CC_API int LM_GIGE_ForceIpEx(void* handle, unsigned int nIP, unsigned int nSubNetMask, unsigned int nDefaultGateWay);
LM_CC_API int LM_CC_SetBayerCvtQuality(void* handle, unsigned int nQuality);
LM_CC_API int LM_GIGE_SetGevSCSP(void* handle, unsigned int nPort);
LM_CC_API int LM_GIGE_SetGevSCDA(void* handle, unsigned int nIp);
LM_CC_API int LM_GIGE_SetNetTransMode(void* handle, unsigned int nMode);
LM_CC_API int LM_GIGE_SetResend(void* handle, int bEnable, unsigned int nMaxResendPercent, unsigned int nResendTimeout);
LM_CC_API int LM_GIGE_GetNetTransInfo(void* handle, _LM_NETTRANS_INFO_* pstInfo);
LM_CC_API int LM_CC_GetOptimalPacketSize(void* handle);
LM_CC_API int LM_CC_IsDriverWorking(void* handle);
LM_CC_API int LM_CC_SetThrowAbnormalImage(void* handle, int bOn);
LM_CC_API int LM_CC_RegisterEventCallBack(void* handle, LM_CC_EventCallBack cbEvent, void* pUser);

/* transport statistics into the caller's buffer */
LM_CC_API int LM_CC_GetAllMatchInfo(void* handle, _LM_ALL_MATCH_INFO_* pstInfo);

/* grabbing and frames */
LM_CC_API int LM_CC_StartGrabbing(void* handle);
/* Stop returns once the receive thread has ended: no image callback runs after it returns, and
   nothing that thread used is freed or resized under it. Called from an image callback, the
   callback in progress is the last of this grabbing. */
LM_CC_API int LM_CC_StopGrabbing(void* handle);
/* frame buffers of the transport, 1 to 30; set while not grabbing */
LM_CC_API int LM_CC_SetImageNodeNum(void* handle, unsigned int nNum);
LM_CC_API int LM_CC_GetOneFrameTimeout(void* handle, unsigned char* pData, unsigned int nDataSize,
                                       _LM_FRAME_OUT_INFO_EX_* pstFrameInfo, unsigned int nMsec);
LM_CC_API int LM_CC_GetOneFrame(void* handle, unsigned char* pData, unsigned int nDataSize,
                                _LM_FRAME_OUT_INFO_* pstFrameInfo);
LM_CC_API int LM_CC_GetOneFrameEx(void* handle, unsigned char* pData, unsigned int nDataSize,
                                  _LM_FRAME_OUT_INFO_EX_* pstFrameInfo);
LM_CC_API int LM_CC_GetImageForRGB(void* handle, unsigned char* pData, unsigned int nDataSize,
                                   _LM_FRAME_OUT_INFO_EX_* pstFrameInfo, int nMsec);
LM_CC_API int LM_CC_GetImageForBGR(void* handle, unsigned char* pData, unsigned int nDataSize,
                                   _LM_FRAME_OUT_INFO_EX_* pstFrameInfo, int nMsec);
/* one image callback kind at a time; registered while not grabbing, kept over a close */
LM_CC_API int LM_CC_RegisterImageCallBack(void* handle, LM_CC_ImageCallBack cbOutput, void* pUser);
LM_CC_API int LM_CC_RegisterImageCallBackEx(void* handle, LM_CC_ImageCallBackEx cbOutput, void* pUser);
LM_CC_API int LM_CC_RegisterImageCallBackForRGB(void* handle, LM_CC_ImageCallBackEx cbOutput, void* pUser);
LM_CC_API int LM_CC_RegisterImageCallBackForBGR(void* handle, LM_CC_ImageCallBackEx cbOutput, void* pUser);

/* features by GenICam name and by named accessor (need an opened device) */
LM_CC_API int LM_CC_GetIntValue(void* handle, const char* strKey, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetIntValue(void* handle, const char* strKey, unsigned int value);
LM_CC_API int LM_CC_GetFloatValue(void* handle, const char* strKey, _LMCC_FLOATVALUE_T* value);
LM_CC_API int LM_CC_SetFloatValue(void* handle, const char* strKey, float value);
LM_CC_API int LM_CC_GetEnumValue(void* handle, const char* strKey, _LMCC_ENUMVALUE_T* value);
LM_CC_API int LM_CC_SetEnumValue(void* handle, const char* strKey, unsigned int value);
LM_CC_API int LM_CC_GetBoolValue(void* handle, const char* strKey, bool* value);
LM_CC_API int LM_CC_SetBoolValue(void* handle, const char* strKey, bool value);
LM_CC_API int LM_CC_GetStringValue(void* handle, const char* strKey, _LMCC_STRINGVALUE_T* value);
LM_CC_API int LM_CC_SetStringValue(void* handle, const char* strKey, const char* value);
LM_CC_API int LM_CC_SetCommandValue(void* handle, const char* strKey);
LM_CC_API int LM_CC_GetWidth(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetWidth(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetHeight(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetHeight(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetAOIoffsetX(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetAOIoffsetX(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetAOIoffsetY(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetAOIoffsetY(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetAutoExposureTimeLower(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetAutoExposureTimeLower(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetAutoExposureTimeUpper(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetAutoExposureTimeUpper(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetBrightness(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetBrightness(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetBalanceRatioRed(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetBalanceRatioRed(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetBalanceRatioGreen(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetBalanceRatioGreen(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetBalanceRatioBlue(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetBalanceRatioBlue(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetSaturation(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetSaturation(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetHue(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetHue(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetSharpness(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetSharpness(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetAcquisitionLineRate(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetAcquisitionLineRate(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetBurstFrameCount(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetBurstFrameCount(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetHeartBeatTimeout(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_SetHeartBeatTimeout(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetBoardDeviceType(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_CC_GetFrameRate(void* handle, _LMCC_FLOATVALUE_T* value);
LM_CC_API int LM_CC_SetFrameRate(void* handle, float value);
LM_CC_API int LM_CC_GetExposureTime(void* handle, _LMCC_FLOATVALUE_T* value);
LM_CC_API int LM_CC_SetExposureTime(void* handle, float value);
LM_CC_API int LM_CC_GetGain(void* handle, _LMCC_FLOATVALUE_T* value);
LM_CC_API int LM_CC_SetGain(void* handle, float value);
LM_CC_API int LM_CC_GetGamma(void* handle, _LMCC_FLOATVALUE_T* value);
LM_CC_API int LM_CC_SetGamma(void* handle, float value);
LM_CC_API int LM_CC_GetTriggerDelay(void* handle, _LMCC_FLOATVALUE_T* value);
LM_CC_API int LM_CC_SetTriggerDelay(void* handle, float value);
LM_CC_API int LM_CC_GetPixelFormat(void* handle, _LMCC_ENUMVALUE_T* value);
LM_CC_API int LM_CC_SetPixelFormat(void* handle, int value);
LM_CC_API int LM_CC_GetAcquisitionMode(void* handle, _LMCC_ENUMVALUE_T* value);
LM_CC_API int LM_CC_SetAcquisitionMode(void* handle, int value);
LM_CC_API int LM_CC_GetGainMode(void* handle, _LMCC_ENUMVALUE_T* value);
LM_CC_API int LM_CC_SetGainMode(void* handle, int value);
LM_CC_API int LM_CC_GetExposureAutoMode(void* handle, _LMCC_ENUMVALUE_T* value);
LM_CC_API int LM_CC_SetExposureAutoMode(void* handle, int value);
LM_CC_API int LM_CC_GetTriggerMode(void* handle, _LMCC_ENUMVALUE_T* value);
LM_CC_API int LM_CC_SetTriggerMode(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetTriggerSource(void* handle, _LMCC_ENUMVALUE_T* value);
LM_CC_API int LM_CC_SetTriggerSource(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetGammaSelector(void* handle, _LMCC_ENUMVALUE_T* value);
LM_CC_API int LM_CC_SetGammaSelector(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetBalanceWhiteAuto(void* handle, _LMCC_ENUMVALUE_T* value);
LM_CC_API int LM_CC_SetBalanceWhiteAuto(void* handle, unsigned int value);
LM_CC_API int LM_CC_GetDeviceUserID(void* handle, _LMCC_STRINGVALUE_T* value);
LM_CC_API int LM_CC_SetDeviceUserID(void* handle, const char* value);
LM_CC_API int LM_CC_TriggerSoftwareExecute(void* handle);
LM_CC_API int LM_CC_GetImageInfo(void* handle, _LM_IMAGE_BASIC_INFO_* value);
LM_CC_API int LM_GIGE_GetGevSCPSPacketSize(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_GIGE_GetGevSCPD(void* handle, _LMCC_INTVALUE_T* value);
LM_CC_API int LM_GIGE_SetGevSCPD(void* handle, unsigned int value);
LM_CC_API int LM_GIGE_GetGevSCSP(void* handle, unsigned int* value);
LM_CC_API int LM_GIGE_SetGevSCPSPacketSize(void* handle, unsigned int value); /* GigE, not while grabbing */
LM_CC_API int LM_GIGE_GetGevSCDA(void* handle, unsigned int* value);          /* only while grabbing */

/* USB3 control-endpoint debug transfers */
LM_CC_API int LM_CC_ReadDebugInfo(void* handle, int nRequest, char* pBuffer, unsigned int nLength);
LM_CC_API int LM_CC_WriteDebugInfo(void* handle, int nRequest, char* pBuffer, unsigned int nLength);

/* device memory and registers, bytes as the device stores them */
LM_CC_API int LM_CC_ReadMemory(void* handle, void* pBuffer, long long nAddress, long long nLength);
LM_CC_API int LM_CC_WriteMemory(void* handle, const void* pBuffer, long long nAddress, long long nLength);

/* conversion and saving: the pixel map and the save calls take no handle */
LM_CC_API int GetImgProcPixelType(LmGvspPixelType enPixelType); /* -1 for a type it cannot take */
LM_CC_API int LM_CC_ConvertPixelType(void* handle, _LM_PIXEL_CONVERT_PARAM_T_* pstCvtParam);
LM_CC_API int LM_CC_SaveImage(_LM_CC_IMAGE_SAVE_PARAM_* pSaveParam);
LM_CC_API int LM_CC_SaveImageEx(_LM_CC_IMAGE_SAVE_PARAM_* pSaveParam);
/* the native (X11) window the handle draws received frames into; null ends display mode */
LM_CC_API int LM_CC_Display(void* handle, void* hWnd);

/* node tree: the records of the handle's node map (needs a node map, not an open device) */
typedef void (*LM_XML_UpdateCallBack)(LM_XML_InterfaceType enType, void* pstFeature,
                                      _LM_XML_NODES_LIST_* pstNodesList, void* pUser);
LM_CC_API int LM_XML_GetRootNode(void* handle, _LM_XML_NODE_FEATURE_* pstNode);
LM_CC_API int LM_XML_GetChildren(void* handle, _LM_XML_NODE_FEATURE_* pstNode, _LM_XML_NODES_LIST_* pstNodesList);
LM_CC_API int LM_XML_GetNodeFeature(void* handle, _LM_XML_NODE_FEATURE_* pstNode, void* pstFeature);
LM_CC_API int LM_XML_UpdateNodeFeature(void* handle, LM_XML_InterfaceType enType, void* pstFeature);
LM_CC_API int LM_XML_RegisterUpdateCallBack(void* handle, LM_XML_UpdateCallBack cbUpdate, void* pUser);

/* feature files and user-set files (opened, not grabbing) */
LM_CC_API int LM_CC_FeatureSave(void* handle, const char* strFileName);
LM_CC_API int LM_CC_FeatureLoad(void* handle, const char* strFileName);
LM_CC_API int LM_CC_UserSetParamSave(void* handle, const char* strFileName, unsigned int nUserSetNum);
LM_CC_API int LM_CC_UserSetParamLoad(void* handle, const char* strFileName, unsigned int nUserSetNum);

/* description */
LM_CC_API int LM_XML_GetGenICamXML(void* handle, unsigned char* pData, unsigned int nDataSize,
                                   unsigned int* pnDataLen);

#ifdef __cplusplus
}  /* extern "C" */

/* Kept with C++ linkage: its exported symbol encodes (void*, bool). */
LM_CC_API int LM_CC_SetWaterMarkEnable(void* handle, bool bEnable);
#endif

#endif /* LM_DEVICE_API_H */
