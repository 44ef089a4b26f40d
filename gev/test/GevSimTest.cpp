// The control half through the library's exports against the simulated
// camera, in network namespaces of the project's harness.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CGigEVisionGVCP.h"
#include "CNetUdp.h"
#include "GevResult.h"
#include "GvcpProtocol.h"
#include "LmGevLink.h"
#include "gigesim/Camera.h"
#include "gigesim/Description.h"
#include "gigesim/Protocol.h"
#include "netns/NetnsBed.h"

namespace {

using namespace std::chrono;
using lm::gigesim::Camera;
using lm::gigesim::CameraOptions;
using lm::netns::BedOptions;
using lm::netns::NetnsBed;

uint32_t Ip(const std::string& text) {
    in_addr a{};
    inet_pton(AF_INET, text.c_str(), &a);
    return ntohl(a.s_addr);
}

double Seconds(steady_clock::time_point t0) { return duration<double>(steady_clock::now() - t0).count(); }

std::string IpText(uint32_t ip) {
    in_addr a{htonl(ip)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof(text));
    return text;
}

std::string Text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

class SimBed : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!NetnsBed::supported(&why)) GTEST_SKIP() << why;
    }
    // Cameras 0..n-1, each on its own link, started inside its namespace.
    void Start(unsigned n, const std::function<void(unsigned, CameraOptions&)>& tweak = nullptr) {
        BedOptions o;
        o.cameras = n;
        bed = std::make_unique<NetnsBed>(o);
        ASSERT_TRUE(bed->ok()) << bed->error();
        for (unsigned k = 0; k < n; ++k) {
            CameraOptions c;
            c.interface = bed->cameraInterface(k);
            c.serial = "SIM0000" + std::to_string(k);
            c.userName = "cam-" + std::to_string(k);
            if (tweak) tweak(k, c);
            cameras.push_back(std::make_unique<Camera>(c));
            std::string error;
            bool started = false;
            bed->runIn(bed->camera(k), [&] { started = cameras.back()->start(&error); });
            ASSERT_TRUE(started) << error;
        }
    }
    // Runs the test body inside the host namespace.
    void InHost(const std::function<void()>& body) { ASSERT_TRUE(bed->runIn(bed->host(), body)); }

    uint32_t HostIp(unsigned k = 0) const { return Ip(bed->hostIp(k)); }
    uint32_t CamIp(unsigned k = 0) const { return Ip(bed->cameraIp(k)); }

    // A connected handle, destroyed at the end of the scope.
    struct Handle {
        Handle() { EXPECT_EQ(LM_GEV_CreateHandleWithoutLog(&h), 0u); }
        ~Handle() {
            if (h) {
                EXPECT_EQ(LM_GEV_DestroyHandle(h), 0u);
            }
        }
        uint32_t Connect(uint32_t host, uint32_t cam, uint32_t mode = 1, uint16_t key = 0) {
            _LM_IP_INFO_ info{cam, 0, 0, 3956, host};
            return LM_GEV_ConnectDevice(h, &info, mode, key);
        }
        void* h = nullptr;
    };

    std::unique_ptr<NetnsBed> bed;
    std::vector<std::unique_ptr<Camera>> cameras;  // stopped before the bed goes
};

