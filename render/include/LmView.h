// libLmView: OpenGL display of camera frames in X11 windows.
//
// Every function answers 1 for success and 0 for failure (KV_CreateHandle and
// HR_CreateHandle answer a handle or null). A handle is an opaque pointer; a
// window is the X11 window id passed by value in a pointer-sized argument.
#ifndef LMVIEW_H
#define LMVIEW_H

#ifdef __cplusplus
#include <cstddef>
// C++ builds check the layouts below with the standard static_assert keyword.
#define LMVIEW_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#else
#include <stddef.h>
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
// C11 compilers get the same compile-time check from _Static_assert.
#define LMVIEW_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
/* Before C11: an array of negative size stops the build instead. */
#define LMVIEW_ASSERT_NAME2(line) lmview_static_assert_##line
// The two-level expansion turns __LINE__ into its number before pasting. Each assertion then gets
// its own typedef name, such as lmview_static_assert_46. So at most one assertion may stand on a
// source line.
#define LMVIEW_ASSERT_NAME(line) LMVIEW_ASSERT_NAME2(line)
// A false condition makes the array size -1, which stops compilation. A true condition only
// declares an unused one-char typedef, so msg is never shown on this path.
#define LMVIEW_STATIC_ASSERT(cond, msg) typedef char LMVIEW_ASSERT_NAME(__LINE__)[(cond) ? 1 : -1]
#endif
#endif

// Exports the marked functions from the shared library even when it is built with hidden default
// visibility. This uses GCC/Clang attribute syntax.
#define LMVIEW_API __attribute__((visibility("default")))
// Is 1 on targets with 8-byte pointers, so the size checks below can expect the 64-bit or 32-bit
// layout.
#define LMVIEW_PTR64 (sizeof(void*) == 8)

// Layout of the frame bytes given to KV_UpdateFrameData.
typedef enum tagKVPixelFormat {
  KV_PIXEL_FORMAT_NONE = 0,
  // With the normal effect, YV12 and I420 both get the three-plane shader program with three
  // sampler uniforms. NV12 gets the two-plane program.
  KV_PIXEL_FORMAT_YV12 = 1,        // Y, then V, then U (half width, half height)
  KV_PIXEL_FORMAT_NV12 = 2,        // Y, then interleaved U,V pairs
  KV_PIXEL_FORMAT_I420 = 4,        // Y, then U, then V
  KV_PIXEL_FORMAT_UYVY = 8,        // accepted, nothing uploaded
  // RGBA and RGB24 with the normal effect run the texel program over the same quad as the
  // fixed-function path.
  KV_PIXEL_FORMAT_RGBA = 0x1000,
  KV_PIXEL_FORMAT_RGB24 = 0x2000,
  KV_PIXEL_FORMAT_YUYV = 0x22000,  // accepted, nothing uploaded
  // With the normal effect, MONO8 gets the single-plane luminance program.
  KV_PIXEL_FORMAT_MONO8 = 0x40000,
  KV_PIXEL_FORMAT_MONO10 = 0x40002,         // accepted, nothing uploaded
  KV_PIXEL_FORMAT_MONO12 = 0x40004,         // accepted, nothing uploaded
  KV_PIXEL_FORMAT_MONO10_PACKED = 0x40006,  // accepted, nothing uploaded
  KV_PIXEL_FORMAT_MONO12_PACKED = 0x40008,  // accepted, nothing uploaded
  // A member this large keeps the enum's underlying type 32 bits wide on common compilers, which
  // the size assertion below relies on.
  KV_PIXEL_FORMAT_FORCE32 = 0x7fffffff      // any 32-bit value may be passed
} tagKVPixelFormat;
// These enums cross the C boundary by value, so their size is pinned at 4 bytes.
LMVIEW_STATIC_ASSERT(sizeof(tagKVPixelFormat) == 4, "tagKVPixelFormat is 32-bit");

// Only OpenGL (4) exists; other values are accepted and ignored by KV_Init.
typedef enum tagKVRenderEngine {
  // The manager's Init answers 0 for any engine value other than this one.
  KV_RENDER_ENGINE_OPENGL = 4,
  KV_RENDER_ENGINE_FORCE32 = 0x7fffffff
} tagKVRenderEngine;
LMVIEW_STATIC_ASSERT(sizeof(tagKVRenderEngine) == 4, "tagKVRenderEngine is 32-bit");

