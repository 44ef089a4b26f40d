/*
 * Keeps a fixed table of kKVPortCount entries, each a manager pointer with a state byte, and every
 * method after construction takes g_csRenderManager around it. GetPort claims the lowest empty
 * slot with a manager built on that index. FreePort deletes the manager and marks the slot freed,
 * which PortToHandle refuses until GetPort fills the slot again. A manager's address is its
 * handle, found back by a linear search.
 */
#include "CRenderPortToHandle.h"

#include <new>

#include "CKVLock.h"
#include "CKVManager.h"
#include "KVGlobals.h"

CRenderPortToHandle::CRenderPortToHandle() {
  for (Entry& e : m_entries) e = Entry{nullptr, kNeverUsed};
}

int CRenderPortToHandle::GetPort() {
  CKVLock lock(&g_csRenderManager);
  for (int i = 0; i < kKVPortCount; ++i) {
    if (m_entries[i].pManager) continue;
    // On failed allocation the slot keeps its old state.
    CKVManager* pManager = new (std::nothrow) CKVManager(static_cast<uint32_t>(i));
    if (!pManager) return -1;
    m_entries[i] = Entry{pManager, kInUse};
    return i;
  }
  return -1;
}

void CRenderPortToHandle::FreePort(int nPort) {
  if (nPort < 0 || nPort >= kKVPortCount) return;
  CKVLock lock(&g_csRenderManager);
  Entry& e = m_entries[nPort];
  if (!e.pManager) return;
  delete e.pManager;
  e = Entry{nullptr, kFreed};
}

int CRenderPortToHandle::HandleToPort(const void* hHandle) {
  if (!hHandle) return -1;
  CKVLock lock(&g_csRenderManager);
  for (int i = 0; i < kKVPortCount; ++i)
    if (m_entries[i].pManager == hHandle) return i;
  return -1;
}

CKVManager* CRenderPortToHandle::PortToHandle(int nPort) {
  if (nPort < 0 || nPort >= kKVPortCount) return nullptr;
  CKVLock lock(&g_csRenderManager);
  if (m_entries[nPort].nState == kFreed) return nullptr;
  return m_entries[nPort].pManager;
}

uint8_t CRenderPortToHandle::State(int nPort) {
  if (nPort < 0 || nPort >= kKVPortCount) return 0;
  CKVLock lock(&g_csRenderManager);
  return m_entries[nPort].nState;
}
