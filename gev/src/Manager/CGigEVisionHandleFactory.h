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
    // Registers a manager made and initialised by the caller; false when it
    // could not be registered (the caller still owns it then).
    static bool AdoptHandle(CGiGEVisionManager* handle);
    // Unregisters and destroys a registered manager, whose address is never given out
    // again; anything else is left alone.
    static void DestroyHandle(CGiGEVisionManager* handle);

private:
    static std::atomic<CGigEVisionHandleFactory*> m_pcHandleFactory;
};

#endif
