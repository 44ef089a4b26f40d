// A camera handle over the GigE adapter against the simulated camera in a network namespace,
// through the exported calls only: control privilege, registers and memory in the device's
// byte order, the open's IP-conflict test, force IP and the accessibility probe.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LmDeviceApi.h"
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

class CamCtrlGigENetns : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
        bed_ = std::make_unique<lm::netns::NetnsBed>();
        ASSERT_TRUE(bed_->ok()) << bed_->error();
        sim::CameraOptions o;
        o.interface = bed_->cameraInterface();
        o.serial = "GEV0001";
        std::string error;
        bool ok = false;
        bed_->runIn(bed_->camera(), [&] {
            camera_ = std::make_unique<sim::Camera>(o);
            ok = camera_->start(&error);
        });
        ASSERT_TRUE(ok) << error;
        InHost([&] {
            _LM_CC_DEVICE_INFO_LIST_ list;
            ASSERT_EQ(LM_CC_EnumDevices(LM_CC_GIGE_DEVICE, &list), 0);
            ASSERT_EQ(list.nDeviceNum, 1u);
            device_ = *list.pDeviceInfo[0];
        });
    }
    void TearDown() override {
        for (void* h : handles_) LM_CC_DestroyHandle(h);
        camera_.reset();
        bed_.reset();
    }
    void InHost(const std::function<void()>& fn) { ASSERT_TRUE(bed_->runIn(bed_->host(), fn)); }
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
        EXPECT_EQ(static_cast<uint32_t>(LM_CC_ReadMemory(h, bytes, sim::kRegCurrentIp, 4)), LM_E_CALLORDER)
            << "no GigE handle before an open";
        ASSERT_EQ(LM_CC_OpenDeviceForUpgrade(h, LM_CC_ACCESS_EXCLUSIVE, 0), 0);

        const uint32_t ip = HostOrder(bed_->cameraIp());
        ASSERT_EQ(LM_CC_ReadMemory(h, bytes, sim::kRegCurrentIp, 4), 0);
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 4),
                  (std::vector<unsigned char>{static_cast<unsigned char>(ip >> 24), static_cast<unsigned char>(ip >> 16),
                                              static_cast<unsigned char>(ip >> 8), static_cast<unsigned char>(ip)}));
        unsigned char two[2] = {};
        ASSERT_EQ(LM_CC_ReadMemory(h, two, sim::kRegCurrentIp, 2), 0);
        EXPECT_EQ(two[0], static_cast<unsigned char>(ip >> 24));
        EXPECT_EQ(two[1], static_cast<unsigned char>(ip >> 16));

        ASSERT_EQ(LM_CC_ReadMemory(h, bytes, sim::kRegManufacturerName, 32), 0) << "a memory read";
        EXPECT_STREQ(reinterpret_cast<const char*>(bytes), "Lumo Test");

        const unsigned char heartbeat[4] = {0x00, 0x00, 0x13, 0x88};  // 5000 ms, most significant first
        ASSERT_EQ(LM_CC_WriteMemory(h, heartbeat, sim::kRegHeartbeatTimeout, 4), 0);
        EXPECT_EQ(camera_->readRegister(sim::kRegHeartbeatTimeout), 5000u);

        // The configuration value's bytes as they lie in memory: 0x05000000 is register value 5.
        EXPECT_EQ(static_cast<uint32_t>(LM_GIGE_SetIpConfig(h, 5)), LM_E_PARAMETER);
        ASSERT_EQ(LM_GIGE_SetIpConfig(h, 0x05000000), 0);
        EXPECT_EQ(camera_->readRegister(sim::kRegIpConfigCurrent), 5u);

        EXPECT_EQ(static_cast<uint32_t>(LM_CC_ReadMemory(h, nullptr, 0, 4)), LM_E_PARAMETER);
        EXPECT_EQ(static_cast<uint32_t>(LM_GIGE_SetGvcpTimeout(h, 10001)), LM_E_PARAMETER);
        EXPECT_EQ(LM_GIGE_SetGvcpTimeout(h, 10000), 0);
        EXPECT_EQ(LM_CC_CloseDevice(h), 0);
        EXPECT_EQ(LM_CC_GetTlProxy(h), nullptr);
    });
}

TEST_F(CamCtrlGigENetns, ExclusiveAccessRefusesASecondHandle) {
    InHost([&] {
        void* first = Handle(device_);
        void* second = Handle(device_);
        EXPECT_EQ(LM_CC_IsDeviceAccessible(&device_, LM_CC_ACCESS_EXCLUSIVE), 1);
        ASSERT_EQ(LM_CC_OpenDeviceForUpgrade(first, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
        EXPECT_EQ(LM_CC_IsDeviceAccessible(&device_, LM_CC_ACCESS_EXCLUSIVE), 0);
        EXPECT_NE(LM_CC_OpenDeviceForUpgrade(second, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
        EXPECT_EQ(static_cast<uint32_t>(LM_GIGE_ForceIp(first, HostOrder(bed_->cameraIp()) + 1)), LM_E_CALLORDER)
            << "no force IP on an opened device";
        ASSERT_EQ(LM_CC_CloseDevice(first), 0);
        EXPECT_EQ(LM_CC_OpenDeviceForUpgrade(second, LM_CC_ACCESS_EXCLUSIVE, 0), 0) << "free again after the close";
        EXPECT_EQ(LM_CC_CloseDevice(second), 0);
    });
}

TEST_F(CamCtrlGigENetns, OpenRefusesAnotherCameraAtTheSameAddress) {
    InHost([&] {
        _LM_CC_DEVICE_INFO_ impostor = device_;
        std::memcpy(impostor.SpecialInfo.stGigEInfo.chSerialNumber, "OTHER", 6);
        void* h = Handle(impostor);
        EXPECT_EQ(static_cast<uint32_t>(LM_CC_OpenDevice(h, LM_CC_ACCESS_EXCLUSIVE, 0)), LM_E_GIGE_IP_CONFLICT);
        EXPECT_EQ(camera_->readRegister(sim::kRegCcp), 0u) << "the camera was not touched";

        // The enumerated camera itself goes on past the check (the description step decides the rest).
        void* same = Handle(device_);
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

}  // namespace
