// Handle-bound exports of libLmGevLink. Each runs the one guard (registry
// lookup, handle mutex, re-check) and forwards one call to the manager.
#include <new>
#include <utility>

#include "CGiGEVisionManager.h"
#include "CGigEVisionHandleFactory.h"
#include "CHandleLock.h"
#include "GevResult.h"
#include "LmGevLink.h"

using namespace lmgev;

namespace {

// Every handle export passes through here. The factory may still be null if no handle was ever
// created, and LmGuardedCall receives it as it is.
template <class Call>
uint32_t Guarded(void* handle, Call&& call) {
    return LmGuardedCall<CGiGEVisionManager>(CGigEVisionHandleFactory::GetFactory(), handle,
                                             std::forward<Call>(call));
}

// Makes, initialises and registers one manager. *handle is written only on full success, so a
// failed call leaves the caller's variable untouched.
uint32_t CreateHandle(void** handle, int32_t withLog) {
    if (!handle) return kErrParameter;
    // The factory is created lazily by the first handle; if that allocation fails, nothing else is
    // attempted.
    if (!CGigEVisionHandleFactory::CreateFactory()) return kErrResource;
    // Registered only once initialised: no call can reach a half-made object.
    CGiGEVisionManager* manager = new (std::nothrow) CGiGEVisionManager;
    // An allocation failure here is reported as kErrHandle, not as kErrResource.
    if (!manager) return kErrHandle;
    uint32_t r = manager->Init(withLog);
    void* registered = r == kOk ? CGigEVisionHandleFactory::AdoptHandle(manager) : nullptr;
    // Init succeeded but registration failed, so DeInit undoes what Init set up before the manager
    // is deleted below.
    if (r == kOk && !registered) {
        manager->DeInit();
        r = kErrHandle;
    }
    if (r == kOk) *handle = registered;
    else delete manager;  // released what it made; never seen by anyone
    return r;
}

// The guard still runs, so an unknown handle gets the guard's error while a valid one gets
// kErrSupport.
uint32_t Unsupported(void* handle) {
    return Guarded(handle, [](CGiGEVisionManager*) { return kErrSupport; });
}

}  // namespace

extern "C" {

// The two create exports differ only in the flag passed to Init: 1 here, 0 in the version without
// a log.
uint32_t LM_GEV_CreateHandle(void** handle) { return CreateHandle(handle, 1); }
uint32_t LM_GEV_CreateHandleWithoutLog(void** handle) { return CreateHandle(handle, 0); }

uint32_t LM_GEV_DestroyHandle(void* h) {
    // DestroyHandle deletes the manager while this lambda is still running inside the guard, so
    // nothing after that line may touch m; DeInit has to run first, on the live manager.
    return Guarded(h, [h](CGiGEVisionManager* m) {
        m->DeInit();  // ends frame calls still waiting on other threads first
        CGigEVisionHandleFactory::DestroyHandle(h);
        return kOk;
    });
}

// Arguments are passed through as given; any checks on pointers, addresses and lengths are left to
// the manager.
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

// The last parameter is ignored; the manager gets hostIp and the other five values.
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

uint32_t LM_GEV_GetGenICamXML(void* h, uint8_t* buffer, uint32_t size, uint32_t* length) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->GiGEVision_GetGenICamXML(buffer, size, length); });
}

uint32_t LM_GEV_GetGenICamZip(void* h, uint8_t* buffer, uint32_t size, uint32_t* length) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->GiGEVision_GetGenICamZip(buffer, size, length); });
}

uint32_t LM_GEV_GetGenICamXMLSize(void* h, uint32_t* size) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->GiGEVision_GetGenICamXMLSize(size); });
}

uint32_t LM_GEV_IsDriverWorking(void* h) {
    const uint32_t r = Guarded(h, [](CGiGEVisionManager* m) { return m->IsDriverWorking(); });
    // Only kErrHandle is rewritten: an unregistered handle reads as 0, while other guard errors
    // and the manager's own result pass through unchanged.
    return r == kErrHandle ? 0 : r;
}

uint32_t LM_GEV_GetNetTransMode(void* h, _NET_TRANS_MODE_* mode) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->GiGEVision_GetNetTransMode(mode); });
}

uint32_t LM_GEV_SetNetTransMode(void* h, _NET_TRANS_MODE_ mode) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->GiGEVision_SetNetTransMode(mode); });
}

uint32_t LM_GEV_StartAcquisition(void* h) {
    return Guarded(h, [](CGiGEVisionManager* m) { return m->GiGEVision_StartAcquisition(); });
}

uint32_t LM_GEV_StopAcquisition(void* h) {
    return Guarded(h, [](CGiGEVisionManager* m) { return m->GiGEVision_StopAcquisition(); });
}

// Checked like every call but run without the handle mutex, so that stop,
// disconnect and destroy can end a wait in progress. The call is counted while
// the mutex is held: a destroy (which holds it and waits for the count to fall
// to zero) either sees this call or is seen by it.
uint32_t LM_GEV_GetOneFrameTimeout(void* h, uint8_t* buffer, uint32_t size, _LM_IMAGE_INFO_* info, int32_t timeoutMs) {
    // The manager pointer is carried out of the guard so that the frame wait itself runs after the
    // handle mutex is released.
    CGiGEVisionManager* manager = nullptr;
    const uint32_t r = Guarded(h, [&](CGiGEVisionManager* m) {
        m->EnterFrameCall();
        manager = m;
        return kOk;
    });
    // If the guard failed, EnterFrameCall never ran, so this return needs no LeaveFrameCall.
    if (r != kOk) return r;
    const uint32_t result = manager->GetOneFrameTimeout(buffer, size, info, timeoutMs);
    // Each call that got past the guard must reach this line exactly once; an early return between
    // the two calls would leave the count raised and a destroy waiting on it.
    manager->LeaveFrameCall();
    return result;
}

