// The exported KV_ and HR_ functions: each one names its operation and leaves
// the lookup, locking and refusal rules to the guards below.
#include <cstdint>

#include "CKVLock.h"
#include "CKVManager.h"
#include "KVGlobals.h"
#include "LmView.h"

namespace {

// The window arrives as a pointer holding an X window id; static_cast cannot turn a pointer into
// an integer, so it passes through uintptr_t.
Window ToWindow(void* hWnd) { return static_cast<Window>(reinterpret_cast<uintptr_t>(hWnd)); }

// Finds the port of a handle, holds its mutex for the call and runs op(manager, port).
// Handles not in the table, and exceptions, give 0.
template <typename Op>
int OnPort(void* hHandle, Op&& op) noexcept {
  // Anything thrown by the table, the lock or op is caught here, since leaving a noexcept function
  // by exception ends the process.
  try {
    const int nPort = g_cRenderPortToHandle.HandleToPort(hHandle);
    // HandleToPort gives -1 or an index in range; the upper test also bounds the mutex array index
    // on its own.
    if (nPort < 0 || nPort >= kKVPortCount) return 0;
    // The port mutex is held until op returns, so calls on one handle run one at a time while
    // other ports use their own mutexes.
    CKVLock lock(&g_csRenderPort[nPort]);
    // The slot is read again under the port mutex; PortToHandle gives null for a slot in the freed
    // state.
    CKVManager* pManager = g_cRenderPortToHandle.PortToHandle(nPort);
    // The port may have been freed and handed out again before the lock was taken.
    if (!pManager || pManager != hHandle) return 0;
    // op's result is returned as is, so 0 means either a refused handle or a failing operation.
    return op(*pManager, nPort);
  } catch (...) {
    return 0;
  }
}

template <typename Op>
int OnSubPort(void* hHandle, unsigned int nSubPort, Op&& op) noexcept {
  // The sub-port index is checked before any lookup or lock, giving 0 for an index at or past
  // kKVSubPortCount.
  if (nSubPort >= kKVSubPortCount) return 0;
  // The port number is dropped; sub-port operations need only the manager.
  return OnPort(hHandle, [&](CKVManager& manager, int) { return op(manager); });
}

// Drawing runs inside a draw callback, on the thread that already holds the
// port: no lookup and no lock, the handle is the manager.
template <typename Op>
int OnDrawing(void* hHandle, Op&& op) noexcept {
  // Only null is refused: any other pointer is taken as a live manager, so these calls hold only
  // for the handle passed to the running callback.
  if (!hHandle) return 0;
  try {
    return op(*static_cast<CKVManager*>(hHandle));
  } catch (...) {
    return 0;
  }
}

// GetPort creates the manager under the table mutex; it is then read back under the port mutex
// before the handle is given out.
void* CreateHandle() noexcept {
  try {
    // -1 when every slot holds a manager or the allocation failed.
    const int nPort = g_cRenderPortToHandle.GetPort();
    if (nPort < 0 || nPort >= kKVPortCount) return nullptr;
    CKVManager* pManager;
    {
      // The lock covers only the read, so the handle is returned with no mutex held.
      CKVLock lock(&g_csRenderPort[nPort]);
      pManager = g_cRenderPortToHandle.PortToHandle(nPort);
    }
    // Frees the slot just taken so it does not stay claimed; the caller gets null, as for a full
    // table.
    if (!pManager) {
      g_cRenderPortToHandle.FreePort(nPort);
      return nullptr;
    }
    return pManager;
  } catch (...) {
    return nullptr;
  }
}

// Shared by KV_Init and HR_Init; HR_Init always passes 0 for nReserved.
int InitPort(void* hHandle, tagKVPixelFormat enFormat, unsigned int nReserved) {
  // The library has one engine, whatever the caller names.
  return OnPort(hHandle, [&](CKVManager& m, int) {
    return m.Init(enFormat, KV_RENDER_ENGINE_OPENGL, nReserved);
  });
}

// Null data still reaches the port: it leaves every sub-port with nothing to show.
int UpdateFrame(void* hHandle, unsigned char* pData, unsigned int nWidth, unsigned int nHeight, void* pReserved) {
  // pReserved goes on as given; HR_UpdateFrameData passes null.
  return OnPort(hHandle, [&](CKVManager& m, int) { return m.UpdateFrameData(pData, nWidth, nHeight, pReserved); });
}

int AddSubPort(void* hHandle, void* hWnd, unsigned int nSubPort, tagKVDisplayEffect enEffect) {
  // A null window is refused before lookup, so the manager never gets window id 0 from a null
  // pointer.
  if (!hWnd) return 0;
  return OnSubPort(hHandle, nSubPort, [&](CKVManager& m) { return m.AddSubPort(ToWindow(hWnd), nSubPort, enEffect); });
}

int DisplaySubPort(void* hHandle, unsigned int nSubPort, void* hWnd) {
  if (!hWnd) return 0;
  return OnSubPort(hHandle, nSubPort, [&](CKVManager& m) { return m.Display(nSubPort, ToWindow(hWnd)); });
}

int DelSubPort(void* hHandle, unsigned int nSubPort) {
  return OnSubPort(hHandle, nSubPort, [&](CKVManager& m) { return m.DelSubPort(nSubPort); });
}

int SetDisplayRect(void* hHandle, unsigned int nSubPort, tagKVRectF* pCrop, tagKVRectF* pDest) {
  return OnSubPort(hHandle, nSubPort, [&](CKVManager& m) { return m.SetDisplayRect(nSubPort, pCrop, pDest); });
}

int SetCallBack(void* hHandle, unsigned int nSubPort, unsigned int nKind, KVDisplayCallBack pfn, void* pUser) {
  return OnSubPort(hHandle, nSubPort, [&](CKVManager& m) { return m.SetCallBack(nSubPort, nKind, pfn, pUser); });
}

int SetVerticalSyncPeriod(void* hHandle, unsigned int nSubPort, unsigned int nPeriod) {
  return OnSubPort(hHandle, nSubPort, [&](CKVManager& m) { return m.SetVerticalSyncPeriod(nSubPort, nPeriod); });
}

int GetWndResolution(void* hHandle, void* hWnd, int* pWidth, int* pHeight) {
  // Null outputs are refused before lookup; only the manager writes the size.
  if (!hWnd || !pWidth || !pHeight) return 0;
  return OnPort(hHandle, [&](CKVManager& m, int) { return m.GetWndResolution(ToWindow(hWnd), pWidth, pHeight); });
}

int WndResolutionChange(void* hHandle, unsigned int nSubPort) {
  return OnSubPort(hHandle, nSubPort, [&](CKVManager& m) { return m.WndResolutionChange(nSubPort); });
}

int DestroyHandle(void* hHandle) {
  // FreePort runs with the port mutex held, so no other call on this port is inside op when the
  // manager is deleted. It takes the table mutex inside the port mutex, as the lock order in
  // KVGlobals.h has it. A call already waiting on the port mutex then gets 0 from the checks in
  // OnPort.
  return OnPort(hHandle, [](CKVManager& m, int nPort) {
    // From inside a draw callback the port is still drawing: the swap after the callback
    // uses the sub-port. Refused; the caller destroys it once KV_Display has returned.
    if (m.InDrawCallback()) return 0;
    g_cRenderPortToHandle.FreePort(nPort);
    return 1;
  });
}

int GetSDKVersion(char** ppVersion) {
  // A null ppVersion is ignored and the call still reports 1; the string is a const array and must
  // not be written through the returned pointer.
  if (ppVersion) *ppVersion = const_cast<char*>(g_chVersion);
  return 1;
}

int DrawFont(void* hHandle, unsigned int nSubPort, tagKVRectF* pRect, char* pText, unsigned int nParam1,
             unsigned int nParam2, tagKVColor* pColor, unsigned long nParam3) {
  // Unlike the OnSubPort paths, nSubPort goes to the manager unchecked; KV_DrawFont passes 0.
  return OnDrawing(hHandle, [&](CKVManager& m) {
    return m.DrawFont(nSubPort, pRect, pText, nParam1, nParam2, pColor, nParam3);
  });
}

}  // namespace

