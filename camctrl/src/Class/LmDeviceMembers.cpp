/*
 * Implements the operations both device classes share on a member record: building it with a lock
 * and a camera handle, releasing the handle, freeing the record, and the open and grabbing calls
 * that set state flags after the flat call returns. The opened flag is read and written under the
 * record's lock.
 */
#include "LmDeviceMembers.h"

#include <new>

#include "CProcessExit.h"

namespace LmCamCtrl {
namespace DeviceMembers {

LmDeviceMembers* Make(const _LM_CC_DEVICE_INFO_& device) {
    // Fields in declaration order: no handle, no port, not opened, not grabbing, no lock yet.
    LmDeviceMembers* members = new (std::nothrow) LmDeviceMembers{nullptr, nullptr, false, false, nullptr};
    if (!members) return nullptr;
    members->lock = new (std::nothrow) GenApi::CLock;
    if (!members->lock) {
        delete members;
        return nullptr;
    }
    // Any nonzero creation result leaves the handle null while the record stays usable.
    if (LM_CC_CreateHandle(&members->handle, &device) != 0) members->handle = nullptr;
    return members;
}

int ReleaseHandle(LmDeviceMembers* members) {
    // At process exit the handle went with the exit handler, before any static destructor.
    if (!members || !members->handle || CProcessExit::Exiting()) return 0;
    const int result = LM_CC_DestroyHandle(members->handle);
    // A refused destroy keeps the handle, so a later release can try again.
    if (static_cast<uint32_t>(result) == LM_E_CALLORDER) return result;
    members->handle = nullptr;
    return 0;
}

void Free(LmDeviceMembers*& members) {
    if (!members) return;
    ReleaseHandle(members);
    delete members->port;
    delete members->lock;
    delete members;
    members = nullptr;
}

int Open(LmDeviceMembers* members, unsigned int accessMode, unsigned short switchoverKey) {
    return Forward(members, [&](void* h) {
        int result = LM_CC_OpenDevice(h, accessMode, switchoverKey);
        if (result == 0) {
            GenApi::AutoLock lock(*members->lock);
            // The flag changes only on a successful open.
            members->opened = true;
        }
        return result;
    });
}

int Close(LmDeviceMembers* members, bool clearGrabbing) {
    return Forward(members, [&](void* h) {
        int result = LM_CC_CloseDevice(h);
        GenApi::AutoLock lock(*members->lock);
        // Cleared even when the flat close fails.
        members->opened = false;
        if (clearGrabbing) members->grabbing = false;
        return result;
    });
}

bool IsOpen(LmDeviceMembers* members) {
    if (!members) return false;
    GenApi::AutoLock lock(*members->lock);
    return members->opened;
}

int StartGrabbing(LmDeviceMembers* members) {
    return Forward(members, [&](void* h) {
        int result = LM_CC_StartGrabbing(h);
        if (result == 0) members->grabbing = true;
        return result;
    });
}

int StopGrabbing(LmDeviceMembers* members) {
    return Forward(members, [&](void* h) {
        int result = LM_CC_StopGrabbing(h);
        // Cleared whatever the flat stop returns.
        members->grabbing = false;
        return result;
    });
}

// The device's own port, distinct from the one LM_CC_GetTlProxy hands out for the handle.
CTransportLayer* GetTlProxy(LmDeviceMembers* members) {
    if (!members) return nullptr;
    // The port is made once and then reused; a failed allocation is tried again on the next call.
    if (!members->port) members->port = new (std::nothrow) CTransportLayer;
    if (!members->port || !members->handle) return nullptr;
    // The owner is set again on each call, to the record's current handle.
    members->port->SetTlOwner(members->handle);
    return members->port;
}

}  // namespace DeviceMembers
}  // namespace LmCamCtrl
