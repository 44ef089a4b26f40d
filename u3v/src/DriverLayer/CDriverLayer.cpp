/*
 * Implements USB access for one camera handle through the UsbBackend interface. EnumDevice lists
 * maker cameras and standard USB3 Vision class devices by reading each one's active configuration
 * descriptor and texts. OpenDevice and OpenDeviceForUpgrade find a listed device again by its bus
 * key and claim its control interface, and CloseDevice undoes that. Every successful open keeps
 * its own reference on the USB context until CloseDevice, apart from the one Init holds for the
 * object's lifetime. Synchronous bulk and endpoint-0 transfers need an open handle and count
 * received bytes for GetU3VTransferInfo; stream transfers are allocated by BulkSetupAsync,
 * submitted, waited for with ReadAsync and given back with FreeAsync.
 */
#include "CDriverLayer.h"

#include <libusb.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "../BasicComponent/U3vDescriptors.h"
#include "../BasicComponent/U3vLog.h"
#include "../BasicComponent/U3vProtocol.h"
#include "../BasicComponent/U3vResult.h"

namespace u3v {
namespace {

// Written into chUserDefinedName of a maker camera without USB3 Vision descriptors; sizeof copies
// the terminating null too.
constexpr char kBootLoaderName[] = "UbootDevice";
// FreeAsync's poll count; each poll is a ReadAsync of 1000 ms, which can wait two rounds, then a
// 10 ms sleep.
constexpr int kFreePolls = 300;

// Bus number from bit 16 up, device address in the low bits: bus 2, address 5 gives 0x20005.
// OpenMatching compares this key, so a device that comes back at a new address no longer matches.
uint32_t DeviceKey(const IUsbDevice& d) {
    return (static_cast<uint32_t>(d.BusNumber()) << 16) | d.DeviceAddress();
}

// Only the exact vendor and product pair counts here; an upgrade open accepts any product of the
// vendor.
bool IsMakerCamera(const UsbDeviceDescriptor& d) {
    return d.idVendor == kMakerVendorId && d.idProduct == kMakerCameraProductId;
}

// Standard USB3 Vision devices announce themselves in the device class; the
// configuration must then hold a USB3 Vision control interface as well.
bool IsStandardClassDevice(const UsbDeviceDescriptor& d) {
    return d.bDeviceClass == kMiscDeviceClass && d.bDeviceSubClass == kMiscDeviceSubClass &&
           d.bDeviceProtocol == kMiscDeviceProtocolIad;
}

// A reference on the USB context, given back when it goes out of scope.
class ContextRef {
public:
    // Init's result is kept: 0 means this object holds a context reference and gives it back on
    // destruction.
    ContextRef() : m_rc(UsbBackend().Init()) {}
    ~ContextRef() {
        if (m_rc == 0)
            UsbBackend().Exit();
    }
    ContextRef(const ContextRef&) = delete;
    ContextRef& operator=(const ContextRef&) = delete;
    bool ok() const { return m_rc == 0; }
    // After Keep the destructor no longer calls Exit; OpenMatching passes the reference on to
    // CloseDevice this way.
    void Keep() { m_rc = -1; }  // the reference now belongs to someone else

private:
    int m_rc;
};

// Reads the configuration descriptor whose bConfigurationValue is `value`,
// asking the device with its descriptor index (not the value); falls back to
// the copy the USB stack cached at enumeration. Bytes beyond the descriptor's
// own total length are dropped.
int ReadConfigDescriptor(IUsbDevice& device, IUsbDeviceHandle& handle, uint8_t configCount,
                         int value, std::vector<uint8_t>* bytes) {
    // Stays NOT_FOUND when configCount is 0; otherwise holds the reason the last index was
    // rejected.
    int rc = LIBUSB_ERROR_NOT_FOUND;
    for (unsigned index = 0; index < configCount; ++index) {
        // Each pass starts from a full-size zeroed buffer, since an earlier pass may have shrunk
        // it.
        bytes->assign(kMaxConfigDescriptorLength, 0);
        rc = handle.ControlTransfer(kReqTypeStandardIn, kReqGetDescriptor,
                                    static_cast<uint16_t>((kDescTypeConfiguration << 8) | index), 0,
                                    bytes->data(), static_cast<uint16_t>(bytes->size()),
                                    kControlTimeoutMs);
        // An error code or a reply shorter than the header falls back to the cached copy.
        if (rc >= static_cast<int>(kConfigHeaderLength)) {
            bytes->resize(static_cast<size_t>(rc));
        } else {
            int cached = device.CachedConfigDescriptor(static_cast<uint8_t>(index), bytes);
            if (cached != 0) {
                // A positive nonzero return from the cache is turned into an I/O error, so rc
                // stays negative.
                rc = cached < 0 ? cached : LIBUSB_ERROR_IO;
                continue;
            }
        }
        // Byte 1 is the descriptor type; anything else means the bytes are not a configuration
        // descriptor.
        if (bytes->size() < kConfigHeaderLength || (*bytes)[1] != kDescTypeConfiguration) {
            rc = LIBUSB_ERROR_IO;
            continue;
        }
        // wTotalLength, little endian in bytes 2 and 3: bytes 0x2C, 0x01 give 300. A longer reply
        // is cut to it; a shorter one is kept as read.
        const size_t total = (*bytes)[2] | ((*bytes)[3] << 8);
        if (total < bytes->size())
            bytes->resize(total);
        // Byte 5 is bConfigurationValue; a value of 0 from GetConfiguration (unconfigured) accepts
        // the first readable configuration.
        if (value == 0 || (*bytes)[5] == value)
            return 0;
        rc = LIBUSB_ERROR_NOT_FOUND;
    }
    return rc;
}

// Leaves the field untouched when the index is 0 or the read fails, so EnumDevice's zeroed record
// keeps an empty text.
void ReadText(IUsbDeviceHandle& handle, uint8_t index, char* field) {
    if (index == 0)
        return;  // no string for this field
    char text[LM_U3V_TEXT_LENGTH] = {};
    if (handle.StringDescriptorAscii(index, text, LM_U3V_TEXT_LENGTH) > 0) {
        // Forced null so a reply filling the whole buffer still ends in one; the full buffer is
        // copied, so field must hold LM_U3V_TEXT_LENGTH bytes.
        text[LM_U3V_TEXT_LENGTH - 1] = '\0';
        std::memcpy(field, text, LM_U3V_TEXT_LENGTH);
    }
}

}  // namespace

// Endpoints and device texts of a device whose configuration parsed.
bool SetDeviceInfo(IUsbDeviceHandle* handle, const uint8_t* b, size_t length,
                   U3V_DEV_INFO_T* info, _DEVICE_INFO_ endpoints, size_t devInfoPos) {
    if (!handle || !b || !info)
        return false;
    info->nCtrlInEndPoint = endpoints.nCtrlIn;
    info->nCtrlOutEndPoint = endpoints.nCtrlOut;
    info->nStreamEndPoint = endpoints.nStreamIn;
    info->nEventEndPoint = endpoints.nEventIn;
    // Position i in this array is the field number i asked of DevInfoStringIndex, so the order
    // matters.
    char* fields[kDevInfoStringCount] = {info->chDeviceGUID,    info->chVendorName,
                                         info->chModelName,     info->chFamilyName,
                                         info->chDeviceVersion, info->chManufacturerInfo,
                                         info->chSerialNumber,  info->chUserDefinedName};
    for (unsigned i = 0; i < kDevInfoStringCount; ++i)
        ReadText(*handle, DevInfoStringIndex(b, length, devInfoPos, i), fields[i]);
    return true;
}

CDriverLayer::CDriverLayer() = default;

// DeInit closes any open device first, which gives back that open's context reference, then Init's
// own reference is released.
CDriverLayer::~CDriverLayer() {
    DeInit();
    if (m_contextRef)
        UsbBackend().Exit();
}

uint32_t CDriverLayer::Init() {
    // Returns LM_OK even if the backend init fails; the flag stays false and the next Init tries
    // again.
    if (!m_contextRef)
        m_contextRef = UsbBackend().Init() == 0;
    return LM_OK;
}

uint32_t CDriverLayer::DeInit() { return CloseDevice(); }

// Static: uses its own temporary context reference and opens each candidate only for one pass of
// the loop, the handle closing as it goes out of scope.
uint32_t CDriverLayer::EnumDevice(U3V_DEV_INFO_LIST_T* list) {
    if (!list)
        return LM_E_PARAMETER;
    // Reset first, so an early failure leaves an empty list.
    list->nDeviceNum = 0;
    ContextRef context;
    if (!context.ok())
        return LM_E_PRECONDITION;
    IUsbBackend& usb = UsbBackend();
    std::vector<std::shared_ptr<IUsbDevice>> devices;
    int rc = usb.GetDeviceList(&devices);
    if (rc != 0) {
        LM_U3V_LOG(1, "[EnumDevice] device list errcode[%d], %s\r\n", rc, usb.ErrorName(rc));
        return LM_E_PRECONDITION;
    }
    std::vector<uint8_t> config;
    for (const auto& device : devices) {
        UsbDeviceDescriptor d;
        rc = device->GetDeviceDescriptor(&d);
        if (rc != 0) {
            LM_U3V_LOG(1, "[EnumDevice] device descriptor errcode[%d], %s\r\n", rc, usb.ErrorName(rc));
            continue;
        }
        const bool maker = IsMakerCamera(d);
        if (!maker && !IsStandardClassDevice(d))
            continue;
        // Checked only once a device qualifies; candidates beyond LM_U3V_MAX_DEVICES are dropped
        // without a log.
        if (list->nDeviceNum >= LM_U3V_MAX_DEVICES)
            break;
        std::unique_ptr<IUsbDeviceHandle> handle;
        rc = device->Open(&handle);
        if (rc != 0) {
            // A camera held elsewhere is left out; the others are still listed.
            LM_U3V_LOG(1, "[EnumDevice] [libusb_open] %04x:%04x key 0x%x errcode[%d], %s\r\n",
                       d.idVendor, d.idProduct, DeviceKey(*device), rc, usb.ErrorName(rc));
            continue;
        }
        // Written in place at the next free slot; it counts only once nDeviceNum grows, so a
        // skipped device's partial data is overwritten by the next one.
        U3V_DEV_INFO_T& record = list->stDeviceInfo[list->nDeviceNum];
        std::memset(&record, 0, sizeof record);
        record.nVendorId = d.idVendor;
        record.nProductId = d.idProduct;
        record.nDeviceNumber = DeviceKey(*device);

        int configValue = 0;
        // Reads the configuration the device is in now, not always the first one.
        rc = handle->GetConfiguration(&configValue);
        if (rc == 0)
            rc = ReadConfigDescriptor(*device, *handle, d.bNumConfigurations, configValue, &config);
        if (rc != 0) {
            LM_U3V_LOG(1, "[EnumDevice] configuration descriptor key 0x%x errcode[%d], %s\r\n",
                       record.nDeviceNumber, rc, usb.ErrorName(rc));
            continue;
        }
        // Maker cameras skip this check so one without USB3 Vision descriptors still reaches the
        // boot-loader branch below.
        if (!maker && !HasU3vControlInterface(config.data(), config.size()))
            continue;
        DescriptorScan scan{};
        // Both must succeed for a full record; SetDeviceInfo issues string requests over the open
        // handle.
        if (ParseConfigure(config.data(), config.size(), &scan) &&
            SetDeviceInfo(handle.get(), config.data(), config.size(), &record, scan.stEndpoints,
                          scan.nDevInfoPos)) {
            ++list->nDeviceNum;
            continue;
        }
        if (!maker)
            continue;  // a standard-class device without a usable control channel
        // A maker camera without the USB3 Vision descriptors runs its boot
        // loader. It keeps its bus key, so that an upgrade opens this very device.
        const uint32_t key = record.nDeviceNumber;
        // Cleared again so no partly parsed endpoints or texts remain; only the name, ids and key
        // are set.
        std::memset(&record, 0, sizeof record);
        std::memcpy(record.chUserDefinedName, kBootLoaderName, sizeof kBootLoaderName);
        record.nVendorId = d.idVendor;
        record.nProductId = d.idProduct;
        record.nDeviceNumber = key;
        ++list->nDeviceNum;
    }
    return LM_OK;
}

// Searches only candidate devices for the bus key, then sets the configuration and claims the
// control interface. On any failure after the open the handle closes as it leaves scope and
// ContextRef gives its reference back.
uint32_t CDriverLayer::OpenMatching(const U3V_DEV_INFO_T* info, bool forUpgrade) {
    if (!info)
        return LM_E_PARAMETER;
    // A second open on the same object is refused until CloseDevice.
    if (m_handle)
        return LM_E_CALLORDER;
    IUsbBackend& usb = UsbBackend();
    ContextRef context;
    if (!context.ok())
        return LM_E_PRECONDITION;
    std::vector<std::shared_ptr<IUsbDevice>> devices;
    if (usb.GetDeviceList(&devices) != 0)
        return LM_E_PRECONDITION;
    std::shared_ptr<IUsbDevice> match;
    for (const auto& device : devices) {
        UsbDeviceDescriptor d;
        // One unreadable descriptor aborts the whole search, where EnumDevice would skip the
        // device.
        if (device->GetDeviceDescriptor(&d) != 0)
            return LM_E_PRECONDITION;
        // An upgrade accepts every product of the maker's vendor, so devices of that vendor with
        // other product ids are found too.
        const bool candidate = forUpgrade ? d.idVendor == kMakerVendorId || IsStandardClassDevice(d)
                                          : IsMakerCamera(d) || IsStandardClassDevice(d);
        if (candidate && DeviceKey(*device) == info->nDeviceNumber) {
            match = device;
            break;
        }
    }
    if (!match)
        return LM_E_USB_DEVICE;
    if (!forUpgrade)
        LM_U3V_LOG(1, "device speed: [%d]\r\n", match->Speed());
    std::unique_ptr<IUsbDeviceHandle> handle;
    int rc = match->Open(&handle);
    if (rc != 0) {
        if (!forUpgrade)
            LM_U3V_LOG(1, "[libusb_open] error code:[%d] %s\r\n", rc, usb.ErrorName(rc));
        return LM_E_USB_DEVICE;
    }
    // Only a normal open detaches a kernel driver from the control interface; the result is logged
    // whatever it is.
    if (!forUpgrade && handle->KernelDriverActive(kUsbInterfaceControl) == 1) {
        rc = handle->DetachKernelDriver(kUsbInterfaceControl);
        LM_U3V_LOG(1, "[libusb_detach_kernel_driver] error code:[%d] %s\r\n", rc, usb.ErrorName(rc));
    }
    // Sets the fixed kUsbConfigurationValue, not the configuration EnumDevice read.
    if (handle->SetConfiguration(kUsbConfigurationValue) != 0) {
        if (!forUpgrade)
            LM_U3V_LOG(1, "[libusb_set_configuration] fail \r\n");
        return LM_E_USB_DEVICE;
    }
    if (handle->ClaimInterface(kUsbInterfaceControl) != 0) {
        if (!forUpgrade)
            LM_U3V_LOG(1, "[libusb_claim_interface] fail \r\n");
        // A failed claim is reported as access denied, unlike the open failures above.
        return LM_E_GIGE_ACCESS_DENIED;
    }
    // State is taken over only after every step succeeded, so a failed open leaves the object
    // closed.
    m_handle = std::move(handle);
    m_device = match;
    m_info = *info;
    context.Keep();  // released by CloseDevice
    return LM_OK;
}

uint32_t CDriverLayer::OpenDevice(const U3V_DEV_INFO_T* info) { return OpenMatching(info, false); }

uint32_t CDriverLayer::OpenDeviceForUpgrade(const U3V_DEV_INFO_T* info) {
    return OpenMatching(info, true);
}

// Releases the interface, detaches any kernel driver and resets the device; each failure is only
// logged and the result is LM_OK. The Exit matches the reference OpenMatching kept.
uint32_t CDriverLayer::CloseDevice() {
    if (m_handle) {
        IUsbBackend& usb = UsbBackend();
        int rc = m_handle->ReleaseInterface(kUsbInterfaceControl);
        if (rc != 0)
            LM_U3V_LOG(1, "[libusb_release_interface] fail errcode:[%d] [%s] \r\n", rc, usb.ErrorName(rc));
        if (m_handle->KernelDriverActive(kUsbInterfaceControl) == 1) {
            rc = m_handle->DetachKernelDriver(kUsbInterfaceControl);
            LM_U3V_LOG(1, "[libusb_detach_kernel_driver] fail errcode:[%d] [%s] \r\n", rc, usb.ErrorName(rc));
        }
        rc = m_handle->ResetDevice();
        if (rc != 0)
            LM_U3V_LOG(1, "[libusb_reset_device] fail errcode:[%d] [%s] \r\n", rc, usb.ErrorName(rc));
        m_handle.reset();
        m_device.reset();
        usb.Exit();
    }
    // The byte counter restarts on every close, whether or not a device was open.
    m_recvBytes = 0;
    return LM_OK;
}

int CDriverLayer::WriteSync(uint8_t endpoint, const uint8_t* data, uint32_t length,
                            unsigned timeoutMs) {
    if (!data)
        return static_cast<int>(LM_E_PARAMETER);
    if (!m_handle)
        return static_cast<int>(LM_E_CALLORDER);
    int sent = 0;
    int rc = m_handle->BulkTransfer(endpoint, const_cast<uint8_t*>(data), static_cast<int>(length),
                                    &sent, timeoutMs);
    // On a timeout or error the negative code is returned even if some bytes went out; sent is
    // reported only on success.
    if (rc != 0) {
        LM_U3V_LOG(1, "[usb_bulk_write] errcode[%d], %s\r\n", rc, UsbBackend().ErrorName(rc));
        return rc;
    }
    return sent;
}

int CDriverLayer::ReadSync(uint8_t endpoint, uint8_t* buffer, uint32_t length, unsigned timeoutMs) {
    if (!buffer)
        return static_cast<int>(LM_E_PARAMETER);
    if (!m_handle)
        return static_cast<int>(LM_E_CALLORDER);
    int got = 0;
    int rc = m_handle->BulkTransfer(endpoint, buffer, static_cast<int>(length), &got, timeoutMs);
    if (rc != 0) {
        LM_U3V_LOG(1, "[libusb_bulk_transfer] errcode[%d], %s\r\n", rc, UsbBackend().ErrorName(rc));
        return rc;
    }
    // Only successful reads add to the counter that GetU3VTransferInfo reports.
    m_recvBytes += static_cast<uint64_t>(got);
    return got;
}

int CDriverLayer::ReadEP0Sync(int request, char* buffer, uint32_t length, unsigned timeoutMs) {
    if (!buffer)
        return static_cast<int>(LM_E_PARAMETER);
    // The lock covers the handle check and the transfer, so endpoint-0 requests from several
    // threads do not interleave.
    std::lock_guard<CLMMutex> lock(m_ep0Mutex);
    if (!m_handle)
        return static_cast<int>(LM_E_CALLORDER);
    // The control transfer length is 16 bits: a request for 70000 bytes reads at most 65535.
    const uint16_t n = length > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(length);
    int rc = m_handle->ControlTransfer(kReqTypeVendorIn, static_cast<uint8_t>(request), 0, 0,
                                       reinterpret_cast<uint8_t*>(buffer), n, timeoutMs);
    if (rc < 0) {
        LM_U3V_LOG(1, "[ReadEP0Sync] ErrorCode:[%d] %s\r\n", rc, UsbBackend().ErrorName(rc));
        return rc;
    }
    m_recvBytes += static_cast<uint64_t>(rc);
    return rc;
}

int CDriverLayer::WriteEP0Sync(int request, const char* buffer, uint32_t length,
                               unsigned timeoutMs) {
    // A null buffer is accepted for a zero-length request.
    if (!buffer && length)
        return static_cast<int>(LM_E_PARAMETER);
    std::lock_guard<CLMMutex> lock(m_ep0Mutex);
    if (!m_handle)
        return static_cast<int>(LM_E_CALLORDER);
    const uint16_t n = length > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(length);
    int rc = m_handle->ControlTransfer(kReqTypeVendorOut, static_cast<uint8_t>(request), 0, 0,
                                       reinterpret_cast<uint8_t*>(const_cast<char*>(buffer)), n,
                                       timeoutMs);
    // The count is returned as is; unlike ReadEP0Sync it does not add to m_recvBytes.
    if (rc < 0)
        LM_U3V_LOG(1, "[libusb_control_transfer] errcode[%d], %s\r\n", rc, UsbBackend().ErrorName(rc));
    return rc;
}

uint32_t CDriverLayer::BulkSetupAsync(std::unique_ptr<IUsbTransfer>* slot, uint8_t endpoint) {
    if (!slot)
        return LM_E_PARAMETER;
    if (!m_handle)
        return LM_E_CALLORDER;
    *slot = m_handle->AllocBulkTransfer(endpoint);
    // On LM_E_RESOURCE the slot holds null.
    return *slot ? LM_OK : LM_E_RESOURCE;
}

int CDriverLayer::SubmitAsyncReadReq(IUsbTransfer* transfer, uint8_t* buffer, uint32_t length) {
    if (!transfer || !buffer)
        return static_cast<int>(LM_E_PARAMETER);
    // Returns the submit code; with the libusb backend a failed submit leaves the status final, so
    // a following ReadAsync returns at once.
    return transfer->Submit(buffer, static_cast<int>(length));
}

int CDriverLayer::ReadAsync(IUsbTransfer* transfer, unsigned timeoutMs) {
    if (!transfer)
        return static_cast<int>(LM_E_PARAMETER);
    // Waits in rounds of up to 1000 ms over rounds + 1 passes: timeoutMs 2500 gives up to three
    // waits, 500 gives up to two. Returns the first final status seen, or the pending status if
    // none came.
    unsigned rounds = timeoutMs / 1000;
    if (rounds < 1)
        rounds = 1;
    IUsbBackend& usb = UsbBackend();
    for (unsigned i = 0; i <= rounds; ++i) {
        int status = transfer->Status();
        if (status != kTransferPending)
            return status;
        // A backend error is logged and the loop goes on, so the wait still ends after the last
        // round.
        int rc = usb.HandleEventsUntilDone(transfer, 1000);
        if (rc != 0)
            LM_U3V_LOG(1, "[libusb_handle_events] errcode:[%d] [%s]\r\n", rc, usb.ErrorName(rc));
    }
    return transfer->Status();
}

int CDriverLayer::CancelAsync(IUsbTransfer* transfer) {
    if (!transfer)
        return static_cast<int>(LM_E_PARAMETER);
    int rc = transfer->Cancel();
    // NOT_FOUND means the transfer was not in flight (finished or never submitted), which counts
    // as success here.
    if (rc == 0 || rc == LIBUSB_ERROR_NOT_FOUND)
        return 0;
    LM_U3V_LOG(1, "[libusb_cancel_transfer] errcode[%d], %s\r\n", rc, UsbBackend().ErrorName(rc));
    return rc;
}

// Cancels, then polls until the transfer has a final status before destroying it; if the cancel
// fails the slot is kept and the error returned.
int CDriverLayer::FreeAsync(std::unique_ptr<IUsbTransfer>* slot) {
    if (!slot || !*slot)
        return static_cast<int>(LM_E_PARAMETER);
    int rc = CancelAsync(slot->get());
    if (rc != 0)
        return rc;
    for (int i = 0; i < kFreePolls; ++i) {
        // Any final status means libusb has handed the transfer back.
        if (ReadAsync(slot->get(), 1000) != kTransferPending) {
            slot->reset();
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;  // libusb still owns it: not freed
}

uint32_t CDriverLayer::ClearHaltEP(uint8_t endpoint) {
    // Does nothing without an open handle.
    if (!m_handle)
        return LM_OK;
    int rc = m_handle->ClearHalt(endpoint);
    if (rc != 0)
        LM_U3V_LOG(1, "[libusb_clear_halt] errcode[%d], %s\r\n", rc, UsbBackend().ErrorName(rc));
    return LM_OK;
}

uint32_t CDriverLayer::GetU3VTransferInfo(_LM_DRIVER_U3V_INFO_* info) const {
    if (!info)
        return LM_E_PARAMETER;
    // Atomic load, since reads on other threads may be adding to the counter.
    info->nRecvBytes = m_recvBytes.load();
    return LM_OK;
}

}  // namespace u3v
