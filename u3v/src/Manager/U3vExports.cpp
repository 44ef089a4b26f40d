// The library's exports: each is one guarded call on the handle's CManager.
#include <new>
#include <utility>

#include "CHandleLock.h"
#include "CMyHandleFactory.h"
#include "LmU3vLink.h"
#include "../BasicComponent/U3vResult.h"
#include "CManager.h"

using u3v::CManager;

namespace {

constexpr uint32_t kSdkVersion = 0x01020009;

// Looks the handle up, locks its mutex, checks it still belongs to the handle,
// runs the call, unlocks.
template <class Call>
uint32_t Guarded(void* handle, Call&& call) {
    return LmGuardedCall<CManager>(CMyHandleFactory::GetFactory(), handle, std::forward<Call>(call));
}

// The frame wait holds the handle mutex only to pass the handle's gate, so stop,
// disconnect and destroy can interrupt it and wait until it has left.
template <class Call>
uint32_t FrameWait(void* handle, Call&& call) {
    CManager* manager = nullptr;
    // Only the gate check runs under the handle mutex. A closed gate turns into LM_E_NODATA
    // without calling the wait.
    const uint32_t rc = Guarded(handle, [&](CManager* m) {
        if (!m->FrameWaitGate().Enter())
            return LM_E_NODATA;
        manager = m;
        return LM_OK;
    });
    if (rc != LM_OK)
        return rc;
    // Runs after the guard has unlocked. The manager stays alive meanwhile, because destroy goes
    // through DeInit, which closes the gate and waits for this wait to leave before anything is
    // freed.
    const uint32_t result = call(manager);
    // Pairs with the Enter above; a wait that never left would keep Close looping forever.
    manager->FrameWaitGate().Leave();
    return result;
}

uint32_t CreateHandle(void** out, bool ex, int withLog) {
    if (!out)
        return LM_E_PARAMETER;
    CMyHandleFactory* factory = CMyHandleFactory::CreateFactory();
    if (!factory)
        return LM_E_RESOURCE;
    // Registered only once initialised: no call can reach a half-made object.
    CManager* manager = new (std::nothrow) CManager;
    // The factory is created before the manager, and a failed allocation here reports LM_E_HANDLE.
    if (!manager)
        return LM_E_HANDLE;
    const uint32_t rc = ex ? manager->InitEx(withLog) : manager->Init();
    void* handle = rc == LM_OK ? factory->AdoptHandle(manager) : nullptr;
    // Whatever init returned, the caller gets LM_E_HANDLE. A failed init has already released what
    // it made, so DeInit is needed only when init succeeded but the factory would not adopt the
    // manager; the delete then runs the destructor, whose Release finds nothing left.
    if (!handle) {
        if (rc == LM_OK)
            manager->DeInit();
        delete manager;
        return LM_E_HANDLE;
    }
    *out = handle;
    return LM_OK;
}

}  // namespace

