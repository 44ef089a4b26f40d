/*
 * Keeps one process-wide factory. CreateFactory builds it under a mutex and publishes it with
 * release ordering, so lock-free GetFactory readers see it fully built. A static CGarbo deletes it
 * at exit.
 */
#include "CMyHandleFactory.h"

std::atomic<CMyHandleFactory*> CMyHandleFactory::m_pcHandleFactory{nullptr};
CMyHandleFactory::CGarbo CMyHandleFactory::m_cgCarbo;

CMyHandleFactory* CMyHandleFactory::CreateFactory() {
    std::lock_guard<CLMMutex> lock(m_xFactory);
    CMyHandleFactory* factory = m_pcHandleFactory.load(std::memory_order_acquire);
    if (!factory) {
        factory = new (std::nothrow) CMyHandleFactory;
        m_pcHandleFactory.store(factory, std::memory_order_release);
    }
    return factory;
}

CMyHandleFactory* CMyHandleFactory::GetFactory() { return m_pcHandleFactory.load(std::memory_order_acquire); }

CMyHandleFactory::CGarbo::~CGarbo() {
    delete m_pcHandleFactory.exchange(nullptr);
}
