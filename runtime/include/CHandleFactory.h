// Registry that gives every live handle its own recursive mutex (and, in the camera-control
// library, a signal record). Mutexes and records stay with their pairs for the life of the
// registry, so a call that raced with a destroy can still lock the mutex it found and then see
// that the handle is gone. Handles are only compared, never dereferenced.
#ifndef CHANDLEFACTORY_H
#define CHANDLEFACTORY_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "CHandlePairList.h"
#include "CLMMutex.h"
#include "CRetiredHandles.h"
#include "LmRuntimeVariant.h"

#if LM_RT_REGISTRY_SIGNALS
// Lets stop, close and destroy interrupt a frame wait that runs without the handle mutex.
struct HANDLE_SIGNAL {
    std::atomic<int32_t> nQuit;      // 1 while a stop, close or destroy is trying to get through
    CLMMutex busyMutex;              // held by stop, close and destroy; a frame wait passes through it
    std::atomic<int32_t> nClosing;   // 1 during a stop, close or destroy; conversion is refused
    CLMMutex flagMutex;              // guards nClosing
    HANDLE_SIGNAL() : nQuit(0), nClosing(0) {}
};
#endif

class CHandleFactory {
public:
    CHandleFactory() = default;
#if LM_RT_REGISTRY_VIRTUAL_DTOR
    virtual ~CHandleFactory() = default;
#else
    ~CHandleFactory() = default;
#endif
    CHandleFactory(const CHandleFactory&) = delete;
    CHandleFactory& operator=(const CHandleFactory&) = delete;

    // Callers hold m_xFactory for these two. Map: false when the handle was left without a
    // mutex. Unmap: false when the handle was not mapped.
    bool MapHandleMutex(void* handle);
    bool UnmapHandleMutex(void* handle);

    // Lock-free lookups; a null handle or mutex gives null.
    CLMMutex* GetHandleMutex(const void* handle) const;
    void* GetMutexHandle(const CLMMutex* mutex) const;
#if LM_RT_REGISTRY_SIGNALS
    HANDLE_SIGNAL* GetHandleSignal(const void* handle) const;
    size_t SignalPairCount() const { return m_signals.Count(); }
#endif
    size_t MutexPairCount() const { return m_mutexes.Count(); }

    // Destroys an unmapped handle's object but keeps its address out of reuse for the life of
    // the registry; callers hold m_xFactory.
    template <class T>
    void RetireHandle(T* object) {
        m_retired.Retire(object);
    }
    size_t RetiredCount() const { return m_retired.Count(); }

    // Serialises creation of the registry and creation and destruction of handles.
    static CLMMutex m_xFactory;

private:
    CRetiredHandles m_retired;
    CHandlePairList<CLMMutex> m_mutexes;
#if LM_RT_REGISTRY_SIGNALS
    CHandlePairList<HANDLE_SIGNAL> m_signals;
#endif
};

#endif
