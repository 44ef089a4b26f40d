#include "CGigEVisionHandleFactory.h"

#include <mutex>
#include <new>

#include "CGiGEVisionManager.h"

std::atomic<CGigEVisionHandleFactory*> CGigEVisionHandleFactory::m_pcHandleFactory{nullptr};

CGigEVisionHandleFactory* CGigEVisionHandleFactory::CreateFactory() {
    std::lock_guard<CLMMutex> lock(m_xFactory);
    if (!m_pcHandleFactory) m_pcHandleFactory = new (std::nothrow) CGigEVisionHandleFactory;
    return m_pcHandleFactory;
}

CGigEVisionHandleFactory* CGigEVisionHandleFactory::GetFactory() { return m_pcHandleFactory; }

bool CGigEVisionHandleFactory::AdoptHandle(CGiGEVisionManager* handle) {
    CGigEVisionHandleFactory* factory = GetFactory();
    if (!factory || !handle) return false;
    std::lock_guard<CLMMutex> lock(m_xFactory);
    if (factory->MapHandleMutex(handle)) return true;
    factory->UnmapHandleMutex(handle);
    return false;
}

void CGigEVisionHandleFactory::DestroyHandle(CGiGEVisionManager* handle) {
    CGigEVisionHandleFactory* factory = GetFactory();
    if (!factory || !handle) return;
    std::lock_guard<CLMMutex> lock(m_xFactory);
    if (factory->UnmapHandleMutex(handle)) factory->RetireHandle(handle);  // its address is never reused
}
