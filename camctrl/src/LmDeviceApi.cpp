// The exported camera-control functions: each names its operation and goes through one of the
// ways of CCamCtrlGuard; nothing else happens here.
#include "LmDeviceApi.h"

#include <new>

#include "CCamCtrlGuard.h"
#include "CInterfaceManager.h"
#include "CMyHandleFactory.h"
#include "CProcessExit.h"

using Op = CCamCtrlGuard::TakeOverOp;

namespace {

// Shared body of both create calls: withLog is 1 or 0 from the two exported wrappers and goes
// unchanged into Init. On every failure path *handle is left as it was, so a caller may read it
// only after LM_OK.
int CreateHandle(void** handle, const _LM_CC_DEVICE_INFO_* device, int withLog) {
    // A null output pointer or device record ends the call before the factory is fetched or
    // anything is allocated.
    if (!handle || !device) return static_cast<int>(LM_E_PARAMETER);
    CMyHandleFactory* factory = CMyHandleFactory::CreateFactory();
    if (!factory) return static_cast<int>(LM_E_RESOURCE);
    // Registered only once initialised: no call can reach a half-made object.
    CInterfaceManager* manager = new (std::nothrow) CInterfaceManager;
    if (!manager) return static_cast<int>(LM_E_HANDLE);
    // Init's own failure code reaches the caller unchanged, so creation can fail with any code
    // Init produces, not only the codes named in this function.
    uint32_t result = manager->Init(device, withLog);
    if (result != LM_OK) {
        delete manager;  // never seen by anyone
        return static_cast<int>(result);
    }
    // The value AdoptHandle returns, not the manager's address, is what the caller receives and
    // passes to every later call.
    void* registered = factory->AdoptHandle(manager);
    if (!registered) {
        delete manager;
        return static_cast<int>(LM_E_HANDLE);
    }
    // Before anyone has the handle: its node-map port goes back through it.
    manager->SetHandle(registered);
    // Track runs only after Init, registration and SetHandle have all succeeded, so it is never
    // given a handle the caller will not also hold.
    CProcessExit::Track(registered);
    *handle = registered;
    return static_cast<int>(LM_OK);
}

}  // namespace

extern "C" {

// The version and transport answers need no handle and touch no state.
LM_CC_API unsigned int LM_CC_GetSDKVersion(void) { return LM_CC_SDK_VERSION; }
// The supported-transport answer is the bitwise OR of the GigE and USB3 flags, so a caller tests
// each flag with a bitwise AND.
LM_CC_API int LM_CC_EnumerateTls(void) { return static_cast<int>(LM_CC_GIGE_DEVICE | LM_CC_USB3_DEVICE); }
// Both frame-spec-info calls answer LM_E_SUPPORT unconditionally, with no handle involved.
LM_CC_API int LM_CC_GetFrameSpecInfoAbility(void) { return static_cast<int>(LM_E_SUPPORT); }
LM_CC_API int LM_CC_SetFrameSpecInfoAbility(void) { return static_cast<int>(LM_E_SUPPORT); }

LM_CC_API int LM_CC_CreateHandle(void** handle, const _LM_CC_DEVICE_INFO_* pstDevInfo) {
    return CreateHandle(handle, pstDevInfo, 1);
}
LM_CC_API int LM_CC_CreateHandleWithoutLog(void** handle, const _LM_CC_DEVICE_INFO_* pstDevInfo) {
    return CreateHandle(handle, pstDevInfo, 0);
}
// Destroy, Close and Stop are the three calls in this file that go through TakeOver with an
// operation tag instead of Guarded or FrameWait.
LM_CC_API int LM_CC_DestroyHandle(void* handle) { return CCamCtrlGuard::TakeOver(handle, Op::Destroy); }

LM_CC_API int LM_CC_OpenDevice(void* handle, unsigned int nAccessMode, unsigned short nSwitchoverKey) {
    // Access mode and switchover key go through to the manager unchanged; this layer makes no
    // check on them.
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) { return m->OpenDevice(nAccessMode, nSwitchoverKey); });
}
LM_CC_API int LM_CC_OpenDeviceForUpgrade(void* handle, unsigned int nAccessMode, unsigned short nSwitchoverKey) {
    return CCamCtrlGuard::Guarded(
        handle, [&](CInterfaceManager* m) { return m->OpenDeviceForUpgrade(nAccessMode, nSwitchoverKey); });
}
LM_CC_API int LM_CC_CloseDevice(void* handle) { return CCamCtrlGuard::TakeOver(handle, Op::Close); }

