// Process-wide registry singleton: made by the first create call, deleted at process exit.
#ifndef CMYHANDLEFACTORY_H
#define CMYHANDLEFACTORY_H

#include <atomic>
#include <mutex>
#include <new>
#include <utility>

#include "CHandleFactory.h"

class CMyHandleFactory : public CHandleFactory {
public:
    // The singleton, made on first use; null when it cannot be allocated.
    static CMyHandleFactory* CreateFactory();
    // The singleton or null; takes no lock.
    static CMyHandleFactory* GetFactory();

    // The handle of a new, registered T, or null when it cannot be allocated or registered.
    template <class T, class... Args>
    void* CreateHandle(Args&&... args) {
        std::lock_guard<CLMMutex> lock(m_xFactory);
        T* object = new (std::nothrow) T(std::forward<Args>(args)...);
        if (!object) return nullptr;
        void* handle = NewHandle();
        if (MapHandleMutex(handle, object)) return handle;
        UnmapHandleMutex(handle);
        delete object;
        return nullptr;
    }

    // Registers an object made and initialised by the caller, so that no other thread can reach
    // it half made, and gives its new handle. Null when it could not be registered; the caller
    // still owns the object then.
    template <class T>
    void* AdoptHandle(T* object) {
        std::lock_guard<CLMMutex> lock(m_xFactory);
        if (!object) return nullptr;
        void* handle = NewHandle();
        if (MapHandleMutex(handle, object)) return handle;
        UnmapHandleMutex(handle);
        return nullptr;
    }

    // Unregisters a registered handle and deletes its object; the handle is refused from then
    // on. Anything else (null, a handle a racing destroy already took) is left alone.
    template <class T>
    void DestroyHandle(void* handle) {
        std::lock_guard<CLMMutex> lock(m_xFactory);
        delete static_cast<T*>(UnmapHandleMutex(handle));
    }

    class CGarbo {
    public:
        ~CGarbo();
    };

private:
    static std::atomic<CMyHandleFactory*> m_pcHandleFactory;
    static CGarbo m_cgCarbo;
};

#endif
