// The library's handle registry: every handle is a CGiGEVisionManager with its
// own recursive mutex. Made by the first create call, kept until the process ends.
#ifndef LM_GEV_CGIGEVISIONHANDLEFACTORY_H
#define LM_GEV_CGIGEVISIONHANDLEFACTORY_H

#include <atomic>

#include "CHandleFactory.h"

class CGiGEVisionManager;

class CGigEVisionHandleFactory : public CHandleFactory {
public:
    static CGigEVisionHandleFactory* CreateFactory();
    static CGigEVisionHandleFactory* GetFactory();
    // Registers a manager made and initialised by the caller and gives its handle;
    // null when it could not be registered (the caller still owns it then).
    static void* AdoptHandle(CGiGEVisionManager* manager);
    // Unregisters a registered handle and deletes its manager; the handle is refused
    // from then on. Anything else is left alone.
    static void DestroyHandle(void* handle);

private:
    static std::atomic<CGigEVisionHandleFactory*> m_pcHandleFactory;
};

#endif