// Returns a pointer rather than a code: port stays null unless the guard runs the lambda, and the
// guard's own result is discarded, so a null return is the only sign of a refusal.
LM_CC_API CTransportLayer* LM_CC_GetTlProxy(void* handle) {
    CTransportLayer* port = nullptr;
    CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) {
        port = m->GetTlProxy();
        return LM_OK;
    });
    return port;
}

LM_CC_API int LM_CC_SetBayerCvtQuality(void* handle, unsigned int) {
    // The unsupported answer still goes through Guarded, so a handle the guard refuses gets the
    // guard's code rather than LM_E_SUPPORT.
    return CCamCtrlGuard::Guarded(handle, [](CInterfaceManager*) { return LM_E_SUPPORT; });
}

// Stream-channel settings the library leaves to the GigE library's own choice.
LM_CC_API int LM_GIGE_SetGevSCSP(void* handle, unsigned int) {
    return CCamCtrlGuard::Guarded(handle, [](CInterfaceManager*) { return LM_E_SUPPORT; });
}
LM_CC_API int LM_GIGE_SetGevSCDA(void* handle, unsigned int) {
    return CCamCtrlGuard::Guarded(handle, [](CInterfaceManager*) { return LM_E_SUPPORT; });
}
LM_CC_API int LM_GIGE_SetNetTransMode(void* handle, unsigned int) {
    return CCamCtrlGuard::Guarded(handle, [](CInterfaceManager*) { return LM_E_SUPPORT; });
}

LM_CC_API int LM_CC_StartGrabbing(void* handle) {
    return CCamCtrlGuard::Guarded(handle, [](CInterfaceManager* m) { return m->StartGrabbing(); });
}
LM_CC_API int LM_CC_SetImageNodeNum(void* handle, unsigned int nNum) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) { return m->SetImageNodeNum(nNum); });
}
LM_CC_API int LM_CC_StopGrabbing(void* handle) { return CCamCtrlGuard::TakeOver(handle, Op::Stop); }

// This timeout read and the two colour reads below go through FrameWait. GetOneFrame and
// GetOneFrameEx, which take no timeout, go through Guarded.
LM_CC_API int LM_CC_GetOneFrameTimeout(void* handle, unsigned char* pData, unsigned int nDataSize,
                                       _LM_FRAME_OUT_INFO_EX_* pstFrameInfo, unsigned int nMsec) {
    if (!handle) return static_cast<int>(LM_E_CALLORDER);  // the frame wait's own answer to no handle
    return CCamCtrlGuard::FrameWait(
        handle, [&](CInterfaceManager* m) { return m->GetOneFrameTimeout(pData, nDataSize, pstFrameInfo, nMsec); });
}

