#include "CHandleLock.h"

CHandleLock::CHandleLock(const CHandleFactory* factory, const void* handle) : m_pMutex(nullptr) {
    if (!factory) return;
    CLMMutex* mutex = factory->GetHandleMutex(handle);
    if (!mutex) return;
    mutex->Enter();
    if (factory->GetMutexHandle(mutex) != handle) {
        mutex->Leave();
        return;
    }
    m_pMutex = mutex;
}

CHandleLock::~CHandleLock() {
    if (m_pMutex) m_pMutex->Leave();
}
