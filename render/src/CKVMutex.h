// Recursive process mutex: a thread may re-enter a port from its own draw callback.
#pragma once
#include <pthread.h>

class CKVMutex {
 public:
  CKVMutex();
  ~CKVMutex();
  CKVMutex(const CKVMutex&) = delete;
  CKVMutex& operator=(const CKVMutex&) = delete;

  bool IsValid() const { return m_bValid; }
  void Lock();
  void UnLock();

 private:
  pthread_mutex_t m_mutex;
  bool m_bValid = false;
};
