#include <memory>
#include <new>

#include "LmCamCtrl.h"

namespace LmCamCtrl {

namespace {
// Stands in a slot while its device is being destroyed outside the lock: the slot is not free
// for a new device, and a second destroy of the same device does not find it.
CLmDeviceProxy s_releasing;
}  // namespace

CTlFactory CTlFactory::m_sTLinstance;

CTlFactory& CTlFactory::GetInstance() { return m_sTLinstance; }

CTlFactory::CTlFactory() : m_pProxies(new (std::nothrow) CLmDeviceProxy*[kMaxDevices]()) {}

// At process exit every live device closes and gives back its camera handle.
CTlFactory::~CTlFactory() {
    GenApi::AutoLock lock(m_lock);
    if (!m_pProxies) return;
    for (unsigned int i = 0; i < kMaxDevices; ++i)
        if (m_pProxies[i] != &s_releasing) delete m_pProxies[i];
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
    if (!pDevice) return static_cast<int>(LM_E_PARAMETER);
    unsigned int slot = kMaxDevices;
    CLmDeviceProxy* proxy = nullptr;
    {
        GenApi::AutoLock lock(m_lock);
        if (!m_pProxies) return static_cast<int>(LM_E_PARAMETER);
        for (unsigned int i = 0; i < kMaxDevices && !proxy; ++i) {
            if (m_pProxies[i] && m_pProxies[i]->Device() == pDevice) {
                slot = i;
                proxy = m_pProxies[i];
                m_pProxies[i] = &s_releasing;
            }
        }
    }
    if (!proxy) return static_cast<int>(LM_E_PARAMETER);

    // The camera handle goes first, without the lock: its release joins the handle's threads,
    // whose callbacks may call into the factory. A device whose handle is refused (a destroy
    // from one of the handle's own callbacks) stays whole and in the table.
    int refused = 0;
    if (auto* gige = dynamic_cast<CLmGigEDevice*>(pDevice))
        refused = gige->ReleaseHandle();
    else if (auto* usb = dynamic_cast<CLmUsb3VDevice*>(pDevice))
        refused = usb->ReleaseHandle();

    std::unique_ptr<CLmDeviceProxy> gone(refused == 0 ? proxy : nullptr);
    GenApi::AutoLock lock(m_lock);
    if (m_pProxies) m_pProxies[slot] = refused == 0 ? nullptr : proxy;
    return refused;
}

bool CTlFactory::IsDeviceAccessible(const _LM_CC_DEVICE_INFO_& stDevInfo) {
    _LM_CC_DEVICE_INFO_ copy = stDevInfo;
    return LM_CC_IsDeviceAccessible(&copy, LM_CC_ACCESS_EXCLUSIVE) != 0;
}

unsigned int CTlFactory::GetSDKVersion() { return LM_CC_GetSDKVersion(); }

int CTlFactory::EnumerateTls() { return LM_CC_EnumerateTls(); }

}  // namespace LmCamCtrl