// KV_ family.

void* KV_CreateHandle(void) { return CreateHandle(); }

int KV_Init(void* hHandle, tagKVPixelFormat enFormat, tagKVRenderEngine, unsigned int nReserved) {
  // An init with no pixel format is refused before any lookup; HR_Init has no such test.
  if (enFormat == KV_PIXEL_FORMAT_NONE) return 0;
  return InitPort(hHandle, enFormat, nReserved);
}

int KV_UpdateFrameData(void* hHandle, unsigned char* pData, unsigned int nWidth, unsigned int nHeight,
                       void* pReserved) {
  return UpdateFrame(hHandle, pData, nWidth, nHeight, pReserved);
}

int KV_AddSubPort(void* hHandle, void* hWnd, unsigned int nSubPort, tagKVDisplayEffect enEffect) {
  return AddSubPort(hHandle, hWnd, nSubPort, enEffect);
}

int KV_SetFishParam(void* hHandle, unsigned int nSubPort, float fValue, unsigned int nIndex) {
  // Only the sub-port index is checked here; fValue and nIndex go on as given.
  return OnSubPort(hHandle, nSubPort, [&](CKVManager& m) { return m.SetFishParam(nSubPort, fValue, nIndex); });
}

int KV_DelSubPort(void* hHandle, unsigned int nSubPort) { return DelSubPort(hHandle, nSubPort); }

