#include "U3vSimCamera.h"

#include <libusb.h>

#include <algorithm>
#include <cstring>

#include "BasicComponent/GenCpPacket.h"
#include "BasicComponent/U3vProtocol.h"
#include "SimDescription.h"

namespace u3vsim {

using namespace u3v;

namespace {

constexpr uint8_t kStrManufacturer = 1, kStrProduct = 2, kStrSerial = 3, kStrDevInfoFirst = 4;

void Put(std::vector<uint8_t>* b, std::initializer_list<uint8_t> bytes) {
    b->insert(b->end(), bytes);
}

void PutText(std::vector<uint8_t>* bytes, size_t at, const std::string& text) {
    std::memcpy(bytes->data() + at, text.data(), std::min<size_t>(text.size(), 63));
}

}  // namespace

CameraConfig::CameraConfig() : vendorId(kMakerVendorId) {}

Camera::Camera(CameraConfig config) : m_config(std::move(config)) { BuildMemory(); }

std::vector<uint8_t> Camera::DeviceDescriptorBytes() const {
    std::vector<uint8_t> d;
    Put(&d, {18, 1, 0x00, 0x03, m_config.deviceClass, m_config.deviceSubClass,
             m_config.deviceProtocol, 9, static_cast<uint8_t>(m_config.vendorId),
             static_cast<uint8_t>(m_config.vendorId >> 8), static_cast<uint8_t>(m_config.productId),
             static_cast<uint8_t>(m_config.productId >> 8), 0x00, 0x01, kStrManufacturer,
             kStrProduct, kStrSerial, 1});
    return d;
}

std::vector<uint8_t> Camera::ConfigDescriptorBytes() const {
    if (!m_config.rawConfigDescriptor.empty())
        return m_config.rawConfigDescriptor;
    std::vector<uint8_t> c;
    auto endpoint = [&](uint8_t address) {
        Put(&c, {7, kDescTypeEndpoint, address, 0x02, 0x00, 0x04, 0});
        Put(&c, {6, kDescTypeSsEndpointCompanion, 15, 0, 0, 0});
    };
    if (m_config.bootLoader) {
        Put(&c, {9, kDescTypeConfiguration, 0, 0, 1, 1, 0, 0x80, 0x70});
        Put(&c, {9, kDescTypeInterface, 0, 0, 2, 0xFF, 0x00, 0x00, 0});
        endpoint(kCtrlInEp);
        endpoint(kCtrlOutEp);
    } else {
        const uint8_t interfaces = m_config.eventInterface ? 3 : 2;
        Put(&c, {9, kDescTypeConfiguration, 0, 0, interfaces, 1, 0, 0x80, 0x70});
        Put(&c, {8, kDescTypeInterfaceAssociation, 0, interfaces, kU3vInterfaceClass,
                 kU3vInterfaceSubClass, 0, 0});
        Put(&c, {9, kDescTypeInterface, 0, 0, 2, kU3vInterfaceClass, kU3vInterfaceSubClass,
                 kU3vProtocolControl, 0});
        // Device info: GenCP 1.0, USB3 Vision 1.0, eight string indexes, speeds.
        Put(&c, {20, kDescTypeClassSpecific, kU3vDeviceInfoSubtype, 0, 0, 1, 0, 0, 0, 1, 0});
        for (uint8_t i = 0; i < kDevInfoStringCount; ++i)
            c.push_back(static_cast<uint8_t>(kStrDevInfoFirst + i));
        c.push_back(0x0F);
        endpoint(kCtrlInEp);
        endpoint(kCtrlOutEp);
        uint8_t number = 1;
        if (m_config.eventInterface) {
            Put(&c, {9, kDescTypeInterface, number++, 0, 1, kU3vInterfaceClass,
                     kU3vInterfaceSubClass, kU3vProtocolEvent, 0});
            endpoint(kEventEp);
        }
        Put(&c, {9, kDescTypeInterface, number, 0, 1, kU3vInterfaceClass, kU3vInterfaceSubClass,
                 kU3vProtocolStream, 0});
        endpoint(kStreamEp);
    }
    c[2] = static_cast<uint8_t>(c.size());
    c[3] = static_cast<uint8_t>(c.size() >> 8);
    return c;
}

void Camera::BuildMemory() {
    m_descriptionText = m_config.description.empty() ? DefaultDescription() : m_config.description;
    std::vector<uint8_t> xml(m_descriptionText.begin(), m_descriptionText.end());
    if (m_config.bom)
        xml.insert(xml.begin(), {0xEF, 0xBB, 0xBF});
    m_file = m_config.zipped ? ZipOneFile("u3vsim.xml", xml) : xml;

    std::vector<uint8_t> abrm(0x200, 0);
    PutU32(abrm.data() + kAbrmGenCpVersion, 0x00010000);
    PutText(&abrm, 0x04, m_config.vendor);
    PutText(&abrm, 0x44, m_config.model);
    PutText(&abrm, 0x84, m_config.family);
    PutText(&abrm, 0xC4, m_config.version);
    PutText(&abrm, 0x104, m_config.manufacturerInfo);
    PutText(&abrm, 0x144, m_config.serial);
    PutText(&abrm, 0x184, m_config.userName);
    PutU64(abrm.data() + kAbrmDeviceCapability, 0x1);
    PutU32(abrm.data() + kAbrmMaxDeviceResponseTime, 200);
    PutU64(abrm.data() + kAbrmManifestTableAddress, kManifestBase);
    PutU64(abrm.data() + kAbrmSbrmAddress, kSbrmBase);
    m_regions[0] = {abrm, true};

    std::vector<uint8_t> sbrm(0x40, 0);
    PutU32(sbrm.data() + kSbrmU3vVersion, 0x00010000);
    PutU64(sbrm.data() + kSbrmU3vcpCapability, 0);
    PutU32(sbrm.data() + kSbrmMaxCmdTransferLength, m_config.maxCmdTransfer);
    PutU32(sbrm.data() + kSbrmMaxAckTransferLength, m_config.maxAckTransfer);
    PutU64(sbrm.data() + kSbrmSirmAddress, kSirmBase);
    m_regions[kSbrmBase] = {sbrm, false};

    std::vector<uint8_t> sirm(0x40, 0);
    PutU32(sirm.data() + kSirmInfo, m_config.alignmentLog2 << kSirmAlignmentShift);
    PutU32(sirm.data() + kSirmRequiredLeaderSize, kImageLeaderLength);
    PutU32(sirm.data() + kSirmRequiredTrailerSize, kImageTrailerLength);
    m_regions[kSirmBase] = {sirm, true};

    std::vector<uint8_t> manifest(kManifestEntryCountSize + kManifestEntrySize, 0);
    PutU64(manifest.data(), 1);
    uint8_t* e = manifest.data() + kManifestEntryCountSize;
    PutU32(e, 0x00010000);  // file version 1.0.0
    PutU32(e + kManifestEntryFileInfo,
           (m_config.zipped ? kFileTypeZip : kFileTypeXml) << kManifestFileTypeShift);
    PutU64(e + kManifestEntryAddress, kFileBase);
    PutU64(e + kManifestEntrySizeField, m_file.size());
    m_regions[kManifestBase] = {manifest, false};
    m_regions[kFileBase] = {m_file, false};

    std::vector<uint8_t> features(0x40, 0);
    PutU32(features.data() + (kRegWidth - kFeatureBase), m_config.width);
    PutU32(features.data() + (kRegHeight - kFeatureBase), m_config.height);
    PutU32(features.data() + (kRegPixelFormat - kFeatureBase), 0x01080001);
    PutU32(features.data() + (kRegExposureTime - kFeatureBase), 10000);
    m_regions[kFeatureBase] = {features, true};
    m_regions[kScratchBase] = {std::vector<uint8_t>(kScratchSize, 0), true};
    UpdatePayload();
}

Camera::Region* Camera::Find(uint64_t address, uint32_t length, uint64_t* offset) {
    auto it = m_regions.upper_bound(address);
    if (it == m_regions.begin())
        return nullptr;
    --it;
    const uint64_t at = address - it->first;
    if (at + length > it->second.bytes.size())
        return nullptr;
    *offset = at;
    return &it->second;
}

uint16_t Camera::Read(uint64_t address, uint32_t length, uint8_t* out) {
    uint64_t at = 0;
    Region* r = Find(address, length, &at);
    if (!r)
        return kGenCpStatusInvalidAddress;
    std::memcpy(out, r->bytes.data() + at, length);
    return kGenCpStatusSuccess;
}

uint16_t Camera::Write(uint64_t address, const uint8_t* data, uint32_t length) {
    uint64_t at = 0;
    Region* r = Find(address, length, &at);
    if (!r)
        return kGenCpStatusInvalidAddress;
    if (!r->writable || (address >= kRegPayloadSize && address < kRegPayloadSize + 4))
        return kGenCpStatusWriteProtect;
    std::memcpy(r->bytes.data() + at, data, length);
    for (uint64_t a = address & ~3ull; a < address + length; a += 4)
        AfterWrite(a);
    return kGenCpStatusSuccess;
}

void Camera::AfterWrite(uint64_t address) {
    uint8_t v[4] = {};
    if (address == kRegWidth || address == kRegHeight || address == kRegPixelFormat) {
        UpdatePayload();
    } else if (address == kRegAcquisitionStart) {
        m_acquiring = true;
    } else if (address == kRegAcquisitionStop) {
        m_acquiring = false;
    }
    (void)v;
}

void Camera::UpdatePayload() {
    uint8_t b[4];
    Read(kRegWidth, 4, b);
    const uint64_t w = GetU32(b);
    Read(kRegHeight, 4, b);
    const uint64_t h = GetU32(b);
    Read(kRegPixelFormat, 4, b);
    const uint64_t bits = (GetU32(b) >> 16) & 0xFF;
    StorePayloadSize(static_cast<uint32_t>(w * h * bits / 8));
}

void Camera::SetPayloadSize(uint32_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    StorePayloadSize(bytes);
}

void Camera::StorePayloadSize(uint32_t bytes) {
    uint64_t at = 0;
    Region* f = Find(kRegPayloadSize, 4, &at);
    PutU32(f->bytes.data() + at, bytes);
    Region* s = Find(kSirmBase + kSirmRequiredPayloadSize, 8, &at);
    PutU64(s->bytes.data() + at, bytes);
}

uint32_t Camera::ReadRegister(uint64_t address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint8_t b[4] = {};
    Read(address, 4, b);
    return GetU32(b);
}

void Camera::WriteRegister(uint64_t address, uint32_t value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint64_t at = 0;
    if (Region* r = Find(address, 4, &at))
        PutU32(r->bytes.data() + at, value);
}

std::vector<CommandRecord> Camera::Commands() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

void Camera::Unplug() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gone = true;
}

