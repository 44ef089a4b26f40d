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
    static CGiGEVisionManager* CreateHandle();
    static void DestroyHandle(CGiGEVisionManager* handle);

private:
    static std::atomic<CGigEVisionHandleFactory*> m_pcHandleFactory;
};

#endif
