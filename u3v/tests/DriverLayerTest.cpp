// The driver layer against simulated cameras on a simulated bus.
#include <gtest/gtest.h>

#include <libusb.h>

#include <cstring>
#include <string>

#include "BasicComponent/U3vProtocol.h"
#include "BasicComponent/U3vResult.h"
#include "DriverLayer/CDriverLayer.h"
#include "LmU3vLink.h"
#include "U3vSimCamera.h"

using namespace u3v;

namespace {

// Sets only the address, the serial and a user name built from the serial, so "A1" gives
// "user-A1". Other fields keep the CameraConfig defaults, which the expected records show as bus
// 1, the maker's vendor ID and product 1.
u3vsim::CameraConfig Camera(uint8_t address, const std::string& serial) {
    u3vsim::CameraConfig c;
    c.address = address;
    c.serial = serial;
    c.userName = "user-" + serial;
    return c;
}

// gtest builds a new fixture for each test, so every test gets its own simulated bus and a zeroed
// list for EnumDevice to fill.
class DriverLayerTest : public ::testing::Test {
protected:
    u3vsim::ScopedBus bus;
    U3V_DEV_INFO_LIST_T list{};
};

}  // namespace

TEST_F(DriverLayerTest, SeveralCamerasAreListedWithTheirRecords) {
    bus->Add(Camera(2, "A1"));
    bus->AddForeignDevice(0x1d6b, 0x0003, 1, 1);  // a hub: not a camera
    u3vsim::CameraConfig second = Camera(7, "B2");
    second.bus = 3;
    second.eventInterface = false;
    bus->Add(second);
    // EnumDevice is static and needs no Init. It returns 0 on success and skips the hub, so only
    // the two cameras are counted.
    ASSERT_EQ(CDriverLayer::EnumDevice(&list), 0u);
    ASSERT_EQ(list.nDeviceNum, 2u);

    const U3V_DEV_INFO_T& a = list.stDeviceInfo[0];
    EXPECT_EQ(a.nCtrlInEndPoint, u3vsim::kCtrlInEp);
    EXPECT_EQ(a.nCtrlOutEndPoint, u3vsim::kCtrlOutEp);
    EXPECT_EQ(a.nStreamEndPoint, u3vsim::kStreamEp);
    EXPECT_EQ(a.nEventEndPoint, u3vsim::kEventEp);
    EXPECT_EQ(a.nVendorId, kMakerVendorId);
    EXPECT_EQ(a.nProductId, 1);
    // The bus goes above bit 16 and the address below it, so bus 1, address 2 gives 0x10002.
    EXPECT_EQ(a.nDeviceNumber, (1u << 16) | 2u);
    EXPECT_STREQ(a.chDeviceGUID, "SIM-GUID-0001");
    EXPECT_STREQ(a.chVendorName, "Lumo Simulation");
    EXPECT_STREQ(a.chModelName, "U3V-Sim");
    EXPECT_STREQ(a.chFamilyName, "Sim");
    EXPECT_STREQ(a.chDeviceVersion, "1.0.0");
    EXPECT_STREQ(a.chManufacturerInfo, "simulated camera");
    EXPECT_STREQ(a.chSerialNumber, "A1");
    EXPECT_STREQ(a.chUserDefinedName, "user-A1");
    EXPECT_EQ(a.nCtrlLinkInfo, 0u);

    const U3V_DEV_INFO_T& b = list.stDeviceInfo[1];
    // Bus 3, address 7 gives 0x30007, so cameras on different buses stay distinct even if they
    // share an address.
    EXPECT_EQ(b.nDeviceNumber, (3u << 16) | 7u);
    // Without the event interface, the event endpoint is left at 0 while the rest of the record
    // still fills.
    EXPECT_EQ(b.nEventEndPoint, 0);
    EXPECT_STREQ(b.chSerialNumber, "B2");
    EXPECT_EQ(bus->contextRefs(), 0);  // the enumeration gives its context back
}

