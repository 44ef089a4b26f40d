/*
 * Implements the USB seam on libusb's default context. Devices from a list are wrapped in
 * LibusbDevice, which holds its own reference; opening one yields a LibusbHandle, which closes the
 * libusb handle when destroyed and allocates LibusbTransfer objects for bulk reads. Each
 * transfer's completion callback writes into a separate Completion record, which WaitDone polls
 * through libusb's completed-flag event handling. UsbBackend returns a backend installed by
 * SetUsbBackend when there is one, else the single libusb instance.
 */
#include "LibusbBackend.h"

#include <libusb.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace u3v {
namespace {

// Test hook called by the completion callback between setting the completion word and publishing
// the status, widening the gap between the two.
std::atomic<void (*)()> g_completionPause{nullptr};

// Splits a duration into whole seconds and microseconds: 2500000 us gives {2, 500000}.
timeval Timeval(std::chrono::microseconds left) {
    return timeval{static_cast<time_t>(left.count() / 1000000), static_cast<suseconds_t>(left.count() % 1000000)};
}

// How long a transfer being destroyed waits for libusb to hand it back after the cancel.
constexpr std::chrono::seconds kReturnWait{3};

// What the completion callback writes. It lives apart from the transfer object, so that a
// transfer libusb never hands back is given up together with it and the callback, should it
// still come, writes into memory nobody freed.
struct Completion {
    // Starts final, so a transfer never submitted reads as done and its destructor frees it
    // without a cancel.
    std::atomic<int> status{LIBUSB_TRANSFER_COMPLETED};
    // libusb's completed-flag event handling reads this word: 1 ends a wait, 0 keeps it going.
    int completed = 1;  // written with atomic builtins: libusb takes a plain int
};

class LibusbTransfer final : public IUsbTransfer {
public:
    LibusbTransfer(libusb_device_handle* handle, uint8_t endpoint, libusb_transfer* transfer)
        : m_handle(handle), m_endpoint(endpoint), m_transfer(transfer), m_done(std::make_unique<Completion>()) {}

    ~LibusbTransfer() override {
        // A pending transfer is cancelled and waited for up to kReturnWait before the free.
        if (Status() == kTransferPending) {
            libusb_cancel_transfer(m_transfer);
            // libusb must hand the transfer back before it can be freed.
            WaitDone(kReturnWait);
            if (Status() == kTransferPending) {
                m_done.release();  // still libusb's: both are leaked rather than freed under it
                return;
            }
        }
        libusb_free_transfer(m_transfer);
    }

    int Submit(uint8_t* buffer, int length) override {
        libusb_fill_bulk_transfer(m_transfer, m_handle, m_endpoint, buffer, length,
                                  &LibusbTransfer::Completed, m_done.get(), 0);
        // Both words are reset before submitting, since the callback can run on another thread as
        // soon as the transfer is in flight.
        m_done->status.store(kTransferPending);
        __atomic_store_n(&m_done->completed, 0, __ATOMIC_RELEASE);
        int rc = libusb_submit_transfer(m_transfer);
        // No callback will come for a failed submit, so the words are set final by hand; the
        // status is LIBUSB_TRANSFER_ERROR whatever libusb returned.
        if (rc != 0) {
            libusb_cancel_transfer(m_transfer);
            __atomic_store_n(&m_done->completed, 1, __ATOMIC_RELEASE);
            m_done->status.store(LIBUSB_TRANSFER_ERROR);
        }
        return rc;
    }
    int Cancel() override { return libusb_cancel_transfer(m_transfer); }
    int Status() const override { return m_done->status.load(); }
    // Meaningful only once Status is final; libusb fills it at completion.
    int ActualLength() const override { return m_transfer->actual_length; }

    // Handles events until libusb has handed the transfer back, for up to `limit`; 0 or a
    // libusb error. libusb reads the completion word under its event-waiter lock, so a
    // completion that another thread handles ends the wait too.
    int WaitDone(std::chrono::microseconds limit) {
        // Each pass waits only for the time left: with a 1000 ms limit and 300 ms spent, the next
        // pass gives libusb 700 ms.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (Status() == kTransferPending) {
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            timeval tv = Timeval(left);
            int rc = libusb_handle_events_timeout_completed(nullptr, &tv, &m_done->completed);
            // INTERRUPTED ends only one pass; any other error ends the wait with that code while
            // the transfer may still be pending.
            if (rc != 0 && rc != LIBUSB_ERROR_INTERRUPTED)
                return rc;
        }
        return 0;
    }

private:
    // The status goes last: whoever owns the transfer may free it or submit it again as soon
    // as the status is final, so nothing here touches the record after that.
    static void LIBUSB_CALL Completed(libusb_transfer* transfer) {
        auto* done = static_cast<Completion*>(transfer->user_data);
        const int status = transfer->status;
        // Set before the status: a waiter seeing the word at 1 keeps looping on Status until the
        // status store lands.
        __atomic_store_n(&done->completed, 1, __ATOMIC_RELEASE);
        if (auto pause = g_completionPause.load(std::memory_order_relaxed))
            pause();
        done->status.store(status);
    }

