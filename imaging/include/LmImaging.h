// libLmImaging: pixel-format conversion, Bayer demosaicing, BMP and JPEG encoding.
//
// Two flat families: the LM_MP_ calls over image-processing handles, and the
// LMBCFA_ demosaic library (caller-supplied memory, no allocation inside).
// Every record here crosses the library boundary; its layout is pinned for the
// 32-bit and the 64-bit build right beside it.
#ifndef LM_IMAGING_H
#define LM_IMAGING_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define LM_IMG_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#else
#define LM_IMG_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#define LM_IMG_PTR64 (sizeof(void*) == 8)

#if defined(__GNUC__)
#define LM_IMG_API __attribute__((visibility("default")))
#else
#define LM_IMG_API
#endif

// ---------------------------------------------------------------- result codes
#define LM_MP_OK 0x00000000u
#define LM_MP_E_HANDLE 0x80000000u   // not a handle of the pool, or a free slot
#define LM_MP_E_SUPPORT 0x80000001u  // call or type pair not supported
#define LM_MP_E_BUFSIZE 0x80000002u  // destination too small; length field = bytes needed
#define LM_MP_E_PARAM 0x80000004u    // bad argument
#define LM_MP_E_RESOURCE 0x80000006u // memory or scaler context not available

// ---------------------------------------------------------------- pixel types
// Packed 10/12-bit types carry two pixels in three bytes; unpacked ones one
// little-endian 16-bit word per pixel with the value in the low bits. A Bayer
// name gives the colours of the first two pixels of the first row.
typedef enum _LM_PIXEL_TYPE_ {
  LM_PIXEL_MONO8 = 0,
  LM_PIXEL_MONO10 = 1,
  LM_PIXEL_MONO12 = 2,
  LM_PIXEL_MONO10_PACKED = 3,
  LM_PIXEL_MONO12_PACKED = 4,
  LM_PIXEL_BAYGR8 = 5,
  LM_PIXEL_BAYRG8 = 6,
  LM_PIXEL_BAYGB8 = 7,
  LM_PIXEL_BAYBG8 = 8,
  LM_PIXEL_BAYGB10 = 9,
  LM_PIXEL_BAYGB10_PACKED = 10,
  LM_PIXEL_BAYBG10 = 11,
  LM_PIXEL_BAYBG10_PACKED = 12,
  LM_PIXEL_BAYRG10 = 13,
  LM_PIXEL_BAYRG10_PACKED = 14,
  LM_PIXEL_BAYGR10 = 15,
  LM_PIXEL_BAYGR10_PACKED = 16,
  LM_PIXEL_BAYGB12 = 17,
  LM_PIXEL_BAYGB12_PACKED = 18,
  LM_PIXEL_BAYBG12 = 19,
  LM_PIXEL_BAYBG12_PACKED = 20,
  LM_PIXEL_BAYRG12 = 21,
  LM_PIXEL_BAYRG12_PACKED = 22,
  LM_PIXEL_BAYGR12 = 23,
  LM_PIXEL_BAYGR12_PACKED = 24,
  LM_PIXEL_YUV422_UYVY = 25,
  LM_PIXEL_YUV422_YUYV = 26,
  LM_PIXEL_RGB24 = 27,
  LM_PIXEL_YUV420P = 28,  // Y plane, then V (Cr), then U (Cb)
  LM_PIXEL_RGB8_PACKED = 29,  // R bits 7..6, G bits 5..3, B bits 2..0
  LM_PIXEL_BGR24 = 30,
  LM_PIXEL_RGBA32 = 31,
  LM_PIXEL_BGRA32 = 32,
  LM_PIXEL_TYPE_FORCE32 = 0x7fffffff
} _LM_PIXEL_TYPE_;
LM_IMG_STATIC_ASSERT(sizeof(_LM_PIXEL_TYPE_) == 4, "pixel type is 32-bit in both builds");