int KV_Display(void* hHandle, unsigned int nSubPort, void* hWnd) { return DisplaySubPort(hHandle, nSubPort, hWnd); }

int KV_SetDisplayRect(void* hHandle, unsigned int nSubPort, tagKVRectF* pCrop, tagKVRectF* pDest) {
  return SetDisplayRect(hHandle, nSubPort, pCrop, pDest);
}

int KV_SetCallBack(void* hHandle, unsigned int nSubPort, unsigned int nKind, KVDisplayCallBack pfnCallBack,
                   void* pUser) {
  return SetCallBack(hHandle, nSubPort, nKind, pfnCallBack, pUser);
}

int KV_SetVerticalSyncPeriod(void* hHandle, unsigned int nSubPort, unsigned int nPeriod) {
  return SetVerticalSyncPeriod(hHandle, nSubPort, nPeriod);
}

int KV_GetWndResolution(void* hHandle, void* hWnd, int* pWidth, int* pHeight) {
  return GetWndResolution(hHandle, hWnd, pWidth, pHeight);
}

int KV_WndResolutionChange(void* hHandle, unsigned int nSubPort) { return WndResolutionChange(hHandle, nSubPort); }

int KV_DestroyHandle(void* hHandle) { return DestroyHandle(hHandle); }

int KV_GetSDKVersion(char** ppVersion) { return GetSDKVersion(ppVersion); }

int KV_DrawLines(void* hHandle, tagKVPointF** ppPoints, unsigned int nCount, unsigned int bClosed,
                 tagKVColor* pColor, unsigned int nWidth) {
  // Lines always go to sub-port 0, as this call takes no sub-port.
  return OnDrawing(hHandle, [&](CKVManager& m) { return m.DrawLines(0, ppPoints, nCount, bClosed, pColor, nWidth); });
}

int KV_DrawFont(void* hHandle, tagKVRectF* pRect, char* pText, unsigned int nParam1, unsigned int nParam2,
                tagKVColor* pColor, unsigned long nParam3) {
  return DrawFont(hHandle, 0, pRect, pText, nParam1, nParam2, pColor, nParam3);
}

int KV_DrawFontEx(void* hHandle, unsigned int nSubPort, tagKVRectF* pRect, char* pText, unsigned int nParam1,
                  unsigned int nParam2, tagKVColor* pColor, unsigned long nParam3) {
  return DrawFont(hHandle, nSubPort, pRect, pText, nParam1, nParam2, pColor, nParam3);
}

int KV_DrawRect(void* hHandle, tagKVRectF*, tagKVColor*, unsigned int) {
  // Rectangle, colour and width are dropped, as the manager's DrawRect takes none; KV_DrawPolygon
  // and KV_DrawPixels below do the same with their arguments.
  return OnDrawing(hHandle, [](CKVManager& m) { return m.DrawRect(); });
}

int KV_DrawPolygon(void* hHandle, tagKVPointF**, unsigned int, unsigned int, tagKVColor*, unsigned int) {
  return OnDrawing(hHandle, [](CKVManager& m) { return m.DrawPolygon(); });
}

int KV_DrawPixels(void* hHandle, unsigned char*, unsigned int, unsigned int, unsigned int, unsigned int) {
  return OnDrawing(hHandle, [](CKVManager& m) { return m.DrawPixels(); });
}

// These and the other empty KV_ entry points touch no handle and always report 0.
int KV_DrawCircle(void*, tagKVPointF*, float, float, tagKVColor*, unsigned int) { return 0; }
int KV_GetCapability(void*, tagKVCapability*) { return 0; }
int KV_Rotate(void*, unsigned int, tagKVTransformParam*) { return 0; }
int KV_GetCaptureData(void*, unsigned int, unsigned char*, unsigned int*, unsigned int*, unsigned int*,
                      unsigned int*) {
  return 0;
}
int KV_RegisterListener(void*, unsigned int, void*) { return 0; }
int KV_GetLastError(void*, unsigned int, void*) { return 0; }

// HR_ family.

void* HR_CreateHandle(void) { return CreateHandle(); }

// With no reserved argument, 0 is passed on; the engine is ignored as in KV_Init.
int HR_Init(void* hHandle, tagKVPixelFormat enFormat, tagKVRenderEngine) { return InitPort(hHandle, enFormat, 0); }