bool Camera::unplugged() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_gone;
}

bool Camera::acquiring() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_acquiring;
}

void Camera::Queue(std::vector<uint8_t> ack) {
    if (m_faults.shortAcks > 0) {
        --m_faults.shortAcks;
        ack.pop_back();
    }
    if (m_faults.badPrefix > 0) {
        --m_faults.badPrefix;
        ack[0] ^= 0xFF;
    }
    if (m_faults.staleAcks > 0) {
        --m_faults.staleAcks;
        // Acknowledges of the command before this one, still in the pipe.
        std::vector<uint8_t> stale = ack;
        PutU16(stale.data() + 10, static_cast<uint16_t>(GetU16(ack.data() + 10) - 1));
        for (int i = 0; i < m_faults.staleAcksPerCommand; ++i)
            m_acks.push_back(stale);
    }
    m_acks.push_back(std::move(ack));
}

void Camera::HandleCommand(const uint8_t* data, int length) {
    GenCpHeader h;
    if (!ParseHeader(data, static_cast<size_t>(length), &h) || h.prefix != kGenCpPrefix)
        return;  // not a GenCP command: a device ignores it
    const uint64_t address = length >= 20 ? GetU64(data + 12) : 0;
    uint16_t requestId = h.requestId;
    if (m_faults.wrongRequestId > 0) {
        --m_faults.wrongRequestId;
        requestId = static_cast<uint16_t>(requestId + 7);
    }
    uint16_t status = kGenCpStatusSuccess;
    if (m_faults.failStatusCount > 0) {
        --m_faults.failStatusCount;
        status = m_faults.failStatus;
    }
    if (h.commandId == kGenCpReadMemCmd && length >= 24) {
        const uint16_t count = GetU16(data + 22);
        m_commands.push_back({h.commandId, h.requestId, address, count});
        if (m_faults.dropAcks > 0) {
            --m_faults.dropAcks;
            return;
        }
        std::vector<uint8_t> ack(kGenCpHeaderLength + count);
        std::vector<uint8_t> bytes(count);
        // Acknowledges up to the default transfer length always fit; longer
        // ones must fit the length the camera announces.
        if (status == kGenCpStatusSuccess && kGenCpHeaderLength + count > kDefaultMaxTransferLength &&
            kGenCpHeaderLength + count > m_config.maxAckTransfer)
            status = kGenCpStatusInvalidParameter;
        if (status == kGenCpStatusSuccess)
            status = Read(address, count, bytes.data());
        const uint16_t n = status == kGenCpStatusSuccess ? count : 0;
        ack.resize(BuildReadMemAck(ack.data(), status, requestId, bytes.data(), n));
        if (m_faults.wrongCommandId > 0) {
            --m_faults.wrongCommandId;
            PutU16(ack.data() + 6, kGenCpWriteMemAck);
        }
        Queue(std::move(ack));
    } else if (h.commandId == kGenCpWriteMemCmd && h.length >= 8 &&
               static_cast<int>(kGenCpHeaderLength + h.length) <= length) {
        const uint32_t n = h.length - 8u;
        m_commands.push_back({h.commandId, h.requestId, address, n});
        if (m_faults.dropAcks > 0) {
            --m_faults.dropAcks;
            return;
        }
        if (status == kGenCpStatusSuccess)
            status = Write(address, data + kGenCpWriteMemCmdHeader, n);
        uint16_t written = status == kGenCpStatusSuccess ? static_cast<uint16_t>(n) : 0;
        if (m_faults.shortWrites > 0 && written) {
            --m_faults.shortWrites;
            --written;
        }
        std::vector<uint8_t> ack(kGenCpHeaderLength + kGenCpWriteMemAckScdLength);
        BuildWriteMemAck(ack.data(), status, requestId, written);
        if (m_faults.wrongCommandId > 0) {
            --m_faults.wrongCommandId;
            PutU16(ack.data() + 6, kGenCpReadMemAck);
        }
        Queue(std::move(ack));
    } else {
        m_commands.push_back({h.commandId, h.requestId, address, 0});
        std::vector<uint8_t> ack(kGenCpHeaderLength);
        PutHeader(ack.data(), {kGenCpPrefix, kGenCpStatusNotImplemented,
                               static_cast<uint16_t>(h.commandId + 1), 0, requestId});
        Queue(std::move(ack));
    }
}

