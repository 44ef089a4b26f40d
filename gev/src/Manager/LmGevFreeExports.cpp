// Exports of libLmGevLink that need no handle: versions, discovery objects,
// enumeration and the accessibility probe.
#include <mutex>
#include <new>
#include <shared_mutex>
#include <unordered_set>

#include "CGigEVisionGVCP.h"
#include "CNetUdp.h"
#include "GevResult.h"
#include "LmGevLink.h"

using namespace lmgev;

namespace {
constexpr uint32_t kSdkVersion = 0x01040009;
constexpr uint32_t kDriverVersion = 0x01040001;

// Net objects handed out and not yet destroyed: a second destroy, or a use
// after the destroy, finds nothing instead of freed memory. Calls on an object
// hold the lock shared, so a destroy waits for them to end.
std::shared_mutex g_netLock;
std::unordered_set<void*> g_netObjects;

template <class Call>
uint32_t WithNetObject(void* object, Call&& call) {
    std::shared_lock<std::shared_mutex> lock(g_netLock);
    if (!object) return kErrParameter;
    if (!g_netObjects.count(object)) return kErrHandle;
    return call(static_cast<CNetUdp*>(object));
}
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
    if (net) {
        std::unique_lock<std::shared_mutex> lock(g_netLock);
        try {
            g_netObjects.insert(net);
        } catch (...) {
            delete net;
            net = nullptr;
        }
    }
    return net;
}

uint32_t LM_GEV_DestroyNetObject(void* pNetObject) {
    if (!pNetObject) return kOk;
    std::unique_lock<std::shared_mutex> lock(g_netLock);
    if (g_netObjects.erase(pNetObject) == 0) return kErrHandle;
    delete static_cast<CNetUdp*>(pNetObject);
    return kOk;
}

// The count starts from zero whatever the caller left in it.
uint32_t LM_GEV_EnumDevice(void* pNetObject, int32_t* pnCount, _LM_DEVICE_INFO_* pstDevices, int32_t nMax) {
    if (pnCount) *pnCount = 0;
    return WithNetObject(pNetObject, [&](CNetUdp* net) {
        return CGigEVisionGVCP::GVCP_Discovery(net, pnCount, pstDevices, nMax);
    });
}

uint32_t LM_GEV_GetDeviceInfo(void* pNetObject, uint32_t nDevIp, _LM_DEVICE_INFO_* pstDevice) {
    return WithNetObject(pNetObject, [&](CNetUdp* net) {
        return CGigEVisionGVCP::GVCP_GetDevInfo(net, nDevIp, pstDevice);
    });
}

uint32_t LM_GEV_IsDeviceAccessible(uint32_t nHostIp, uint32_t nDevIp, uint32_t nAccessMode) {
    return CGigEVisionGVCP::GVCP_IsDeviceAccessible(nHostIp, nDevIp, nAccessMode);
}

}  // extern "C"
