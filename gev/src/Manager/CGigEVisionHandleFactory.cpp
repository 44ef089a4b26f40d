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

CGiGEVisionManager* CGigEVisionHandleFactory::CreateHandle() {
    CGigEVisionHandleFactory* factory = GetFactory();
    if (!factory) return nullptr;
    std::lock_guard<CLMMutex> lock(m_xFactory);
    CGiGEVisionManager* manager = new (std::nothrow) CGiGEVisionManager;
    if (manager) factory->MapHandleMutex(manager);
    return manager;
}

void CGigEVisionHandleFactory::DestroyHandle(CGiGEVisionManager* handle) {
    CGigEVisionHandleFactory* factory = GetFactory();
    if (!factory || !handle) return;
    std::lock_guard<CLMMutex> lock(m_xFactory);
    factory->UnmapHandleMutex(handle);
    delete handle;
}