// ---------------------------------------------------------------- records
// Conversions that go through swscale copy the source and the result once
// when nSrcDataLen or nDstBufferSize leave fewer than 256 bytes beyond the
// frame: swscale reads and writes a little past the frames it is given.
typedef struct _LM_PIXEL_CONVERT_PARAM_ {
  uint16_t nWidth;
  uint16_t nHeight;
  _LM_PIXEL_TYPE_ enSrcPixelType;
  unsigned char* pSrcData;
  uint32_t nSrcDataLen;
  _LM_PIXEL_TYPE_ enDstPixelType;
  unsigned char* pDstBuffer;
  uint32_t nDstLen;         // out: bytes written; on LM_MP_E_BUFSIZE the bytes needed
  uint32_t nDstBufferSize;  // capacity of pDstBuffer
  uint32_t nCfaMethod;      // carried, not used: 10/12-bit Bayer always uses Hamilton-Adams
  uint32_t nRes[8];
} _LM_PIXEL_CONVERT_PARAM_;
LM_IMG_STATIC_ASSERT(sizeof(_LM_PIXEL_CONVERT_PARAM_) == (LM_IMG_PTR64 ? 80 : 68), "convert record size");
LM_IMG_STATIC_ASSERT(offsetof(_LM_PIXEL_CONVERT_PARAM_, enSrcPixelType) == 4, "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_PIXEL_CONVERT_PARAM_, pSrcData) == 8, "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_PIXEL_CONVERT_PARAM_, nSrcDataLen) == (LM_IMG_PTR64 ? 16 : 12), "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_PIXEL_CONVERT_PARAM_, enDstPixelType) == (LM_IMG_PTR64 ? 20 : 16), "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_PIXEL_CONVERT_PARAM_, pDstBuffer) == (LM_IMG_PTR64 ? 24 : 20), "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_PIXEL_CONVERT_PARAM_, nDstLen) == (LM_IMG_PTR64 ? 32 : 24), "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_PIXEL_CONVERT_PARAM_, nDstBufferSize) == (LM_IMG_PTR64 ? 36 : 28), "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_PIXEL_CONVERT_PARAM_, nCfaMethod) == (LM_IMG_PTR64 ? 40 : 32), "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_PIXEL_CONVERT_PARAM_, nRes) == (LM_IMG_PTR64 ? 44 : 36), "offset");

// Image types of _LM_IMG_CONVERT_PARAM_::enImageType.
#define LM_MP_IMAGE_BMP 0u
#define LM_MP_IMAGE_JPEG 1u

typedef struct _LM_IMG_CONVERT_PARAM_ {
  _LM_PIXEL_TYPE_ enInputPixelType;
  unsigned char* pInputData;
  uint32_t nInputDataLen;
  uint16_t nWidth;
  uint16_t nHeight;
  uint32_t enImageType;      // LM_MP_IMAGE_BMP or LM_MP_IMAGE_JPEG
  unsigned char* pOutputBuffer;
  uint32_t nOutputLen;       // out: encoded bytes; after a BMP size failure the bytes needed
  uint32_t nOutputBufferSize;
  uint32_t nJpgQuality;      // 50 to 99, JPEG only
  uint32_t nRes[8];
} _LM_IMG_CONVERT_PARAM_;
LM_IMG_STATIC_ASSERT(sizeof(_LM_IMG_CONVERT_PARAM_) == (LM_IMG_PTR64 ? 88 : 68), "save record size");
LM_IMG_STATIC_ASSERT(offsetof(_LM_IMG_CONVERT_PARAM_, pInputData) == (LM_IMG_PTR64 ? 8 : 4), "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_IMG_CONVERT_PARAM_, nInputDataLen) == (LM_IMG_PTR64 ? 16 : 8), "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_IMG_CONVERT_PARAM_, nWidth) == (LM_IMG_PTR64 ? 20 : 12), "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_IMG_CONVERT_PARAM_, nHeight) == (LM_IMG_PTR64 ? 22 : 14), "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_IMG_CONVERT_PARAM_, enImageType) == (LM_IMG_PTR64 ? 24 : 16), "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_IMG_CONVERT_PARAM_, pOutputBuffer) == (LM_IMG_PTR64 ? 32 : 20), "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_IMG_CONVERT_PARAM_, nOutputLen) == (LM_IMG_PTR64 ? 40 : 24), "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_IMG_CONVERT_PARAM_, nOutputBufferSize) == (LM_IMG_PTR64 ? 44 : 28), "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_IMG_CONVERT_PARAM_, nJpgQuality) == (LM_IMG_PTR64 ? 48 : 32), "offset");
LM_IMG_STATIC_ASSERT(offsetof(_LM_IMG_CONVERT_PARAM_, nRes) == (LM_IMG_PTR64 ? 52 : 36), "offset");

