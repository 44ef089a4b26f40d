/*
 * Wraps a pthread mutex of the recursive type. If any setup step fails, m_bValid stays false and
 * Lock and UnLock do nothing.
 */
#include "CKVMutex.h"

CKVMutex::CKVMutex() {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return;
  if (pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0)
    m_bValid = pthread_mutex_init(&m_mutex, &attr) == 0;
  pthread_mutexattr_destroy(&attr);
}

CKVMutex::~CKVMutex() {
  if (m_bValid) pthread_mutex_destroy(&m_mutex);
}

void CKVMutex::Lock() {
  if (m_bValid) pthread_mutex_lock(&m_mutex);
}

void CKVMutex::UnLock() {
  if (m_bValid) pthread_mutex_unlock(&m_mutex);
}