TEST_F(DriverLayerTest, BootLoaderIsListedAsUbootDeviceWithZeroEndpointsAndItsKey) {
    u3vsim::CameraConfig c = Camera(4, "L");
    c.bootLoader = true;
    bus->Add(c);
    ASSERT_EQ(CDriverLayer::EnumDevice(&list), 0u);
    ASSERT_EQ(list.nDeviceNum, 1u);
    const U3V_DEV_INFO_T& r = list.stDeviceInfo[0];
    // A boot loader has no USB3 Vision interfaces, so its control endpoints stay 0 and its name is
    // replaced by the fixed "UbootDevice".
    EXPECT_EQ(r.nCtrlInEndPoint, 0);
    EXPECT_EQ(r.nCtrlOutEndPoint, 0);
    EXPECT_STREQ(r.chUserDefinedName, "UbootDevice");
    EXPECT_EQ(r.nVendorId, kMakerVendorId);
    EXPECT_EQ(r.nProductId, 1);
    EXPECT_EQ(r.nDeviceNumber, (1u << 16) | 4u);  // kept so the upgrade opens this device
    // The serial stays empty although the config gives "L", so the device number is what tells
    // loaders apart.
    EXPECT_STREQ(r.chSerialNumber, "");
}

TEST_F(DriverLayerTest, StandardClassCameraOfAnotherVendorIsListedButNotAsBootLoader) {
    u3vsim::CameraConfig other = Camera(5, "X");
    other.vendorId = 0x1234;
    other.productId = 0x5678;
    bus->Add(other);
    u3vsim::CameraConfig broken = Camera(6, "Y");
    broken.vendorId = 0x1234;
    broken.bootLoader = true;  // class EF/02/01 without USB3 Vision interfaces
    bus->Add(broken);
    ASSERT_EQ(CDriverLayer::EnumDevice(&list), 0u);
    // The second device has the same class but another vendor's ID and no USB3 Vision interfaces.
    // It is dropped rather than listed as a boot loader.
    ASSERT_EQ(list.nDeviceNum, 1u);
    EXPECT_EQ(list.stDeviceInfo[0].nVendorId, 0x1234);
    EXPECT_STREQ(list.stDeviceInfo[0].chSerialNumber, "X");
}

TEST_F(DriverLayerTest, SeventeenCamerasGiveTheFirstSixteen) {
    for (uint8_t i = 0; i < 17; ++i)
        bus->Add(Camera(static_cast<uint8_t>(10 + i), "S" + std::to_string(i)));
    ASSERT_EQ(CDriverLayer::EnumDevice(&list), 0u);
    // The list holds 16 records, so the seventeenth camera is dropped without an error.
    ASSERT_EQ(list.nDeviceNum, 16u);
    // Records keep the order the cameras were added, so the last slot holds S15.
    EXPECT_STREQ(list.stDeviceInfo[15].chSerialNumber, "S15");
}

TEST_F(DriverLayerTest, UnopenableOrUnreadableCameraDoesNotHideTheOthers) {
    bus->Add(Camera(2, "first"));
    auto mute = bus->Add(Camera(3, "mute"));
    mute->faults().configDescriptorError = LIBUSB_ERROR_PIPE;
    auto busy = bus->Add(Camera(4, "busy"));
    busy->faults().openError = LIBUSB_ERROR_ACCESS;
    bus->Add(Camera(5, "last"));
    // Both faulty cameras are skipped and the call still succeeds.
    ASSERT_EQ(CDriverLayer::EnumDevice(&list), 0u);
    // The mute camera is not listed from the first camera's descriptor bytes,
    // and the busy one does not end the enumeration.
    ASSERT_EQ(list.nDeviceNum, 2u);
    EXPECT_STREQ(list.stDeviceInfo[0].chSerialNumber, "first");
    EXPECT_STREQ(list.stDeviceInfo[1].chSerialNumber, "last");
    // The last record carries its own address, (1 << 16) | 5 = 0x10005, and not a skipped
    // neighbour's.
    EXPECT_EQ(list.stDeviceInfo[1].nDeviceNumber, (1u << 16) | 5u);
}

TEST_F(DriverLayerTest, UnreadableTextsLeaveEmptyFields) {
    auto c = bus->Add(Camera(2, "T"));
    c->faults().stringError = LIBUSB_ERROR_TIMEOUT;
    ASSERT_EQ(CDriverLayer::EnumDevice(&list), 0u);
    ASSERT_EQ(list.nDeviceNum, 1u);
    // Endpoints still fill from the descriptors, so a failing string read blanks only the text and
    // the camera stays listed.
    EXPECT_EQ(list.stDeviceInfo[0].nCtrlInEndPoint, u3vsim::kCtrlInEp);
    EXPECT_STREQ(list.stDeviceInfo[0].chSerialNumber, "");
}

TEST_F(DriverLayerTest, NullListIsABadParameter) {
    EXPECT_EQ(CDriverLayer::EnumDevice(nullptr), LM_E_PARAMETER);
}

