/*
 * Binds one X window to a GLX context and keeps that window's size. KVInit maps the window on the
 * shared display and records it; the context is only built later, inside the first make-current,
 * through SetDrawContext. SetDrawContext reads the GLX version and chooses the FBConfig path for
 * 1.3 and later or the visual path for older versions. On the FBConfig path a depthless
 * configuration is tried before the window's own one, and KVMakeCurrent falls back to the own one
 * if the depthless context cannot be made current. Nested entries lock g_csLock again, so that
 * lock must let the same thread re-enter it.
 */
#include "CKVXgl.h"

#include <time.h>

#include <initializer_list>

#include "CKVLock.h"
#include "CXErrorTrap.h"
#include "KVGlobals.h"

namespace {

// Sleeps for ms milliseconds. For example, 50 becomes {0 s, 50000000 ns}. When a signal interrupts
// nanosleep, it continues with the time that is left.
void SleepMilliseconds(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace

CKVXgl::CKVXgl() = default;

// Drops the context and the window binding when the object goes away.
CKVXgl::~CKVXgl() { KVDeInit(); }

int CKVXgl::KVInit(Window window) {
  CKVLock lock(&g_csLock);
  if (!window) return 0;
  // A second call keeps the first window. The argument is only checked for being nonzero.
  if (m_bBound) return 1;
  // The display is fetched once from the global holder and reused from then on.
  if (!m_pDisplay) m_pDisplay = g_KVDispaly.GetDispaly();
  if (!m_pDisplay) return 0;
  CXErrorTrap trap(m_pDisplay);
  XMapWindow(m_pDisplay, window);
  if (trap.Failed()) return 0;  // not a window of this display
  m_window = window;
  // Makes the first GetWndResolution ask the server for the size.
  m_bSizeChanged = true;
  m_bBound = 1;
  return 1;
}

int CKVXgl::KVMakeCurrent(Window window, unsigned int make) {
  CKVLock lock(&g_csLock);
  const int nMade = MakeCurrentOnce(window, make);
  // A retry happens only when making the context current failed and the context came from the
  // depthless configuration.
  if (nMade || make != 1 || !m_bPlainContext) return nMade;
  // The window does not take a configuration of another visual here: its own from now on.
  m_bPlainRefused = true;
  m_bPlainContext = false;
  DestroyContext();
  // DestroyContext left m_context null, so MakeCurrentOnce builds a new one, and SetHighGLXContext
  // now passes over the depthless configuration.
  return MakeCurrentOnce(window, make);
}

int CKVXgl::MakeCurrentOnce(Window window, unsigned int make) {
  if (!m_pDisplay) return 0;
  // The window argument only allows creation here. The context is built for m_window and made
  // current on it.
  if (!m_context) {
    if (!window || !m_bBound) return 0;
    if (!SetDrawContext(m_pDisplay)) return 0;
  }
  // Only GLX 1.x recorded by SetDrawContextVersion goes on; any other major version fails every
  // call.
  if (m_nGlxMajor != 1) return 0;
  CXErrorTrap trap(m_pDisplay);
  Bool ok;
  // For minor 3 and later the context came from an FBConfig, so the 1.3 entry point binds it.
  if (m_nGlxMinor > 2) {
    ok = make == 1 ? glXMakeContextCurrent(m_pDisplay, m_window, m_window, m_context)
                   : glXMakeContextCurrent(m_pDisplay, None, None, nullptr);
  } else {
    ok = make == 1 ? glXMakeCurrent(m_pDisplay, m_window, m_context)
                   : glXMakeCurrent(m_pDisplay, None, nullptr);
  }
  if (trap.Failed()) {
    // After a failed bind, the thread is released so it is not left with a half-bound context.
    if (make == 1) glXMakeCurrent(m_pDisplay, None, nullptr);
    return 0;
  }
  return ok ? 1 : 0;
}

int CKVXgl::KVSwap(Window window) {
  CKVLock lock(&g_csLock);
  if (!window || !m_pDisplay) return 0;
  CXErrorTrap trap(m_pDisplay);
  // Swaps the window passed in, not m_window.
  glXSwapBuffers(m_pDisplay, window);
  return trap.Failed() ? 0 : 1;
}

int CKVXgl::GetWndResolution(Window window, int* pWidth, int* pHeight) {
  CKVLock lock(&g_csLock);
  if (!window || !pWidth || !pHeight || !m_pDisplay) return 0;
  // The cached size is reused until WndResolutionChange marks it stale or a side is still 0.
  if (m_bSizeChanged || m_nWidth == 0 || m_nHeight == 0) {
    auto read = [&]() {
      CXErrorTrap trap(m_pDisplay);
      Status ok = XGetWindowAttributes(m_pDisplay, window, &m_attributes);
      return !trap.Failed() && ok && m_attributes.width > 0 && m_attributes.height > 0;
    };
    if (!read()) return 0;
    // Example: the cache holds 800x600 and a resize was announced, but the server still reports
    // 800x600. The code sleeps 50 ms and reads once more, then takes the second answer even if it
    // is unchanged.
    if (m_attributes.width == m_nWidth && m_attributes.height == m_nHeight) {
      // A resize just announced may not have reached the server yet.
      SleepMilliseconds(50);
      if (!read()) return 0;
    }
    m_nWidth = m_attributes.width;
    m_nHeight = m_attributes.height;
    m_bSizeChanged = false;
  }
  *pWidth = m_nWidth;
  *pHeight = m_nHeight;
  return 1;
}

int CKVXgl::WndResolutionChange() {
  // Takes no lock and only marks the cache stale; the next GetWndResolution reads the server.
  m_bSizeChanged = true;
  return 1;
}

int CKVXgl::KVDeInit() {
  CKVLock lock(&g_csLock);
  DestroyContext();
  m_window = 0;
  m_bBound = 0;
  return 1;
}

// Ignores the period and reports success.
int CKVXgl::KVSetVerticalSyncPeriod(unsigned int) { return 1; }

int CKVXgl::SetDrawContext(Display* pDisplay) {
  CKVLock lock(&g_csLock);
  if (!pDisplay) return 0;
  int nMajor = 0, nMinor = 0;
  {
    CXErrorTrap trap(pDisplay);
    // If the query fails, it returns 0 before any version is recorded.
    if (!glXQueryVersion(pDisplay, &nMajor, &nMinor) || trap.Failed()) return 0;
  }
  return SetDrawContextVersion(pDisplay, nMajor, nMinor);
}

int CKVXgl::SetDrawContextVersion(Display* pDisplay, int nMajor, int nMinor) {
  CKVLock lock(&g_csLock);
  // Example: a reported (0, n) is treated as 1.4, and minor 4 > 2 chooses SetHighGLXContext.
  if (nMajor == 0) {
    nMajor = 1;
    nMinor = 4;
  }
  m_nGlxMajor = nMajor;
  m_nGlxMinor = nMinor;
  // Any major other than 1 is still recorded, so MakeCurrentOnce refuses later too.
  if (nMajor != 1) return 0;
  return nMinor > 2 ? SetHighGLXContext(pDisplay) : SetLowGLXContext(pDisplay);
}

bool CKVXgl::ReadWindowVisual(Display* pDisplay, int* pScreen, VisualID* pVisual) {
  if (!m_window) return false;
  XWindowAttributes attributes;
  CXErrorTrap trap(pDisplay);
  if (!XGetWindowAttributes(pDisplay, m_window, &attributes) || trap.Failed()) return false;
  // A window without a visual or screen gives no target for a context.
  if (!attributes.visual || !attributes.screen) return false;
  *pScreen = XScreenNumberOfScreen(attributes.screen);
  *pVisual = XVisualIDFromVisual(attributes.visual);
  return true;
}

int CKVXgl::SetHighGLXContext(Display* pDisplay) {
  CKVLock lock(&g_csLock);
  int nScreen = 0;
  VisualID visual = 0;
  if (!pDisplay || !ReadWindowVisual(pDisplay, &nScreen, &visual)) return 0;

  // Asks for RGBA, window-drawable, double-buffered configurations; depth and stencil are not
  // requested.
  const int attributes[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                            GLX_DOUBLEBUFFER, True, None};
  CXErrorTrap trap(pDisplay);
  int nConfigs = 0;
  GLXFBConfig* pConfigs = glXChooseFBConfig(pDisplay, nScreen, attributes, &nConfigs);
  if (!pConfigs) return 0;
  XVisualInfo templ{};
  templ.visualid = visual;
  templ.screen = nScreen;
  int nCount = 0;
  // If the window's visual info cannot be read, no depthless candidate is chosen, and only the own
  // configuration remains.
  XVisualInfo* pWindowInfo = XGetVisualInfo(pDisplay, VisualIDMask | VisualScreenMask, &templ, &nCount);
  // The window's own visual always draws into it. A configuration without depth and stencil
  // buffers of a visual with the same pixel layout draws into it too, and lets software GL copy
  // spans where it would otherwise run compiled fragment code; it is tried first and given up at
  // its first failure to be made current.
  GLXFBConfig own = nullptr, plain = nullptr;
  auto attribute = [&](GLXFBConfig config, int nName) {
    int nValue = -1;
    return glXGetFBConfigAttrib(pDisplay, config, nName, &nValue) == Success ? nValue : -1;
  };
  for (int i = 0; i < nConfigs; ++i) {
    const GLXFBConfig config = pConfigs[i];
    // Keeps the first configuration whose visual is the window's own.
    if (!own && static_cast<VisualID>(attribute(config, GLX_VISUAL_ID)) == visual) own = config;
    // Keeps the first configuration with no depth, stencil or sample buffers whose visual matches
    // the window's screen, depth, class and red, green and blue masks.
    if (plain || !pWindowInfo || attribute(config, GLX_DEPTH_SIZE) != 0 || attribute(config, GLX_STENCIL_SIZE) != 0 ||
        attribute(config, GLX_SAMPLE_BUFFERS) > 0)
      continue;
    if (XVisualInfo* pInfo = glXGetVisualFromFBConfig(pDisplay, config)) {
      if (pInfo->screen == nScreen && pInfo->depth == pWindowInfo->depth &&
          pInfo->c_class == pWindowInfo->c_class && pInfo->red_mask == pWindowInfo->red_mask &&
          pInfo->green_mask == pWindowInfo->green_mask && pInfo->blue_mask == pWindowInfo->blue_mask)
        plain = config;
      XFree(pInfo);
    }
  }
  if (pWindowInfo) XFree(pWindowInfo);
  int nResult = 0;
  // Any older context is destroyed before a new one is made.
  DestroyContext();
  // Only a window whose own visual can be drawn into takes the other configuration.
  for (GLXFBConfig config : {m_bPlainRefused || !own ? nullptr : plain, own}) {
    // The depthless configuration is tried first and the own one second. Once a context exists,
    // the rest is skipped, so a failed depthless creation falls through to the own configuration.
    if (!config || m_context) continue;
    m_context = glXCreateNewContext(pDisplay, config, GLX_RGBA_TYPE, nullptr, True);
    if (trap.Failed()) DestroyContext();
    // True only when the context that exists came from the depthless configuration and that
    // configuration is not also the own one.
    m_bPlainContext = m_context && config == plain && config != own;
  }
  // An indirect context is kept for the next make-current, but this one fails.
  if (m_context) nResult = glXIsDirect(pDisplay, m_context) ? 1 : 0;
  XFree(pConfigs);
  return nResult;
}

int CKVXgl::SetLowGLXContext(Display* pDisplay) {
  CKVLock lock(&g_csLock);
  int nScreen = 0;
  VisualID visual = 0;
  if (!pDisplay || !ReadWindowVisual(pDisplay, &nScreen, &visual)) return 0;

  CXErrorTrap trap(pDisplay);
  XVisualInfo templ{};
  templ.visualid = visual;
  templ.screen = nScreen;
  int nCount = 0;
  XVisualInfo* pInfo = XGetVisualInfo(pDisplay, VisualIDMask | VisualScreenMask, &templ, &nCount);
  if (!pInfo) return 0;
  // The window's visual must offer what the context needs.
  auto value = [&](int attribute) {
    int v = 0;
    // glXGetConfig returns 0 on success. An error reads as value 0, which fails the checks below.
    return glXGetConfig(pDisplay, pInfo, attribute, &v) == 0 ? v : 0;
  };
  int nResult = 0;
  if (value(GLX_USE_GL) && value(GLX_RGBA) && value(GLX_DOUBLEBUFFER) && value(GLX_RED_SIZE) >= 1 &&
      value(GLX_GREEN_SIZE) >= 1 && value(GLX_BLUE_SIZE) >= 1) {
    DestroyContext();
    // Builds an indirect-request context that shares nothing, for the window's own visual.
    m_context = glXCreateContext(pDisplay, pInfo, nullptr, False);
    if (trap.Failed()) DestroyContext();
    m_bPlainContext = false;
    nResult = m_context ? 1 : 0;
  }
  XFree(pInfo);
  return nResult;
}

void CKVXgl::DestroyContext() {
  // Without a display the pointer is only cleared, and no GLX call is made.
  if (!m_context || !m_pDisplay) {
    m_context = nullptr;
    return;
  }
  CXErrorTrap trap(m_pDisplay);
  glXDestroyContext(m_pDisplay, m_context);
  trap.Failed();
  m_context = nullptr;
}
