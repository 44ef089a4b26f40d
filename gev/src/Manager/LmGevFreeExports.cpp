// Exports of libLmGevLink that need no handle: versions, discovery objects,
// enumeration and the accessibility probe.
#include <new>

#include "CGigEVisionGVCP.h"
#include "CNetUdp.h"
#include "GevResult.h"
#include "LmGevLink.h"

using namespace lmgev;

namespace {
constexpr uint32_t kSdkVersion = 0x01040009;
constexpr uint32_t kDriverVersion = 0x01040001;
}  // namespace

extern "C" {

uint32_t LM_GEV_GetSDKVision(void) { return kSdkVersion; }
uint32_t LM_GEV_GetDriverVersion(void) { return kDriverVersion; }

void* LM_GEV_CreateNetObject(void) {
    CNetUdp* net = new (std::nothrow) CNetUdp;
    if (net && net->UDP_InitSocket(1, 0) != 0) {
        delete net;
        net = nullptr;
    }
    return net;
}

uint32_t LM_GEV_DestroyNetObject(void* pNetObject) {
    delete static_cast<CNetUdp*>(pNetObject);
    return kOk;
}

uint32_t LM_GEV_EnumDevice(void* pNetObject, int32_t* pnCount, _LM_DEVICE_INFO_* pstDevices, int32_t nMax) {
    return CGigEVisionGVCP::GVCP_Discovery(static_cast<CNetUdp*>(pNetObject), pnCount, pstDevices, nMax);
}

uint32_t LM_GEV_GetDeviceInfo(void* pNetObject, uint32_t nDevIp, _LM_DEVICE_INFO_* pstDevice) {
    return CGigEVisionGVCP::GVCP_GetDevInfo(static_cast<CNetUdp*>(pNetObject), nDevIp, pstDevice);
}

uint32_t LM_GEV_IsDeviceAccessible(uint32_t nHostIp, uint32_t nDevIp, uint32_t nAccessMode) {
    return CGigEVisionGVCP::GVCP_IsDeviceAccessible(nHostIp, nDevIp, nAccessMode);
}

}  // extern "C"