int Camera::Control(uint8_t type, uint8_t request, uint16_t value, uint16_t, uint8_t* data,
                    uint16_t length) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_gone)
        return LIBUSB_ERROR_NO_DEVICE;
    if (type == kReqTypeStandardIn && request == kReqGetDescriptor &&
        (value >> 8) == kDescTypeConfiguration) {
        if (m_faults.configDescriptorError)
            return m_faults.configDescriptorError;
        if ((value & 0xFF) != 0)
            return LIBUSB_ERROR_PIPE;  // one configuration, index 0
        const std::vector<uint8_t> c = ConfigDescriptorBytes();
        const size_t n = std::min<size_t>(c.size(), length);
        std::memcpy(data, c.data(), n);
        return static_cast<int>(n);
    }
    return LIBUSB_ERROR_PIPE;
}

int Camera::BulkOut(uint8_t endpoint, const uint8_t* data, int length, int* transferred) {
    std::lock_guard<std::mutex> lock(m_mutex);
    *transferred = 0;
    if (m_gone)
        return LIBUSB_ERROR_NO_DEVICE;
    if (!m_claimed || endpoint != kCtrlOutEp)
        return LIBUSB_ERROR_IO;
    if (m_faults.stallOut > 0) {
        --m_faults.stallOut;
        return LIBUSB_ERROR_PIPE;
    }
    if (length > static_cast<int>(kDefaultMaxTransferLength) &&
        static_cast<uint32_t>(length) > m_config.maxCmdTransfer)
        return LIBUSB_ERROR_IO;  // larger than the device takes in one command
    if (m_faults.shortSends > 0) {
        --m_faults.shortSends;
        *transferred = length - 1;
        return 0;  // the rest never arrives: no acknowledge
    }
    HandleCommand(data, length);
    *transferred = length;
    return 0;
}

