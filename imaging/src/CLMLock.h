// Scoped holder of a CLMMutex.
#ifndef LM_CLMLOCK_H
#define LM_CLMLOCK_H

#include "CLMMutex.h"

namespace lmimaging {

class CLMLock {
 public:
  explicit CLMLock(CLMMutex* mutex) : m_mutex(mutex) {
    if (m_mutex) m_mutex->Lock();
  }
  ~CLMLock() { Release(); }
  CLMLock(const CLMLock&) = delete;
  CLMLock& operator=(const CLMLock&) = delete;

  // Unlocks at most once: clearing the pointer makes the destructor's later call do nothing, and a
  // null mutex is never locked.
  void Release() {
    if (m_mutex) m_mutex->UnLock();
    m_mutex = nullptr;
  }

 private:
  CLMMutex* m_mutex;
};

}  // namespace lmimaging

#endif