int HR_UpdateFrameData(void* hHandle, unsigned char* pData, unsigned int nWidth, unsigned int nHeight) {
  return UpdateFrame(hHandle, pData, nWidth, nHeight, nullptr);
}

// The window-taking form; HR_AddSubPort below takes no window.
int HR_AddSubPortEx(void* hHandle, void* hWnd, unsigned int nSubPort, tagKVDisplayEffect enEffect) {
  return AddSubPort(hHandle, hWnd, nSubPort, enEffect);
}

int HR_AddSubPort(void* hHandle, unsigned int nSubPort, tagKVDisplayEffect enType) {
  // No window is involved: the effect is only handed to FEC_SaveFishType.
  return OnSubPort(hHandle, nSubPort, [&](CKVManager& m) { return m.FEC_SaveFishType(nSubPort, enType); });
}

int HR_DelSubPort(void* hHandle, unsigned int nSubPort) { return DelSubPort(hHandle, nSubPort); }

// The two trailing pointers are ignored.
int HR_Display(void* hHandle, unsigned int nSubPort, void* hWnd, void*, void*) {
  return DisplaySubPort(hHandle, nSubPort, hWnd);
}

int HR_SetDisplayRect(void* hHandle, unsigned int nSubPort, tagKVRectF* pCrop, tagKVRectF* pDest) {
  return SetDisplayRect(hHandle, nSubPort, pCrop, pDest);
}

int HR_SetCallBack(void* hHandle, unsigned int nSubPort, unsigned int nKind, KVDisplayCallBack pfnCallBack,
                   void* pUser) {
  return SetCallBack(hHandle, nSubPort, nKind, pfnCallBack, pUser);
}

int HR_SetVerticalSyncPeriod(void* hHandle, unsigned int nSubPort, unsigned int nPeriod) {
  return SetVerticalSyncPeriod(hHandle, nSubPort, nPeriod);
}

int HR_GetWndResolution(void* hHandle, void* hWnd, int* pWidth, int* pHeight) {
  return GetWndResolution(hHandle, hWnd, pWidth, pHeight);
}

int HR_WndResolutionChange(void* hHandle, unsigned int nSubPort) { return WndResolutionChange(hHandle, nSubPort); }

int HR_DestroyHandle(void* hHandle) { return DestroyHandle(hHandle); }

int HR_GetSDKVersion(char** ppVersion) { return GetSDKVersion(ppVersion); }

int HR_FEC_UpDatePTZPosition(void* hHandle, unsigned int nSubPort, float fX, float fY) {
  // fX and fY pass unchanged; only the sub-port index is checked here.
  return OnSubPort(hHandle, nSubPort, [&](CKVManager& m) { return m.FEC_UpDatePTZPosition(nSubPort, fX, fY); });
}

int HR_FEC_UpDateRangeParam(void* hHandle, unsigned int nSubPort, float fRange) {
  return OnSubPort(hHandle, nSubPort, [&](CKVManager& m) { return m.FEC_UpDateRangeParam(nSubPort, fRange); });
}

int HR_FEC_UpDateWideScanAngle(void* hHandle, unsigned int nSubPort, float fAngle) {
  return OnSubPort(hHandle, nSubPort, [&](CKVManager& m) { return m.FEC_UpDateWideScanAngle(nSubPort, fAngle); });
}

int HR_FEC_UpDateCircyeParam(void* hHandle, unsigned int nSubPort, float fX1, float fX2, float fY1, float fY2) {
  return OnSubPort(hHandle, nSubPort,
                   [&](CKVManager& m) { return m.FEC_UpDateCircyeParam(nSubPort, fX1, fX2, fY1, fY2); });
}

// Reports 1 without any work, while the other empty HR_ functions report 0.
int HR_FEC_UpDatePTZandRangeParam(void*, unsigned int, float, float, float) { return 1; }
int HR_SetTransform(void*, unsigned int) { return 0; }
int HR_Reset(void*) { return 0; }
int HR_GetCaptureData(void*, unsigned int, unsigned char*, unsigned int*, unsigned int*, unsigned int*,
                      unsigned int*) {
  return 0;
}
// The HR_ drawing calls are all empty and report 0, unlike KV_DrawRect and KV_DrawPolygon, which
// reach the manager.
int HR_DrawLine(void*, void*, void*, void*, unsigned int) { return 0; }
int HR_DrawRect(void*, void*, void*, unsigned int) { return 0; }
int HR_DrawCircle(void*, void*, unsigned int, unsigned int, void*, unsigned int) { return 0; }
int HR_DrawPixels(void*, unsigned int, unsigned int, void*, unsigned int, unsigned int) { return 0; }
int HR_GetCapability(void) { return 0; }
int HR_GetLastError(void*) { return 0; }
