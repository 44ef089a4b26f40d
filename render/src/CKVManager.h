// One render port: up to 32 sub-ports, each an X11 window with its own GLX
// context and renderer, showing the same uploaded frame.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

#include "FisheyeGeometry.h"
#include "LmView.h"

class COpenGLRender;
class CKVXgl;

// Length of each per-sub-port array in the class, so sub-port indices run from 0 to 31.
constexpr unsigned int kKVSubPortCount = 32;

// Display settings of one sub-port: a callback with its user pointer, optional owned crop and
// destination rectangles, the effect, and the window it draws into.
struct RenderParam {
  KVDisplayCallBack pfnCallBack = nullptr;
  void* pUser = nullptr;
  std::unique_ptr<tagKVRectF> pCrop;  // null: whole image
  std::unique_ptr<tagKVRectF> pDest;  // null: whole window
  tagKVDisplayEffect enEffect = KV_EFFECT_NORMAL;
  // 0 is X's None: no window yet.
  Window window = 0;
};

class CKVManager {
 public:
  explicit CKVManager(uint32_t nPort);
  ~CKVManager();
  CKVManager(const CKVManager&) = delete;
  CKVManager& operator=(const CKVManager&) = delete;

  int Init(tagKVPixelFormat enFormat, tagKVRenderEngine enEngine, unsigned int nReserved);
  int AddSubPort(Window window, unsigned int nSubPort, tagKVDisplayEffect enEffect);
  int DelSubPort(unsigned int nSubPort);
  int UpdateFrameData(unsigned char* pData, unsigned int nWidth, unsigned int nHeight, void* pReserved);
  int Display(unsigned int nSubPort, Window window);
  int SetDisplayRect(unsigned int nSubPort, const tagKVRectF* pCrop, const tagKVRectF* pDest);
  int SetCallBack(unsigned int nSubPort, unsigned int nKind, KVDisplayCallBack pfn, void* pUser);
  int SetVerticalSyncPeriod(unsigned int nSubPort, unsigned int nPeriod);
  int SetFishParam(unsigned int nSubPort, float fValue, unsigned int nIndex);
  int WndResolutionChange(unsigned int nSubPort);
  int GetWndResolution(Window window, int* pWidth, int* pHeight);
  int DrawLines(unsigned int nSubPort, tagKVPointF** ppPoints, unsigned int nCount, unsigned int bClosed,
                tagKVColor* pColor, unsigned int nWidth);
  int DrawFont(unsigned int nSubPort, tagKVRectF* pRect, char* pText, unsigned int nParam1,
               unsigned int nParam2, tagKVColor* pColor, unsigned long nParam3);
  int GetCaptureData(unsigned int nSubPort, unsigned char* pData, unsigned int* pSize, unsigned int* pWidth,
                     unsigned int* pHeight, unsigned int* pFormat);
  int Rotate(unsigned int nSubPort, tagKVTransformParam* pParam);
  // These entries take no arguments, touch no sub-port and return 0.
  int DrawRect() { return 0; }
  int DrawPolygon() { return 0; }
  int DrawCircle() { return 0; }
  int DrawPixels() { return 0; }
  int GetCapability() { return 0; }
  int GetLastError() { return 0; }
  // Returns 1 and keeps nothing of the window.
  int RegisterDisplayWnd(Window) { return 1; }
  int DeInit();

  int FEC_SaveFishType(unsigned int nSubPort, tagKVDisplayEffect enType);
  int FEC_UpDatePTZPosition(unsigned int nSubPort, float fX, float fY);
  int FEC_UpDateRangeParam(unsigned int nSubPort, float fRange);
  int FEC_UpDateWideScanAngle(unsigned int nSubPort, float fAngle);
  int FEC_UpDateCircyeParam(unsigned int nSubPort, float fX1, float fX2, float fY1, float fY2);

  static int ComputeAngleVertical(float fX, float fY, float* pHCos, float* pHSin, float* pVCos, float* pVSin,
                                  unsigned int nType);
  static int ComputeAngleHorizontal(float fX, float fY, float* pHCos, float* pHSin, float* pVCos, float* pVSin);
  static int IsOutofImage(float fHCos, float fHSin, float fVCos, float fVSin, float fZoom, float fU, float fV,
                          unsigned int nType);
  static int IsInImage(float fHCos, float fHSin, float fVCos, float fVSin, float fZoom, unsigned int nType);

  // Read access for tests and for the exported layer.
  tagKVPixelFormat PixelFormat() const { return m_enFormat; }
  uint32_t Port() const { return m_nPort; }
  // These accessors index the arrays directly, so n must be below kKVSubPortCount; there is no
  // bounds check.
  float PtzZoom(unsigned int n) const { return m_fPtzZoom[n]; }
  float FishZoom(unsigned int n) const { return m_fFishZoom[n]; }
  // Fills the fields in the order horizontal cos, horizontal sin, vertical cos, vertical sin,
  // which is not the order of the member arrays below.
  kvfish::Angles AnglesOf(unsigned int n) const {
    return kvfish::Angles{m_fHCos[n], m_fHSin[n], m_fVCos[n], m_fVSin[n]};
  }
  // Any nonzero byte counts as skipped.
  bool Skipped(unsigned int n) const { return m_bSkip[n] != 0; }
  // A draw callback of this port is running (on the thread that holds the port's mutex).
  bool InDrawCallback() const { return m_nDrawCallbacks > 0; }

 private:
  int AllocAndInitRenderParam(Window window, unsigned int nSubPort, tagKVDisplayEffect enEffect);
  int OpenGLRender(unsigned int nSubPort, Window window);
  int ReleaseSubPort(unsigned int nSubPort);

  // Parallel arrays: index n holds sub-port n's GLX binding, renderer and settings. Members left
  // after the destructor body are destroyed in reverse order: settings, then renderer, then GLX
  // binding.
  std::unique_ptr<CKVXgl> m_pXgl[kKVSubPortCount];
  std::unique_ptr<COpenGLRender> m_pRender[kKVSubPortCount];
  std::unique_ptr<RenderParam> m_pParam[kKVSubPortCount];
  // Format in effect until Init sets another.
  tagKVPixelFormat m_enFormat = KV_PIXEL_FORMAT_YV12;
  // One window size for the whole port, not one per sub-port.
  int m_nWndWidth = 0;
  int m_nWndHeight = 0;
  uint32_t m_nPort;
  // Per-sub-port fisheye state. Unlike the scalars, these arrays have no default member
  // initialisers.
  float m_fPtzZoom[kKVSubPortCount];
  float m_fFishZoom[kKVSubPortCount];
  float m_fHCos[kKVSubPortCount];
  float m_fVCos[kKVSubPortCount];
  float m_fHSin[kKVSubPortCount];
  float m_fVSin[kKVSubPortCount];
  float m_fCircleLeft[kKVSubPortCount];
  float m_fCircleRight[kKVSubPortCount];
  float m_fCircleTop[kKVSubPortCount];
  float m_fCircleBottom[kKVSubPortCount];
  int m_nFishType[kKVSubPortCount];
  uint8_t m_bSkip[kKVSubPortCount];
  // A count rather than a flag, so InDrawCallback stays true while any nesting level of a callback
  // is still running.
  int m_nDrawCallbacks = 0;
};
