// Handle-bound exports of libLmGevLink. Each runs the one guard (registry
// lookup, handle mutex, re-check) and forwards one call to the manager.
#include <utility>

#include "CGiGEVisionManager.h"
#include "CGigEVisionHandleFactory.h"
#include "CHandleLock.h"
#include "GevResult.h"
#include "LmGevLink.h"

using namespace lmgev;

namespace {

template <class Call>
uint32_t Guarded(void* handle, Call&& call) {
    return LmGuardedCall<CGiGEVisionManager>(CGigEVisionHandleFactory::GetFactory(), handle,
                                             std::forward<Call>(call));
}

uint32_t CreateHandle(void** handle, int32_t withLog) {
    if (!handle) return kErrParameter;
    if (!CGigEVisionHandleFactory::CreateFactory()) return kErrResource;
    CGiGEVisionManager* manager = CGigEVisionHandleFactory::CreateHandle();
    if (!manager) return kErrHandle;
    const uint32_t r = Guarded(manager, [&](CGiGEVisionManager* m) { return m->Init(withLog); });
    // A manager whose initialisation failed has released what it made; it is
    // never handed out, and freed at once.
    if (r == kOk) *handle = manager;
    else CGigEVisionHandleFactory::DestroyHandle(manager);
    return r;
}

}  // namespace

extern "C" {

uint32_t LM_GEV_CreateHandle(void** handle) { return CreateHandle(handle, 1); }
uint32_t LM_GEV_CreateHandleWithoutLog(void** handle) { return CreateHandle(handle, 0); }

uint32_t LM_GEV_DestroyHandle(void* h) {
    return Guarded(h, [](CGiGEVisionManager* m) {
        m->DeInit();
        CGigEVisionHandleFactory::DestroyHandle(m);
        return kOk;
    });
}

uint32_t LM_GEV_ConnectDevice(void* h, _LM_IP_INFO_* ipInfo, uint32_t accessMode, uint16_t switchoverKey) {
    return Guarded(h, [&](CGiGEVisionManager* m) {
        return m->GiGEVision_ConnectDevice(ipInfo, accessMode, switchoverKey);
    });
}

uint32_t LM_GEV_DisConnectDevice(void* h) {
    return Guarded(h, [](CGiGEVisionManager* m) { return m->GiGEVision_DisConnectDevice(); });
}

uint32_t LM_GEV_RegisterExceptionCallBack(void* h, void (*callback)(uint32_t, void*), void* user) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->RegisterExceptionCallBack(callback, user); });
}

uint32_t LM_GEV_ReadReg(void* h, void* buffer, int64_t address, int64_t length) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->ReadReg(buffer, address, length); });
}

uint32_t LM_GEV_WriteReg(void* h, const void* buffer, int64_t address, int64_t length) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->WriteReg(buffer, address, length); });
}

uint32_t LM_GEV_ReadMem(void* h, void* buffer, int64_t address, int64_t length) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->ReadMem(buffer, address, length); });
}

uint32_t LM_GEV_WriteMem(void* h, const void* buffer, int64_t address, int64_t length) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->WriteMem(buffer, address, length); });
}

uint32_t LM_GEV_SetGvcpTimeout(void* h, uint32_t ms) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->SetGvcpTimeout(ms); });
}

uint32_t LM_GEV_CustomSendGVCPCommand(void* h, void* command, uint32_t length, void* ack, uint32_t ackSize,
                                      uint32_t* ackLength) {
    return Guarded(h, [&](CGiGEVisionManager* m) {
        return m->CustomSendGVCPCommand(command, length, ack, ackSize, ackLength);
    });
}

uint32_t LM_GEV_ForceIp(void* h, uint16_t macHigh, uint32_t macLow, uint32_t ip, uint32_t mask, uint32_t gateway,
                        uint32_t hostIp, uint32_t /*currentIp*/) {
    return Guarded(h, [&](CGiGEVisionManager* m) {
        return m->GiGEVision_ForceIp(macHigh, macLow, ip, mask, gateway, hostIp);
    });
}

uint32_t LM_GEV_LocalUpgrade(void* h, const void* path) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->LocalUpgrade(path); });
}

uint32_t LM_GEV_GetUpgradeProcess(void* h, uint32_t* percent) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->GetUpgradeProcess(percent); });
}

}  // extern "C"