int Camera::BulkIn(uint8_t endpoint, uint8_t* data, int length, int* transferred) {
    std::lock_guard<std::mutex> lock(m_mutex);
    *transferred = 0;
    if (m_gone)
        return LIBUSB_ERROR_NO_DEVICE;
    if (!m_claimed || endpoint != kCtrlInEp)
        return LIBUSB_ERROR_IO;
    if (m_faults.stallIn > 0) {
        --m_faults.stallIn;
        return LIBUSB_ERROR_PIPE;
    }
    if (m_acks.empty())
        return LIBUSB_ERROR_TIMEOUT;  // simulated time: no waiting
    std::vector<uint8_t> ack = std::move(m_acks.front());
    m_acks.pop_front();
    if (static_cast<int>(ack.size()) > length)
        return LIBUSB_ERROR_OVERFLOW;
    std::memcpy(data, ack.data(), ack.size());
    *transferred = static_cast<int>(ack.size());
    return 0;
}

int Camera::StringAscii(uint8_t index, char* text, int length) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_gone)
        return LIBUSB_ERROR_NO_DEVICE;
    if (m_faults.stringError)
        return m_faults.stringError;
    const std::string* s = nullptr;
    const std::string* devInfo[kDevInfoStringCount] = {
        &m_config.guid,    &m_config.vendor,           &m_config.model,  &m_config.family,
        &m_config.version, &m_config.manufacturerInfo, &m_config.serial, &m_config.userName};
    if (index == kStrManufacturer)
        s = &m_config.vendor;
    else if (index == kStrProduct)
        s = &m_config.model;
    else if (index == kStrSerial)
        s = &m_config.serial;
    else if (index >= kStrDevInfoFirst && index < kStrDevInfoFirst + kDevInfoStringCount)
        s = devInfo[index - kStrDevInfoFirst];
    if (!s || length <= 0)
        return LIBUSB_ERROR_PIPE;
    const int n = std::min<int>(static_cast<int>(s->size()), length - 1);
    std::memcpy(text, s->data(), static_cast<size_t>(n));
    text[n] = '\0';
    return n;
}

