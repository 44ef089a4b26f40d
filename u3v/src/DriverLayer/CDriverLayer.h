// USB access of one handle: enumeration, open and close, synchronous bulk and
// endpoint-0 transfers, asynchronous stream reads. All USB calls go through
// the UsbBackend seam.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "CLMMutex.h"
#include "LmU3vLink.h"
#include "UsbBackend.h"

namespace u3v {

struct _LM_DRIVER_U3V_INFO_ {
    uint64_t nRecvBytes;
};

class CDriverLayer {
public:
    CDriverLayer();
    ~CDriverLayer();
    CDriverLayer(const CDriverLayer&) = delete;
    CDriverLayer& operator=(const CDriverLayer&) = delete;

    uint32_t Init();
    uint32_t DeInit();
    static uint32_t EnumDevice(U3V_DEV_INFO_LIST_T* list);
    uint32_t OpenDevice(const U3V_DEV_INFO_T* info);
    uint32_t OpenDeviceForUpgrade(const U3V_DEV_INFO_T* info);
    uint32_t CloseDevice();
    bool IsOpen() const { return m_handle != nullptr; }

    uint8_t GetDeviceCrtlInEndPoint() const { return m_info.nCtrlInEndPoint; }
    uint8_t GetDeviceCrtlOutEndPoint() const { return m_info.nCtrlOutEndPoint; }
    uint8_t GetStreamEndPoint() const { return m_info.nStreamEndPoint; }
    uint8_t GetEventEndPoint() const { return m_info.nEventEndPoint; }

    // Byte counts, or a negative libusb error, or (as int) a result code.
    int WriteSync(uint8_t endpoint, const uint8_t* data, uint32_t length, unsigned timeoutMs);
    int ReadSync(uint8_t endpoint, uint8_t* buffer, uint32_t length, unsigned timeoutMs);
    int ReadEP0Sync(int request, char* buffer, uint32_t length, unsigned timeoutMs);
    int WriteEP0Sync(int request, const char* buffer, uint32_t length, unsigned timeoutMs);

    uint32_t BulkSetupAsync(std::unique_ptr<IUsbTransfer>* slot, uint8_t endpoint);
    int SubmitAsyncReadReq(IUsbTransfer* transfer, uint8_t* buffer, uint32_t length);
    int ReadAsync(IUsbTransfer* transfer, unsigned timeoutMs);
    int CancelAsync(IUsbTransfer* transfer);
    int FreeAsync(std::unique_ptr<IUsbTransfer>* slot);
    uint32_t ClearHaltStreamEP() { return ClearHaltEP(GetStreamEndPoint()); }
    // Clears a halt on one endpoint; 0 always, a failure is only logged.
    uint32_t ClearHaltEP(uint8_t endpoint);

    uint32_t GetU3VTransferInfo(_LM_DRIVER_U3V_INFO_* info) const;
    static uint32_t GetDriverVersion() { return 0; }

private:
    uint32_t OpenMatching(const U3V_DEV_INFO_T* info, bool forUpgrade);

    std::unique_ptr<IUsbDeviceHandle> m_handle;
    U3V_DEV_INFO_T m_info{};
    std::atomic<uint64_t> m_recvBytes{0};
    CLMMutex m_ep0Mutex;
    std::shared_ptr<IUsbDevice> m_device;
    bool m_contextRef = false;  // Init's reference on the USB context
};

}  // namespace u3v
