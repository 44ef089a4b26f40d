/*
 * Manages one port's sub-port slots. Each slot holds a window's parameters, a GLX helper and an
 * OpenGL renderer, plus per-slot fisheye view values. AddSubPort creates all three.
 * UpdateFrameData uploads one frame to every live slot inside its context and marks failures to
 * skip. Display pushes the fisheye values to the renderer, makes the context current, renders,
 * runs the user callback and swaps. GL work runs under g_csContext, with context switches also
 * under g_csLock and X errors trapped. The FEC_ methods only change stored values, which reach the
 * renderer at the next Display.
 */
#include "CKVManager.h"

#include <new>

#include "CKVLock.h"
#include "CKVXgl.h"
#include "COpenGLRender.h"
#include "CXErrorTrap.h"
#include "KVGlobals.h"

namespace {

// Initial PTZ zoom of every slot; FEC_UpDateRangeParam later replaces it with a value from 1 to 8.
constexpr float kDefaultPtzZoom = 1.035f;

// Panorama is 4 to 7 and PTZ 1 to 3 in tagKVDisplayEffect order.
bool IsPanorama(int nType) { return nType >= KV_EFFECT_360_CEILING && nType <= KV_EFFECT_180_FLOOR; }
bool IsPtz(int nType) { return nType >= KV_EFFECT_PTZ_CEILING && nType <= KV_EFFECT_PTZ_WALL; }

}  // namespace

// Cos 1 and sin 0 give zero angles, and the circle spans the whole 0..1 image. Each slot starts
// skipped, so Display refuses it until an upload succeeds.
CKVManager::CKVManager(uint32_t nPort) : m_nPort(nPort) {
  for (unsigned int i = 0; i < kKVSubPortCount; ++i) {
    m_fPtzZoom[i] = kDefaultPtzZoom;
    m_fFishZoom[i] = 0.0f;
    m_fHCos[i] = 1.0f;
    m_fVCos[i] = 1.0f;
    m_fHSin[i] = 0.0f;
    m_fVSin[i] = 0.0f;
    m_fCircleLeft[i] = 0.0f;
    m_fCircleRight[i] = 1.0f;
    m_fCircleTop[i] = 0.0f;
    m_fCircleBottom[i] = 1.0f;
    m_nFishType[i] = 0;
    m_bSkip[i] = 1;
  }
}

CKVManager::~CKVManager() { DeInit(); }

// The unnamed argument is ignored. Repeating the current format always succeeds.
int CKVManager::Init(tagKVPixelFormat enFormat, tagKVRenderEngine enEngine, unsigned int) {
  if (enEngine != KV_RENDER_ENGINE_OPENGL) return 0;
  // Live sub-ports' renderers were made for the port's format and would read the next frame
  // by it: another format is refused while any of them is live.
  if (enFormat != m_enFormat)
    for (unsigned int i = 0; i < kKVSubPortCount; ++i)
      if (m_pRender[i] && m_pParam[i]) return 0;
  m_enFormat = enFormat;
  return 1;
}

int CKVManager::AddSubPort(Window window, unsigned int nSubPort, tagKVDisplayEffect enEffect) {
  if (nSubPort >= kKVSubPortCount || !window) return 0;
  // A slot whose parameters DelSubPort removed still holds its renderer, so it stays refused until
  // DeInit.
  if (m_pParam[nSubPort] || m_pRender[nSubPort]) return 0;
  return AllocAndInitRenderParam(window, nSubPort, enEffect);
}

int CKVManager::AllocAndInitRenderParam(Window window, unsigned int nSubPort, tagKVDisplayEffect enEffect) {
  std::unique_ptr<RenderParam> pParam(new (std::nothrow) RenderParam);
  if (!pParam) return 0;
  pParam->window = window;
  pParam->enEffect = enEffect;
  // The parameters are stored before any context exists. The renderer is created under the lock
  // below.
  m_pParam[nSubPort] = std::move(pParam);

  CKVLock lock(&g_csContext);
  if (m_pRender[nSubPort]) return 0;
  // A GLX helper already created by GetWndResolution for this slot is reused.
  if (!m_pXgl[nSubPort]) {
    m_pXgl[nSubPort].reset(new (std::nothrow) CKVXgl);
    if (!m_pXgl[nSubPort]) return 0;
  }
  if (!m_pXgl[nSubPort]->KVInit(window)) return 0;
  m_pRender[nSubPort].reset(new (std::nothrow) COpenGLRender);
  if (!m_pRender[nSubPort]) {
    m_pParam[nSubPort].reset();
    return 0;
  }
  // The renderer takes the port's format at this moment. Init with another format is then refused
  // while this slot is live.
  m_pRender[nSubPort]->Init(m_enFormat, enEffect);
  return 1;
}

