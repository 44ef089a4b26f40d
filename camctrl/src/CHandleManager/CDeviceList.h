// Operations on device lists that need no transport: ordering by serial number, keeping one
// manufacturer's cameras, joining the transports' lists, and the IP-conflict test of an open.
#ifndef CDEVICELIST_H
#define CDEVICELIST_H

#include <cstdint>

#include "LmDeviceApi.h"

class CDeviceList {
public:
    // Ascending by serial number; cameras with equal serial numbers keep their order.
    static void SortBySerial(_LM_CC_DEVICE_INFO_LIST_& list);
    // Keeps, in order, the entries whose manufacturer text is exactly the given text.
    static void KeepManufacturer(_LM_CC_DEVICE_INFO_LIST_& list, const char* manufacturer);
    // Appends the entries of tail after those of list; entries beyond 256 are dropped.
    static void Append(_LM_CC_DEVICE_INFO_LIST_& list, const _LM_CC_DEVICE_INFO_LIST_& tail);
    // Another camera (other serial number) answered with the same IP address on the same host
    // interface in the given GigE list.
    static bool HasIpConflict(const _LM_CC_DEVICE_INFO_LIST_& gigeList, const _LM_CC_DEVICE_INFO_& device);

    // The record's serial number and manufacturer as zero-terminated views of their fields.
    static int CompareSerial(const _LM_CC_DEVICE_INFO_& a, const _LM_CC_DEVICE_INFO_& b);
    static bool ManufacturerIs(const _LM_CC_DEVICE_INFO_& device, const char* manufacturer);
};

#endif