LM_CC_API int LM_CC_GetOneFrame(void* handle, unsigned char* pData, unsigned int nDataSize,
                                _LM_FRAME_OUT_INFO_* pstFrameInfo) {
    return CCamCtrlGuard::Guarded(handle,
                                  [&](CInterfaceManager* m) { return m->GetOneFrame(pData, nDataSize, pstFrameInfo); });
}
LM_CC_API int LM_CC_GetOneFrameEx(void* handle, unsigned char* pData, unsigned int nDataSize,
                                  _LM_FRAME_OUT_INFO_EX_* pstFrameInfo) {
    return CCamCtrlGuard::Guarded(handle,
                                  [&](CInterfaceManager* m) { return m->GetOneFrameEx(pData, nDataSize, pstFrameInfo); });
}
// No null-handle check comes before FrameWait here, so a null handle gets whatever FrameWait
// answers. The timeout is an int here but unsigned in GetOneFrameTimeout.
LM_CC_API int LM_CC_GetImageForRGB(void* handle, unsigned char* pData, unsigned int nDataSize,
                                   _LM_FRAME_OUT_INFO_EX_* pstFrameInfo, int nMsec) {
    return CCamCtrlGuard::FrameWait(handle, [&](CInterfaceManager* m) {
        // RGB and BGR share one manager method; only the packed pixel-type constant passed here
        // tells them apart.
        return m->GetImageForRGBOrBGR(pData, nDataSize, pstFrameInfo, LM_GVSP_PIX_RGB8_PACKED, nMsec);
    });
}
LM_CC_API int LM_CC_GetImageForBGR(void* handle, unsigned char* pData, unsigned int nDataSize,
                                   _LM_FRAME_OUT_INFO_EX_* pstFrameInfo, int nMsec) {
    return CCamCtrlGuard::FrameWait(handle, [&](CInterfaceManager* m) {
        return m->GetImageForRGBOrBGR(pData, nDataSize, pstFrameInfo, LM_GVSP_PIX_BGR8_PACKED, nMsec);
    });
}

}  // extern "C"

namespace {
// One body for the four registrations: each callback type is cast to the generic void(*)() so a
// single manager method takes them all. The kind value travels with it, so the four signatures
// stay distinguishable.
template <class Callback>
int RegisterImage(void* handle, CInterfaceManager::ImageCallBackKind kind, Callback callback, void* user) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) {
        return m->RegisterImageCallBack(kind, reinterpret_cast<void (*)()>(callback), user);
    });
}
}  // namespace

extern "C" {

LM_CC_API int LM_CC_RegisterImageCallBack(void* handle, LM_CC_ImageCallBack cbOutput, void* pUser) {
    return RegisterImage(handle, CInterfaceManager::ImageCallBackKind::Plain, cbOutput, pUser);
}
LM_CC_API int LM_CC_RegisterImageCallBackEx(void* handle, LM_CC_ImageCallBackEx cbOutput, void* pUser) {
    return RegisterImage(handle, CInterfaceManager::ImageCallBackKind::Ex, cbOutput, pUser);
}
LM_CC_API int LM_CC_RegisterImageCallBackForRGB(void* handle, LM_CC_ImageCallBackEx cbOutput, void* pUser) {
    return RegisterImage(handle, CInterfaceManager::ImageCallBackKind::Rgb, cbOutput, pUser);
}
LM_CC_API int LM_CC_RegisterImageCallBackForBGR(void* handle, LM_CC_ImageCallBackEx cbOutput, void* pUser) {
    return RegisterImage(handle, CInterfaceManager::ImageCallBackKind::Bgr, cbOutput, pUser);
}

LM_CC_API int LM_XML_GetGenICamXML(void* handle, unsigned char* pData, unsigned int nDataSize,
                                   unsigned int* pnDataLen) {
    // The caller's buffer, its size and the length pointer reach GetGenICamXML as given; this
    // layer makes no null check on them.
    return CCamCtrlGuard::Guarded(handle,
                                  [&](CInterfaceManager* m) { return m->GetGenICamXML(pData, nDataSize, pnDataLen); });
}

}  // extern "C"

LM_CC_API int LM_CC_SetWaterMarkEnable(void* handle, bool bEnable) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) { return m->SetWaterMarkEnable(bEnable); });
}

extern "C" {

LM_CC_API int LM_CC_ReadMemory(void* handle, void* pBuffer, long long nAddress, long long nLength) {
    // The 64-bit address and length are forwarded unchanged; nothing here checks or narrows them.
    return CCamCtrlGuard::Guarded(handle,
                                  [&](CInterfaceManager* m) { return m->ReadMemory(pBuffer, nAddress, nLength); });
}
LM_CC_API int LM_CC_WriteMemory(void* handle, const void* pBuffer, long long nAddress, long long nLength) {
    return CCamCtrlGuard::Guarded(handle,
                                  [&](CInterfaceManager* m) { return m->WriteMemory(pBuffer, nAddress, nLength); });
}

}  // extern "C"