int CKVManager::DelSubPort(unsigned int nSubPort) {
  if (nSubPort >= kKVSubPortCount || !m_pParam[nSubPort]) return 0;
  m_pParam[nSubPort].reset();
  return 1;
}

int CKVManager::UpdateFrameData(unsigned char* pData, unsigned int nWidth, unsigned int nHeight,
                                void* pReserved) {
  // A null frame only marks every slot skipped; no GL work is done.
  if (!pData) {
    for (uint8_t& skip : m_bSkip) skip = 1;
    return 0;
  }
  CKVLock lock(&g_csContext);
  int nResult = 1;
  for (unsigned int i = 0; i < kKVSubPortCount; ++i) {
    if (!m_pRender[i] || !m_pParam[i]) continue;
    CKVXgl* pXgl = m_pXgl[i].get();
    // GL work on a window that has gone raises X errors outside the GLX calls too.
    CKVLock glx(&g_csLock);
    CXErrorTrap trap(g_KVDispaly.GetDispaly());
    // Short-circuiting uploads only when the context became current, and releases it only after a
    // successful upload.
    bool ok = pXgl && pXgl->KVMakeCurrent(m_pParam[i]->window, 1) &&
              m_pRender[i]->UpdateFrameData(pData, nWidth, nHeight, pReserved) &&
              pXgl->KVMakeCurrent(m_pParam[i]->window, 0);
    if (trap.Failed()) ok = false;
    // Any failure, including an X error caught by the trap, ends with the context released, so no
    // slot stays current.
    if (!ok && pXgl && pXgl->HasContext()) pXgl->KVMakeCurrent(0, 0);
    // Each slot's flag decides whether Display draws it; one failing slot does not stop the
    // others.
    m_bSkip[i] = ok ? 0 : 1;
    if (!ok) nResult = 0;
  }
  return nResult;
}

int CKVManager::Display(unsigned int nSubPort, Window window) {
  // A slot not uploaded since creation, or since a null frame, is not drawn.
  if (nSubPort >= kKVSubPortCount || m_bSkip[nSubPort] || !window) return 0;
  RenderParam* pParam = m_pParam[nSubPort].get();
  if (!m_pRender[nSubPort] || !pParam || pParam->window != window || !m_pXgl[nSubPort]) return 0;

  // Index 0 to 3 carries the circle, 4 the zoom and 5 to 8 the angle cosines and sines. These
  // calls run before the locks are taken.
  if (pParam->enEffect != KV_EFFECT_NORMAL) {
    SetFishParam(nSubPort, m_fHCos[nSubPort], 5);
    SetFishParam(nSubPort, m_fVCos[nSubPort], 7);
    SetFishParam(nSubPort, m_fHSin[nSubPort], 6);
    SetFishParam(nSubPort, m_fVSin[nSubPort], 8);
    SetFishParam(nSubPort, m_fFishZoom[nSubPort], 4);
    SetFishParam(nSubPort, m_fCircleLeft[nSubPort], 0);
    SetFishParam(nSubPort, m_fCircleRight[nSubPort], 1);
    SetFishParam(nSubPort, m_fCircleTop[nSubPort], 2);
    SetFishParam(nSubPort, m_fCircleBottom[nSubPort], 3);
    // For PTZ effects the PTZ zoom overwrites index 4 after the wide-scan value.
    if (IsPtz(pParam->enEffect)) SetFishParam(nSubPort, m_fPtzZoom[nSubPort], 4);
  }

  CKVLock lock(&g_csContext);
  CKVLock glx(&g_csLock);
  CXErrorTrap trap(g_KVDispaly.GetDispaly());
  CKVXgl* pXgl = m_pXgl[nSubPort].get();
  // A window that cannot take the context now is not the caller's failure.
  if (!pXgl->KVMakeCurrent(window, 1)) return 1;
  const int nDrawn = OpenGLRender(nSubPort, window);
  const int nReleased = pXgl->KVMakeCurrent(window, 0);
  // Release is attempted even when drawing failed. Any X error trapped during the whole sequence
  // turns the answer to 0.
  return nDrawn && nReleased && !trap.Failed() ? 1 : 0;
}

