#include "CCamCtrlGuard.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "CProcessExit.h"

namespace {

uint32_t RunTakeOver(CMyHandleFactory* factory, void* handle, CInterfaceManager* manager, HANDLE_SIGNAL* signal,
                     CCamCtrlGuard::TakeOverOp op, CRetiredTransports& retired) {
    switch (op) {
        case CCamCtrlGuard::TakeOverOp::Stop:
            return manager->StopGrabbing();
        case CCamCtrlGuard::TakeOverOp::Close:
            return manager->CloseDevice();
        case CCamCtrlGuard::TakeOverOp::Destroy:
            // A frame wait that got past the busy mutex before us is still inside the handle:
            // wake it, let it leave, and only then free what it uses. The object is unmapped
            // before the busy mutex opens again, so no new wait can find it.
            manager->WakeFrameWaits();
            manager->WaitFrameWaitsGone();
            CProcessExit::Untrack(handle);
            manager->DeInit();
            retired = manager->TakeRetiredTransports();
            // Cleared here, inside the handle mutex, because the record may serve a new
            // handle as soon as this one is unmapped.
            signal->nClosing.store(0);
            factory->DestroyHandle<CInterfaceManager>(handle);
            return LM_OK;
    }
    return LM_E_PARAMETER;
}

// Runs fn(manager) under the handle mutex while the registry still maps the handle to the
// mutex and the signal record found before; false when it does not.
template <class Fn>
bool UnderHandleMutex(CMyHandleFactory* factory, void* handle, HANDLE_SIGNAL* signal, Fn&& fn) {
    CLMMutex* mutex = factory->GetHandleMutex(handle);
    if (!mutex) return false;
    std::lock_guard<CLMMutex> handleLock(*mutex);
    auto* manager = static_cast<CInterfaceManager*>(factory->GetHandleObject(mutex, handle));
    if (!manager || factory->GetHandleSignal(handle) != signal) return false;
    fn(manager);
    return true;
}

}  // namespace

int CCamCtrlGuard::TakeOver(void* handle, TakeOverOp op) {
    CMyHandleFactory* factory = CMyHandleFactory::GetFactory();
    HANDLE_SIGNAL* signal = factory ? factory->GetHandleSignal(handle) : nullptr;
    if (!signal) return static_cast<int>(LM_E_HANDLE);
    {
        std::lock_guard<CLMMutex> flag(signal->flagMutex);
        signal->nClosing.store(1);
    }
    auto endClosing = [signal] {
        std::lock_guard<CLMMutex> flag(signal->flagMutex);
        signal->nClosing.store(0);
    };

    // Stop, close and destroy end the handle's threads first and join them outside the handle
    // mutex: an image callback on the receive thread may be waiting for that mutex. Once stop
    // returns, no image callback runs. A destroy from one of those threads would free the object
    // it runs in, so it is refused; a stop or close from there leaves its own thread running.
    const bool endsThreads = true;
    if (endsThreads) {
        uint32_t check = LM_E_HANDLE;
        CInterfaceManager::RetiredThreads threads;
        UnderHandleMutex(factory, handle, signal, [&](CInterfaceManager* manager) {
            if (op == TakeOverOp::Destroy && manager->OnOwnThread()) {
                check = LM_E_CALLORDER;
                return;
            }
            threads = manager->RetireThreads();
            check = LM_OK;
        });
        threads.Join();
        if (check != LM_OK) {
            endClosing();
            return static_cast<int>(check);
        }
    }

    uint32_t result = LM_E_HANDLE;
    bool destroyed = false;
    CRetiredTransports retired;
    UnderHandleMutex(factory, handle, signal, [&](CInterfaceManager* manager) {
        signal->nQuit.store(1);
        std::lock_guard<CLMMutex> busy(signal->busyMutex);
        signal->nQuit.store(0);
        if (endsThreads && op != TakeOverOp::Destroy) manager->EndRetire();
        result = RunTakeOver(factory, handle, manager, signal, op, retired);
        if (op != TakeOverOp::Destroy) retired = manager->TakeRetiredTransports();
        destroyed = op == TakeOverOp::Destroy;
    });
    // Joins the transport's heartbeat or keep-alive thread, whose exception callback may be
    // calling into this handle: only now that its mutex is free.
    retired.DestroyAll();
    if (!destroyed) endClosing();
    return static_cast<int>(result);
}

CInterfaceManager* CCamCtrlGuard::EnterFrameWait(void* handle, uint32_t* error) {
    *error = LM_E_HANDLE;
    CMyHandleFactory* factory = CMyHandleFactory::GetFactory();
    HANDLE_SIGNAL* signal = factory ? factory->GetHandleSignal(handle) : nullptr;
    if (!signal) return nullptr;
    while (signal->nQuit.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CLMMutex* mutex = factory->GetHandleMutex(handle);
    if (!mutex) return nullptr;

    // Ownership is checked and the wait counted while the busy mutex is held, so a close or
    // destroy (which holds it until it is done) either sees this wait or is seen by it.
    std::lock_guard<CLMMutex> busy(signal->busyMutex);
    auto* manager = static_cast<CInterfaceManager*>(factory->GetHandleObject(mutex, handle));
    if (!manager) return nullptr;
    manager->EnterFrameWait();
    return manager;
}