    libusb_device_handle* m_handle;
    uint8_t m_endpoint;
    libusb_transfer* m_transfer;
    std::unique_ptr<Completion> m_done;
};

class LibusbHandle final : public IUsbDeviceHandle {
public:
    explicit LibusbHandle(libusb_device_handle* handle) : m_handle(handle) {}
    // The wrapper owns the libusb handle, so destroying it closes the device.
    ~LibusbHandle() override { libusb_close(m_handle); }

    int KernelDriverActive(int iface) override { return libusb_kernel_driver_active(m_handle, iface); }
    int DetachKernelDriver(int iface) override { return libusb_detach_kernel_driver(m_handle, iface); }
    int GetConfiguration(int* value) override { return libusb_get_configuration(m_handle, value); }
    int SetConfiguration(int value) override { return libusb_set_configuration(m_handle, value); }
    int ClaimInterface(int iface) override { return libusb_claim_interface(m_handle, iface); }
    int ReleaseInterface(int iface) override { return libusb_release_interface(m_handle, iface); }
    int ResetDevice() override { return libusb_reset_device(m_handle); }
    int ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                        uint8_t* data, uint16_t length, unsigned timeoutMs) override {
        return libusb_control_transfer(m_handle, requestType, request, value, index, data, length,
                                       timeoutMs);
    }
    int BulkTransfer(uint8_t endpoint, uint8_t* data, int length, int* transferred,
                     unsigned timeoutMs) override {
        return libusb_bulk_transfer(m_handle, endpoint, data, length, transferred, timeoutMs);
    }
    int StringDescriptorAscii(uint8_t index, char* text, int length) override {
        return libusb_get_string_descriptor_ascii(m_handle, index,
                                                  reinterpret_cast<unsigned char*>(text), length);
    }
    int ClearHalt(uint8_t endpoint) override { return libusb_clear_halt(m_handle, endpoint); }
    std::unique_ptr<IUsbTransfer> AllocBulkTransfer(uint8_t endpoint) override {
        // Zero isochronous packets: the transfer is only ever filled as a bulk transfer.
        libusb_transfer* transfer = libusb_alloc_transfer(0);
        if (!transfer)
            return nullptr;
        return std::make_unique<LibusbTransfer>(m_handle, endpoint, transfer);
    }

private:
    libusb_device_handle* m_handle;
};

void Append(std::vector<uint8_t>* out, const unsigned char* bytes, int length) {
    if (bytes && length > 0)
        out->insert(out->end(), bytes, bytes + length);
}

class LibusbDevice final : public IUsbDevice {
public:
    // Takes its own reference, so the device stays valid after GetDeviceList frees the list with
    // unref.
    explicit LibusbDevice(libusb_device* device) : m_device(libusb_ref_device(device)) {}
    ~LibusbDevice() override { libusb_unref_device(m_device); }

    int GetDeviceDescriptor(UsbDeviceDescriptor* out) override {
        libusb_device_descriptor d{};
        int rc = libusb_get_device_descriptor(m_device, &d);
        if (rc == 0) {
            out->idVendor = d.idVendor;
            out->idProduct = d.idProduct;
            out->bDeviceClass = d.bDeviceClass;
            out->bDeviceSubClass = d.bDeviceSubClass;
            out->bDeviceProtocol = d.bDeviceProtocol;
            out->bNumConfigurations = d.bNumConfigurations;
        }
        return rc;
    }