TEST_F(DriverLayerTest, OpenCloseAndReopenClaimAndResetTheCamera) {
    auto cam = bus->Add(Camera(2, "A"));
    ASSERT_EQ(CDriverLayer::EnumDevice(&list), 0u);
    CDriverLayer driver;
    ASSERT_EQ(driver.Init(), 0u);
    for (int round = 0; round < 2; ++round) {
        // Each round opens the same record again, which shows that a close leaves the driver ready
        // to reopen.
        ASSERT_EQ(driver.OpenDevice(&list.stDeviceInfo[0]), 0u) << round;
        EXPECT_TRUE(cam->claimed());
        EXPECT_EQ(driver.GetDeviceCrtlInEndPoint(), u3vsim::kCtrlInEp);
        EXPECT_EQ(driver.GetStreamEndPoint(), u3vsim::kStreamEp);
        // A second open on an open driver is refused, and the first stays in place: the close
        // below still releases its claim.
        EXPECT_EQ(driver.OpenDevice(&list.stDeviceInfo[0]), LM_E_CALLORDER);
        EXPECT_EQ(driver.CloseDevice(), 0u);
        EXPECT_FALSE(cam->claimed());
        // The reset count grows across rounds, 1 after the first close and 2 after the second.
        EXPECT_EQ(cam->resets(), round + 1);  // closing resets the camera's connection
    }
    EXPECT_EQ(driver.CloseDevice(), 0u);  // closing a closed device is harmless
    EXPECT_EQ(bus->contextRefs(), 1);     // only Init's reference remains
}

TEST_F(DriverLayerTest, OpenFailuresMapToTheirCodes) {
    auto cam = bus->Add(Camera(2, "A"));
    ASSERT_EQ(CDriverLayer::EnumDevice(&list), 0u);
    U3V_DEV_INFO_T info = list.stDeviceInfo[0];
    CDriverLayer driver;
    driver.Init();

    U3V_DEV_INFO_T moved = info;
    moved.nDeviceNumber = (1u << 16) | 99u;  // replugged elsewhere
    // The camera is found by device number, so a record whose address no longer matches gives
    // LM_E_USB_DEVICE instead of opening another camera.
    EXPECT_EQ(driver.OpenDevice(&moved), LM_E_USB_DEVICE);
    EXPECT_EQ(driver.OpenDevice(nullptr), LM_E_PARAMETER);

    cam->faults().claimError = LIBUSB_ERROR_BUSY;
    // A claim refused as busy maps to LM_E_GIGE_ACCESS_DENIED, while a failed open below maps to
    // LM_E_USB_DEVICE.
    EXPECT_EQ(driver.OpenDevice(&info), LM_E_GIGE_ACCESS_DENIED);
    cam->faults().claimError = 0;
    cam->faults().openError = LIBUSB_ERROR_ACCESS;
    EXPECT_EQ(driver.OpenDevice(&info), LM_E_USB_DEVICE);
    cam->faults().openError = 0;
    EXPECT_EQ(bus->contextRefs(), 1);  // failed opens hold no reference

    ASSERT_EQ(driver.OpenDevice(&info), 0u);
    CDriverLayer second;
    // The first driver's claim makes a second driver fail with the same code as a busy claim.
    EXPECT_EQ(second.OpenDevice(&info), LM_E_GIGE_ACCESS_DENIED);  // held by the first
}

TEST_F(DriverLayerTest, UpgradeOpenTakesTheBootLoaderThatWasListed) {
    for (uint8_t a : {4, 5}) {
        u3vsim::CameraConfig c = Camera(a, "L");
        c.bootLoader = true;
        c.productId = 0x0001;
        bus->Add(c);
    }
    ASSERT_EQ(CDriverLayer::EnumDevice(&list), 0u);
    ASSERT_EQ(list.nDeviceNum, 2u);
    CDriverLayer driver;
    // Both loaders share serial "L", so only the device number (address 5 here) picks the one
    // opened.
    ASSERT_EQ(driver.OpenDeviceForUpgrade(&list.stDeviceInfo[1]), 0u);
    CDriverLayer other;
    // The loader at address 4 still opens, so the first open did not take it.
    EXPECT_EQ(other.OpenDeviceForUpgrade(&list.stDeviceInfo[0]), 0u);  // the other one is free
}