// CGLSLShader::GetShader picks a program by this value. PTZ effects 1 to 3 use twelve uniforms,
// and the 360/180 ceiling and floor effects 4 to 7 use eight. 360 wall uses seven and 120 wall
// three. NONE and unknown values get no program, so the shader's Init fails.
typedef enum tagKVDisplayEffect {
  KV_EFFECT_NORMAL = 0,
  // The manager treats values 1 to 3 as PTZ; only these accept a range (zoom) update.
  KV_EFFECT_PTZ_CEILING = 1,
  KV_EFFECT_PTZ_FLOOR = 2,
  KV_EFFECT_PTZ_WALL = 3,
  // Values 4 to 7 are the panorama range for wide-scan angle updates. The ceiling pair (4, 5)
  // stores the angle negated, the floor pair (6, 7) as given.
  KV_EFFECT_360_CEILING = 4,
  KV_EFFECT_180_CEILING = 5,
  KV_EFFECT_360_FLOOR = 6,
  KV_EFFECT_180_FLOOR = 7,
  KV_EFFECT_360_WALL = 8,
  // NONE lies between the two wall effects, so it falls outside both the 1–3 and the 4–7 range
  // checks.
  KV_EFFECT_NONE = 9,
  KV_EFFECT_120_WALL = 10,
  KV_EFFECT_FORCE32 = 0x7fffffff
} tagKVDisplayEffect;
LMVIEW_STATIC_ASSERT(sizeof(tagKVDisplayEffect) == 4, "tagKVDisplayEffect is 32-bit");

// Fractions 0.0 to 1.0 of the image (crop) or of the window (destination).
typedef struct tagKVRectF {
  // The field order is top, bottom, left, right, and the offset assertions below pin it.
  // Initialising in left/top order would swap values.
  float fTop;
  float fBottom;
  float fLeft;
  float fRight;
} tagKVRectF;
LMVIEW_STATIC_ASSERT(sizeof(tagKVRectF) == 16, "tagKVRectF size");
LMVIEW_STATIC_ASSERT(offsetof(tagKVRectF, fBottom) == 4, "tagKVRectF.fBottom");
LMVIEW_STATIC_ASSERT(offsetof(tagKVRectF, fLeft) == 8, "tagKVRectF.fLeft");
LMVIEW_STATIC_ASSERT(offsetof(tagKVRectF, fRight) == 12, "tagKVRectF.fRight");

// A point in the same fractional coordinates as tagKVRectF.
typedef struct tagKVPointF {
  float fX;
  float fY;
} tagKVPointF;
LMVIEW_STATIC_ASSERT(sizeof(tagKVPointF) == 8, "tagKVPointF size");
LMVIEW_STATIC_ASSERT(offsetof(tagKVPointF, fY) == 4, "tagKVPointF.fY");

// Components are floats; nothing in the shown code clamps them.
typedef struct tagKVColor {
  float fR;
  float fG;
  float fB;
  float fA;
} tagKVColor;
LMVIEW_STATIC_ASSERT(sizeof(tagKVColor) == 16, "tagKVColor size");
LMVIEW_STATIC_ASSERT(offsetof(tagKVColor, fG) == 4, "tagKVColor.fG");
LMVIEW_STATIC_ASSERT(offsetof(tagKVColor, fB) == 8, "tagKVColor.fB");
LMVIEW_STATIC_ASSERT(offsetof(tagKVColor, fA) == 12, "tagKVColor.fA");

// One rotation: an axis given by fX, fY, fZ and an angle about it.
typedef struct tagKVRotateItem {
  float fX;
  float fY;
  float fZ;
  float fAngle;  // degrees
} tagKVRotateItem;
LMVIEW_STATIC_ASSERT(sizeof(tagKVRotateItem) == 16, "tagKVRotateItem size");
LMVIEW_STATIC_ASSERT(offsetof(tagKVRotateItem, fAngle) == 12, "tagKVRotateItem.fAngle");

// Points to nCount rotation items; the pointer member makes the struct size depend on the target.
typedef struct tagKVTransformParam {
  tagKVRotateItem* pItems;
  unsigned int nCount;
} tagKVTransformParam;
// On 64-bit targets this is 8 pointer bytes + 4 for nCount + 4 padding = 16. On 32-bit targets it
// is 4 + 4 = 8.
LMVIEW_STATIC_ASSERT(sizeof(tagKVTransformParam) == (LMVIEW_PTR64 ? 16 : 8), "tagKVTransformParam size");
LMVIEW_STATIC_ASSERT(offsetof(tagKVTransformParam, nCount) == (LMVIEW_PTR64 ? 8 : 4),
                     "tagKVTransformParam.nCount");

// Opaque: no function reads or writes it.
typedef struct tagKVCapability {
  // 16 × 4 bytes = 64, as asserted below.
  unsigned int nReserved[16];
} tagKVCapability;
LMVIEW_STATIC_ASSERT(sizeof(tagKVCapability) == 64, "tagKVCapability size");

