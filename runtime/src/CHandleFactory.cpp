#include "CHandleFactory.h"

#include <new>

CLMMutex CHandleFactory::m_xFactory;

bool CHandleFactory::MapHandleMutex(void* handle) {
    if (!handle) return false;
    if (auto* free = m_mutexes.FirstFree()) {
        free->handle.store(handle, std::memory_order_release);
    } else if (CLMMutex* mutex = new (std::nothrow) CLMMutex) {
        if (!m_mutexes.Append(handle, mutex)) delete mutex;
    }
    // A handle left without a mutex answers LM_E_HANDLE to every call.
#if LM_RT_REGISTRY_SIGNALS
    if (auto* free = m_signals.FirstFree()) {
        free->item->nQuit.store(0);
        free->item->nClosing.store(0);
        free->handle.store(handle, std::memory_order_release);
    } else if (HANDLE_SIGNAL* signal = new (std::nothrow) HANDLE_SIGNAL) {
        if (!m_signals.Append(handle, signal)) delete signal;
    }
#endif
    return GetHandleMutex(handle) != nullptr;
}

bool CHandleFactory::UnmapHandleMutex(void* handle) {
    if (!handle) return false;
    bool mapped = false;
    if (auto* pair = m_mutexes.FindHandle(handle)) {
        pair->handle.store(nullptr, std::memory_order_release);
        mapped = true;
    }
#if LM_RT_REGISTRY_SIGNALS
    if (auto* pair = m_signals.FindHandle(handle)) pair->handle.store(nullptr, std::memory_order_release);
#endif
    return mapped;
}

CLMMutex* CHandleFactory::GetHandleMutex(const void* handle) const {
    auto* pair = m_mutexes.FindHandle(handle);
    return pair ? pair->item : nullptr;
}

void* CHandleFactory::GetMutexHandle(const CLMMutex* mutex) const {
    auto* pair = m_mutexes.FindItem(mutex);
    return pair ? pair->handle.load(std::memory_order_acquire) : nullptr;
}

#if LM_RT_REGISTRY_SIGNALS
HANDLE_SIGNAL* CHandleFactory::GetHandleSignal(const void* handle) const {
    auto* pair = m_signals.FindHandle(handle);
    return pair ? pair->item : nullptr;
}
#endif
