// One sub-port's window binding and GLX context. The context is created at the
// first make-current with a window and destroyed with the object.
#pragma once
#include <epoxy/glx.h>

class CKVXgl {
 public:
  CKVXgl();
  ~CKVXgl();
  CKVXgl(const CKVXgl&) = delete;
  CKVXgl& operator=(const CKVXgl&) = delete;

  int KVInit(Window window);
  // make == 1 makes the context current on the bound window, other values release it.
  // A null window may not create a missing context.
  int KVMakeCurrent(Window window, unsigned int make);
  int KVSwap(Window window);
  int GetWndResolution(Window window, int* pWidth, int* pHeight);
  int WndResolutionChange();
  int KVDeInit();
  int KVSetVerticalSyncPeriod(unsigned int nPeriod);

  int SetDrawContext(Display* pDisplay);
  // Context creation for a given GLX version: 1.3 and later the FBConfig path,
  // 1.2 and earlier the visual path.
  int SetDrawContextVersion(Display* pDisplay, int nMajor, int nMinor);
  int SetHighGLXContext(Display* pDisplay);
  int SetLowGLXContext(Display* pDisplay);

  bool HasContext() const { return m_context != nullptr; }
  Window BoundWindow() const { return m_window; }
  int GlxMinor() const { return m_nGlxMinor; }

 private:
  // Screen and visual of the bound window: a context must be made for them.
  bool ReadWindowVisual(Display* pDisplay, int* pScreen, VisualID* pVisual);
  void DestroyContext();
  int MakeCurrentOnce(Window window, unsigned int make);

  int m_nGlxMajor = 0;
  int m_nGlxMinor = 0;
  unsigned int m_bBound = 0;
  Window m_window = 0;
  Display* m_pDisplay = nullptr;
  GLXContext m_context = nullptr;
  bool m_bPlainContext = false;  // made for a depthless configuration of another visual
  bool m_bPlainRefused = false;  // that configuration failed on this window once
  int m_nWidth = 0;
  int m_nHeight = 0;
  XWindowAttributes m_attributes{};
  bool m_bSizeChanged = true;
};
