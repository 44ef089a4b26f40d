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

    // Unregisters, destroys and frees; null does nothing.
    template <class T>
    void DestroyHandle(T* handle) {
        std::lock_guard<CLMMutex> lock(m_xFactory);
        if (!handle) return;
        UnmapHandleMutex(handle);
        delete handle;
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