    // libusb keeps the descriptor parsed; lay it out again as the device sent it
    // (unknown descriptors stay in the "extra" bytes in their original order).
    int CachedConfigDescriptor(uint8_t index, std::vector<uint8_t>* bytes) override {
        libusb_config_descriptor* c = nullptr;
        // Rebuilt in device order: configuration header and extras, then per interface and
        // alternate setting its 9-byte descriptor, extras and 7-byte endpoint descriptors with
        // their extras.
        int rc = libusb_get_config_descriptor(m_device, index, &c);
        if (rc != 0)
            return rc;
        bytes->clear();
        // Byte 0 is the fixed length 9; bytes 2 and 3 hold wTotalLength, filled once the full size
        // is known.
        const uint8_t header[9] = {9, c->bDescriptorType, 0, 0, c->bNumInterfaces,
                                   c->bConfigurationValue, c->iConfiguration, c->bmAttributes,
                                   c->MaxPower};
        Append(bytes, header, 9);
        Append(bytes, c->extra, c->extra_length);
        for (int i = 0; i < c->bNumInterfaces; ++i) {
            const libusb_interface& itf = c->interface[i];
            for (int a = 0; a < itf.num_altsetting; ++a) {
                const libusb_interface_descriptor& s = itf.altsetting[a];
                const uint8_t id[9] = {9, s.bDescriptorType, s.bInterfaceNumber,
                                       s.bAlternateSetting, s.bNumEndpoints, s.bInterfaceClass,
                                       s.bInterfaceSubClass, s.bInterfaceProtocol, s.iInterface};
                Append(bytes, id, 9);
                Append(bytes, s.extra, s.extra_length);
                for (int e = 0; e < s.bNumEndpoints; ++e) {
                    const libusb_endpoint_descriptor& ep = s.endpoint[e];
                    const uint8_t ed[7] = {7, ep.bDescriptorType, ep.bEndpointAddress,
                                           ep.bmAttributes,
                                           static_cast<uint8_t>(ep.wMaxPacketSize & 0xFF),
                                           static_cast<uint8_t>(ep.wMaxPacketSize >> 8),
                                           ep.bInterval};
                    Append(bytes, ed, 7);
                    Append(bytes, ep.extra, ep.extra_length);
                }
            }
        }
        libusb_free_config_descriptor(c);
        // Total 0x0123 is written as bytes 0x23, 0x01.
        size_t total = bytes->size();
        (*bytes)[2] = static_cast<uint8_t>(total & 0xFF);
        (*bytes)[3] = static_cast<uint8_t>((total >> 8) & 0xFF);
        return 0;
    }

    uint8_t BusNumber() const override { return libusb_get_bus_number(m_device); }
    uint8_t DeviceAddress() const override { return libusb_get_device_address(m_device); }
    int Speed() const override { return libusb_get_device_speed(m_device); }
    int Open(std::unique_ptr<IUsbDeviceHandle>* handle) override {
        libusb_device_handle* h = nullptr;
        int rc = libusb_open(m_device, &h);
        if (rc == 0)
            *handle = std::make_unique<LibusbHandle>(h);
        return rc;
    }

private:
    libusb_device* m_device;
};

}  // namespace

int LibusbBackend::Init() { return libusb_init(nullptr); }
void LibusbBackend::Exit() { libusb_exit(nullptr); }

int LibusbBackend::GetDeviceList(std::vector<std::shared_ptr<IUsbDevice>>* devices) {
    libusb_device** list = nullptr;
    // A negative count is a libusb error code, returned as is with the output vector left
    // untouched.
    ssize_t n = libusb_get_device_list(nullptr, &list);
    if (n < 0)
        return static_cast<int>(n);
    devices->clear();
    for (ssize_t i = 0; i < n; ++i)
        devices->push_back(std::make_shared<LibusbDevice>(list[i]));
    // Frees the list and unrefs its entries; each wrapper holds its own reference.
    libusb_free_device_list(list, 1);
    return 0;
}

int LibusbBackend::HandleEvents(unsigned timeoutMs) {
    timeval tv = Timeval(std::chrono::milliseconds(timeoutMs));
    return libusb_handle_events_timeout_completed(nullptr, &tv, nullptr);
}

// Every transfer this backend sees was made by its own device handles.
int LibusbBackend::HandleEventsUntilDone(IUsbTransfer* transfer, unsigned timeoutMs) {
    // Waits on this transfer's own completion word, not just one round of events.
    return static_cast<LibusbTransfer*>(transfer)->WaitDone(std::chrono::milliseconds(timeoutMs));
}

const char* LibusbBackend::ErrorName(int code) const { return libusb_error_name(code); }

// Null turns the hook off.
void SetCompletionPauseForTest(void (*pause)()) { g_completionPause.store(pause); }

namespace {
std::mutex g_backendMutex;
IUsbBackend* g_backend = nullptr;
}  // namespace

// The libusb instance is built on first call; the mutex only guards the override pointer.
IUsbBackend& UsbBackend() {
    static LibusbBackend libusb;
    std::lock_guard<std::mutex> lock(g_backendMutex);
    return g_backend ? *g_backend : libusb;
}

// Null restores libusb. The caller keeps ownership and must keep the backend alive while it is
// installed; references already returned still point at the previous one.
void SetUsbBackend(IUsbBackend* backend) {
    std::lock_guard<std::mutex> lock(g_backendMutex);
    g_backend = backend;
}

}  // namespace u3v
