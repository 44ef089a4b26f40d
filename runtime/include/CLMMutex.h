// One recursive POSIX mutex; usable with std::lock_guard / std::unique_lock.
#ifndef CLMMUTEX_H
#define CLMMUTEX_H

#include <pthread.h>

// lock and unlock only forward to Enter and Leave; they supply the names std::lock_guard needs, as
// the registry's CreateHandle and DestroyHandle use.
class CLMMutex {
public:
    CLMMutex();
    ~CLMMutex();
    CLMMutex(const CLMMutex&) = delete;
    CLMMutex& operator=(const CLMMutex&) = delete;

    void Enter();
    void Leave();
    void lock() { Enter(); }
    void unlock() { Leave(); }
    pthread_mutex_t* Native() { return &m_mutex; }

private:
    pthread_mutex_t m_mutex;
};

#endif
