// Registry that gives every live handle its own recursive mutex (and, in the camera-control
// library, a signal record). Mutexes and records stay with their pairs for the life of the
// registry, so a call that raced with a destroy can still lock the mutex it found and then see
// that the handle is gone. A handle is a value the registry counts out, not the address of its
// object: a destroyed object's memory goes back to the allocator while its handle keeps
// failing, whatever is made at that address later. Handles are only compared.
#ifndef CHANDLEFACTORY_H
#define CHANDLEFACTORY_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "CHandlePairList.h"
#include "CLMMutex.h"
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

    // Callers hold m_xFactory for these. NewHandle: a value that no live handle has and that
    // none of the handles made since it was last given out had; only after 2^N handles (N the
    // bits of a pointer) does a value come round again. Map: false when the handle was left
    // without a mutex. Unmap: the handle's object, or null when the handle was not mapped.
    void* NewHandle();
    bool MapHandleMutex(void* handle, void* object);
    void* UnmapHandleMutex(void* handle);

    // Lock-free lookups; a null handle or mutex gives null.
    CLMMutex* GetHandleMutex(const void* handle) const;
    void* GetMutexHandle(const CLMMutex* mutex) const;
    // The object of the handle, found through the handle's mutex: null unless the mutex still
    // belongs to that handle. Stable while the caller holds the mutex, since a handle is
    // destroyed only under it.
    void* GetHandleObject(const CLMMutex* mutex, const void* handle) const;
#if LM_RT_REGISTRY_SIGNALS
    HANDLE_SIGNAL* GetHandleSignal(const void* handle) const;
    size_t SignalPairCount() const { return m_signals.Count(); }
#endif
    size_t MutexPairCount() const { return m_mutexes.Count(); }

    // As if count more handles had been made (tests of the count coming round).
    void SkipHandles(uintptr_t count) { m_nIssued += count; }

    // Serialises creation of the registry and creation and destruction of handles.
    static CLMMutex m_xFactory;

private:
    uintptr_t m_nIssued = 0;  // handles made so far, modulo 2^N; under m_xFactory
    CHandlePairList<CLMMutex> m_mutexes;
#if LM_RT_REGISTRY_SIGNALS
    CHandlePairList<HANDLE_SIGNAL> m_signals;
#endif
};

#endif
