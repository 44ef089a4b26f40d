#include <new>

#include "LmCamCtrl.h"

namespace LmCamCtrl {

CTlFactory CTlFactory::m_sTLinstance;

CTlFactory& CTlFactory::GetInstance() { return m_sTLinstance; }

CTlFactory::CTlFactory() : m_pProxies(new (std::nothrow) CLmDeviceProxy*[kMaxDevices]()) {}

// At process exit every live device closes and gives back its camera handle.
CTlFactory::~CTlFactory() {
    GenApi::AutoLock lock(m_lock);
    if (!m_pProxies) return;
    for (unsigned int i = 0; i < kMaxDevices; ++i) delete m_pProxies[i];
    delete[] m_pProxies;
    m_pProxies = nullptr;
}

int CTlFactory::EnumDevices(unsigned int nTLayerType, _LM_CC_DEVICE_INFO_LIST_& stDevList) {
    return LM_CC_EnumDevices(nTLayerType, &stDevList);
}

ILmDevice* CTlFactory::CreateDevice(const _LM_CC_DEVICE_INFO_& stDevInfo) {
    GenApi::AutoLock lock(m_lock);
    if (!m_pProxies) return nullptr;
    for (unsigned int i = 0; i < kMaxDevices; ++i) {
        if (m_pProxies[i]) continue;
        CLmDeviceProxy* proxy = new (std::nothrow) CLmDeviceProxy;
        if (!proxy) return nullptr;
        ILmDevice* device = proxy->Create(stDevInfo);
        if (!device) {
            delete proxy;
            return nullptr;
        }
        m_pProxies[i] = proxy;
        return device;
    }
    return nullptr;
}

int CTlFactory::DestroyDevice(ILmDevice* pDevice) {
    GenApi::AutoLock lock(m_lock);
    if (!pDevice || !m_pProxies) return static_cast<int>(LM_E_PARAMETER);
    for (unsigned int i = 0; i < kMaxDevices; ++i) {
        if (m_pProxies[i] && m_pProxies[i]->Device() == pDevice) {
            // The camera handle goes first: a device whose handle is refused (a destroy from
            // one of the handle's own callbacks) stays whole and in the table.
            int refused = 0;
            if (auto* gige = dynamic_cast<CLmGigEDevice*>(pDevice))
                refused = gige->ReleaseHandle();
            else if (auto* usb = dynamic_cast<CLmUsb3VDevice*>(pDevice))
                refused = usb->ReleaseHandle();
            if (refused != 0) return refused;
            delete m_pProxies[i];
            m_pProxies[i] = nullptr;
            return 0;
        }
    }
    return static_cast<int>(LM_E_PARAMETER);
}

bool CTlFactory::IsDeviceAccessible(const _LM_CC_DEVICE_INFO_& stDevInfo) {
    _LM_CC_DEVICE_INFO_ copy = stDevInfo;
    return LM_CC_IsDeviceAccessible(&copy, LM_CC_ACCESS_EXCLUSIVE) != 0;
}

unsigned int CTlFactory::GetSDKVersion() { return LM_CC_GetSDKVersion(); }

int CTlFactory::EnumerateTls() { return LM_CC_EnumerateTls(); }

}  // namespace LmCamCtrl
