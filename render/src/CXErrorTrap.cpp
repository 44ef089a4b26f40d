#include "CXErrorTrap.h"

namespace {
CXErrorTrap* g_pActiveTrap = nullptr;

// A round trip only while some request has not been answered: once the server has processed
// the last request sent, every error it could raise has arrived.
void SyncIfPending(Display* pDisplay) {
  if (XNextRequest(pDisplay) - 1 != LastKnownRequestProcessed(pDisplay)) XSync(pDisplay, False);
}
}  // namespace

CXErrorTrap::CXErrorTrap(Display* pDisplay)
    : m_pDisplay(pDisplay), m_pOuter(g_pActiveTrap), m_pfnPrevious(nullptr) {
  if (!m_pDisplay) return;
  // Inside a trap of the same connection the handler is in place and earlier requests are the
  // outer call's own: no round trip to the server here.
  m_bNested = m_pOuter && m_pOuter->m_pDisplay == m_pDisplay;
  if (!m_bNested) m_pfnPrevious = XSetErrorHandler(&CXErrorTrap::Handler);
  g_pActiveTrap = this;
  if (m_bNested) return;
  // Errors of earlier requests (GL work outside any trap) are dropped, not ours.
  SyncIfPending(m_pDisplay);
  m_nErrorCode = 0;
}

CXErrorTrap::~CXErrorTrap() {
  if (!m_pDisplay) return;
  if (m_bNested) {
    // The outer trap sees every error of its scope; later answers to our requests reach it too.
    if (m_nErrorCode && m_pOuter->m_nErrorCode == 0) m_pOuter->m_nErrorCode = m_nErrorCode;
    g_pActiveTrap = m_pOuter;
    return;
  }
  SyncIfPending(m_pDisplay);
  XSetErrorHandler(m_pfnPrevious);
  g_pActiveTrap = m_pOuter;
}

bool CXErrorTrap::Failed() {
  if (!m_pDisplay) return true;
  SyncIfPending(m_pDisplay);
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