uint32_t LM_GEV_SetImageNodeNum(void* h, uint32_t count) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->SetImageNodeNum(count); });
}

uint32_t LM_GEV_SetThrowAbnormalImage(void* h, int32_t on) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->SetThrowAbnormalImage(on); });
}

uint32_t LM_GEV_SetResendEnable(void* h, int32_t enable, uint32_t percent, uint32_t timeoutMs) {
    return Guarded(h, [&](CGiGEVisionManager* m) {
        // Any nonzero enable value becomes true.
        return m->GiGEVision_SetResendEnable(enable != 0, percent, timeoutMs);
    });
}

uint32_t LM_GEV_GetOptimalPacketSize(void* h) {
    return Guarded(h, [](CGiGEVisionManager* m) { return m->GiGEVision_GetOptimalPacketSize(); });
}

uint32_t LM_GEV_GetNetTransInfo(void* h, _LM_GIGE_NETTRANS_INFO_* info) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->GetNetTransInfo(info); });
}

uint32_t LM_GEV_RegisterEventCallBack(void* h, LmGevEventCallback callback, void* user) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->RegisterEventCallBack(callback, user); });
}

// The feature exports from here on reach the Shortcut wrappers, so before a node map exists they
// return kErrCallOrder, and GenICam failures come back as codes.
uint32_t LM_GEV_GetAcquisitionMode(void* h, _LM_ACQUISITION_MODE_* mode) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->GiGEVision_GetAcquisitionMode(mode); });
}

uint32_t LM_GEV_SetAcquisitionMode(void* h, _LM_ACQUISITION_MODE_ mode) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->GiGEVision_SetAcquisitionMode(mode); });
}

// The mode, stop and start steps of a single shot all run inside one guarded call, so no other
// guarded call on this handle runs between them.
uint32_t LM_GEV_SetSingleShot(void* h) {
    return Guarded(h, [](CGiGEVisionManager* m) { return m->SetSingleShot(); });
}

uint32_t LM_GEV_GetSensorResolution(void* h, _LM_IMAGE_INFO_* info) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->GiGEVision_GetSensorResolution(info); });
}

uint32_t LM_GEV_GetAOIInfo(void* h, _LM_AOI_INFO_* aoi) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->GiGEVision_GetAOIInfo(aoi); });
}

// The AOI is passed by value; the manager checks it against WidthMax and HeightMax before writing
// anything.
uint32_t LM_GEV_SetAOIInfo(void* h, _LM_AOI_INFO_ aoi) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->GiGEVision_SetAOIInfo(aoi); });
}

uint32_t LM_GEV_GetCurPixelFormat(void* h, uint32_t* format) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->GiGEVision_GetCurPixelFormat(format); });
}

uint32_t LM_GEV_SetCurPixelFormat(void* h, uint32_t format) {
    return Guarded(h, [&](CGiGEVisionManager* m) { return m->GiGEVision_SetCurPixelFormat(format); });
}

// Calls this library does not support: for a valid handle they change nothing.
uint32_t LM_GEV_RegisterImageCallBack(void* h, LmGevImageCallback, void*) { return Unsupported(h); }
uint32_t LM_GEV_RegisterCopyBuffer(void* h, uint8_t*, uint32_t, _LM_IMAGE_INFO_*) { return Unsupported(h); }
uint32_t LM_GEV_RegisterRecieveBuffer(void* h, uint8_t*, uint32_t, _LM_IMAGE_INFO_*) { return Unsupported(h); }
uint32_t LM_GEV_RegisterCopyCompleteCallback(void* h, LmGevUserCallback, void*) { return Unsupported(h); }
uint32_t LM_GEV_RegisterImageCompleteCallback(void* h, LmGevUserCallback, void*) { return Unsupported(h); }
uint32_t LM_GEV_StartAcquisitionByTimeout(void* h) { return Unsupported(h); }
uint32_t LM_GEV_GetOneFrame(void* h, uint8_t*, uint32_t, _LM_IMAGE_INFO_*) { return Unsupported(h); }
uint32_t LM_GEV_GetOneFrameCopy(void* h, uint8_t*, uint32_t, _LM_IMAGE_INFO_*) { return Unsupported(h); }
uint32_t LM_GEV_SetDataCopyEnable(void* h, uint32_t) { return Unsupported(h); }
uint32_t LM_GEV_SetCurFrameRate(void* h, uint32_t) { return Unsupported(h); }
// Unlike the other unsupported calls, this one also zeroes *rate, but only for a valid handle and
// a non-null pointer.
uint32_t LM_GEV_GetCurFrameRate(void* h, uint32_t* rate) {
    return Guarded(h, [&](CGiGEVisionManager*) {
        if (rate) *rate = 0;
        return kErrSupport;
    });
}

}  // extern "C"
