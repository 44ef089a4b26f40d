// The enumerator of one transport: asks the transport library for its cameras and keeps them
// as camera-control device records, which stay valid until this transport is enumerated again.
#ifndef CENUMDEVICES_H
#define CENUMDEVICES_H

#include <cstdint>

#include "LmDeviceApi.h"
#include "LmGevLink.h"
#include "LmU3vLink.h"

class CEnumDevices {
public:
    explicit CEnumDevices(uint32_t transport);
    ~CEnumDevices();
    CEnumDevices(const CEnumDevices&) = delete;
    CEnumDevices& operator=(const CEnumDevices&) = delete;

    uint32_t EnumDevices(_LM_CC_DEVICE_INFO_LIST_& list);
    uint32_t EnumGigEDevices(_LM_CC_DEVICE_INFO_LIST_& list);
    uint32_t EnumUsb3VDevices(_LM_CC_DEVICE_INFO_LIST_& list);
    // Re-reads one GigE camera by its IP address into the caller's record.
    static uint32_t GetGigEDeviceInfo(uint32_t ip, _LM_CC_DEVICE_INFO_* device);

    // The record fields a discovery answer or a USB3 device record gives.
    static void FillFromGigE(const _LM_DEVICE_INFO_& found, _LM_CC_DEVICE_INFO_& device);
    static void FillFromUsb3(const U3V_DEV_INFO_T& found, _LM_CC_DEVICE_INFO_& device);

    static constexpr uint32_t kMaxGigE = LM_CC_MAX_DEVICE_NUM;
    static constexpr uint32_t kMaxUsb3 = LM_U3V_MAX_DEVICES;

private:
    void FreeRecords();
    // Count and pointers, handed out to callers in one copy.
    uint32_t Publish(_LM_CC_DEVICE_INFO_LIST_& list) const;

    uint32_t m_nTransport;
    _LM_CC_DEVICE_INFO_LIST_ m_stRecords;
    _LM_DEVICE_INFO_* m_pGigEFound;     // kMaxGigE discovery answers
    U3V_DEV_INFO_LIST_T* m_pUsb3Found;  // the USB3 library's list
};

#endif
