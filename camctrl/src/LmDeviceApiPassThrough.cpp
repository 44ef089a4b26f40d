// Exported calls whose preconditions go beyond the common feature precondition: they refuse by
// transport type and grabbing state before the node map or the adapter is reached.
#include "CCamCtrlGuard.h"
#include "CGigEDevice.h"
#include "CLmXmlParse.h"
#include "CUsb3Device.h"
#include "LmDeviceApi.h"

namespace {

// GigE only; the transports the library does not serve and unknown types answer as usual.
uint32_t OtherTransportCode(uint32_t type) {
    // Example: a USB3 handle asking for a GigE-only call gets LM_E_SUPPORT, while a type matching
    // none of the four named transports gets LM_E_PARAMETER.
    switch (type) {
        case LM_CC_1394_DEVICE:
        case LM_CC_USB3_DEVICE:
        case LM_CC_CL_DEVICE:
            return LM_E_SUPPORT;
        default:
            return LM_E_PARAMETER;
    }
}

// GigE only: the GigE adapter's operation, or the code for another transport.
template <class Op>
uint32_t GigEOnly(CInterfaceManager* m, Op&& op) {
    // The transport check runs before WithGigE, so no non-GigE handle reaches WithGigE through
    // this helper.
    const uint32_t type = m->DeviceInfo().nTLayerType;
    if (type != LM_CC_GIGE_DEVICE) return OtherTransportCode(type);
    return m->WithGigE(op);
}

// Upper bound for nMaxResendPercent in LM_GIGE_SetResend: 100 passes, while 101 is refused with
// LM_E_PARAMETER before the guard runs.
constexpr unsigned int kMaxResendPercent = 100;

// USB3 only: the debug transfers of the control endpoint.
uint32_t DebugTransfer(CInterfaceManager* m, bool write, int request, char* buffer, uint32_t length) {
    // The null buffer is refused before the transport is looked at, so a GigE handle with a null
    // buffer gets LM_E_PARAMETER, not LM_E_SUPPORT.
    if (!buffer) return LM_E_PARAMETER;
    switch (m->DeviceInfo().nTLayerType) {
        case LM_CC_USB3_DEVICE:
            return m->WithUsb3([&](CUsb3Device* u) {
                // The write flag picks the direction; request, buffer and length go to the USB3
                // object unchanged.
                return write ? u->WriteDebugInfo(request, buffer, length) : u->ReadDebugInfo(request, buffer, length);
            });
        case LM_CC_GIGE_DEVICE:
        case LM_CC_1394_DEVICE:
        case LM_CC_CL_DEVICE:
            return LM_E_SUPPORT;
        default:
            return LM_E_PARAMETER;
    }
}

}  // namespace

extern "C" {

// Checks run in this order: transport, grabbing, then node map. A USB3 handle gets LM_E_SUPPORT
// even while grabbing, and a streaming GigE handle gets LM_E_CALLORDER.
LM_CC_API int LM_GIGE_SetGevSCPSPacketSize(void* handle, unsigned int nPacketSize) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) -> uint32_t {
        const uint32_t type = m->DeviceInfo().nTLayerType;
        if (type != LM_CC_GIGE_DEVICE) return OtherTransportCode(type);
        if (m->IsGrabbing()) return LM_E_CALLORDER;
        return m->WithNodeMap([&](CLmXmlParse* x) { return x->SetIntValue("GevSCPSPacketSize", nPacketSize); });
    });
}

LM_CC_API int LM_GIGE_GetGevSCDA(void* handle, unsigned int* pnIp) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) -> uint32_t {
        if (!pnIp) return LM_E_PARAMETER;
        // The reverse of the packet-size rule: the destination address is read only while
        // grabbing, and an idle handle gets LM_E_CALLORDER.
        if (!m->IsGrabbing()) return LM_E_CALLORDER;
        return m->WithNodeMap([&](CLmXmlParse* x) { return x->XML_GetIntCurrent("GevSCDA", pnIp); });
    });
}