TEST_F(SimBed, DiscoveryFindsEveryCameraOnTwoInterfacesWithItsRecord) {
    Start(2);
    InHost([&] {
        void* net = LM_GEV_CreateNetObject();
        ASSERT_NE(net, nullptr);
        _LM_DEVICE_INFO_ devices[256];
        std::memset(devices, 0, sizeof(devices));
        int32_t count = 0;
        ASSERT_EQ(LM_GEV_EnumDevice(net, &count, devices, 256), 0u);
        ASSERT_EQ(count, 2);
        for (unsigned k = 0; k < 2; ++k) {
            const _LM_DEVICE_INFO_* d = devices[0].nDevIp == CamIp(k) ? &devices[0] : &devices[1];
            ASSERT_EQ(d->nDevIp, CamIp(k));
            EXPECT_EQ(d->nHostIp, HostIp(k));
            EXPECT_EQ(d->nDevPort, 3956u);
            EXPECT_EQ(d->nCurrentIp, CamIp(k));
            EXPECT_EQ(d->nCurrentSubnetMask, 0xFFFFFF00u);
            EXPECT_EQ(d->nMacHigh, d->nMacAddrHigh);
            EXPECT_EQ(d->nMacLow, d->nMacAddrLow);
            EXPECT_NE(d->nMacLow, 0u);
            EXPECT_EQ(Text(d->chManufacturerName, 32), "Lumo Test");
            EXPECT_EQ(Text(d->chModelName, 32), "GigE Simulator");
            EXPECT_EQ(Text(d->chDeviceVersion, 32), "1.0.0");
            EXPECT_EQ(Text(d->chManufacturerSpecificInfo, 48), "simulated camera");
            EXPECT_EQ(Text(d->chSerialNumber, 16), "SIM0000" + std::to_string(k));
            EXPECT_EQ(Text(d->chUserDefinedName, 16), "cam-" + std::to_string(k));
        }
        LM_GEV_DestroyNetObject(net);
    });
}

TEST_F(SimBed, ForceIpMovesACameraAndRefusesZeroAndBroadcast) {
    Start(1);
    // The simulated camera takes a new address that its link already carries.
    const uint32_t moved = CamIp() + 7;
    ASSERT_EQ(bed->runCommandIn(bed->camera(0), {"ip", "addr", "add", IpText(moved) + "/24", "dev",
                                                 bed->cameraInterface(0)}), 0);
    InHost([&] {
        void* net = LM_GEV_CreateNetObject();
        _LM_DEVICE_INFO_ d{};
        ASSERT_EQ(LM_GEV_GetDeviceInfo(net, CamIp(), &d), 0u);
        Handle handle;
        EXPECT_EQ(LM_GEV_ForceIp(handle.h, d.nMacAddrHigh, d.nMacAddrLow, 0, 0xFFFFFF00, 0, HostIp(), CamIp()),
                  lmgev::kErrParameter);
        EXPECT_EQ(LM_GEV_ForceIp(handle.h, d.nMacAddrHigh, d.nMacAddrLow, 0xFFFFFFFF, 0xFFFFFF00, 0, HostIp(), CamIp()),
                  lmgev::kErrParameter);
        ASSERT_EQ(LM_GEV_ForceIp(handle.h, d.nMacAddrHigh, d.nMacAddrLow, moved, 0xFFFFFF00, 0, HostIp(), CamIp()), 0u);
        _LM_DEVICE_INFO_ after{};
        EXPECT_EQ(LM_GEV_GetDeviceInfo(net, moved, &after), 0u);
        EXPECT_EQ(after.nCurrentIp, moved);
        EXPECT_EQ(LM_GEV_GetDeviceInfo(net, CamIp(), &after), lmgev::kErrNetwork) << "the old address is gone";
        LM_GEV_DestroyNetObject(net);
    });
}

TEST_F(SimBed, AccessibilityOfFreeControlledAndSilentCameras) {
    Start(1);
    InHost([&] {
        EXPECT_EQ(LM_GEV_IsDeviceAccessible(HostIp(), CamIp(), 1), 0u);
        {
            Handle handle;
            ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 3), 0u);
            EXPECT_EQ(cameras[0]->readRegister(gvcp::kRegControlPrivilege) & 3u, 2u);
            EXPECT_EQ(LM_GEV_IsDeviceAccessible(HostIp(), CamIp(), 1), lmgev::kErrAccessDenied);
            EXPECT_EQ(LM_GEV_IsDeviceAccessible(HostIp(), CamIp(), 7), 0u);
        }
        {
            Handle handle;
            ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
            EXPECT_EQ(LM_GEV_IsDeviceAccessible(HostIp(), CamIp(), 7), lmgev::kErrAccessDenied) << "exclusive";
        }
        EXPECT_EQ(LM_GEV_IsDeviceAccessible(HostIp(), CamIp(), 1), 0u) << "released at destroy";
        cameras[0]->setSilent(true);
        EXPECT_EQ(LM_GEV_IsDeviceAccessible(HostIp(), CamIp(), 1), lmgev::kErrNetwork);
    });
}

