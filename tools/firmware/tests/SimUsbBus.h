// Simulated USB3 cameras for the updater's tests: the simulator's bus, seen through a thin layer
// that lets a boot-loader camera answer the boot loader's debug-record request (6) with its
// 36-byte record ("ZPQT", a zero word, the model type at 32), which the simulator leaves out.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "LmDeviceApi.h"
#include "LmU3vLinkTest.h"
#include "SimDescription.h"
#include "U3vSimCamera.h"

namespace fwtest {

// Wraps an opened handle and forwards every call to it, except the vendor request 6 when a boot
// type is set.
class BootRecordHandle : public u3v::IUsbDeviceHandle {
public:
    // m_bootType points into SimUsbBus::m_bootTypes and is not owned here. std::map keeps element
    // addresses stable when more cameras are added, but the bus must outlive this handle.
    BootRecordHandle(std::unique_ptr<u3v::IUsbDeviceHandle> inner, const uint32_t* bootType)
        : m_inner(std::move(inner)), m_bootType(bootType) {}
    int KernelDriverActive(int i) override { return m_inner->KernelDriverActive(i); }
    int DetachKernelDriver(int i) override { return m_inner->DetachKernelDriver(i); }
    int GetConfiguration(int* v) override { return m_inner->GetConfiguration(v); }
    int SetConfiguration(int v) override { return m_inner->SetConfiguration(v); }
    int ClaimInterface(int i) override { return m_inner->ClaimInterface(i); }
    int ReleaseInterface(int i) override { return m_inner->ReleaseInterface(i); }
    int ResetDevice() override { return m_inner->ResetDevice(); }
    int ControlTransfer(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint8_t* data, uint16_t length,
                        unsigned timeoutMs) override {
        // 0xC0 is a device-to-host vendor request to the device. Checking the type keeps standard
        // request 6 (GET_DESCRIPTOR) going to the simulator.
        if (m_bootType != nullptr && type == 0xC0 && request == 6) {  // vendor IN, not GET_DESCRIPTOR
            // Aggregate initialisation zeroes the bytes that are not listed, so bytes 4 to 35
            // start at zero.
            uint8_t record[36] = {'Z', 'P', 'Q', 'T'};
            // Stores the type little-endian. For example, 0x200 puts 00 02 00 00 into bytes 32 to
            // 35.
            for (int i = 0; i < 4; ++i) record[32 + i] = static_cast<uint8_t>(*m_bootType >> (8 * i));
            // Copies no more than the caller asked for and returns the number of bytes copied. A
            // request for 8 bytes gets the first 8 and returns 8; a request for 64 gets 36.
            const uint16_t n = length < sizeof(record) ? length : sizeof(record);
            memcpy(data, record, n);
            return n;
        }
        return m_inner->ControlTransfer(type, request, value, index, data, length, timeoutMs);
    }
    int BulkTransfer(uint8_t ep, uint8_t* data, int length, int* transferred, unsigned timeoutMs) override {
        return m_inner->BulkTransfer(ep, data, length, transferred, timeoutMs);
    }
    int StringDescriptorAscii(uint8_t index, char* text, int length) override {
        return m_inner->StringDescriptorAscii(index, text, length);
    }
    int ClearHalt(uint8_t ep) override { return m_inner->ClearHalt(ep); }
    std::unique_ptr<u3v::IUsbTransfer> AllocBulkTransfer(uint8_t ep) override { return m_inner->AllocBulkTransfer(ep); }

private:
    std::unique_ptr<u3v::IUsbDeviceHandle> m_inner;
    const uint32_t* m_bootType;
};

// Wraps a simulated device so that every handle it opens comes back as a BootRecordHandle.
class BootRecordDevice : public u3v::IUsbDevice {
public:
    BootRecordDevice(std::shared_ptr<u3v::IUsbDevice> inner, const uint32_t* bootType)
        : m_inner(std::move(inner)), m_bootType(bootType) {}
    int GetDeviceDescriptor(u3v::UsbDeviceDescriptor* d) override { return m_inner->GetDeviceDescriptor(d); }
    int CachedConfigDescriptor(uint8_t i, std::vector<uint8_t>* b) override { return m_inner->CachedConfigDescriptor(i, b); }
    uint8_t BusNumber() const override { return m_inner->BusNumber(); }
    uint8_t DeviceAddress() const override { return m_inner->DeviceAddress(); }
    int Speed() const override { return m_inner->Speed(); }
    int Open(std::unique_ptr<u3v::IUsbDeviceHandle>* handle) override {
        std::unique_ptr<u3v::IUsbDeviceHandle> inner;
        const int rc = m_inner->Open(&inner);
        // On failure the caller's handle is left untouched and the simulator's code is returned
        // unchanged.
        if (rc == 0) handle->reset(new BootRecordHandle(std::move(inner), m_bootType));
        return rc;
    }

private:
    std::shared_ptr<u3v::IUsbDevice> m_inner;
    const uint32_t* m_bootType;
};

// The bus the library uses while the object lives.
class SimUsbBus : public u3v::IUsbBackend {
public:
    // The library uses this object as its USB backend from construction to destruction. Cameras
    // added later are still seen, because each GetDeviceList asks m_bus again.
    SimUsbBus() { LM_U3V_TestSetUsbBackend(static_cast<u3v::IUsbBackend*>(this)); }
    ~SimUsbBus() override { LM_U3V_TestSetUsbBackend(nullptr); }

