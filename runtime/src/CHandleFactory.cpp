#include "CHandleFactory.h"

#include <new>

CLMMutex CHandleFactory::m_xFactory;

void* CHandleFactory::NewHandle() {
    // The count is spread over the word and mixed with this registry's address, so that a
    // handle looks like no small number and the three libraries' handles differ; both steps
    // are one-to-one, so values repeat only when the count does.
    constexpr uintptr_t kSpread = static_cast<uintptr_t>(0x9E3779B97F4A7C15ull);  // odd
    const uintptr_t salt = reinterpret_cast<uintptr_t>(this);
    for (;;) {
        void* handle = reinterpret_cast<void*>((++m_nIssued * kSpread) ^ salt);
        // After the count came round, a value still in use is passed over.
        if (handle && !m_mutexes.FindHandle(handle)
#if LM_RT_REGISTRY_SIGNALS
            && !m_signals.FindHandle(handle)
#endif
        )
            return handle;
    }
}

bool CHandleFactory::MapHandleMutex(void* handle, void* object) {
    if (!handle) return false;
    if (auto* free = m_mutexes.FirstFree()) {
        free->object.store(object, std::memory_order_relaxed);
        free->handle.store(handle, std::memory_order_release);
    } else if (CLMMutex* mutex = new (std::nothrow) CLMMutex) {
        if (!m_mutexes.Append(handle, object, mutex)) delete mutex;
    }
    // A handle left without a mutex answers LM_E_HANDLE to every call.
#if LM_RT_REGISTRY_SIGNALS
    if (auto* free = m_signals.FirstFree()) {
        free->item->nQuit.store(0);
        free->item->nClosing.store(0);
        free->object.store(object, std::memory_order_relaxed);
        free->handle.store(handle, std::memory_order_release);
    } else if (HANDLE_SIGNAL* signal = new (std::nothrow) HANDLE_SIGNAL) {
        if (!m_signals.Append(handle, object, signal)) delete signal;
    }
#endif
    return GetHandleMutex(handle) != nullptr;
}

void* CHandleFactory::UnmapHandleMutex(void* handle) {
    if (!handle) return nullptr;
    void* object = nullptr;
    if (auto* pair = m_mutexes.FindHandle(handle)) {
        object = pair->object.load(std::memory_order_relaxed);
        pair->handle.store(nullptr, std::memory_order_release);
    }
#if LM_RT_REGISTRY_SIGNALS
    if (auto* pair = m_signals.FindHandle(handle)) pair->handle.store(nullptr, std::memory_order_release);
#endif
    return object;
}

CLMMutex* CHandleFactory::GetHandleMutex(const void* handle) const {
    auto* pair = m_mutexes.FindHandle(handle);
    return pair ? pair->item : nullptr;
}

void* CHandleFactory::GetMutexHandle(const CLMMutex* mutex) const {
    auto* pair = m_mutexes.FindItem(mutex);
    return pair ? pair->handle.load(std::memory_order_acquire) : nullptr;
}

void* CHandleFactory::GetHandleObject(const CLMMutex* mutex, const void* handle) const {
    auto* pair = m_mutexes.FindItem(mutex);
    if (!handle || !pair || pair->handle.load(std::memory_order_acquire) != handle) return nullptr;
    return pair->object.load(std::memory_order_relaxed);
}

#if LM_RT_REGISTRY_SIGNALS
HANDLE_SIGNAL* CHandleFactory::GetHandleSignal(const void* handle) const {
    auto* pair = m_signals.FindHandle(handle);
    return pair ? pair->item : nullptr;
}
#endif