// Called after the frame is drawn and before the buffer swap, with the
// sub-port's GL context current: (user, sub-port, 0, NULL, 0, 0).
typedef void (*KVDisplayCallBack)(void* pUser, unsigned int nSubPort, unsigned int nReserved1,
                                  void* pReserved2, unsigned int nReserved3, unsigned int nReserved4);

// KV_ family.
LMVIEW_API void* KV_CreateHandle(void);
// The manager ignores nReserved. It refuses a format different from the current one while any
// sub-port has both a renderer and parameters.
LMVIEW_API int KV_Init(void* hHandle, tagKVPixelFormat enFormat, tagKVRenderEngine enEngine,
                       unsigned int nReserved);
// A null pData marks every sub-port to be skipped and answers 0. A sub-port whose upload fails is
// skipped by Display until a later upload succeeds.
LMVIEW_API int KV_UpdateFrameData(void* hHandle, unsigned char* pData, unsigned int nWidth,
                                  unsigned int nHeight, void* pReserved);
// nSubPort must be below the sub-port count and hWnd non-zero. A slot that still holds parameters
// or a renderer is refused.
LMVIEW_API int KV_AddSubPort(void* hHandle, void* hWnd, unsigned int nSubPort,
                             tagKVDisplayEffect enEffect);
LMVIEW_API int KV_SetFishParam(void* hHandle, unsigned int nSubPort, float fValue, unsigned int nIndex);
// Drops only the sub-port's parameters. Its renderer and context stay until the handle is
// destroyed, so re-adding the same slot is refused.
LMVIEW_API int KV_DelSubPort(void* hHandle, unsigned int nSubPort);
// hWnd must be the window the sub-port was added with. If the context cannot be made current on
// it, the call answers 1 without drawing.
LMVIEW_API int KV_Display(void* hHandle, unsigned int nSubPort, void* hWnd);
// The rectangles are copied. Passing null for either clears that rectangle.
LMVIEW_API int KV_SetDisplayRect(void* hHandle, unsigned int nSubPort, tagKVRectF* pCrop, tagKVRectF* pDest);
// nKind is ignored. A new call replaces both the callback and pUser of the sub-port.
LMVIEW_API int KV_SetCallBack(void* hHandle, unsigned int nSubPort, unsigned int nKind,
                              KVDisplayCallBack pfnCallBack, void* pUser);
LMVIEW_API int KV_SetVerticalSyncPeriod(void* hHandle, unsigned int nSubPort, unsigned int nPeriod);
// Only a window already registered with one of the handle's sub-ports is found.
LMVIEW_API int KV_GetWndResolution(void* hHandle, void* hWnd, int* pWidth, int* pHeight);
LMVIEW_API int KV_WndResolutionChange(void* hHandle, unsigned int nSubPort);
// Every sub-port is released even when its context cannot be made current.
LMVIEW_API int KV_DestroyHandle(void* hHandle);
LMVIEW_API int KV_GetSDKVersion(char** ppVersion);
LMVIEW_API int KV_DrawLines(void* hHandle, tagKVPointF** ppPoints, unsigned int nCount, unsigned int bClosed,
                            tagKVColor* pColor, unsigned int nWidth);
LMVIEW_API int KV_DrawFont(void* hHandle, tagKVRectF* pRect, char* pText, unsigned int nParam1,
                           unsigned int nParam2, tagKVColor* pColor, unsigned long nParam3);
LMVIEW_API int KV_DrawFontEx(void* hHandle, unsigned int nSubPort, tagKVRectF* pRect, char* pText,
                             unsigned int nParam1, unsigned int nParam2, tagKVColor* pColor,
                             unsigned long nParam3);
LMVIEW_API int KV_DrawRect(void* hHandle, tagKVRectF* pRect, tagKVColor* pColor, unsigned int nWidth);
LMVIEW_API int KV_DrawPolygon(void* hHandle, tagKVPointF** ppPoints, unsigned int nCount, unsigned int nFlag,
                              tagKVColor* pColor, unsigned int nWidth);
LMVIEW_API int KV_DrawPixels(void* hHandle, unsigned char* pData, unsigned int nParam1, unsigned int nParam2,
                             unsigned int nParam3, unsigned int nParam4);
LMVIEW_API int KV_DrawCircle(void* hHandle, tagKVPointF* pCentre, float fRadiusX, float fRadiusY,
                             tagKVColor* pColor, unsigned int nWidth);
