// The guard every exported per-handle call goes through: find the handle's mutex, lock it,
// and check that the mutex still belongs to this handle (a destroy may have won the race).
#ifndef CHANDLELOCK_H
#define CHANDLELOCK_H

#include <cstdint>

#include "CHandleFactory.h"
#include "LmResultCodes.h"

class CHandleLock {
public:
    CHandleLock(const CHandleFactory* factory, const void* handle);
    ~CHandleLock();
    CHandleLock(const CHandleLock&) = delete;
    CHandleLock& operator=(const CHandleLock&) = delete;

    bool IsValid() const { return m_pMutex != nullptr; }
    // The handle's object while the lock is held; null when not valid.
    void* Object() const { return m_pObject; }

private:
    CLMMutex* m_pMutex;  // held while valid
    void* m_pObject;
};

// Runs call(object) under the handle's mutex, or answers LM_E_HANDLE for a handle the
// registry does not hold (or a registry that does not exist yet).
template <class T, class Call>
uint32_t LmGuardedCall(const CHandleFactory* factory, void* handle, Call&& call) {
    CHandleLock lock(factory, handle);
    if (!lock.IsValid()) return LM_E_HANDLE;
    return call(static_cast<T*>(lock.Object()));
}

#endif
