// The real libusb path, run under umockdev-run with a fake USB3 Vision device
// (1234:5678: a control interface with endpoints 0x81/0x01 and a streaming
// interface with 0x82, but no device-info descriptor).
#include <gtest/gtest.h>

#include "BasicComponent/U3vDescriptors.h"
#include "BasicComponent/U3vProtocol.h"
#include "DriverLayer/UsbBackend.h"
#include "LmU3vLink.h"

using namespace u3v;

// Checks that the libusb-backed backend, run under umockdev, finds the fake device by vendor and
// product id and reports its misc-class IAD triple, bus and address. It also checks that the
// device's cached configuration descriptor yields its control and streaming endpoints. The second
// test shows that the library's own enumeration leaves out a device lacking device info. Init
// comes before GetDeviceList, and Exit comes last.
TEST(UmockdevSmoke, LibusbListsTheFakeDeviceAndItsDescriptorsParse) {
    IUsbBackend& usb = UsbBackend();
    ASSERT_EQ(usb.Init(), 0);
    std::vector<std::shared_ptr<IUsbDevice>> devices;
    ASSERT_EQ(usb.GetDeviceList(&devices), 0);
    std::shared_ptr<IUsbDevice> fake;
    for (const auto& d : devices) {
        UsbDeviceDescriptor desc;
        ASSERT_EQ(d->GetDeviceDescriptor(&desc), 0);
        if (desc.idVendor == 0x1234 && desc.idProduct == 0x5678) {
            fake = d;
            EXPECT_EQ(desc.bDeviceClass, kMiscDeviceClass);
            EXPECT_EQ(desc.bDeviceSubClass, kMiscDeviceSubClass);
            EXPECT_EQ(desc.bDeviceProtocol, kMiscDeviceProtocolIad);
        }
    }
    ASSERT_TRUE(fake) << "umockdev did not present the fake device";
    EXPECT_EQ(fake->BusNumber(), 2);
    EXPECT_EQ(fake->DeviceAddress(), 2);
    std::vector<uint8_t> config;
    ASSERT_EQ(fake->CachedConfigDescriptor(0, &config), 0);
    EXPECT_EQ(config.size(), 0x42u);
    EXPECT_TRUE(HasU3vControlInterface(config.data(), config.size()));
    DescriptorScan scan{};
    // The false result comes only from the missing device-info descriptor, since the endpoint
    // checks below still expect the scan to be filled.
    EXPECT_FALSE(ParseConfigure(config.data(), config.size(), &scan));  // no device info
    EXPECT_EQ(scan.stEndpoints.nCtrlIn, 0x81);
    EXPECT_EQ(scan.stEndpoints.nCtrlOut, 0x01);
    EXPECT_EQ(scan.stEndpoints.nStreamIn, 0x82);
    EXPECT_FALSE(scan.bDevInfoFound);
    // Drops every device reference before Exit shuts the backend down.
    devices.clear();
    usb.Exit();
}

TEST(UmockdevSmoke, EnumerationThroughTheLibraryLeavesOutADeviceWithoutDeviceInfo) {
    U3V_DEV_INFO_LIST_T list{};
    // A nonzero starting count means the check after the call shows that enumeration reset the
    // count, not that it stayed untouched.
    list.nDeviceNum = 99;
    // A return of 0 is expected alongside a count of zero.
    EXPECT_EQ(LM_U3V_EnumDevice(&list), 0u);
    EXPECT_EQ(list.nDeviceNum, 0u);
    EXPECT_EQ(LM_U3V_GetSDKVersion(), 0x01020009u);
    EXPECT_EQ(LM_U3V_GetDriverVersion(), 0u);
}