LMVIEW_API int KV_GetCapability(void* hHandle, tagKVCapability* pCapability);
LMVIEW_API int KV_Rotate(void* hHandle, unsigned int nSubPort, tagKVTransformParam* pParam);
LMVIEW_API int KV_GetCaptureData(void* hHandle, unsigned int nSubPort, unsigned char* pData,
                                 unsigned int* pSize, unsigned int* pWidth, unsigned int* pHeight,
                                 unsigned int* pFormat);
LMVIEW_API int KV_RegisterListener(void* hHandle, unsigned int nParam, void* pParam);
LMVIEW_API int KV_GetLastError(void* hHandle, unsigned int nParam, void* pParam);

// HR_ family: the same core plus fisheye-view controls.
LMVIEW_API void* HR_CreateHandle(void);
// Like KV_Init but without the reserved argument.
LMVIEW_API int HR_Init(void* hHandle, tagKVPixelFormat enFormat, tagKVRenderEngine enEngine);
LMVIEW_API int HR_UpdateFrameData(void* hHandle, unsigned char* pData, unsigned int nWidth,
                                  unsigned int nHeight);
LMVIEW_API int HR_AddSubPortEx(void* hHandle, void* hWnd, unsigned int nSubPort,
                               tagKVDisplayEffect enEffect);
LMVIEW_API int HR_AddSubPort(void* hHandle, unsigned int nSubPort, tagKVDisplayEffect enType);
LMVIEW_API int HR_DelSubPort(void* hHandle, unsigned int nSubPort);
LMVIEW_API int HR_Display(void* hHandle, unsigned int nSubPort, void* hWnd, void* pReserved1,
                          void* pReserved2);
LMVIEW_API int HR_SetDisplayRect(void* hHandle, unsigned int nSubPort, tagKVRectF* pCrop, tagKVRectF* pDest);
LMVIEW_API int HR_SetCallBack(void* hHandle, unsigned int nSubPort, unsigned int nKind,
                              KVDisplayCallBack pfnCallBack, void* pUser);
LMVIEW_API int HR_SetVerticalSyncPeriod(void* hHandle, unsigned int nSubPort, unsigned int nPeriod);
LMVIEW_API int HR_GetWndResolution(void* hHandle, void* hWnd, int* pWidth, int* pHeight);
LMVIEW_API int HR_WndResolutionChange(void* hHandle, unsigned int nSubPort);
LMVIEW_API int HR_DestroyHandle(void* hHandle);
LMVIEW_API int HR_GetSDKVersion(char** ppVersion);
LMVIEW_API int HR_FEC_UpDatePTZPosition(void* hHandle, unsigned int nSubPort, float fX, float fY);
LMVIEW_API int HR_FEC_UpDateRangeParam(void* hHandle, unsigned int nSubPort, float fRange);
// Only panorama types; the angle is not range-checked.
LMVIEW_API int HR_FEC_UpDateWideScanAngle(void* hHandle, unsigned int nSubPort, float fAngle);
// Stored as left = fX1, right = fX2, top = fY1, bottom = fY2. This needs a saved fisheye type.
LMVIEW_API int HR_FEC_UpDateCircyeParam(void* hHandle, unsigned int nSubPort, float fX1, float fX2,
                                        float fY1, float fY2);
LMVIEW_API int HR_FEC_UpDatePTZandRangeParam(void* hHandle, unsigned int nSubPort, float fX, float fY,
                                             float fRange);
LMVIEW_API int HR_SetTransform(void* hHandle, unsigned int nParam);
LMVIEW_API int HR_Reset(void* hHandle);
LMVIEW_API int HR_GetCaptureData(void* hHandle, unsigned int nSubPort, unsigned char* pData,
                                 unsigned int* pSize, unsigned int* pWidth, unsigned int* pHeight,
                                 unsigned int* pFormat);
LMVIEW_API int HR_DrawLine(void* hHandle, void* pParam1, void* pParam2, void* pParam3, unsigned int nParam);
LMVIEW_API int HR_DrawRect(void* hHandle, void* pParam1, void* pParam2, unsigned int nParam);
LMVIEW_API int HR_DrawCircle(void* hHandle, void* pParam1, unsigned int nParam1, unsigned int nParam2,
                             void* pParam2, unsigned int nParam3);
LMVIEW_API int HR_DrawPixels(void* hHandle, unsigned int nParam1, unsigned int nParam2, void* pParam,
                             unsigned int nParam3, unsigned int nParam4);
LMVIEW_API int HR_GetCapability(void);
LMVIEW_API int HR_GetLastError(void* hHandle);

#ifdef __cplusplus
}
#endif

#endif  // LMVIEW_H
