// A camera handle over the GigE adapter against the simulated camera in a network namespace,
// through the exported calls only: control privilege, registers and memory in the device's
// byte order, the open's IP-conflict test, force IP and the accessibility probe, typed features
// by name with their refusal codes, and a caller's own node map over the handle's port.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CallerNodeMap.h"
#include "LmDeviceApi.h"
#include "LmPeerLimits.h"
#include "SimCameraInBed.h"
#include "gigesim/Camera.h"
#include "gigesim/Protocol.h"
#include "netns/NetnsBed.h"

namespace {

namespace sim = lm::gigesim;

uint32_t HostOrder(const std::string& ip) {
    in_addr address{};
    inet_pton(AF_INET, ip.c_str(), &address);
    return ntohl(address.s_addr);
}

// Each test gets a fresh namespace bed with one simulated camera (serial GEV0001) and, in device_,
// that camera's enumerated record. Every handle made through Handle is kept in handles_ and
// destroyed in TearDown.
class CamCtrlGigENetns : public ::testing::Test {
protected:
    // The steps run in this order: skip when namespaces are unsupported, build the bed, start the
    // camera, then enumerate from the host namespace. Exactly one GigE camera must be found.
    void SetUp() override {
        std::string why;
        if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
        bed_ = std::make_unique<lm::netns::NetnsBed>();
        ASSERT_TRUE(bed_->ok()) << bed_->error();
        sim::CameraOptions o;
        o.serial = "GEV0001";
        std::string error;
        camera_ = camctrltest::StartSimCamera(*bed_, 0, o, &error);
        ASSERT_TRUE(camera_) << error;
        InHost([&] {
            _LM_CC_DEVICE_INFO_LIST_ list;
            ASSERT_EQ(LM_CC_EnumDevices(LM_CC_GIGE_DEVICE, &list), 0);
            ASSERT_EQ(list.nDeviceNum, 1u);
            // The dereference copies the whole record into device_. Tests can then build altered
            // copies of it, such as the impostor, without going back to the enumeration list.
            device_ = *list.pDeviceInfo[0];
        });
    }
    // Teardown runs in reverse order of setup: handles first, while their camera and bed still
    // exist, then the camera, then the bed.
    void TearDown() override {
        for (void* h : handles_) LM_CC_DestroyHandle(h);
        camera_.reset();
        bed_.reset();
    }
    // A fatal assertion inside fn only leaves fn. The outer ASSERT_TRUE fails the test when runIn
    // itself reports that it could not run fn in the host namespace.
    void InHost(const std::function<void()>& fn) { ASSERT_TRUE(bed_->runIn(bed_->host(), fn)); }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function. The
    // handle is recorded even when creation fails, so TearDown sees every pointer this returned,
    // including nullptr.
    void* Handle(const _LM_CC_DEVICE_INFO_& device) {
        void* h = nullptr;
        EXPECT_EQ(LM_CC_CreateHandleWithoutLog(&h, &device), 0);
        handles_.push_back(h);
        return h;
    }