TEST_F(SimBed, RegistersAndMemoryRoundTripThroughTheExports) {
    Start(1);
    InHost([&] {
        Handle handle;
        ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 4, 0x1234), 0u);
        EXPECT_EQ(cameras[0]->readRegister(gvcp::kRegControlPrivilege) & 0xFFFFu, 2u) << "control with a key";

        uint8_t four[4] = {};
        ASSERT_EQ(LM_GEV_ReadReg(handle.h, four, gvcp::kRegHeartbeatTimeout, 4), 0u);
        uint32_t value;
        std::memcpy(&value, four, 4);
        EXPECT_EQ(value, 3000u) << "host order";
        uint8_t two[2] = {};
        ASSERT_EQ(LM_GEV_ReadReg(handle.h, two, gvcp::kRegHeartbeatTimeout, 2), 0u);
        EXPECT_EQ(two[0], 3000 & 0xFF);
        EXPECT_EQ(two[1], 3000 >> 8);
        EXPECT_EQ(LM_GEV_ReadReg(handle.h, four, gvcp::kRegHeartbeatTimeout, 5), lmgev::kErrParameter);
        EXPECT_EQ(LM_GEV_ReadReg(handle.h, nullptr, gvcp::kRegHeartbeatTimeout, 4), lmgev::kErrParameter);

        const uint8_t wire[4] = {0x00, 0x00, 0x0F, 0xA0};  // memory order is wire order
        ASSERT_EQ(LM_GEV_WriteReg(handle.h, wire, gvcp::kRegHeartbeatTimeout, 4), 0u);
        EXPECT_EQ(cameras[0]->readRegister(gvcp::kRegHeartbeatTimeout), 4000u);

        // The description, read in several READMEM commands, is the simulator's own.
        const std::vector<uint8_t> expected = lm::gigesim::builtinDescription();
        std::vector<uint8_t> got((expected.size() + 3) & ~size_t(3));
        ASSERT_EQ(LM_GEV_ReadMem(handle.h, got.data(), 0x00100000, static_cast<int64_t>(got.size())), 0u);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));

        std::vector<uint8_t> data(512);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 11 + 1);
        const uint32_t buffer = lm::gigesim::kDevFileAccessBuffer;
        ASSERT_EQ(LM_GEV_WriteMem(handle.h, data.data(), buffer, 512), 0u);
        std::vector<uint8_t> back(512);
        ASSERT_EQ(LM_GEV_ReadMem(handle.h, back.data(), buffer, 512), 0u);
        EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
    });
}

