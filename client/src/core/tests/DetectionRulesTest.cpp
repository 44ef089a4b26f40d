// The detection pass's rules on records alone: which two records are one device, which devices
// are skipped, and how a new device becomes a listed camera.
#include <gtest/gtest.h>

#include <cstring>

#include "QCamera.h"
#include "QCameraContainer.h"
#include "QDeviceDetectThread.h"
#include "QFunction.h"

namespace {

// Builds a zeroed GigE record in which only the low MAC word and nNetExport vary, the two fields
// the same-device cases below change one at a time.
_LM_CC_DEVICE_INFO_ GigE(uint32_t macLow, uint32_t netExport) {
    _LM_CC_DEVICE_INFO_ d;
    // Zeroing the whole record, padding included, lets the AddCamera test compare a stored record
    // byte for byte with memcmp.
    std::memset(&d, 0, sizeof d);
    d.nTLayerType = LM_CC_GIGE_DEVICE;
    d.nMacAddrHigh = 0x024C;
    d.nMacAddrLow = macLow;
    d.SpecialInfo.stGigEInfo.nNetExport = netExport;
    return d;
}

// Builds a zeroed USB3 record; the serial is copied with strcpy, so it must fit chSerialNumber
// with its terminator, and the control endpoint defaults to 0x81.
_LM_CC_DEVICE_INFO_ Usb(const char* serial, unsigned char endpoint = 0x81) {
    _LM_CC_DEVICE_INFO_ d;
    std::memset(&d, 0, sizeof d);
    d.nTLayerType = LM_CC_USB3_DEVICE;
    d.SpecialInfo.stUsb3Info.CrtlInEndPoint = endpoint;
    std::strcpy(reinterpret_cast<char*>(d.SpecialInfo.stUsb3Info.chSerialNumber), serial);
    return d;
}

TEST(DetectionRules, SameDevice) {
    QDeviceDetectThread pass;
    const struct {
        _LM_CC_DEVICE_INFO_ a, b;
        bool same;
        const char* why;
    } cases[] = {
        {GigE(1, 0x0A000001), GigE(1, 0x0A000001), true, "same MAC on the same interface"},
        {GigE(1, 0x0A000001), GigE(1, 0x0B000001), false, "one camera seen through two interfaces"},
        {GigE(1, 0x0A000001), GigE(2, 0x0A000001), false, "another MAC"},
        {Usb("U1"), Usb("U1", 0), true, "USB3 by serial number only"},
        {Usb("U1"), Usb("U2"), false, "another serial"},
        {GigE(1, 0), Usb(""), false, "transports differ"},
    };
    // Each case prints its reason when it fails; the first USB3 case shows that a different
    // control endpoint does not stop two records from matching.
    for (auto c : cases) EXPECT_EQ(pass.IsDeviceExited(c.a, c.b), c.same) << c.why;
    _LM_CC_DEVICE_INFO_ other = GigE(1, 1), other2 = GigE(1, 1);
    // A transport type of 8, neither GigE nor USB3, gives false even for two identical records.
    other.nTLayerType = other2.nTLayerType = 8;
    EXPECT_FALSE(pass.IsDeviceExited(other, other2));
}

TEST(DetectionRules, BootLoaderDevices) {
    QDeviceDetectThread pass;
    // Only the USB3 record whose control endpoint is 0 counts as a bootloader device; a GigE
    // record and a USB3 record on endpoint 0x81 do not.
    _LM_CC_DEVICE_INFO_ records[] = {GigE(1, 1), Usb("BOOT", 0), Usb("RUN")};
    EXPECT_FALSE(pass.IsUbootDevice(records[0]));
    EXPECT_TRUE(pass.IsUbootDevice(records[1]));
    EXPECT_FALSE(pass.IsUbootDevice(records[2]));
}

TEST(DetectionRules, AddCameraListsItUnderANewId) {
    ASSERT_NE(QFunction::Instance(), nullptr);
    QCameraContainer* registry = QCameraContainer::Instance();
    QDeviceDetectThread pass;
    _LM_CC_DEVICE_INFO_ d = Usb("NEW");
    // The same record added twice is not merged: each call lists another camera, and the IDs are
    // positive and rise.
    const long first = pass.AddCamera(d);
    const long second = pass.AddCamera(d);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    // The camera comes back from GetCamera with a reference, which the test gives back after
    // checking that its stored record equals the added one.
    QCamera* c = registry->GetCamera(second);
    ASSERT_NE(c, nullptr);
    _LM_CC_DEVICE_INFO_ stored;
    c->GetLMCCDevInfo(stored);
    EXPECT_EQ(std::memcmp(&stored, &d, sizeof d), 0);
    c->ReleaseRef();
    // Releases the registry singleton taken at the start, so it does not outlive this test.
    QCameraContainer::ReleaseInstance();
}

}  // namespace