extern "C" {

LM_U3V_API uint32_t LM_U3V_GetSDKVersion(void) { return kSdkVersion; }
LM_U3V_API uint32_t LM_U3V_GetDriverVersion(void) { return CManager::GetDriverVersion(); }
LM_U3V_API uint32_t LM_U3V_EnumDevice(U3V_DEV_INFO_LIST_T* l) { return CManager::EnumDevice(l); }

// The non-Ex path calls Init, which always creates a log, so the withLog argument here goes
// unused.
LM_U3V_API uint32_t LM_U3V_CreateHandle(void** h) { return CreateHandle(h, false, 1); }
LM_U3V_API uint32_t LM_U3V_CreateHandleEx(void** h, int withLog) { return CreateHandle(h, true, withLog); }

LM_U3V_API uint32_t LM_U3V_DestroyHandle(void* h) {
    return Guarded(h, [h](CManager* m) {
        // DeInit runs first, so frame waits have left and the working objects are freed before the
        // factory destroys the handle.
        m->DeInit();
        CMyHandleFactory::GetFactory()->DestroyHandle<CManager>(h);
        return LM_OK;
    });
}

LM_U3V_API uint32_t LM_U3V_ConnectDevice(void* h, U3V_DEV_INFO_T* d) {
    return Guarded(h, [&](CManager* m) { return m->ConnectDevice(d); });
}
LM_U3V_API uint32_t LM_U3V_ConnectDeviceForUpgrade(void* h, U3V_DEV_INFO_T* d) {
    return Guarded(h, [&](CManager* m) { return m->ConnectDeviceForUpgrade(d); });
}
LM_U3V_API uint32_t LM_U3V_DisConnectDevice(void* h) {
    return Guarded(h, [](CManager* m) { return m->DisConnectDevice(); });
}
LM_U3V_API uint32_t LM_U3V_ReadMem(void* h, void* b, int64_t a, int64_t n) {
    return Guarded(h, [&](CManager* m) { return m->ReadMem(b, a, n); });
}
LM_U3V_API uint32_t LM_U3V_WriteMem(void* h, const void* b, int64_t a, int64_t n) {
    return Guarded(h, [&](CManager* m) { return m->WriteMem(b, a, n); });
}
LM_U3V_API uint32_t LM_U3V_GetGenICamXML(void* h, unsigned char* b, uint32_t s, uint32_t* n) {
    return Guarded(h, [&](CManager* m) { return m->GetGenICamXML(b, s, n); });
}
LM_U3V_API uint32_t LM_U3V_GetGenICamZIP(void* h, unsigned char* b, uint32_t s, uint32_t* n) {
    return Guarded(h, [&](CManager* m) { return m->GetGenICamZIP(b, s, n); });
}
LM_U3V_API uint32_t LM_U3V_StartAcquisition(void* h) {
    return Guarded(h, [](CManager* m) { return m->StartAcquisition(); });
}
LM_U3V_API uint32_t LM_U3V_StopAcquisition(void* h) {
    return Guarded(h, [](CManager* m) { return m->StopAcquisition(); });
}
LM_U3V_API uint32_t LM_U3V_SetImageNodeNum(void* h, uint32_t n) {
    return Guarded(h, [&](CManager* m) { return m->SetImageNodeNum(n); });
}
LM_U3V_API uint32_t LM_U3V_GetOneFrameTimeout(void* h, unsigned char* b, uint32_t s,
                                              U3V_FRAME_INFO_T* i, uint32_t ms) {
    // The only export routed through FrameWait, so a blocking frame wait does not hold the handle
    // mutex and other calls on the handle can run during it.
    return FrameWait(h, [&](CManager* m) { return m->GetOneFrameTimeout(b, s, i, ms); });
}
LM_U3V_API uint32_t LM_U3V_GetOneFrameCopy(void* h, unsigned char* b, uint32_t s, U3V_FRAME_INFO_T* i) {
    return Guarded(h, [&](CManager* m) { return m->GetOneFrameCopy(b, s, i); });
}
LM_U3V_API uint32_t LM_U3V_RegisterExceptionCallBack(void* h, LM_U3V_EXCEPTION_CB cb, void* u) {
    return Guarded(h, [&](CManager* m) { return m->RegisterExceptionCallBack(cb, u); });
}
LM_U3V_API uint32_t LM_U3V_RegisterImageCallBack(void* h, LM_U3V_IMAGE_CB cb, void* u) {
    return Guarded(h, [&](CManager* m) { return m->RegisterImageCallBack(cb, u); });
}
LM_U3V_API uint32_t LM_U3V_RegisterImageCompleteCallback(void* h, LM_U3V_USER_CB cb, void* u) {
    return Guarded(h, [&](CManager* m) { return m->RegisterImageCompleteCallback(cb, u); });
}
LM_U3V_API uint32_t LM_U3V_RegisterCopyCompleteCallback(void* h, LM_U3V_USER_CB cb, void* u) {
    return Guarded(h, [&](CManager* m) { return m->RegisterCopyCompleteCallback(cb, u); });
}
LM_U3V_API uint32_t LM_U3V_RegisterRecieveBuffer(void* h, unsigned char* b, uint32_t s, U3V_FRAME_INFO_T* i) {
    return Guarded(h, [&](CManager* m) { return m->RegisterRecieveBuffer(b, s, i); });
}
LM_U3V_API uint32_t LM_U3V_RegisterCopyBuffer(void* h, unsigned char* b, uint32_t s, U3V_FRAME_INFO_T* i) {
    return Guarded(h, [&](CManager* m) { return m->RegisterCopyBuffer(b, s, i); });
}
LM_U3V_API uint32_t LM_U3V_SetDataCopyEnable(void* h, uint32_t e) {
    return Guarded(h, [&](CManager* m) { return m->SetDataCopyEnable(e); });
}
LM_U3V_API uint32_t LM_U3V_GetU3VTranferInfo(void* h, _LM_U3V_TRANSFER_INFO_T* i) {
    return Guarded(h, [&](CManager* m) { return m->GetU3VTransferInfo(i); });
}
LM_U3V_API int LM_U3V_ReadEP0Info(void* h, int r, char* b, uint32_t n) {
    // The int result is cast to uint32_t to pass through Guarded and cast back, so negative
    // results survive the round trip, and the guard's own error codes also come back as int.
    return static_cast<int>(
        Guarded(h, [&](CManager* m) { return static_cast<uint32_t>(m->ReadEP0Info(r, b, n)); }));
}
LM_U3V_API int LM_U3V_WriteEP0Info(void* h, int r, char* b, uint32_t n) {
    return static_cast<int>(
        Guarded(h, [&](CManager* m) { return static_cast<uint32_t>(m->WriteEP0Info(r, b, n)); }));
}
LM_U3V_API uint32_t LM_U3V_LocalUpgrade(void* h, const char* path) {
    return Guarded(h, [&](CManager* m) { return m->LocalUpgrade(path); });
}
LM_U3V_API uint32_t LM_U3V_GetUpgradeProcess(void* h, uint32_t* p) {
    return Guarded(h, [&](CManager* m) { return m->GetUpgradeProcess(p); });
}

}  // extern "C"