LM_CC_API int LM_CC_ReadDebugInfo(void* handle, int nRequest, char* pBuffer, unsigned int nLength) {
    return CCamCtrlGuard::Guarded(
        handle, [&](CInterfaceManager* m) { return DebugTransfer(m, false, nRequest, pBuffer, nLength); });
}

LM_CC_API int LM_CC_WriteDebugInfo(void* handle, int nRequest, char* pBuffer, unsigned int nLength) {
    return CCamCtrlGuard::Guarded(
        handle, [&](CInterfaceManager* m) { return DebugTransfer(m, true, nRequest, pBuffer, nLength); });
}

LM_CC_API int LM_GIGE_SetResend(void* handle, int bEnable, unsigned int nMaxResendPercent, unsigned int nResendTimeout) {
    if (nMaxResendPercent > kMaxResendPercent) return static_cast<int>(LM_E_PARAMETER);
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) -> uint32_t {
        // Any non-GigE type, known or not, gets LM_E_SUPPORT here instead of the split made by
        // OtherTransportCode.
        if (m->DeviceInfo().nTLayerType != LM_CC_GIGE_DEVICE) return LM_E_SUPPORT;
        // Resend needs an open device that is not streaming; failing either condition gives
        // LM_E_CALLORDER.
        if (m->IsGrabbing() || !m->IsOpened()) return LM_E_CALLORDER;
        return m->WithGigE(
            [&](CGigEDevice* g) { return g->SetResendEnable(bEnable, nMaxResendPercent, nResendTimeout); });
    });
}

LM_CC_API int LM_GIGE_GetNetTransInfo(void* handle, _LM_NETTRANS_INFO_* pstInfo) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) -> uint32_t {
        if (!pstInfo) return LM_E_PARAMETER;
        // No transport check comes before WithGigE here, so a non-GigE handle gets whatever
        // WithGigE answers.
        return m->WithGigE([&](CGigEDevice* g) { return g->GetNetTransInfo(pstInfo); });
    });
}

LM_CC_API int LM_CC_GetAllMatchInfo(void* handle, _LM_ALL_MATCH_INFO_* pstInfo) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) -> uint32_t {
        if (!pstInfo) return LM_E_PARAMETER;
        return m->WithAdapter([&](auto* adapter) { return adapter->GetAllMatchInfo(pstInfo); });
    });
}

// The adapter's result comes back in the same int as the guard's refusal codes.
LM_CC_API int LM_CC_GetOptimalPacketSize(void* handle) {
    return CCamCtrlGuard::Guarded(
        handle, [&](CInterfaceManager* m) { return GigEOnly(m, [](CGigEDevice* g) { return g->GetOptimalPacketSize(); }); });
}

// A truth value: every refusal, the guard's included, reads as "not working".
LM_CC_API int LM_CC_IsDriverWorking(void* handle) {
    // Starts at 0 and is set only inside the GigE branch, so a closed or non-GigE device also
    // reads as not working.
    int working = 0;
    CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) -> uint32_t {
        if (!m->IsOpened() || m->DeviceInfo().nTLayerType != LM_CC_GIGE_DEVICE) return LM_OK;
        m->WithGigE([&](CGigEDevice* g) {
            working = g->IsDriverWorking() ? 1 : 0;
            return LM_OK;
        });
        return LM_OK;
    });
    return working;
}

LM_CC_API int LM_CC_SetThrowAbnormalImage(void* handle, int bOn) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) -> uint32_t {
        // The open check comes first, so an unopened USB3 handle gets LM_E_CALLORDER rather than
        // LM_E_SUPPORT.
        if (!m->IsOpened()) return LM_E_CALLORDER;
        return GigEOnly(m, [&](CGigEDevice* g) { return g->SetThrowAbnormalImage(bOn); });
    });
}

LM_CC_API int LM_CC_RegisterEventCallBack(void* handle, LM_CC_EventCallBack cbEvent, void* pUser) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) {
        // This layer does not require an open device for registration; only the transport decides
        // between the GigE call and OtherTransportCode.
        return GigEOnly(m, [&](CGigEDevice* g) { return g->RegisterEventCallBack(cbEvent, pUser); });
    });
}

}  // extern "C"
