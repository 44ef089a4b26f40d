// A recursive POSIX mutex: one per handle slot, so a call may re-enter its own handle.
#ifndef LM_CLMMUTEX_H
#define LM_CLMMUTEX_H

#include <pthread.h>

namespace lmimaging {

class CLMMutex {
 public:
  CLMMutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  ~CLMMutex() { pthread_mutex_destroy(&m_mutex); }
  CLMMutex(const CLMMutex&) = delete;
  CLMMutex& operator=(const CLMMutex&) = delete;

  void Lock() { pthread_mutex_lock(&m_mutex); }
  void UnLock() { pthread_mutex_unlock(&m_mutex); }

 private:
  pthread_mutex_t m_mutex;
};

}  // namespace lmimaging

#endif