TEST_F(SimBed, FailingStatusesSilenceAndForeignIdsGiveTheirCodes) {
    Start(1);
    InHost([&] {
        Handle handle;
        ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
        // Faults on memory commands only: the keep-alive's register reads must
        // keep succeeding (its very first failed read would count as a loss).
        std::this_thread::sleep_for(milliseconds(100));
        const struct {
            uint16_t status;
            uint32_t code;
        } cases[] = {{0x8001, 0x80000200}, {0x8003, 0x80000201}, {0x8004, 0x80000202},
                     {0x8006, 0x80000203}, {0x8007, 0x80000204}, {0x800F, 0x80000004}};
        uint8_t buf[8] = {};
        for (const auto& c : cases) {
            lm::gigesim::Faults f;
            f.failStatus = c.status;
            f.failCommand = gvcp::kReadMemCmd;
            cameras[0]->setFaults(f);
            EXPECT_EQ(LM_GEV_ReadMem(handle.h, buf, 0x0200, 8), c.code) << std::hex << c.status;
            f.failCommand = gvcp::kWriteMemCmd;
            cameras[0]->setFaults(f);
            EXPECT_EQ(LM_GEV_WriteMem(handle.h, buf, lm::gigesim::kDevFileAccessBuffer, 8), c.code)
                << std::hex << c.status;
        }
        lm::gigesim::Faults stale;
        stale.staleAcks = 3;
        cameras[0]->setFaults(stale);
        EXPECT_EQ(LM_GEV_ReadReg(handle.h, buf, 0x0934, 4), 0u) << "three stale answers, then the right one";

        lm::gigesim::Faults wrong;
        wrong.wrongRequestId = true;
        cameras[0]->setFaults(wrong);
        EXPECT_EQ(LM_GEV_ReadReg(handle.h, buf, 0x0934, 4), lmgev::kErrNetwork) << "never the right id";

        cameras[0]->setFaults(lm::gigesim::Faults{});
        ASSERT_EQ(LM_GEV_SetGvcpTimeout(handle.h, 10001), lmgev::kErrParameter);
        ASSERT_EQ(LM_GEV_SetGvcpTimeout(handle.h, 0), 0u);
        cameras[0]->setSilent(true);
        auto t0 = steady_clock::now();
        EXPECT_EQ(LM_GEV_ReadReg(handle.h, buf, 0x0934, 4), lmgev::kErrNetwork);
        // Heartbeat 3000 ms: two reads of 500 ms.
        EXPECT_GE(Seconds(t0), 0.95);
        EXPECT_LT(Seconds(t0), 3.0);
    });
}

TEST_F(SimBed, KeepAliveHoldsControlThenReportsTheLoss) {
    Start(1, [](unsigned, CameraOptions& c) { c.heartbeatMs = 1000; });
    InHost([&] {
        struct Probe {
            static void On(uint32_t code, void* user) { static_cast<std::atomic<uint32_t>*>(user)->store(code); }
        };
        std::atomic<uint32_t> code{0};
        Handle handle;
        ASSERT_EQ(LM_GEV_RegisterExceptionCallBack(handle.h, &Probe::On, &code), 0u);
        ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 3), 0u);
        std::this_thread::sleep_for(milliseconds(3500));  // three heartbeat periods
        EXPECT_EQ(code.load(), 0u);
        EXPECT_EQ(cameras[0]->readRegister(gvcp::kRegControlPrivilege) & 3u, 2u) << "control kept";
        EXPECT_EQ(cameras[0]->stats().heartbeatExpiries, 0u);

        cameras[0]->setSilent(true);
        auto t0 = steady_clock::now();
        while (code.load() == 0 && Seconds(t0) < 5.0) std::this_thread::sleep_for(milliseconds(10));
        EXPECT_EQ(code.load(), 0x8001u);
        EXPECT_LT(Seconds(t0), 3.0) << "heartbeat time-out plus the last checks";
        uint8_t buf[4];
        EXPECT_EQ(LM_GEV_ReadReg(handle.h, buf, 0x0934, 4), lmgev::kErrNetwork);
    });
}

TEST_F(SimBed, DescriptionLocationForZippedAndPlainDescriptions) {
    Start(2, [](unsigned k, CameraOptions& c) { c.zippedDescription = k == 1; });
    InHost([&] {
        for (unsigned k = 0; k < 2; ++k) {
            CNetUdp net;
            ASSERT_EQ(net.UDP_InitSocket(1, 0), 0);
            ASSERT_EQ(net.SetConnect(HostIp(k), 0, CamIp(k), gvcp::kPort), 0);
            CGigEVisionGVCP g;
            _LM_IP_INFO_ info{CamIp(k), 0, 0, gvcp::kPort, HostIp(k)};
            g.GVCP_SetDeviceIpInfo(&info);
            g.GVCP_SetNetObject(&net);
            _LM_XML_STORE_INFO_ rec{};
            ASSERT_EQ(g.GVCP_GetLocalXmlInfo(&rec), 0u);
            EXPECT_EQ(rec.nZip, k);
            EXPECT_STREQ(rec.chFileName, k ? lm::gigesim::kDescriptionZipName : lm::gigesim::kDescriptionFileName);
            EXPECT_EQ(rec.nAddress, 0x00100000u);
            std::vector<uint8_t> file(rec.nLength);
            uint32_t read = 0;
            ASSERT_EQ(g.GVCP_ReadMem(rec.nAddress, rec.nLength, file.data(), rec.nLength, &read), 0u);
            std::vector<uint8_t> expected = lm::gigesim::builtinDescription();
            if (k) {
                ASSERT_GE(file.size(), 4u);
                EXPECT_EQ(file[0], 'P');
                EXPECT_EQ(file[1], 'K');
            } else {
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
            }
        }
    });
}