// Records of calls this library declares but does not support; never read.
typedef struct _LM_WHITE_BALANCE_PARAM_ _LM_WHITE_BALANCE_PARAM_;
typedef struct _LM_RECORD_PARAM_ _LM_RECORD_PARAM_;
typedef struct _LM_SCALING_PARAM_ _LM_SCALING_PARAM_;
typedef struct _LM_CLIP_PARAM_ _LM_CLIP_PARAM_;
typedef struct _LM_DECODE_PARAM_ _LM_DECODE_PARAM_;
typedef struct _GET_INFO_PARAM_T _GET_INFO_PARAM_T;

// ---------------------------------------------------------------- LM_MP_ calls
LM_IMG_API void* LM_MP_CreateHandle(void);
LM_IMG_API uint32_t LM_MP_DestroyHandle(void* handle);
LM_IMG_API uint32_t LM_MP_ConvertPixelType(void* handle, _LM_PIXEL_CONVERT_PARAM_* param);
LM_IMG_API uint32_t LM_MP_SaveImage(void* handle, _LM_IMG_CONVERT_PARAM_* param);
LM_IMG_API uint32_t LM_MP_GetPixelSize(_LM_PIXEL_TYPE_ type, uint16_t width, uint16_t height);
LM_IMG_API uint32_t LM_MP_GetVersion(void);
// Unsupported: each answers LM_MP_E_SUPPORT without reading its arguments.
LM_IMG_API uint32_t LM_MP_GetWhiteBalance(void* handle, _LM_IMG_CONVERT_PARAM_* param, _LM_WHITE_BALANCE_PARAM_* wb);
LM_IMG_API uint32_t LM_MP_WhiteBalanceProcess(void* handle, _LM_IMG_CONVERT_PARAM_* param, _LM_WHITE_BALANCE_PARAM_* wb);
LM_IMG_API uint32_t LM_MP_SetRecordParam(void* handle, _LM_RECORD_PARAM_* param);
LM_IMG_API uint32_t LM_MP_InputData(void* handle, unsigned char* data, uint32_t length);
LM_IMG_API uint32_t LM_MP_StopRecord(void* handle);
LM_IMG_API uint32_t LM_MP_Scaling(void* handle, _LM_SCALING_PARAM_* param);
LM_IMG_API uint32_t LM_MP_Clip(void* handle, _LM_CLIP_PARAM_* param);
LM_IMG_API uint32_t LM_MP_Decode(void* handle, _LM_DECODE_PARAM_* param);
LM_IMG_API uint32_t LM_MP_GetImageInfo(void* handle, _GET_INFO_PARAM_T* param);

// ---------------------------------------------------------------- LMBCFA_ demosaic library
// Result codes: 0 or one of these.
#define LMBCFA_E_DISABLED (-1)
#define LMBCFA_E_ABILITY (-2)
#define LMBCFA_E_MEM_BASE (-3)
#define LMBCFA_E_MEM_ALIGNMENT (-4)
#define LMBCFA_E_MEM_SIZE (-5)
#define LMBCFA_E_MEM_MISALIGNED (-7)
#define LMBCFA_E_IMG_FORMAT (-8)
#define LMBCFA_E_IMG_SIZE (-9)
#define LMBCFA_E_IMG_STRIDE (-10)
#define LMBCFA_E_IMG_PLANE (-11)
#define LMBCFA_E_CFG_COMMAND (-12)
#define LMBCFA_E_CFG_SIZE (-13)
#define LMBCFA_E_PROC_TYPE (-14)
#define LMBCFA_E_LIST_SIZE (-15)
#define LMBCFA_E_PARAM_ID (-18)
#define LMBCFA_E_PARAM_VALUE (-19)
#define LMBCFA_E_PARAM_COUNT (-20)
#define LMBCFA_E_NULL (-21)
#define LMBCFA_E_MEM_LIMIT (-22)
#define LMBCFA_E_CFG_RANGE (-26)
#define LMBCFA_E_DIMENSION (-27)