int CKVManager::OpenGLRender(unsigned int nSubPort, Window window) {
  CKVXgl* pXgl = m_pXgl[nSubPort].get();
  COpenGLRender* pRender = m_pRender[nSubPort].get();
  RenderParam* pParam = m_pParam[nSubPort].get();
  // The window size is read at every frame into the members. A zero or negative size fails the
  // draw.
  if (!pXgl->GetWndResolution(window, &m_nWndWidth, &m_nWndHeight) || m_nWndWidth <= 0 || m_nWndHeight <= 0)
    return 0;
  pRender->SetFrameResolution(static_cast<unsigned int>(m_nWndWidth), static_cast<unsigned int>(m_nWndHeight));
  // The second argument tells crop (1) from destination (0). A rectangle never set, or cleared, is
  // passed as null.
  pRender->SetDisplayRect(pParam->pCrop.get(), 1);
  pRender->SetDisplayRect(pParam->pDest.get(), 0);
  if (!pRender->Render()) return 0;
  if (pParam->pfnCallBack) {
    // m_nDrawCallbacks shows how many callbacks are running while this one runs.
    struct Depth {  // counted down also when the callback throws
      int& n;
      explicit Depth(int& count) : n(count) { ++n; }
      ~Depth() { --n; }
    } depth(m_nDrawCallbacks);
    pParam->pfnCallBack(pParam->pUser, nSubPort, 0, nullptr, 0, 0);
  }
  // Swapping after the callback puts whatever it drew into the same displayed frame.
  return pXgl->KVSwap(window);
}

int CKVManager::SetDisplayRect(unsigned int nSubPort, const tagKVRectF* pCrop, const tagKVRectF* pDest) {
  if (nSubPort >= kKVSubPortCount || !m_pParam[nSubPort]) return 0;
  RenderParam& param = *m_pParam[nSubPort];
  // Copies the caller's rectangle into a slot-owned one and reuses an existing copy. A null
  // rectangle frees the copy.
  auto store = [](std::unique_ptr<tagKVRectF>& copy, const tagKVRectF* pRect) {
    if (!pRect) {
      copy.reset();
      return true;
    }
    if (!copy) copy.reset(new (std::nothrow) tagKVRectF);
    if (!copy) return false;
    *copy = *pRect;
    return true;
  };
  // If storing the crop fails, the destination is left unchanged.
  return store(param.pCrop, pCrop) && store(param.pDest, pDest) ? 1 : 0;
}

int CKVManager::SetCallBack(unsigned int nSubPort, unsigned int, KVDisplayCallBack pfn, void* pUser) {
  if (nSubPort >= kKVSubPortCount || !m_pParam[nSubPort]) return 0;
  m_pParam[nSubPort]->pfnCallBack = pfn;
  m_pParam[nSubPort]->pUser = pUser;
  return 1;
}

// Needs only a renderer, so it also works after DelSubPort removed the parameters.
int CKVManager::SetVerticalSyncPeriod(unsigned int nSubPort, unsigned int nPeriod) {
  if (nSubPort >= kKVSubPortCount || !m_pRender[nSubPort]) return 0;
  return m_pRender[nSubPort]->SetVerticalSyncPeriod(nPeriod);
}

int CKVManager::SetFishParam(unsigned int nSubPort, float fValue, unsigned int nIndex) {
  if (nSubPort >= kKVSubPortCount || !m_pRender[nSubPort]) return 0;
  return m_pRender[nSubPort]->SetFishParam(fValue, nIndex);
}

int CKVManager::WndResolutionChange(unsigned int nSubPort) {
  if (nSubPort >= kKVSubPortCount || !m_pXgl[nSubPort]) return 0;
  return m_pXgl[nSubPort]->WndResolutionChange();
}

int CKVManager::GetWndResolution(Window window, int* pWidth, int* pHeight) {
  if (!window || !pWidth || !pHeight) return 0;
  // Answers for the first slot whose parameters name this window.
  for (unsigned int i = 0; i < kKVSubPortCount; ++i) {
    if (!m_pParam[i] || m_pParam[i]->window != window) continue;
    CKVLock lock(&g_csContext);
    if (!m_pXgl[i]) {
      m_pXgl[i].reset(new (std::nothrow) CKVXgl);
      // Creates and initialises a GLX helper on the window if the slot has none yet.
      if (!m_pXgl[i] || !m_pXgl[i]->KVInit(window)) return 0;
    }
    if (!m_pXgl[i]->GetWndResolution(window, &m_nWndWidth, &m_nWndHeight)) return 0;
    *pWidth = m_nWndWidth;
    *pHeight = m_nWndHeight;
    return 1;
  }
  return 0;
}