int Camera::Claim() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_gone)
        return LIBUSB_ERROR_NO_DEVICE;
    if (m_faults.claimError)
        return m_faults.claimError;
    if (m_claimed)
        return LIBUSB_ERROR_BUSY;
    m_claimed = true;
    return 0;
}

void Camera::Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_claimed = false;
}

void Camera::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_resets;
    m_acks.clear();
    m_acquiring = false;
    uint64_t at = 0;
    if (Region* s = Find(kSirmBase + kSirmControl, 4, &at))
        PutU32(s->bytes.data() + at, 0);
}

// ---- the seam ------------------------------------------------------------

namespace {

class SimTransfer final : public IUsbTransfer {
public:
    int Submit(uint8_t*, int) override { return LIBUSB_ERROR_NOT_SUPPORTED; }
    int Cancel() override { return LIBUSB_ERROR_NOT_FOUND; }
    int Status() const override { return LIBUSB_TRANSFER_COMPLETED; }
    int ActualLength() const override { return 0; }
};

class SimHandle final : public IUsbDeviceHandle {
public:
    explicit SimHandle(std::shared_ptr<Camera> camera) : m_camera(std::move(camera)) {}
    ~SimHandle() override {
        if (m_claimed)
            m_camera->Release();
    }
    int KernelDriverActive(int) override { return 0; }
    int DetachKernelDriver(int) override { return LIBUSB_ERROR_NOT_FOUND; }
    int GetConfiguration(int* value) override {
        if (m_camera->unplugged())
            return LIBUSB_ERROR_NO_DEVICE;
        *value = m_configuration;
        return 0;
    }
    int SetConfiguration(int value) override {
        if (m_camera->unplugged())
            return LIBUSB_ERROR_NO_DEVICE;
        if (value != 1)
            return LIBUSB_ERROR_NOT_FOUND;
        m_configuration = value;
        return 0;
    }
    int ClaimInterface(int iface) override {
        if (iface != 0)
            return LIBUSB_ERROR_NOT_FOUND;
        int rc = m_camera->Claim();
        m_claimed = rc == 0;
        return rc;
    }
    int ReleaseInterface(int) override {
        if (!m_claimed)
            return LIBUSB_ERROR_NOT_FOUND;
        m_camera->Release();
        m_claimed = false;
        return 0;
    }
    int ResetDevice() override {
        if (m_camera->unplugged())
            return LIBUSB_ERROR_NO_DEVICE;
        m_camera->Reset();
        return 0;
    }
    int ControlTransfer(uint8_t type, uint8_t request, uint16_t value, uint16_t index,
                        uint8_t* data, uint16_t length, unsigned) override {
        return m_camera->Control(type, request, value, index, data, length);
    }
    int BulkTransfer(uint8_t endpoint, uint8_t* data, int length, int* transferred,
                     unsigned) override {
        return (endpoint & kEndpointDirIn) ? m_camera->BulkIn(endpoint, data, length, transferred)
                                           : m_camera->BulkOut(endpoint, data, length, transferred);
    }
    int StringDescriptorAscii(uint8_t index, char* text, int length) override {
        return m_camera->StringAscii(index, text, length);
    }
    int ClearHalt(uint8_t) override { return m_camera->unplugged() ? LIBUSB_ERROR_NO_DEVICE : 0; }
    std::unique_ptr<IUsbTransfer> AllocBulkTransfer(uint8_t) override {
        return std::make_unique<SimTransfer>();
    }

private:
    std::shared_ptr<Camera> m_camera;
    bool m_claimed = false;
    int m_configuration = 1;
};

class SimDevice final : public IUsbDevice {
public:
    explicit SimDevice(std::shared_ptr<Camera> camera) : m_camera(std::move(camera)) {}
    int GetDeviceDescriptor(UsbDeviceDescriptor* d) override {
        const CameraConfig& c = m_camera->config();
        d->idVendor = c.vendorId;
        d->idProduct = c.productId;
        d->bDeviceClass = c.deviceClass;
        d->bDeviceSubClass = c.deviceSubClass;
        d->bDeviceProtocol = c.deviceProtocol;
        d->bNumConfigurations = 1;
        return 0;
    }
    int CachedConfigDescriptor(uint8_t index, std::vector<uint8_t>* bytes) override {
        if (m_camera->faults().configDescriptorError)
            return m_camera->faults().configDescriptorError;
        if (index != 0)
            return LIBUSB_ERROR_NOT_FOUND;
        *bytes = m_camera->ConfigDescriptorBytes();
        return 0;
    }
    uint8_t BusNumber() const override { return m_camera->config().bus; }
    uint8_t DeviceAddress() const override { return m_camera->config().address; }
    int Speed() const override { return LIBUSB_SPEED_SUPER; }
    int Open(std::unique_ptr<IUsbDeviceHandle>* handle) override {
        if (m_camera->unplugged())
            return LIBUSB_ERROR_NO_DEVICE;
        if (m_camera->faults().openError)
            return m_camera->faults().openError;
        *handle = std::make_unique<SimHandle>(m_camera);
        return 0;
    }

private:
    std::shared_ptr<Camera> m_camera;
};

}  // namespace

