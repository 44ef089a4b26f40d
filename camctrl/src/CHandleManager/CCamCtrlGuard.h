// The ways an exported call reaches a camera handle. Guarded: the ordinary guard (registry
// lookup, handle mutex, ownership check). TakeOver: stop, close and destroy, which raise the
// close-in-progress flag and get through the busy mutex that a frame wait passes. FrameWait:
// the wait that holds no handle mutex. WhileNotClosing: the conversion, refused while a
// take-over runs.
#ifndef CCAMCTRLGUARD_H
#define CCAMCTRLGUARD_H

#include <cstdint>

#include "CHandleLock.h"
#include "CInterfaceManager.h"
#include "CMyHandleFactory.h"
#include "CRetiredTransports.h"

class CCamCtrlGuard {
public:
    enum class TakeOverOp { Stop, Close, Destroy };

    // A transport handle the call closed (an open that fails to load the description) is
    // destroyed once the handle mutex is let go.
    template <class Call>
    static int Guarded(void* handle, Call&& call) {
        CRetiredTransports retired;
        return static_cast<int>(LmGuardedCall<CInterfaceManager>(
            CMyHandleFactory::GetFactory(), handle, [&](CInterfaceManager* manager) {
                const uint32_t result = static_cast<uint32_t>(call(manager));
                retired = manager->TakeRetiredTransports();
                return result;
            }));
    }

    static int TakeOver(void* handle, TakeOverOp op);

    // A frame call that waits without the handle mutex (LM_CC_GetOneFrameTimeout, and the
    // converting ones): stop, close and destroy get through while it waits and end its wait.
    template <class Call>
    static int FrameWait(void* handle, Call&& call) {
        uint32_t result = LM_OK;
        CInterfaceManager* manager = EnterFrameWait(handle, &result);
        if (!manager) return static_cast<int>(result);
        result = call(manager);
        manager->LeaveFrameWait();
        return static_cast<int>(result);
    }

    template <class Call>
    static int WhileNotClosing(void* handle, Call&& call) {
        CMyHandleFactory* factory = CMyHandleFactory::GetFactory();
        HANDLE_SIGNAL* signal = factory ? factory->GetHandleSignal(handle) : nullptr;
        if (!signal) return static_cast<int>(LM_E_HANDLE);
        std::lock_guard<CLMMutex> flag(signal->flagMutex);
        if (signal->nClosing.load()) return static_cast<int>(LM_E_CALLORDER);
        return Guarded(handle, call);
    }

private:
    // The handle's object, counted as a frame wait; null with *error when there is none.
    static CInterfaceManager* EnterFrameWait(void* handle, uint32_t* error);
};

#endif
