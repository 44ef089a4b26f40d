// The seam between the driver layer and the USB stack. The library runs over
// libusb-1.0 (LibusbBackend); tests plug in a simulated bus. Results follow
// libusb's conventions: 0 or a byte count on success, a negative libusb error
// number on failure, and libusb transfer status values for completions.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace u3v {

struct UsbDeviceDescriptor {
    uint16_t idVendor = 0;
    uint16_t idProduct = 0;
    uint8_t bDeviceClass = 0;
    uint8_t bDeviceSubClass = 0;
    uint8_t bDeviceProtocol = 0;
    uint8_t bNumConfigurations = 0;
};

// Completion word of an asynchronous transfer while it is in flight.
constexpr int kTransferPending = 255;

// One asynchronous bulk transfer on a fixed endpoint. Completion is observed
// through Status(), which the backend updates while events are handled.
class IUsbTransfer {
public:
    virtual ~IUsbTransfer() = default;
    virtual int Submit(uint8_t* buffer, int length) = 0;
    virtual int Cancel() = 0;  // LIBUSB_ERROR_NOT_FOUND when not pending
    virtual int Status() const = 0;
    virtual int ActualLength() const = 0;
};

// An open device. Destroying it closes the device.
class IUsbDeviceHandle {
public:
    virtual ~IUsbDeviceHandle() = default;
    virtual int KernelDriverActive(int iface) = 0;
    virtual int DetachKernelDriver(int iface) = 0;
    virtual int GetConfiguration(int* value) = 0;
    virtual int SetConfiguration(int value) = 0;
    virtual int ClaimInterface(int iface) = 0;
    virtual int ReleaseInterface(int iface) = 0;
    virtual int ResetDevice() = 0;
    virtual int ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value,
                                uint16_t index, uint8_t* data, uint16_t length,
                                unsigned timeoutMs) = 0;
    virtual int BulkTransfer(uint8_t endpoint, uint8_t* data, int length, int* transferred,
                             unsigned timeoutMs) = 0;
    virtual int StringDescriptorAscii(uint8_t index, char* text, int length) = 0;
    virtual int ClearHalt(uint8_t endpoint) = 0;
    virtual std::unique_ptr<IUsbTransfer> AllocBulkTransfer(uint8_t endpoint) = 0;
};

// A device on the bus, valid while the caller holds it.
class IUsbDevice {
public:
    virtual ~IUsbDevice() = default;
    virtual int GetDeviceDescriptor(UsbDeviceDescriptor* descriptor) = 0;
    // The configuration descriptor the stack cached at enumeration (all bytes).
    virtual int CachedConfigDescriptor(uint8_t index, std::vector<uint8_t>* bytes) = 0;
    virtual uint8_t BusNumber() const = 0;
    virtual uint8_t DeviceAddress() const = 0;
    virtual int Speed() const = 0;
    virtual int Open(std::unique_ptr<IUsbDeviceHandle>* handle) = 0;
};

// The process-wide USB stack (libusb's default context).
class IUsbBackend {
public:
    virtual ~IUsbBackend() = default;
    virtual int Init() = 0;   // one more reference on the context
    virtual void Exit() = 0;  // one reference less
    virtual int GetDeviceList(std::vector<std::shared_ptr<IUsbDevice>>* devices) = 0;
    virtual int HandleEvents(unsigned timeoutMs) = 0;
    // Handles events until `transfer` is no longer pending, for up to timeoutMs; 0
    // or a libusb error. Another thread may handle events meanwhile: a completion
    // that thread handles ends this wait too, even one handled just before the call.
    virtual int HandleEventsUntilDone(IUsbTransfer* transfer, unsigned timeoutMs) = 0;
    virtual const char* ErrorName(int code) const = 0;
};

// The backend the driver layer uses: libusb unless a test installed another.
IUsbBackend& UsbBackend();
// Installs a backend (null restores libusb). Not for use while devices are open.
void SetUsbBackend(IUsbBackend* backend);

}  // namespace u3v