#define LMBCFA_VERSION 0x040722ECu
#define LMBCFA_MEM_ALIGNMENT 128u

// Parameter identifiers and values.
#define LMBCFA_PARAM_METHOD 1u  // 0 nearest, 1 bilinear, 2 Hamilton-Adams
#define LMBCFA_PARAM_PHASE 2u   // 0 GR/BG, 1 GB/RG, 2 RG/GB, 3 BG/GR
#define LMBCFA_PARAM_FORMAT 3u  // 0..2: 12/10/8-bit to RGB, 3..5: 12/10/8-bit to RGBA
#define LMBCFA_METHOD_NEAREST 0u
#define LMBCFA_METHOD_BILINEAR 1u
#define LMBCFA_METHOD_HAMILTON 2u

// Configuration commands.
#define LMBCFA_CMD_PARAM 1      // one parameter (LMBCFA_PARAM)
#define LMBCFA_CMD_PARAM_LIST 2 // parameter list (LMBCFA_PARAM_LIST)
#define LMBCFA_CMD_DEFAULT 3    // set: restore defaults; get: version word
#define LMBCFA_CMD_RESTART 4    // set: restart (no effect); get: ability
#define LMBCFA_PROCESS_DEMOSAIC 1

typedef struct LMBCFA_ABILITY {
  int32_t width;
  int32_t height;
  int32_t flags;  // must be 1
} LMBCFA_ABILITY;
LM_IMG_STATIC_ASSERT(sizeof(LMBCFA_ABILITY) == 12, "ability size");

typedef struct LMBCFA_MEM_TAB {
  uint32_t size;
  uint32_t alignment;
  void* base;
} LMBCFA_MEM_TAB;
LM_IMG_STATIC_ASSERT(sizeof(LMBCFA_MEM_TAB) == (LM_IMG_PTR64 ? 16 : 12), "memory table entry size");
LM_IMG_STATIC_ASSERT(offsetof(LMBCFA_MEM_TAB, base) == 8, "offset");
#define LMBCFA_MEM_TAB_COUNT 2  // 0: persistent (instance record), 1: scratch

typedef struct LMBCFA_PARAM {
  uint32_t id;
  uint32_t value;
} LMBCFA_PARAM;
LM_IMG_STATIC_ASSERT(sizeof(LMBCFA_PARAM) == 8, "parameter size");

typedef struct LMBCFA_PARAM_LIST {
  uint32_t count;
  LMBCFA_PARAM params[256];
} LMBCFA_PARAM_LIST;
LM_IMG_STATIC_ASSERT(sizeof(LMBCFA_PARAM_LIST) == 2052, "parameter list size");

// Image descriptor formats the demosaic takes: 1, and 300..307 (10-bit GR, RG,
// BG, GB; then 12-bit GR, RG, BG, GB).
typedef struct LMBCFA_IMAGE {
  int32_t format;
  int32_t width;
  int32_t height;
  int32_t stride[4];
  void* plane[4];
} LMBCFA_IMAGE;
LM_IMG_STATIC_ASSERT(sizeof(LMBCFA_IMAGE) == (LM_IMG_PTR64 ? 64 : 44), "image descriptor size");
LM_IMG_STATIC_ASSERT(offsetof(LMBCFA_IMAGE, plane) == (LM_IMG_PTR64 ? 32 : 28), "offset");

// An image list is one pointer to a descriptor; its size argument is the
// pointer size of the build (4 or 8).
#define LMBCFA_IMAGE_LIST_SIZE ((int)sizeof(void*))

