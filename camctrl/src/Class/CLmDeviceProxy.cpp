/*
 * Owns at most one device object, chosen by the record's transport type; each Create first deletes
 * the previous one, and an unknown type or a failed allocation returns null.
 */
#include <new>

#include "LmCamCtrl.h"

namespace LmCamCtrl {

CLmDeviceProxy::~CLmDeviceProxy() { Destory(); }

ILmDevice* CLmDeviceProxy::Create(const _LM_CC_DEVICE_INFO_& stDevInfo) {
    Destory();
    switch (stDevInfo.nTLayerType) {
        case LM_CC_GIGE_DEVICE: m_pDevice = new (std::nothrow) CLmGigEDevice(stDevInfo); break;
        case LM_CC_USB3_DEVICE: m_pDevice = new (std::nothrow) CLmUsb3VDevice(stDevInfo); break;
        default: break;
    }
    return m_pDevice;
}

void CLmDeviceProxy::Destory() {
    delete m_pDevice;
    m_pDevice = nullptr;
}

}  // namespace LmCamCtrl
