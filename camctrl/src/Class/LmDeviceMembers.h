// The member record of a class-interface device and the operations both device classes share:
// each forwards to the exported call on the record's camera handle.
#ifndef LMDEVICEMEMBERS_H
#define LMDEVICEMEMBERS_H

#include "CTransportLayer.h"
#include "LmCamCtrl.h"

namespace LmCamCtrl {

struct LmDeviceMembers {
    void* handle;
    CTransportLayer* port;
    bool opened;
    bool grabbing;
    GenApi::CLock* lock;
};

namespace DeviceMembers {

// Null when the record or its lock cannot be made; a failing handle creation leaves the
// handle null, so forwarded calls answer with the flat interface's bad-handle code.
LmDeviceMembers* Make(const _LM_CC_DEVICE_INFO_& device);
void Free(LmDeviceMembers*& members);
// Destroys the record's camera handle. The flat interface refuses that on the handle's own
// threads (LM_E_CALLORDER); the handle is then kept, and so must the device be.
int ReleaseHandle(LmDeviceMembers* members);

// The exported call on the record's handle; no record: 0x80000003.
template <class Call>
int Forward(LmDeviceMembers* members, Call&& call) {
    if (!members) return static_cast<int>(LM_E_CALLORDER);
    return call(members->handle);
}

// The exported function `fn` with the handle first and the caller's arguments unchanged.
template <class Fn, class... Args>
int Pass(LmDeviceMembers* members, Fn fn, Args... args) {
    return Forward(members, [&](void* h) { return static_cast<int>(fn(h, args...)); });
}

int Open(LmDeviceMembers* members, unsigned int accessMode, unsigned short switchoverKey);
int Close(LmDeviceMembers* members, bool clearGrabbing);
bool IsOpen(LmDeviceMembers* members);
int StartGrabbing(LmDeviceMembers* members);
int StopGrabbing(LmDeviceMembers* members);
CTransportLayer* GetTlProxy(LmDeviceMembers* members);

}  // namespace DeviceMembers
}  // namespace LmCamCtrl

#endif