TEST_F(DriverLayerTest, TransfersNeedAnOpenDeviceAndCountReceivedBytes) {
    bus->Add(Camera(2, "A"));
    ASSERT_EQ(CDriverLayer::EnumDevice(&list), 0u);
    CDriverLayer driver;
    uint8_t b[64] = {};
    // Transfer calls return int. Driver codes are cast, while libusb codes and byte counts pass
    // through. Before an open, a read gives LM_E_CALLORDER.
    EXPECT_EQ(driver.ReadSync(0x81, b, sizeof b, 1000), static_cast<int>(LM_E_CALLORDER));
    // The null-buffer check runs before the open check, since the driver is still closed here.
    EXPECT_EQ(driver.ReadSync(0x81, nullptr, 4, 1000), static_cast<int>(LM_E_PARAMETER));
    EXPECT_EQ(driver.WriteSync(0x01, nullptr, 4, 1000), static_cast<int>(LM_E_PARAMETER));
    ASSERT_EQ(driver.OpenDevice(&list.stDeviceInfo[0]), 0u);
    // A timeout comes back as the negative libusb code, not as a driver code.
    EXPECT_EQ(driver.ReadSync(0x81, b, sizeof b, 1000), LIBUSB_ERROR_TIMEOUT);  // nothing asked
    _LM_DRIVER_U3V_INFO_ info{};
    ASSERT_EQ(driver.GetU3VTransferInfo(&info), 0u);
    // The timed-out read adds nothing to the received byte count.
    EXPECT_EQ(info.nRecvBytes, 0u);
    EXPECT_EQ(driver.GetU3VTransferInfo(nullptr), LM_E_PARAMETER);
    EXPECT_EQ(driver.ClearHaltStreamEP(), 0u);
}

TEST_F(DriverLayerTest, EndpointZeroVendorRequestsReachTheCamerasLoader) {
    u3vsim::CameraConfig c = Camera(4, "L");
    c.bootLoader = true;
    auto cam = bus->Add(c);
    ASSERT_EQ(CDriverLayer::EnumDevice(&list), 0u);
    CDriverLayer driver;
    char b[1024] = {};
    // Endpoint-0 requests also need an open device. The first argument is the request number.
    EXPECT_EQ(driver.WriteEP0Sync(1, b, 32, 1000), static_cast<int>(LM_E_CALLORDER));
    ASSERT_EQ(driver.OpenDeviceForUpgrade(&list.stDeviceInfo[0]), 0u);

    // A head packet of 4 data bytes: magic, command 1, (36 << 16) | seq 0, checksum, count 2.
    const uint8_t packet[36] = {'Z', 'P', 'Q', 'T', 1, 0, 0, 0, 0, 0, 36, 0, 0x0A, 0, 0, 0,
                                0,   0,   0,   0,   2, 0, 0, 0, 0, 0, 0,  0, 0,    0, 0, 0,
                                1,   2,   3,   4};
    // A write returns the bytes sent: all 36, a 32-byte head plus its 4 data bytes.
    EXPECT_EQ(driver.WriteEP0Sync(1, reinterpret_cast<const char*>(packet), sizeof packet, 1000), 36);
    // The reply to request 2 is a 32-byte head that repeats the magic with status 0 and the
    // packet's sequence.
    ASSERT_EQ(driver.ReadEP0Sync(2, b, sizeof b, 1000), 32);
    EXPECT_EQ(std::string(b, 4), "ZPQT");
    EXPECT_EQ(b[4], 0);  // accepted
    EXPECT_EQ(b[8], 0);  // sequence 0
    ASSERT_EQ(driver.ReadEP0Sync(5, b, sizeof b, 1000), 32);
    // A request the loader does not know stalls and reaches the caller as LIBUSB_ERROR_PIPE.
    EXPECT_EQ(driver.ReadEP0Sync(9, b, sizeof b, 1000), LIBUSB_ERROR_PIPE);  // unknown request
    const auto packets = cam->UpgradePackets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].checksum, 0x0Au);
    EXPECT_EQ(packets[0].count, 2u);
    // Only the data bytes after the head become the image.
    EXPECT_EQ(cam->UpgradeImage(), std::vector<uint8_t>({1, 2, 3, 4}));
    _LM_DRIVER_U3V_INFO_ info{};
    driver.GetU3VTransferInfo(&info);
    // Only successful endpoint-0 reads count, 32 + 32 = 64. The write and the stalled read add
    // nothing.
    EXPECT_EQ(info.nRecvBytes, 64u);  // both endpoint-0 reads
}