LM_IMG_API int LMBCFA_GetMemSize(const LMBCFA_ABILITY* ability, LMBCFA_MEM_TAB* memTab);
LM_IMG_API int LMBCFA_Create(const LMBCFA_ABILITY* ability, LMBCFA_MEM_TAB* memTab, void** handle);
LM_IMG_API int LMBCFA_SetConfig(void* handle, int command, void* data, int size);
LM_IMG_API int LMBCFA_GetConfig(void* handle, int command, void* data, int size);
LM_IMG_API int LMBCFA_Process(void* handle, int processType, void* inList, int inSize, void* outList, int outSize);
LM_IMG_API void LMBCFA_image_cfaing_rgb_OPT(void);
LM_IMG_API void LMBCFA_image_cfaing_rgba_OPT(void);

// Scratch bytes a w x h image needs: Hamilton-Adams 3A, bilinear A, with A = 2wh
// rounded up to 128. -21 without size, -27 when w or h is not positive, -22 above
// 0xFFFFFC00.
LM_IMG_API int LMBCFA_Hamilton_BufferSize(int width, int height, uint32_t* size);
LM_IMG_API int LMBCFA_Bilinear_BufferSize(int width, int height, uint32_t* size);
// Descriptor check by format (-21, -8, -9, -10 or -11); strides count samples.
LM_IMG_API int ZPA_CheckImage(const LMBCFA_IMAGE* image);
// Per entry in order: no base -3, alignment word not `alignment` -4, base not a
// multiple of it -7; no table or count not positive -21.
LM_IMG_API int ZPA_CheckMemTab(const LMBCFA_MEM_TAB* table, int count, uint32_t alignment);

// Kernels. in: packed rows of w samples; out: packed rows of 3w (RGB) or 4w
// (RGBA, A = 0) bytes; maxValue: 2^bits - 1; scratch: the instance's scratch block
// (green plane at its start). 16U kernels read 16-bit words and shift results
// right by bits - 8.
LM_IMG_API void LMBCFA_Nearest_RGB_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue);
LM_IMG_API void LMBCFA_Nearest_RGBA_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue);
LM_IMG_API void LMBCFA_Nearest_RGB_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift);
LM_IMG_API void LMBCFA_Nearest_RGBA_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift);
LM_IMG_API void LMBCFA_Bilinear_RGB_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, void* scratch);
LM_IMG_API void LMBCFA_Bilinear_RGBA_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, void* scratch);
LM_IMG_API void LMBCFA_Bilinear_RGB_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int bits,
                             void* scratch);
LM_IMG_API void LMBCFA_Bilinear_RGBA_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int bits,
                              void* scratch);
LM_IMG_API void LMBCFA_Hamilton_RGB_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, void* scratch);
LM_IMG_API void LMBCFA_Hamilton_RGBA_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, void* scratch);
LM_IMG_API void LMBCFA_Hamilton_RGB_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int bits,
                             void* scratch);
LM_IMG_API void LMBCFA_Hamilton_RGBA_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int bits,
                              void* scratch);
// Border band of `band` pixels (made even) by 2x2 block replication; the _OPT
// forms also store each band pixel's green value in `green` (one sample per pixel).
LM_IMG_API void LMBCFA_Bounds_RGB_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int band);
LM_IMG_API void LMBCFA_Bounds_RGBA_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int band);
LM_IMG_API void LMBCFA_Bounds_RGB_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift,
                           int band);
LM_IMG_API void LMBCFA_Bounds_RGBA_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift,
                            int band);
LM_IMG_API void LMBCFA_Bounds_RGB_08U_OPT(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue,
                               uint8_t* green, int band);
LM_IMG_API void LMBCFA_Bounds_RGBA_08U_OPT(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue,
                                uint8_t* green, int band);
LM_IMG_API void LMBCFA_Bounds_RGB_16U_OPT(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift,
                               uint16_t* green, int band);
LM_IMG_API void LMBCFA_Bounds_RGBA_16U_OPT(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift,
                                uint16_t* green, int band);

#ifdef __cplusplus
}
#endif

#endif  // LM_IMAGING_H
