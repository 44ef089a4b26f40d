// Scoped lock over a CKVMutex; a null mutex locks nothing.
#pragma once
#include "CKVMutex.h"

class CKVLock {
 public:
  explicit CKVLock(CKVMutex* pMutex) : m_pMutex(pMutex) {
    if (m_pMutex) m_pMutex->Lock();
  }
  ~CKVLock() {
    if (m_pMutex) m_pMutex->UnLock();
    m_pMutex = nullptr;
  }
  CKVLock(const CKVLock&) = delete;
  CKVLock& operator=(const CKVLock&) = delete;

 private:
  CKVMutex* m_pMutex;
};
