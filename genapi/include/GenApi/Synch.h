// The recursive lock that guards one node map, usable on its own as well.
#pragma once

#include <GenICam.h>
#include <mutex>

namespace GenApi_3_0 {

class LM_GENAPI_API CLock {
public:
    CLock();
    ~CLock();
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;
    void Lock();
    void Unlock();
    bool TryLock();

private:
    std::recursive_mutex m_mutex;
};

// Holds a CLock for the life of the scope.
class AutoLock {
public:
    explicit AutoLock(CLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~AutoLock() { m_lock.Unlock(); }
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;

private:
    CLock& m_lock;
};

} // namespace GenApi_3_0

namespace GenApi = GenApi_3_0;
