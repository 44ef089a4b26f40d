/*
 * Scoped handle lock: holds the factory's per-handle mutex only when the handle's object is found,
 * and the destructor releases it.
 */
#include "CHandleLock.h"

CHandleLock::CHandleLock(const CHandleFactory* factory, const void* handle) : m_pMutex(nullptr), m_pObject(nullptr) {
    if (!factory) return;
    CLMMutex* mutex = factory->GetHandleMutex(handle);
    if (!mutex) return;
    mutex->Enter();
    void* object = factory->GetHandleObject(mutex, handle);
    if (!object) {
        mutex->Leave();
        return;
    }
    m_pMutex = mutex;
    m_pObject = object;
}

CHandleLock::~CHandleLock() {
    if (m_pMutex) m_pMutex->Leave();
}