int CKVManager::DrawLines(unsigned int nSubPort, tagKVPointF** ppPoints, unsigned int nCount,
                          unsigned int bClosed, tagKVColor* pColor, unsigned int nWidth) {
  if (nSubPort >= kKVSubPortCount || !m_pRender[nSubPort]) return 0;
  return m_pRender[nSubPort]->DrawLines(ppPoints, nCount, bClosed, pColor, nWidth);
}

int CKVManager::DrawFont(unsigned int nSubPort, tagKVRectF* pRect, char* pText, unsigned int nParam1,
                         unsigned int nParam2, tagKVColor* pColor, unsigned long nParam3) {
  if (nSubPort >= kKVSubPortCount || !m_pRender[nSubPort]) return 0;
  return m_pRender[nSubPort]->DrawFont(pRect, pText, nParam1, nParam2, pColor, nParam3);
}

int CKVManager::GetCaptureData(unsigned int nSubPort, unsigned char* pData, unsigned int* pSize,
                               unsigned int* pWidth, unsigned int* pHeight, unsigned int* pFormat) {
  if (nSubPort >= kKVSubPortCount || !m_pRender[nSubPort]) return 0;
  return m_pRender[nSubPort]->GetCaptureData(pData, pSize, pWidth, pHeight, pFormat);
}

int CKVManager::Rotate(unsigned int nSubPort, tagKVTransformParam* pParam) {
  if (nSubPort >= kKVSubPortCount || !m_pRender[nSubPort]) return 0;
  return m_pRender[nSubPort]->Rotate(pParam);
}

// Every sub-port is released even when its context cannot be made current
// (never drawn, or its window is gone): GL objects then die with the context.
int CKVManager::DeInit() {
  // One lock covers every slot, so no frame upload or draw interleaves with the release.
  CKVLock lock(&g_csContext);
  int nResult = 1;
  for (unsigned int i = 0; i < kKVSubPortCount; ++i)
    if (!ReleaseSubPort(i)) nResult = 0;
  return nResult;
}

int CKVManager::ReleaseSubPort(unsigned int i) {
  CKVXgl* pXgl = m_pXgl[i].get();
  int nResult = 1;
  // The slot's context is made current with no window so the renderer can delete its GL objects.
  const bool bCurrent = pXgl && pXgl->HasContext() && pXgl->KVMakeCurrent(0, 1);
  // A context that exists but cannot be made current makes the result 0, though the slot is still
  // freed.
  if (pXgl && pXgl->HasContext() && !bCurrent) nResult = 0;
  m_pParam[i].reset();
  if (m_pRender[i]) {
    // Without a current context the renderer only drops its handles instead of calling GL.
    if (!bCurrent) m_pRender[i]->DropContext();
    m_pRender[i].reset();
  }
  // Released only after the renderer is destroyed, because deleting its objects needs the context
  // current.
  if (bCurrent && !pXgl->KVMakeCurrent(0, 0)) nResult = 0;
  m_pXgl[i].reset();
  return nResult;
}

int CKVManager::FEC_SaveFishType(unsigned int nSubPort, tagKVDisplayEffect enType) {
  if (nSubPort >= kKVSubPortCount) return 0;
  // Any value is stored unchecked; 0 makes the other FEC_ updates fail.
  m_nFishType[nSubPort] = enType;
  return 1;
}

int CKVManager::FEC_UpDatePTZPosition(unsigned int nSubPort, float fX, float fY) {
  if (nSubPort >= kKVSubPortCount) return 0;
  const int nType = m_nFishType[nSubPort];
  // A slot with no saved type cannot move.
  if (!nType) return 0;
  kvfish::Angles angles;
  bool ok;
  if (nType == kvfish::kCeiling || nType == kvfish::kFloor)
    ok = kvfish::ComputeAngleVertical(fX, fY, &angles, nType);
  else if (nType == kvfish::kWall)
    ok = kvfish::ComputeAngleHorizontal(fX, fY, &angles);
  else
    ok = false;
  if (!ok) return 0;

  struct Sample {
    bool bWhen;
    float u, v;
  };
  // Each row is active when the point lies on that side of centre 0.5. For example, fX 0.8 with fY
  // 0.2 checks (1, 0.5), (0.5, 0) and corner (1, 0). A point exactly at 0.5, 0.5 checks none.
  const Sample samples[] = {
      {fX > 0.5f, 1.0f, 0.5f},  {fX < 0.5f, 0.0f, 0.5f},  {fY > 0.5f, 0.5f, 1.0f},
      {fY < 0.5f, 0.5f, 0.0f},  {fX < 0.5f && fY < 0.5f, 0.0f, 0.0f},
      {fX < 0.5f && fY > 0.5f, 0.0f, 1.0f}, {fX > 0.5f && fY > 0.5f, 1.0f, 1.0f},
      {fX > 0.5f && fY < 0.5f, 1.0f, 0.0f}};
  for (const Sample& s : samples)
    if (s.bWhen && !kvfish::IsOutofImage(angles, m_fPtzZoom[nSubPort], s.u, s.v, nType)) return 0;

  // The angles change only after every active sample passes, so a refused move leaves the view as
  // it was.
  m_fHCos[nSubPort] = angles.fHCos;
  m_fHSin[nSubPort] = angles.fHSin;
  m_fVCos[nSubPort] = angles.fVCos;
  m_fVSin[nSubPort] = angles.fVSin;
  return 1;
}

