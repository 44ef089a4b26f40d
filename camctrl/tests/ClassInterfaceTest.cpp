// The class interface without a camera: the factory's table of 256 devices, the transport
// types it makes devices for, and the calls a device answers itself.
#include <gtest/gtest.h>

#include <vector>

#include "LmCamCtrl.h"

namespace {

using LmCamCtrl::CTlFactory;
using LmCamCtrl::ILmDevice;

// Only the transport type is set and every other field is zero; that is all CreateDevice needs
// here to choose a device class.
_LM_CC_DEVICE_INFO_ Record(uint32_t type) {
    _LM_CC_DEVICE_INFO_ device{};
    device.nTLayerType = type;
    return device;
}

TEST(CamCtrlClass, FactoryTableOf256Devices) {
    CTlFactory& factory = CTlFactory::GetInstance();
    EXPECT_EQ(factory.GetSDKVersion(), LM_CC_GetSDKVersion());
    EXPECT_EQ(factory.CreateDevice(Record(LM_CC_1394_DEVICE)), nullptr) << "no device for transport 2";

    std::vector<ILmDevice*> devices;
    // Fills every slot of the table, odd indices with USB3 devices and even ones with GigE, so
    // devices[17] is a USB3 device.
    for (unsigned int i = 0; i < CTlFactory::kMaxDevices; ++i) {
        ILmDevice* device = factory.CreateDevice(Record(i % 2 ? LM_CC_USB3_DEVICE : LM_CC_GIGE_DEVICE));
        ASSERT_NE(device, nullptr) << i;
        devices.push_back(device);
    }
    // Once all kMaxDevices slots are taken, one more device must be refused.
    EXPECT_EQ(factory.CreateDevice(Record(LM_CC_GIGE_DEVICE)), nullptr) << "table full";
    ASSERT_EQ(factory.DestroyDevice(devices[17]), 0);
    // Destroying a pointer that was already destroyed must be refused, not accepted twice.
    EXPECT_EQ(static_cast<uint32_t>(factory.DestroyDevice(devices[17])), LM_E_PARAMETER) << "already gone";
    // The slot freed by the USB3 device now holds a GigE device, so the table is full again.
    devices[17] = factory.CreateDevice(Record(LM_CC_GIGE_DEVICE));
    EXPECT_NE(devices[17], nullptr) << "the freed slot is used again";
    EXPECT_EQ(static_cast<uint32_t>(factory.DestroyDevice(nullptr)), LM_E_PARAMETER);
    // Every device is destroyed because the factory is the process-wide instance that later tests
    // use.
    for (ILmDevice* device : devices) EXPECT_EQ(factory.DestroyDevice(device), 0);
}

TEST(CamCtrlClass, DeviceCallsWithoutACamera) {
    CTlFactory& factory = CTlFactory::GetInstance();
    // dynamic_cast yields null if the factory made another class, which the ASSERTs below catch.
    auto* usb = dynamic_cast<LmCamCtrl::CLmUsb3VDevice*>(factory.CreateDevice(Record(LM_CC_USB3_DEVICE)));
    auto* gige = dynamic_cast<LmCamCtrl::CLmGigEDevice*>(factory.CreateDevice(Record(LM_CC_GIGE_DEVICE)));
    ASSERT_NE(usb, nullptr);
    ASSERT_NE(gige, nullptr);
    _LM_CC_DEVICE_INFO_ info{};
    EXPECT_EQ(static_cast<uint32_t>(usb->GetDeviceInfo(info)), LM_E_SUPPORT);
    EXPECT_EQ(static_cast<uint32_t>(usb->SetSingleShot(nullptr, nullptr)), LM_E_SUPPORT);
    EXPECT_EQ(static_cast<uint32_t>(gige->SetSingleShot(nullptr, nullptr)), LM_E_SUPPORT);
    // Null output pointers are refused with the parameter error, even though no camera is open.
    EXPECT_EQ(static_cast<uint32_t>(gige->GetNetTransInfo(nullptr)), LM_E_PARAMETER);
    EXPECT_EQ(static_cast<uint32_t>(gige->GetAllMatchInfo(nullptr)), LM_E_PARAMETER);
    EXPECT_FALSE(gige->IsOpen());
    EXPECT_FALSE(gige->IsDriverWorking());
    EXPECT_EQ(static_cast<uint32_t>(gige->StartGrabbing()), LM_E_CALLORDER) << "not opened";
    EXPECT_NE(gige->GetTlProxy(), nullptr) << "the device's own port";
    EXPECT_EQ(factory.DestroyDevice(usb), 0);
    EXPECT_EQ(factory.DestroyDevice(gige), 0);
}

}  // namespace
