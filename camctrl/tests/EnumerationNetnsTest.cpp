// Enumeration through the exported calls against simulated GigE cameras, each in its own
// network namespace; the calls under test run in the host namespace of the bed.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "LmDeviceApi.h"
#include "SimCameraInBed.h"
#include "LmU3vLinkTest.h"
#include "U3vSimCamera.h"
#include "gigesim/Camera.h"
#include "netns/NetnsBed.h"

namespace {

// Parses dotted IPv4 text and returns it in host byte order, the order in which the enumerated
// records hold addresses.
uint32_t HostOrder(const std::string& ip) {
    in_addr address{};
    inet_pton(AF_INET, ip.c_str(), &address);
    return ntohl(address.s_addr);
}

// Stops at the first NUL or at the field's width, whichever comes first, so a field filled to the
// brim without a terminator is read within its bounds.
std::string Text(const unsigned char* field, size_t width) {
    return std::string(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), width));
}

// Builds a namespace bed with one simulated GigE camera per serial. Test bodies make their
// exported calls in the bed's host namespace through InHost.
class CamCtrlEnumNetns : public ::testing::Test {
protected:
    // Skips the test on machines that cannot make network namespaces. Camera k gets serials[k] and
    // namespace k, so bed indices follow the order in which the serials are given, not their
    // sorted order.
    void Start(const std::vector<std::string>& serials) {
        std::string why;
        if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
        lm::netns::BedOptions options;
        options.cameras = static_cast<unsigned>(serials.size());
        bed_ = std::make_unique<lm::netns::NetnsBed>(options);
        ASSERT_TRUE(bed_->ok()) << bed_->error();
        for (unsigned k = 0; k < serials.size(); ++k) {
            lm::gigesim::CameraOptions o;
            o.serial = serials[k];
            std::string error;
            cameras_.push_back(camctrltest::StartSimCamera(*bed_, k, o, &error));
            ASSERT_TRUE(cameras_.back()) << error;
        }
    }
    // Fails the test if runIn reports that fn could not be run in the host namespace.
    void InHost(const std::function<void()>& fn) { ASSERT_TRUE(bed_->runIn(bed_->host(), fn)); }
    // Runs the shell's command -v, whose exit status 0 means the program was found on PATH.
    static bool AravisInstalled() {
        return lm::netns::ChildProcess::run({"sh", "-c", "command -v arv-fake-gv-camera-0.8"}) == 0;
    }
    // The second namespace gets Debian's Aravis fake camera instead of a simulator; returns once
    // it listens on the GVCP port (*up says whether it did).
    lm::netns::ChildProcess StartAravisInSecond(const std::string& serial, bool* up) {
        // Drops the simulator started for the last serial, so that Start must have been given
        // exactly two serials. That leaves the second namespace's camera end to the Aravis
        // process; the tests pass "unused" as the second serial for this reason.
        cameras_.pop_back();
        auto aravis = bed_->spawnIn(bed_->camera(1), {"arv-fake-gv-camera-0.8", "-i", bed_->cameraInterface(1), "-s",
                                                      serial});
        bool listening = false;
        // Polls ss up to 100 times at 50 ms, about 5 seconds in all, for a UDP listener on port
        // 3956. Any ':' in the headerless output means a socket line was printed.
        for (int i = 0; i < 100 && !listening; ++i) {
            std::string out;
            bed_->runCommandIn(bed_->camera(1), {"ss", "-H", "-uln", "sport = :3956"}, &out);
            listening = out.find(':') != std::string::npos;
            if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        *up = listening;
        return aravis;
    }
    // Clears the cameras first and only then the bed that holds their namespaces.
    void TearDown() override {
        cameras_.clear();
        bed_.reset();
    }

    std::unique_ptr<lm::netns::NetnsBed> bed_;
    std::vector<std::unique_ptr<lm::gigesim::Camera>> cameras_;
};

// Serials B2, A1 and C3 are started in namespaces 0, 1 and 2. The list must come back as A1, B2,
// C3, and cameraOf maps each sorted position back to its namespace: A1→1, B2→0, C3→2. Each
// record's two addresses must match that namespace's camera end and host end.
TEST_F(CamCtrlEnumNetns, GigECamerasSortedBySerialWithTheirInterfaces) {
    Start({"B2", "A1", "C3"});
    InHost([&] {
        _LM_CC_DEVICE_INFO_LIST_ list;
        ASSERT_EQ(LM_CC_EnumDevices(LM_CC_GIGE_DEVICE, &list), 0);
        ASSERT_EQ(list.nDeviceNum, 3u);
        EXPECT_EQ(list.pDeviceInfo[3], nullptr);
        const char* expected[] = {"A1", "B2", "C3"};
        const unsigned cameraOf[] = {1, 0, 2};
        for (unsigned i = 0; i < 3; ++i) {
            const _LM_CC_DEVICE_INFO_& d = *list.pDeviceInfo[i];
            const auto& g = d.SpecialInfo.stGigEInfo;
            EXPECT_EQ(d.nTLayerType, LM_CC_GIGE_DEVICE);
            EXPECT_EQ(Text(g.chSerialNumber, sizeof g.chSerialNumber), expected[i]);
            EXPECT_EQ(Text(g.chManufacturerName, sizeof g.chManufacturerName), "Lumo Test");
            EXPECT_EQ(g.nCurrentIp, HostOrder(bed_->cameraIp(cameraOf[i])));
            EXPECT_EQ(g.nNetExport, HostOrder(bed_->hostIp(cameraOf[i])));
            EXPECT_EQ(d.nReserved[0], 0u);
        }
    });
}

// Masks 0, 1394 and CL are refused with LM_E_SUPPORT, and the list prefilled with 0xFF must come
// back emptied. A null list and a null maker are each refused with LM_E_PARAMETER. The maker
// filter is exact and case-sensitive: the simulator's name keeps both cameras, while the
// lowercased name keeps none.
TEST_F(CamCtrlEnumNetns, MasksAndManufacturerFilter) {
    Start({"SN1", "SN2"});
    InHost([&] {
        _LM_CC_DEVICE_INFO_LIST_ list;
        for (unsigned mask : {0u, LM_CC_1394_DEVICE, LM_CC_CL_DEVICE}) {
            std::memset(&list, 0xFF, sizeof list);
            EXPECT_EQ(static_cast<uint32_t>(LM_CC_EnumDevices(mask, &list)), LM_E_SUPPORT) << mask;
            EXPECT_EQ(list.nDeviceNum, 0u);
            EXPECT_EQ(list.pDeviceInfo[0], nullptr);
        }
        EXPECT_EQ(static_cast<uint32_t>(LM_CC_EnumDevices(LM_CC_GIGE_DEVICE, nullptr)), LM_E_PARAMETER);
        EXPECT_EQ(static_cast<uint32_t>(LM_CC_EnumDevicesEx(LM_CC_GIGE_DEVICE, &list, nullptr)), LM_E_PARAMETER);

        ASSERT_EQ(LM_CC_EnumDevicesEx(LM_CC_GIGE_DEVICE, &list, "Lumo Test"), 0);
        EXPECT_EQ(list.nDeviceNum, 2u);
        ASSERT_EQ(LM_CC_EnumDevicesEx(LM_CC_GIGE_DEVICE, &list, "lumo test"), 0) << "exact, case-sensitive";
        EXPECT_EQ(list.nDeviceNum, 0u);
    });
}

// The record read back through the handle must match the enumerated one, byte for byte, in the
// GigE part up to but not including nNetExport. After DestroyHandle, the same pointer is rejected
// with LM_E_HANDLE.
TEST_F(CamCtrlEnumNetns, HandleRereadsItsCameraByAddress) {
    Start({"SN1"});
    InHost([&] {
        _LM_CC_DEVICE_INFO_LIST_ list;
        ASSERT_EQ(LM_CC_EnumDevices(LM_CC_GIGE_DEVICE, &list), 0);
        ASSERT_EQ(list.nDeviceNum, 1u);
        void* handle = nullptr;
        ASSERT_EQ(LM_CC_CreateHandleWithoutLog(&handle, list.pDeviceInfo[0]), 0);
        _LM_CC_DEVICE_INFO_ again;
        std::memset(&again, 0, sizeof again);
        EXPECT_EQ(static_cast<uint32_t>(LM_CC_GetDeviceInfo(handle, nullptr)), LM_E_PARAMETER);
        ASSERT_EQ(LM_CC_GetDeviceInfo(handle, &again), 0);
        EXPECT_EQ(std::memcmp(&again.SpecialInfo.stGigEInfo, &list.pDeviceInfo[0]->SpecialInfo.stGigEInfo,
                              offsetof(_LM_CC_GIGE_DEVICE_INFO_, nNetExport)),
                  0);
        EXPECT_EQ(LM_CC_DestroyHandle(handle), 0);
        EXPECT_EQ(static_cast<uint32_t>(LM_CC_GetDeviceInfo(handle, &again)), LM_E_HANDLE);
    });
}

// Debian's Aravis fake camera beside our simulator: one list, one order, one byte order.
TEST_F(CamCtrlEnumNetns, SimulatorAndAravisFakeCameraInOneList) {
    // ARV-A runs in namespace 1, yet it sorts ahead of SIM-B, so the list's order comes from
    // serials and not from namespaces.
    if (!AravisInstalled()) GTEST_SKIP() << "arv-fake-gv-camera-0.8 not installed";
    Start({"SIM-B", "unused"});
    bool up = false;
    auto aravis = StartAravisInSecond("ARV-A", &up);
    ASSERT_TRUE(up) << "the Aravis camera did not come up";
    InHost([&] {
        _LM_CC_DEVICE_INFO_LIST_ list;
        // A machine without a USB bus may fail the USB3 half; the GigE entries stay either way.
        const int result = LM_CC_EnumDevices(LM_CC_GIGE_DEVICE | LM_CC_USB3_DEVICE, &list);
        // The enumeration result is printed in hexadecimal only when fewer than two records came
        // back.
        ASSERT_GE(list.nDeviceNum, 2u) << std::hex << result;
        const auto& first = list.pDeviceInfo[0]->SpecialInfo.stGigEInfo;
        const auto& second = list.pDeviceInfo[1]->SpecialInfo.stGigEInfo;
        EXPECT_EQ(Text(first.chSerialNumber, sizeof first.chSerialNumber), "ARV-A");
        EXPECT_EQ(first.nNetExport, HostOrder(bed_->hostIp(1)));
        EXPECT_EQ(Text(second.chSerialNumber, sizeof second.chSerialNumber), "SIM-B");

        // The Aravis camera's current-IP register, read through a handle, in device byte order.
        void* handle = nullptr;
        ASSERT_EQ(LM_CC_CreateHandleWithoutLog(&handle, list.pDeviceInfo[0]), 0);
        // Opens with access-control rights through the upgrade call, which is enough to read
        // device memory.
        ASSERT_EQ(LM_CC_OpenDeviceForUpgrade(handle, LM_CC_ACCESS_CONTROL, 0), 0);
        unsigned char bytes[4] = {};
        EXPECT_EQ(LM_CC_ReadMemory(handle, bytes, 0x24, 4), 0);
        const uint32_t ip = HostOrder(bed_->cameraIp(1));
        // The register's first byte is the address's most significant byte and its last byte the
        // least significant, so the register arrives big-endian with no conversion.
        EXPECT_EQ(bytes[0], static_cast<unsigned char>(ip >> 24));
        EXPECT_EQ(bytes[3], static_cast<unsigned char>(ip));
        EXPECT_EQ(LM_CC_CloseDevice(handle), 0);
        EXPECT_EQ(LM_CC_DestroyHandle(handle), 0);
    });
    // Stops the Aravis process after InHost has returned and every handle on it is destroyed.
    aravis.stop();
}

// GigE cameras in namespaces and simulated USB3 cameras on the USB3 library's seam, asked for
// together: one list, each transport's records sorted by serial, and each kind opens in turn.
TEST_F(CamCtrlEnumNetns, GigEAndUsb3CamerasInOneList) {
    if (!AravisInstalled()) GTEST_SKIP() << "arv-fake-gv-camera-0.8 not installed";
    Start({"SIM-B", "unused"});
    bool up = false;
    auto aravis = StartAravisInSecond("ARV-A", &up);
    ASSERT_TRUE(up) << "the Aravis camera did not come up";

    // Two USB3 cameras are added at bus addresses 2 and 3 with serials D then C. The bus is then
    // installed as the USB3 library's backend.
    u3vsim::Bus bus;
    std::shared_ptr<u3vsim::Camera> usb[2];
    const char* usbSerials[] = {"U3V-D", "U3V-C"};  // plugged out of order, so the sort shows
    for (unsigned k = 0; k < 2; ++k) {
        u3vsim::CameraConfig config;
        config.serial = usbSerials[k];
        config.address = static_cast<uint8_t>(2 + k);
        usb[k] = bus.Add(config);
    }
    LM_U3V_TestSetUsbBackend(static_cast<u3v::IUsbBackend*>(&bus));
    // The destructor resets the backend to null on every exit from the test body, including a
    // failed ASSERT.
    struct Unplug {
        ~Unplug() { LM_U3V_TestSetUsbBackend(nullptr); }
    } unplug;

    InHost([&] {
        _LM_CC_DEVICE_INFO_LIST_ list;
        // Four records must come back: the GigE ones first, sorted (ARV-A, SIM-B), then the USB3
        // ones, sorted (U3V-C, U3V-D). The two transports are not merged into one order.
        ASSERT_EQ(LM_CC_EnumDevices(LM_CC_GIGE_DEVICE | LM_CC_USB3_DEVICE, &list), 0);
        ASSERT_EQ(list.nDeviceNum, 4u);
        EXPECT_EQ(list.pDeviceInfo[4], nullptr);
        struct Expected {
            uint32_t transport;
            const char* serial;
        } expected[] = {{LM_CC_GIGE_DEVICE, "ARV-A"},
                        {LM_CC_GIGE_DEVICE, "SIM-B"},
                        {LM_CC_USB3_DEVICE, "U3V-C"},
                        {LM_CC_USB3_DEVICE, "U3V-D"}};
        for (unsigned i = 0; i < 4; ++i) {
            const _LM_CC_DEVICE_INFO_& d = *list.pDeviceInfo[i];
            ASSERT_EQ(d.nTLayerType, expected[i].transport) << i;
            if (d.nTLayerType == LM_CC_GIGE_DEVICE) {
                const auto& g = d.SpecialInfo.stGigEInfo;
                // ARV-A is in namespace 1 and SIM-B in namespace 0.
                const unsigned camera = i == 0 ? 1 : 0;
                EXPECT_EQ(Text(g.chSerialNumber, sizeof g.chSerialNumber), expected[i].serial);
                EXPECT_EQ(g.nCurrentIp, HostOrder(bed_->cameraIp(camera)));
                EXPECT_EQ(g.nNetExport, HostOrder(bed_->hostIp(camera)));
            } else {
                const auto& u = d.SpecialInfo.stUsb3Info;
                EXPECT_EQ(Text(u.chSerialNumber, sizeof u.chSerialNumber), expected[i].serial);
                EXPECT_EQ(Text(u.chModelName, sizeof u.chModelName), "U3V-Sim");
            }
        }

        // The GigE simulator, then a USB3 camera, each opened and read through its own handle.
        struct Open {
            // index 1 is SIM-B over GigE, with no USB camera to check. index 2 is U3V-C, which is
            // usb[1] because it was plugged in second.
            unsigned index;
            std::shared_ptr<u3vsim::Camera> usb;
        } opens[] = {{1, nullptr}, {2, usb[1]}};
        for (const Open& o : opens) {
            SCOPED_TRACE(expected[o.index].serial);
            void* handle = nullptr;
            ASSERT_EQ(LM_CC_CreateHandleWithoutLog(&handle, list.pDeviceInfo[o.index]), 0);
            // For a USB3 camera, an exclusive open must claim it on the simulated bus, and the
            // close below must release it.
            EXPECT_EQ(LM_CC_OpenDevice(handle, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
            if (o.usb) {
                EXPECT_TRUE(o.usb->claimed());
            }
            _LMCC_INTVALUE_T width;
            // A positive Width read through each handle shows that feature access works over that
            // transport.
            EXPECT_EQ(LM_CC_GetIntValue(handle, "Width", &width), 0);
            EXPECT_GT(width.nCurValue, 0u);
            EXPECT_EQ(LM_CC_CloseDevice(handle), 0);
            if (o.usb) {
                EXPECT_FALSE(o.usb->claimed());
            }
            EXPECT_EQ(LM_CC_DestroyHandle(handle), 0);
        }
    });
    // Stops the Aravis process once InHost has returned; Unplug then resets the USB backend when
    // the test body ends.
    aravis.stop();
}

}  // namespace