int CKVManager::FEC_UpDateRangeParam(unsigned int nSubPort, float fRange) {
  if (nSubPort >= kKVSubPortCount) return 0;
  const int nType = m_nFishType[nSubPort];
  if (!IsPtz(nType)) return 0;
  if (fRange < 0.00001f || fRange > 1.0f) return 0;
  // Example: fRange 0.25 gives zoom 2.75.
  m_fPtzZoom[nSubPort] = 7.0f * fRange + 1.0f;
  // Uses the slot's current angles with the new zoom. A result of 0 still leaves the new zoom
  // stored.
  return kvfish::IsInImage(AnglesOf(nSubPort), m_fPtzZoom[nSubPort], nType) ? 1 : 0;
}

int CKVManager::FEC_UpDateWideScanAngle(unsigned int nSubPort, float fAngle) {
  if (nSubPort >= kKVSubPortCount) return 0;
  const int nType = m_nFishType[nSubPort];
  if (!IsPanorama(nType)) return 0;
  // For example, 30 on a 360 ceiling stores -30, while on a 360 floor it stores 30.
  m_fFishZoom[nSubPort] = nType >= KV_EFFECT_360_FLOOR ? fAngle : -fAngle;
  return 1;
}

int CKVManager::FEC_UpDateCircyeParam(unsigned int nSubPort, float fX1, float fX2, float fY1, float fY2) {
  // Needs a saved fisheye type; the values themselves are not checked.
  if (nSubPort >= kKVSubPortCount || !m_nFishType[nSubPort]) return 0;
  m_fCircleLeft[nSubPort] = fX1;
  m_fCircleRight[nSubPort] = fX2;
  m_fCircleTop[nSubPort] = fY1;
  m_fCircleBottom[nSubPort] = fY2;
  return 1;
}

// Same as the kvfish calculation, but with four output pointers, all of which must be non-null.
int CKVManager::ComputeAngleVertical(float fX, float fY, float* pHCos, float* pHSin, float* pVCos,
                                     float* pVSin, unsigned int nType) {
  kvfish::Angles a;
  if (!pHCos || !pHSin || !pVCos || !pVSin) return 0;
  if (!kvfish::ComputeAngleVertical(fX, fY, &a, static_cast<int>(nType))) return 0;
  *pHCos = a.fHCos, *pHSin = a.fHSin, *pVCos = a.fVCos, *pVSin = a.fVSin;
  return 1;
}

int CKVManager::ComputeAngleHorizontal(float fX, float fY, float* pHCos, float* pHSin, float* pVCos,
                                       float* pVSin) {
  kvfish::Angles a;
  if (!pHCos || !pHSin || !pVCos || !pVSin) return 0;
  if (!kvfish::ComputeAngleHorizontal(fX, fY, &a)) return 0;
  *pHCos = a.fHCos, *pHSin = a.fHSin, *pVCos = a.fVCos, *pVSin = a.fVSin;
  return 1;
}

// Puts the four values into a kvfish::Angles and answers the kvfish result as 1 or 0.
int CKVManager::IsOutofImage(float fHCos, float fHSin, float fVCos, float fVSin, float fZoom, float fU,
                             float fV, unsigned int nType) {
  return kvfish::IsOutofImage(kvfish::Angles{fHCos, fHSin, fVCos, fVSin}, fZoom, fU, fV,
                              static_cast<int>(nType))
             ? 1
             : 0;
}

int CKVManager::IsInImage(float fHCos, float fHSin, float fVCos, float fVSin, float fZoom, unsigned int nType) {
  return kvfish::IsInImage(kvfish::Angles{fHCos, fHSin, fVCos, fVSin}, fZoom, static_cast<int>(nType)) ? 1 : 0;
}
