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

    // A new, registered T, or null when it cannot be allocated.
    template <class T, class... Args>
    T* CreateHandle(Args&&... args) {
        std::lock_guard<CLMMutex> lock(m_xFactory);
        T* object = new (std::nothrow) T(std::forward<Args>(args)...);
        if (object) MapHandleMutex(object);
        return object;
    }

    // Registers an object made and initialised by the caller, so that no other thread can reach
    // it half made. False when it could not be registered; the caller still owns it then.
    template <class T>
    bool AdoptHandle(T* object) {
        std::lock_guard<CLMMutex> lock(m_xFactory);
        if (!object) return false;
        if (MapHandleMutex(object)) return true;
        UnmapHandleMutex(object);
        return false;
    }

    // Unregisters and destroys a registered handle, whose address is never given out again;
    // anything else (null, a handle a racing destroy already took) is left alone.
    template <class T>
    void DestroyHandle(T* handle) {
        std::lock_guard<CLMMutex> lock(m_xFactory);
        if (UnmapHandleMutex(handle)) RetireHandle(handle);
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