    std::unique_ptr<lm::netns::NetnsBed> bed_;
    std::unique_ptr<sim::Camera> camera_;
    _LM_CC_DEVICE_INFO_ device_{};
    std::vector<void*> handles_;
};

TEST_F(CamCtrlGigENetns, RegistersAndMemoryInDeviceByteOrder) {
    InHost([&] {
        void* h = Handle(device_);
        unsigned char bytes[32] = {};
        // The handle exists but is not yet open, so a raw read is refused with the call-order code
        // rather than sent anywhere.
        EXPECT_EQ(static_cast<uint32_t>(LM_CC_ReadMemory(h, bytes, sim::kRegCurrentIp, 4)), LM_E_CALLORDER)
            << "no GigE handle before an open";
        ASSERT_EQ(LM_CC_OpenDeviceForUpgrade(h, LM_CC_ACCESS_EXCLUSIVE, 0), 0);

        const uint32_t ip = HostOrder(bed_->cameraIp());
        ASSERT_EQ(LM_CC_ReadMemory(h, bytes, sim::kRegCurrentIp, 4), 0);
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 4),
                  (std::vector<unsigned char>{static_cast<unsigned char>(ip >> 24), static_cast<unsigned char>(ip >> 16),
                                              static_cast<unsigned char>(ip >> 8), static_cast<unsigned char>(ip)}));
        unsigned char two[2] = {};
        // A 2-byte read of the same register must give its first two bytes, the two highest
        // octets. A short read is therefore neither padded to a word nor swapped.
        ASSERT_EQ(LM_CC_ReadMemory(h, two, sim::kRegCurrentIp, 2), 0);
        EXPECT_EQ(two[0], static_cast<unsigned char>(ip >> 24));
        EXPECT_EQ(two[1], static_cast<unsigned char>(ip >> 16));

        ASSERT_EQ(LM_CC_ReadMemory(h, bytes, sim::kRegManufacturerName, 32), 0) << "a memory read";
        EXPECT_STREQ(reinterpret_cast<const char*>(bytes), "Lumo Test");

        const unsigned char heartbeat[4] = {0x00, 0x00, 0x13, 0x88};  // 5000 ms, most significant first
        // The bytes are written exactly as given, so the simulator's register holds 0x1388, which
        // is 5000.
        ASSERT_EQ(LM_CC_WriteMemory(h, heartbeat, sim::kRegHeartbeatTimeout, 4), 0);
        EXPECT_EQ(camera_->readRegister(sim::kRegHeartbeatTimeout), 5000u);

        // The configuration value's bytes as they lie in memory: 0x05000000 is register value 5.
        EXPECT_EQ(static_cast<uint32_t>(LM_GIGE_SetIpConfig(h, 5)), LM_E_PARAMETER);
        // On a little-endian host, 0x05000000 lies in memory as 00 00 00 05, which read most
        // significant first is 5. The plain 5 lies as 05 00 00 00, a value the call refuses.
        ASSERT_EQ(LM_GIGE_SetIpConfig(h, 0x05000000), 0);
        EXPECT_EQ(camera_->readRegister(sim::kRegIpConfigCurrent), 5u);

        // A null buffer is refused by a parameter check even though the handle is open.
        EXPECT_EQ(static_cast<uint32_t>(LM_CC_ReadMemory(h, nullptr, 0, 4)), LM_E_PARAMETER);
        // The GVCP timeout bound is inclusive: 10000 is accepted and 10001 is refused.
        EXPECT_EQ(static_cast<uint32_t>(LM_GIGE_SetGvcpTimeout(h, 10001)), LM_E_PARAMETER);
        EXPECT_EQ(LM_GIGE_SetGvcpTimeout(h, 10000), 0);
        EXPECT_EQ(LM_CC_CloseDevice(h), 0);
        // After the close the handle no longer yields a transport proxy.
        EXPECT_EQ(LM_CC_GetTlProxy(h), nullptr);
    });
}