Bus::Bus() = default;
Bus::~Bus() = default;

std::shared_ptr<Camera> Bus::Add(CameraConfig config) {
    auto camera = std::make_shared<Camera>(std::move(config));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cameras.push_back(camera);
    return camera;
}

void Bus::AddForeignDevice(uint16_t vendorId, uint16_t productId, uint8_t bus, uint8_t address) {
    CameraConfig c;
    c.vendorId = vendorId;
    c.productId = productId;
    c.deviceClass = 0x09;  // a hub
    c.deviceSubClass = 0;
    c.deviceProtocol = 3;
    c.bus = bus;
    c.address = address;
    c.bootLoader = true;
    Add(c);
}

int Bus::contextRefs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refs;
}

int Bus::Init() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_refs;
    return 0;
}

void Bus::Exit() {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_refs;
}

int Bus::GetDeviceList(std::vector<std::shared_ptr<IUsbDevice>>* devices) {
    std::lock_guard<std::mutex> lock(m_mutex);
    devices->clear();
    for (const auto& camera : m_cameras)
        if (!camera->unplugged())
            devices->push_back(std::make_shared<SimDevice>(camera));
    return 0;
}

int Bus::HandleEvents(unsigned) { return 0; }

const char* Bus::ErrorName(int code) const { return libusb_error_name(code); }

ScopedBus::ScopedBus() { u3v::SetUsbBackend(&m_bus); }
ScopedBus::~ScopedBus() { u3v::SetUsbBackend(nullptr); }

}  // namespace u3vsim
