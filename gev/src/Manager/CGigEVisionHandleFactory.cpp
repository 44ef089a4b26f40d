/*
 * Holds the process-wide handle factory and moves managers into and out of its registry.
 * CreateFactory makes it once under the factory mutex. GetFactory reads the atomic pointer without
 * locking and gives null until a create succeeds. AdoptHandle and DestroyHandle take the same
 * mutex around each map or unmap.
 */
#include "CGigEVisionHandleFactory.h"

#include <mutex>
#include <new>

#include "CGiGEVisionManager.h"

std::atomic<CGigEVisionHandleFactory*> CGigEVisionHandleFactory::m_pcHandleFactory{nullptr};

CGigEVisionHandleFactory* CGigEVisionHandleFactory::CreateFactory() {
    std::lock_guard<CLMMutex> lock(m_xFactory);
    // A failed nothrow allocation leaves the pointer null, so the next CreateFactory call tries
    // again.
    if (!m_pcHandleFactory) m_pcHandleFactory = new (std::nothrow) CGigEVisionHandleFactory;
    return m_pcHandleFactory;
}

CGigEVisionHandleFactory* CGigEVisionHandleFactory::GetFactory() { return m_pcHandleFactory; }

void* CGigEVisionHandleFactory::AdoptHandle(CGiGEVisionManager* manager) {
    CGigEVisionHandleFactory* factory = GetFactory();
    if (!factory || !manager) return nullptr;
    std::lock_guard<CLMMutex> lock(m_xFactory);
    void* handle = factory->NewHandle();
    if (factory->MapHandleMutex(handle, manager)) return handle;
    // When the mapping fails, the new handle is unmapped again so the registry keeps no entry for
    // it; the manager is not deleted here.
    factory->UnmapHandleMutex(handle);
    return nullptr;
}

void CGigEVisionHandleFactory::DestroyHandle(void* handle) {
    CGigEVisionHandleFactory* factory = GetFactory();
    if (!factory || !handle) return;
    std::lock_guard<CLMMutex> lock(m_xFactory);
    delete static_cast<CGiGEVisionManager*>(factory->UnmapHandleMutex(handle));
}
