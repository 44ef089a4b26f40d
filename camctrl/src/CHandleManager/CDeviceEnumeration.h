// Process-wide enumeration: one enumerator per transport, the GigE list of the last
// enumeration (for the open's IP-conflict test) and the enumeration mutex over all of it.
// The mutex may be taken inside a handle mutex, never a handle mutex inside it.
#ifndef CDEVICEENUMERATION_H
#define CDEVICEENUMERATION_H

#include <cstdint>

#include "CLMMutex.h"
#include "LmDeviceApi.h"

class CDeviceEnumeration {
public:
    // manufacturer null: every camera; otherwise only that manufacturer's.
    static uint32_t EnumDevices(uint32_t mask, _LM_CC_DEVICE_INFO_LIST_* list, const char* manufacturer);
    static uint32_t GetGigEDeviceInfo(uint32_t ip, _LM_CC_DEVICE_INFO_* device);
    static bool HasIpConflict(const _LM_CC_DEVICE_INFO_& device);
    static CLMMutex& Mutex();
};

#endif