TEST_F(CamCtrlGigENetns, ExclusiveAccessRefusesASecondHandle) {
    InHost([&] {
        void* first = Handle(device_);
        void* second = Handle(device_);
        // The probe reports 1 while no handle holds the camera, and 0 once the first handle has
        // opened it exclusively.
        EXPECT_EQ(LM_CC_IsDeviceAccessible(&device_, LM_CC_ACCESS_EXCLUSIVE), 1);
        ASSERT_EQ(LM_CC_OpenDeviceForUpgrade(first, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
        EXPECT_EQ(LM_CC_IsDeviceAccessible(&device_, LM_CC_ACCESS_EXCLUSIVE), 0);
        // While the first handle holds exclusive access, the second handle's exclusive open fails.
        EXPECT_NE(LM_CC_OpenDeviceForUpgrade(second, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
        // Force IP is refused with the call-order code on an opened handle. The target, one above
        // the camera's address, is never applied.
        EXPECT_EQ(static_cast<uint32_t>(LM_GIGE_ForceIp(first, HostOrder(bed_->cameraIp()) + 1)), LM_E_CALLORDER)
            << "no force IP on an opened device";
        ASSERT_EQ(LM_CC_CloseDevice(first), 0);
        // Closing the first handle releases the camera, so the second handle's open now succeeds.
        EXPECT_EQ(LM_CC_OpenDeviceForUpgrade(second, LM_CC_ACCESS_EXCLUSIVE, 0), 0) << "free again after the close";
        EXPECT_EQ(LM_CC_CloseDevice(second), 0);
    });
}

TEST_F(CamCtrlGigENetns, OpenRefusesAnotherCameraAtTheSameAddress) {
    InHost([&] {
        _LM_CC_DEVICE_INFO_ impostor = device_;
        // The copy keeps the enumerated address but carries a different serial. The 6 bytes
        // include the terminator of "OTHER". The open must notice that a different camera answers
        // at that address.
        std::memcpy(impostor.SpecialInfo.stGigEInfo.chSerialNumber, "OTHER", 6);
        void* h = Handle(impostor);
        EXPECT_EQ(static_cast<uint32_t>(LM_CC_OpenDevice(h, LM_CC_ACCESS_EXCLUSIVE, 0)), LM_E_GIGE_IP_CONFLICT);
        // The control register the simulator exposes as kRegCcp is still 0. The conflict check
        // therefore runs before the library tries to take control.
        EXPECT_EQ(camera_->readRegister(sim::kRegCcp), 0u) << "the camera was not touched";

        // The enumerated camera itself goes on past the check (the description step decides the rest).
        void* same = Handle(device_);
        // The check only proves that the genuine record does not trip the conflict test; it does
        // not require the open to succeed.
        EXPECT_NE(static_cast<uint32_t>(LM_CC_OpenDevice(same, LM_CC_ACCESS_EXCLUSIVE, 0)), LM_E_GIGE_IP_CONFLICT);
    });
}

TEST_F(CamCtrlGigENetns, ForceIpMovesTheCamera) {
    // The simulator can only take an address its namespace has.
    const uint32_t moved = HostOrder(bed_->cameraIp()) + 10;
    in_addr next{htonl(moved)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &next, text, sizeof text);
    ASSERT_EQ(bed_->runCommandIn(bed_->camera(), {"ip", "addr", "add", std::string(text) + "/24", "dev",
                                                  bed_->cameraInterface()}),
              0);
    InHost([&] {
        void* h = Handle(device_);
        ASSERT_EQ(LM_GIGE_ForceIpEx(h, moved, 0xFFFFFF00u, 0), 0);
        _LM_CC_DEVICE_INFO_LIST_ list;
        ASSERT_EQ(LM_CC_EnumDevices(LM_CC_GIGE_DEVICE, &list), 0);
        ASSERT_EQ(list.nDeviceNum, 1u);
        EXPECT_EQ(list.pDeviceInfo[0]->SpecialInfo.stGigEInfo.nCurrentIp, moved);
    });
}

// Error results are compared as unsigned 32-bit values, matching the LM_E_ constants they are
// checked against.
uint32_t Code(int result) { return static_cast<uint32_t>(result); }

TEST_F(CamCtrlGigENetns, TypedFeaturesByNameAndTheirRefusalCodes) {
    InHost([&] {
        void* h = Handle(device_);
        ASSERT_EQ(LM_CC_OpenDevice(h, LM_CC_ACCESS_EXCLUSIVE, 0), 0);

        ASSERT_EQ(LM_CC_SetIntValue(h, "Width", 320), 0);
        // The Width feature write must reach the simulator's register 0x20000 as the plain value
        // 320.
        EXPECT_EQ(camera_->readRegister(0x20000), 320u);
        ASSERT_EQ(LM_CC_SetFloatValue(h, "ExposureTime", 1500.0f), 0);
        _LMCC_FLOATVALUE_T exposure{};
        ASSERT_EQ(LM_CC_GetFloatValue(h, "ExposureTime", &exposure), 0);
        EXPECT_FLOAT_EQ(exposure.fCurValue, 1500.0f);
        // Besides the current value, the float query reports the feature's limits, here 10 to
        // 1000000.
        EXPECT_FLOAT_EQ(exposure.fMin, 10.0f);
        EXPECT_FLOAT_EQ(exposure.fMax, 1000000.0f);
        ASSERT_EQ(LM_CC_SetEnumValue(h, "TriggerMode", 1), 0);
        _LMCC_ENUMVALUE_T trigger{};
        ASSERT_EQ(LM_CC_GetEnumValue(h, "TriggerMode", &trigger), 0);
        EXPECT_EQ(trigger.nCurValue, 1u);
        // TriggerMode offers two entries, and entry 1 is now current.
        EXPECT_EQ(trigger.nSupportedNum, 2u);
        // Each pass starts the readback variable at the opposite value, so a get that wrote
        // nothing would fail. The simulator's register 0x2004C must follow with 1 or 0.
        for (bool on : {true, false}) {
            ASSERT_EQ(LM_CC_SetBoolValue(h, "AcquisitionFrameRateEnable", on), 0);
            bool back = !on;
            ASSERT_EQ(LM_CC_GetBoolValue(h, "AcquisitionFrameRateEnable", &back), 0);
            EXPECT_EQ(back, on);
            EXPECT_EQ(camera_->readRegister(0x2004C), on ? 1u : 0u);
        }
        ASSERT_EQ(LM_CC_SetStringValue(h, "DeviceUserID", "bay 4"), 0);
        _LMCC_STRINGVALUE_T text{};
        ASSERT_EQ(LM_CC_GetStringValue(h, "DeviceUserID", &text), 0);
        EXPECT_STREQ(text.chCurValue, "bay 4");
        // The serial read back is the one given to the simulator in SetUp.
        ASSERT_EQ(LM_CC_GetStringValue(h, "DeviceSerialNumber", &text), 0);
        EXPECT_STREQ(text.chCurValue, "GEV0001");
        EXPECT_EQ(LM_CC_SetCommandValue(h, "TriggerSoftware"), 0);

        bool flag = false;
        _LMCC_INTVALUE_T integer{};
        // The calls in the braced list run when the array is initialized, in list order, all after
        // the successful writes above. Their results are checked afterwards. Each row's text names
        // it in a failure message.
        struct Refusal {
            const char* what;
            int result;
            uint32_t code;
        } refusals[] = {
            {"integer above the maximum", LM_CC_SetIntValue(h, "Width", 100000), LM_E_GC_RANGE},
            {"integer below the minimum", LM_CC_SetIntValue(h, "Width", 8), LM_E_GC_RANGE},
            {"integer off the increment", LM_CC_SetIntValue(h, "Width", 322), LM_E_GC_RANGE},
            {"read-only integer", LM_CC_SetIntValue(h, "SensorWidth", 64), LM_E_GC_ACCESS},
            {"missing integer", LM_CC_GetIntValue(h, "NoSuchFeature", &integer), LM_E_GC_GENERIC},
            {"float below the minimum", LM_CC_SetFloatValue(h, "ExposureTime", 1.0f), LM_E_GC_RANGE},
            {"float above the maximum", LM_CC_SetFloatValue(h, "ExposureTime", 2e6f), LM_E_GC_RANGE},
            {"read-only float", LM_CC_SetFloatValue(h, "DeviceTemperature", 20.0f), LM_E_GC_ACCESS},
            {"missing float", LM_CC_GetFloatValue(h, "NoSuchFeature", &exposure), LM_E_GC_GENERIC},
            {"float read of an integer", LM_CC_GetFloatValue(h, "Width", &exposure), LM_E_GC_GENERIC},
            {"enumeration value without an entry", LM_CC_SetEnumValue(h, "TriggerMode", 7), LM_E_GC_RANGE},
            {"missing enumeration", LM_CC_SetEnumValue(h, "NoSuchFeature", 0), LM_E_GC_GENERIC},
            {"missing boolean", LM_CC_GetBoolValue(h, "NoSuchFeature", &flag), LM_E_GC_GENERIC},
            {"boolean write of an integer", LM_CC_SetBoolValue(h, "Width", true), LM_E_GC_GENERIC},
            {"string longer than its register", LM_CC_SetStringValue(h, "DeviceUserID", "seventeen chars!!"),
             LM_E_GC_RANGE},
            {"read-only string", LM_CC_SetStringValue(h, "DeviceSerialNumber", "X"), LM_E_GC_ACCESS},
            {"missing string", LM_CC_GetStringValue(h, "NoSuchFeature", &text), LM_E_GC_GENERIC},
            {"missing command", LM_CC_SetCommandValue(h, "NoSuchFeature"), LM_E_GC_GENERIC},
            {"command on an integer", LM_CC_SetCommandValue(h, "Width"), LM_E_GC_GENERIC},
        };
        // A row whose code differs fails alone, and the loop goes on checking the rest.
        for (const Refusal& r : refusals) EXPECT_EQ(Code(r.result), r.code) << r.what;

        // Refused writes leave the camera as it was.
        EXPECT_EQ(camera_->readRegister(0x20000), 320u);
        // Together with the Width register check above, these reads show that no refused write
        // changed the values set earlier: 320, 1500, entry 1 and "bay 4".
        ASSERT_EQ(LM_CC_GetFloatValue(h, "ExposureTime", &exposure), 0);
        EXPECT_FLOAT_EQ(exposure.fCurValue, 1500.0f);
        ASSERT_EQ(LM_CC_GetEnumValue(h, "TriggerMode", &trigger), 0);
        EXPECT_EQ(trigger.nCurValue, 1u);
        ASSERT_EQ(LM_CC_GetStringValue(h, "DeviceUserID", &text), 0);
        EXPECT_STREQ(text.chCurValue, "bay 4");
        EXPECT_EQ(LM_CC_CloseDevice(h), 0);
    });
}

TEST_F(CamCtrlGigENetns, CallersNodeMapOverTheHandlesPortAgreesWithTheTypedCalls) {
    InHost([&] {
        void* h = Handle(device_);
        // Before the open the handle has no port, so no node map can be built on it.
        EXPECT_EQ(camctrltest::CallerNodeMap(h), nullptr) << "nothing to build on before the open";
        ASSERT_EQ(LM_CC_OpenDevice(h, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
        // The map is the caller's own, built over the opened handle's port, so both sides reach
        // the same camera registers.
        std::unique_ptr<GenApi::CNodeMapRef> map = camctrltest::CallerNodeMap(h);
        ASSERT_NE(map, nullptr);
        GenApi::CIntegerPtr width(map->_GetNode("Width"));
        GenApi::CFloatPtr exposure(map->_GetNode("ExposureTime"));
        GenApi::CEnumerationPtr trigger(map->_GetNode("TriggerMode"));
        GenApi::CBooleanPtr rateEnable(map->_GetNode("AcquisitionFrameRateEnable"));
        GenApi::CStringPtr user(map->_GetNode("DeviceUserID"));
        GenApi::CStringPtr serial(map->_GetNode("DeviceSerialNumber"));
        // All six nodes must exist before any of them is dereferenced below.
        ASSERT_TRUE(width && exposure && trigger && rateEnable && user && serial);

        // The same values on both sides before anything is written.
        _LMCC_INTVALUE_T integer{};
        ASSERT_EQ(LM_CC_GetIntValue(h, "Width", &integer), 0);
        // Width's value, minimum, maximum and increment must match what the library's typed call
        // reports.
        EXPECT_EQ(width->GetValue(), integer.nCurValue);
        EXPECT_EQ(width->GetMin(), integer.nMin);
        EXPECT_EQ(width->GetMax(), integer.nMax);
        EXPECT_EQ(width->GetInc(), integer.nInc);
        _LMCC_FLOATVALUE_T real{};
        ASSERT_EQ(LM_CC_GetFloatValue(h, "ExposureTime", &real), 0);
        EXPECT_FLOAT_EQ(static_cast<float>(exposure->GetValue()), real.fCurValue);
        _LMCC_ENUMVALUE_T enumeration{};
        ASSERT_EQ(LM_CC_GetEnumValue(h, "TriggerMode", &enumeration), 0);
        EXPECT_EQ(trigger->GetIntValue(), enumeration.nCurValue);
        bool flag = true;
        ASSERT_EQ(LM_CC_GetBoolValue(h, "AcquisitionFrameRateEnable", &flag), 0);
        EXPECT_EQ(rateEnable->GetValue(), flag);
        _LMCC_STRINGVALUE_T text{};
        ASSERT_EQ(LM_CC_GetStringValue(h, "DeviceSerialNumber", &text), 0);
        EXPECT_STREQ(serial->GetValue().c_str(), text.chCurValue);

        // Written through the caller's map, read by the library's typed calls.
        width->SetValue(512);
        exposure->SetValue(2500.0);
        // The entry named "On" must be the typed value 1. Later, typed value 0 reads back as
        // "Off".
        trigger->FromString("On");
        rateEnable->SetValue(true);
        user->SetValue("from caller");
        ASSERT_EQ(LM_CC_GetIntValue(h, "Width", &integer), 0);
        EXPECT_EQ(integer.nCurValue, 512u);
        ASSERT_EQ(LM_CC_GetFloatValue(h, "ExposureTime", &real), 0);
        EXPECT_FLOAT_EQ(real.fCurValue, 2500.0f);
        ASSERT_EQ(LM_CC_GetEnumValue(h, "TriggerMode", &enumeration), 0);
        EXPECT_EQ(enumeration.nCurValue, 1u);
        ASSERT_EQ(LM_CC_GetBoolValue(h, "AcquisitionFrameRateEnable", &flag), 0);
        EXPECT_TRUE(flag);
        ASSERT_EQ(LM_CC_GetStringValue(h, "DeviceUserID", &text), 0);
        EXPECT_STREQ(text.chCurValue, "from caller");

        // Written by the library, read through the caller's map.
        ASSERT_EQ(LM_CC_SetIntValue(h, "Width", 256), 0);
        ASSERT_EQ(LM_CC_SetFloatValue(h, "ExposureTime", 750.0f), 0);
        ASSERT_EQ(LM_CC_SetEnumValue(h, "TriggerMode", 0), 0);
        ASSERT_EQ(LM_CC_SetBoolValue(h, "AcquisitionFrameRateEnable", false), 0);
        ASSERT_EQ(LM_CC_SetStringValue(h, "DeviceUserID", "from library"), 0);
        EXPECT_EQ(width->GetValue(), 256);
        EXPECT_DOUBLE_EQ(exposure->GetValue(), 750.0);
        EXPECT_STREQ(trigger->ToString().c_str(), "Off");
        EXPECT_FALSE(rateEnable->GetValue());
        EXPECT_STREQ(user->GetValue().c_str(), "from library");

        // A refusal in the caller's map reaches the caller as the node map's own exception.
        EXPECT_THROW(width->SetValue(100000), GenICam::OutOfRangeException);
        EXPECT_EQ(camera_->readRegister(0x20000), 256u);

        map.reset();  // before the close: the port goes with the open handle
        EXPECT_EQ(LM_CC_CloseDevice(h), 0);
        EXPECT_EQ(LM_CC_GetTlProxy(h), nullptr);
    });
}

// Peak resident memory of this process so far, in bytes.
uint64_t PeakRss() {
    // Linux reports ru_maxrss in kilobytes, hence the factor 1024. It is a peak and never falls,
    // so a difference between two readings measures growth of the peak only.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return uint64_t(usage.ru_maxrss) * 1024;
}

// The description length in the camera's first URL is its word: a length beyond
// the bound (far beyond, or just beyond) fails the open at once, as a failed
// description read, with nothing allocated for it.
TEST(CamCtrlGigEDescription, DeclaredLengthBeyondTheBoundFailsTheOpenFast) {
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    // Two cases: one close to 4 GiB and one just 4 bytes past LM_MAX_DESCRIPTION_SIZE. Each open
    // must fail within 5 seconds.
    const struct {
        uint32_t declared;
        double seconds;  // the open ends within this
    } cases[] = {{0xFFFFFFF0u, 5.0}, {LM_MAX_DESCRIPTION_SIZE + 4, 5.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        // Each case gets its own bed and camera, so one case's declared length cannot reach the
        // other's.
        lm::netns::NetnsBed bed;
        ASSERT_TRUE(bed.ok()) << bed.error();
        sim::CameraOptions o;
        // The fault option makes the simulated camera declare this length for its description.
        o.faults.declaredDescriptionSize = c.declared;
        std::string error;
        auto camera = camctrltest::StartSimCamera(bed, 0, o, &error);
        ASSERT_TRUE(camera) << error;
        ASSERT_TRUE(bed.runIn(bed.host(), [&] {
            _LM_CC_DEVICE_INFO_LIST_ list;
            ASSERT_EQ(LM_CC_EnumDevices(LM_CC_GIGE_DEVICE, &list), 0);
            ASSERT_EQ(list.nDeviceNum, 1u);
            void* h = nullptr;
            ASSERT_EQ(LM_CC_CreateHandleWithoutLog(&h, list.pDeviceInfo[0]), 0);
            // The baseline is taken after handle creation, so only growth during the open counts.
            const uint64_t before = PeakRss();
            const auto t0 = std::chrono::steady_clock::now();
            EXPECT_EQ(static_cast<uint32_t>(LM_CC_OpenDevice(h, LM_CC_ACCESS_EXCLUSIVE, 0)), LM_E_GIGE_PACKET);
            EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), c.seconds);
            // The limit is 256 << 20 bytes (256 MiB). Allocating the near-4 GiB declared length
            // would push the peak far past it.
            EXPECT_LT(PeakRss() - before, uint64_t(256) << 20) << "memory taken for the declared length";
            LM_CC_DestroyHandle(h);
        }));
        // The camera is stopped before its bed goes out of scope at the end of the iteration.
        camera.reset();
    }
}

}  // namespace
