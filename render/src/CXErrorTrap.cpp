#include "CXErrorTrap.h"

namespace {
CXErrorTrap* g_pActiveTrap = nullptr;
}

CXErrorTrap::CXErrorTrap(Display* pDisplay)
    : m_pDisplay(pDisplay), m_pOuter(g_pActiveTrap), m_pfnPrevious(nullptr) {
  if (!m_pDisplay) return;
  m_pfnPrevious = XSetErrorHandler(&CXErrorTrap::Handler);
  g_pActiveTrap = this;
  // Errors of earlier requests (GL work outside any trap) are dropped, not ours.
  XSync(m_pDisplay, False);
  m_nErrorCode = 0;
}

CXErrorTrap::~CXErrorTrap() {
  if (!m_pDisplay) return;
  XSync(m_pDisplay, False);
  XSetErrorHandler(m_pfnPrevious);
  g_pActiveTrap = m_pOuter;
}

bool CXErrorTrap::Failed() {
  if (!m_pDisplay) return true;
  XSync(m_pDisplay, False);
  return m_nErrorCode != 0;
}

int CXErrorTrap::Handler(Display* pDisplay, XErrorEvent* pEvent) {
  CXErrorTrap* pTrap = g_pActiveTrap;
  if (pTrap && pDisplay == pTrap->m_pDisplay) {
    if (pTrap->m_nErrorCode == 0) pTrap->m_nErrorCode = pEvent->error_code ? pEvent->error_code : -1;
    return 0;
  }
  XErrorHandler pfnPrevious = pTrap ? pTrap->m_pfnPrevious : nullptr;
  return pfnPrevious ? pfnPrevious(pDisplay, pEvent) : 0;
}