struct TempFirmware {
    explicit TempFirmware(size_t size) {
        char name[] = "/tmp/lm_gev_fwXXXXXX";
        int fd = mkstemp(name);
        path = name;
        for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(i * 7 + 3));
        (void)!write(fd, bytes.data(), bytes.size());
        close(fd);
    }
    ~TempFirmware() { unlink(path.c_str()); }
    std::string path;
    std::vector<uint8_t> bytes;
};

uint32_t WaitUpgrade(void* h, uint32_t* percent, double seconds) {
    auto t0 = steady_clock::now();
    uint32_t r;
    while ((r = LM_GEV_GetUpgradeProcess(h, percent)) == 0 && *percent < 100 && Seconds(t0) < seconds)
        std::this_thread::sleep_for(milliseconds(20));
    return r;
}

TEST_F(SimBed, FirmwareUpgradeCompletesAndFailuresGiveTheirCodes) {
    Start(1);
    InHost([&] {
        TempFirmware fw(5000);
        {
            Handle handle;
            ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
            uint32_t percent = 9;
            EXPECT_EQ(LM_GEV_GetUpgradeProcess(handle.h, &percent), lmgev::kErrCallOrder);
            EXPECT_EQ(percent, 0u);
            ASSERT_EQ(LM_GEV_LocalUpgrade(handle.h, fw.path.c_str()), 0u);
            EXPECT_EQ(WaitUpgrade(handle.h, &percent, 30.0), 0u);
            EXPECT_EQ(percent, 100u);
            EXPECT_EQ(cameras[0]->upgrade().image, fw.bytes);
            EXPECT_EQ(LM_GEV_LocalUpgrade(handle.h, fw.path.c_str()), lmgev::kErrBusy) << "one upgrade per handle";
        }
        const struct {
            const char* what;
            std::function<void(lm::gigesim::Faults&)> fault;
            uint32_t transfer;  // result of LM_GEV_LocalUpgrade
            uint32_t final;     // result of the progress afterwards
        } cases[] = {
            {"not ready", [](lm::gigesim::Faults& f) { f.upgradeNotReady = true; }, lmgev::kErrBusy, lmgev::kErrBusy},
            {"check error", [](lm::gigesim::Faults& f) { f.upgradeStatus = 4; f.upgradeStatusAt = 2; },
             lmgev::kErrUpgradeCheck, lmgev::kErrUpgradeCheck},
            {"flashing fails", [](lm::gigesim::Faults& f) { f.upgradeFail = true; }, 0, lmgev::kErrUpgradeFailed},
        };
        for (const auto& c : cases) {
            lm::gigesim::Faults f;
            c.fault(f);
            cameras[0]->setFaults(f);
            Handle handle;
            ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
            EXPECT_EQ(LM_GEV_LocalUpgrade(handle.h, fw.path.c_str()), c.transfer) << c.what;
            uint32_t percent = 0;
            EXPECT_EQ(WaitUpgrade(handle.h, &percent, 30.0), c.final) << c.what;
        }
        cameras[0]->setFaults(lm::gigesim::Faults{});
        Handle handle;
        ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
        cameras[0]->setSilent(true);
        auto t0 = steady_clock::now();
        EXPECT_EQ(LM_GEV_LocalUpgrade(handle.h, fw.path.c_str()), lmgev::kErrBusy) << "silent camera";
        EXPECT_GE(Seconds(t0), 4.5) << "ten tries of 500 ms";
    });
}

}  // namespace
