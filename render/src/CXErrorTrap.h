// Collects X errors of one display connection for the scope of a call, so that
// a bad window or an unsuitable visual fails the call instead of reaching
// Xlib's default handler, which ends the process. Errors of other connections
// in the process go on to the handler that was installed before.
// Use only under g_csLock.
#pragma once
#include <X11/Xlib.h>

class CXErrorTrap {
 public:
  explicit CXErrorTrap(Display* pDisplay);
  ~CXErrorTrap();
  CXErrorTrap(const CXErrorTrap&) = delete;
  CXErrorTrap& operator=(const CXErrorTrap&) = delete;

  // Waits for the server to answer everything sent so far; true when an error came back.
  bool Failed();

 private:
  static int Handler(Display* pDisplay, XErrorEvent* pEvent);

  Display* m_pDisplay;
  CXErrorTrap* m_pOuter;
  XErrorHandler m_pfnPrevious;
  bool m_bNested = false;  // inside a trap of the same connection
  int m_nErrorCode = 0;
};