    // Sentinel for "no board type": the camera keeps the config's own description.
    static constexpr uint32_t kNoBoardType = 0xFFFFFFFFu;
    // A camera whose description has the board's device type (none for kNoBoardType).
    std::shared_ptr<u3vsim::Camera> AddCamera(const char* serial, uint8_t address, uint32_t boardType,
                                              const char* model = "U3V-Sim", const char* version = "1.0.0",
                                              const char* userName = "cam") {
        u3vsim::CameraConfig config;
        config.serial = serial;
        config.address = address;
        config.model = model;
        config.version = version;
        config.userName = userName;
        if (boardType != kNoBoardType) config.description = DescriptionWithBoardType(boardType);
        return m_bus.Add(config);
    }
    // A camera in boot-loader mode whose debug record names the type.
    std::shared_ptr<u3vsim::Camera> AddBootLoader(uint8_t address, uint32_t modelType) {
        u3vsim::CameraConfig config;
        config.address = address;
        config.bootLoader = true;
        // Keyed by address, so any device listed at that address gets the record. A second boot
        // loader at the same address replaces the first one's type.
        m_bootTypes[address] = modelType;
        return m_bus.Add(config);
    }
    static std::string DescriptionWithBoardType(uint32_t type) {
        std::string xml = u3vsim::DefaultDescription();
        // The type is written in decimal. For example, 0x102 gives "<Value>258</Value>".
        const std::string node = "<Integer Name=\"BoardDeviceType\" NameSpace=\"Custom\"><Value>" +
                                 std::to_string(type) + "</Value></Integer>\n";
        // Inserts the node before the last closing tag. If that tag is missing, rfind returns npos
        // and insert throws std::out_of_range.
        xml.insert(xml.rfind("</RegisterDescription>"), node);
        return xml;
    }

    int Init() override { return m_bus.Init(); }
    void Exit() override { m_bus.Exit(); }
    // Wraps the devices again on every call. The output list is cleared first, and the simulator's
    // return code is passed through even when it is an error.
    int GetDeviceList(std::vector<std::shared_ptr<u3v::IUsbDevice>>* devices) override {
        std::vector<std::shared_ptr<u3v::IUsbDevice>> inner;
        const int rc = m_bus.GetDeviceList(&inner);
        devices->clear();
        for (auto& d : inner) {
            auto it = m_bootTypes.find(d->DeviceAddress());
            // Devices without a boot type get nullptr, so their handles forward request 6 to the
            // simulator as well.
            devices->push_back(std::make_shared<BootRecordDevice>(d, it == m_bootTypes.end() ? nullptr : &it->second));
        }
        return rc;
    }
    int HandleEvents(unsigned timeoutMs) override { return m_bus.HandleEvents(timeoutMs); }
    int HandleEventsUntilDone(u3v::IUsbTransfer* transfer, unsigned timeoutMs) override {
        return m_bus.HandleEventsUntilDone(transfer, timeoutMs);
    }
    const char* ErrorName(int code) const override { return m_bus.ErrorName(code); }

private:
    u3vsim::Bus m_bus;
    std::map<uint8_t, uint32_t> m_bootTypes;
};

}  // namespace fwtest
