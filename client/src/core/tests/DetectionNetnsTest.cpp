// Detection passes against GigE simulators in network namespaces (the pass runs in the bed's host
// namespace) and simulated USB3 cameras: new, found-again, renamed and gone cameras reported in
// the order the device list relies on.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LmDeviceApi.h"
#include "LmU3vLinkTest.h"
#include "QCamera.h"
#include "QCameraContainer.h"
#include "QDeviceDetectThread.h"
#include "QFunction.h"
#include "SimCameraInBed.h"
#include "U3vSimCamera.h"
#include "gigesim/Camera.h"
#include "netns/NetnsBed.h"

namespace {

struct Event {
    std::string kind;  // new, update, name, delete, finished, error
    long id;
    std::string text;
};

uint32_t HostOrder(const std::string& ip) {
    in_addr address{};
    inet_pton(AF_INET, ip.c_str(), &address);
    return ntohl(address.s_addr);
}

class DetectionNetns : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
        ASSERT_NE(QFunction::Instance(), nullptr);
        registry_ = QCameraContainer::Instance();
        ASSERT_NE(registry_, nullptr);
        lm::netns::BedOptions options;
        options.cameras = 2;
        bed_ = std::make_unique<lm::netns::NetnsBed>(options);
        ASSERT_TRUE(bed_->ok()) << bed_->error();
        const char* serials[] = {"DET-B", "DET-A"};  // enumerated as A (camera 1), then B (camera 0)
        for (unsigned k = 0; k < 2; ++k) {
            lm::gigesim::CameraOptions o;
            o.serial = serials[k];
            if (k == 1) o.userName = "left";
            std::string error;
            sims_.push_back(camctrltest::StartSimCamera(*bed_, k, o, &error));
            ASSERT_TRUE(sims_.back()) << error;
        }
        // The USB3 half always has a bus: the simulated one.
        u3vsim::CameraConfig config;
        config.serial = "DET-U";
        usb_ = bus_.Add(config);
        LM_U3V_TestSetUsbBackend(static_cast<u3v::IUsbBackend*>(&bus_));
    }
    void TearDown() override {
        QCameraContainer::ReleaseInstance();
        LM_U3V_TestSetUsbBackend(nullptr);
        sims_.clear();
        bed_.reset();
    }

    // One pass in the host namespace; the signals are recorded in emission order. onEvent, when
    // given, runs on the pass's thread as each signal is emitted; beforeStart between the making
    // of the thread object and its start.
    std::vector<Event> Pass(const std::function<void(const Event&)>& onEvent = {},
                            const std::function<void()>& beforeStart = {}) {
        std::vector<Event> events;
        std::mutex mutex;
        auto add = [&](Event e) {
            if (onEvent) onEvent(e);
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(std::move(e));
        };
        EXPECT_TRUE(bed_->runIn(bed_->host(), [&] {
            QDeviceDetectThread pass;
            QObject::connect(&pass, &QDeviceDetectThread::SigNewCamera, [&](long id, bool open) {
                EXPECT_TRUE(open);
                add({"new", id, ""});
            });
            QObject::connect(&pass, &QDeviceDetectThread::SigUpdateCameraInfo, [&](long id, bool reachable) {
                EXPECT_TRUE(reachable);
                add({"update", id, ""});
            });
            QObject::connect(&pass, &QDeviceDetectThread::SigUpdateCamName,
                             [&](QString name, long id) { add({"name", id, name.toStdString()}); });
            QObject::connect(&pass, &QDeviceDetectThread::SigDeleteCamera, [&](long id) { add({"delete", id, ""}); });
            QObject::connect(&pass, &QDeviceDetectThread::SigDetectDevFinished, [&] { add({"finished", 0, ""}); });
            QObject::connect(&pass, &QDeviceDetectThread::SigErrorMsg, [&](int e) { add({"error", e, ""}); });
            if (beforeStart) beforeStart();
            pass.start();
            pass.wait();
        }));
        return events;
    }
    static std::vector<std::string> Kinds(const std::vector<Event>& events) {
        std::vector<std::string> kinds;
        for (const Event& e : events) kinds.push_back(e.kind);
        return kinds;
    }
    // Serial number of a listed camera (GigE or USB3).
    std::string Serial(long id) {
        QCamera* c = registry_->GetCamera(id);
        if (!c) return "";
        _LM_CC_DEVICE_INFO_ info;
        c->GetLMCCDevInfo(info);
        c->ReleaseRef();
        const unsigned char* s = info.nTLayerType == LM_CC_USB3_DEVICE ? info.SpecialInfo.stUsb3Info.chSerialNumber
                                                                         : info.SpecialInfo.stGigEInfo.chSerialNumber;
        return reinterpret_cast<const char*>(s);
    }
    // A camera added by IP address: the record of a discovery answer at that address.
    long AddRemote(uint32_t ip, const _LM_CC_DEVICE_INFO_* from) {
        _LM_CC_DEVICE_INFO_ info;
        std::memset(&info, 0, sizeof info);
        if (from) info = *from;
        info.nTLayerType = LM_CC_GIGE_DEVICE;
        info.SpecialInfo.stGigEInfo.nCurrentIp = ip;
        info.SpecialInfo.stGigEInfo.nNetExport = 0;  // not the interface enumeration finds it on
        QCamera* c = QCamera::NewInstance();
        c->AddRef();
        const long id = QFunction::GetCameraIDIndex();
        c->SetCameraID(id);
        c->SetLMCCDevInfo(info);
        c->SetRemoteCamera(true);
        registry_->AddCamera(c);
        c->ReleaseRef();
        return id;
    }

    QCameraContainer* registry_ = nullptr;
    std::unique_ptr<lm::netns::NetnsBed> bed_;
    std::vector<std::unique_ptr<lm::gigesim::Camera>> sims_;
    u3vsim::Bus bus_;
    std::shared_ptr<u3vsim::Camera> usb_;
};

TEST_F(DetectionNetns, NewFoundAgainGoneAndBack) {
    // First pass: every device is new, GigE sorted by serial, then USB3.
    std::vector<Event> first = Pass();
    ASSERT_EQ(Kinds(first), (std::vector<std::string>{"new", "new", "new", "finished"}));
    const long a = first[0].id, b = first[1].id, u = first[2].id;
    EXPECT_GT(a, 0);
    EXPECT_LT(a, b);
    EXPECT_LT(b, u);
    EXPECT_EQ(Serial(a), "DET-A");
    EXPECT_EQ(Serial(b), "DET-B");
    EXPECT_EQ(Serial(u), "DET-U");
    EXPECT_EQ(registry_->GetTotalCameraNum(), 3);

    // Nothing changed: each listed camera found again, in registry order.
    std::vector<Event> second = Pass();
    ASSERT_EQ(Kinds(second), (std::vector<std::string>{"update", "update", "update", "finished"}));
    EXPECT_EQ(second[0].id, a);
    EXPECT_EQ(second[1].id, b);
    EXPECT_EQ(second[2].id, u);

    // B falls silent and the USB3 camera is unplugged: both gone, A found again; the current
    // camera would stay listed, so make A current and silence it too.
    registry_->SetCurrentCameraID(a);
    sims_[0]->setSilent(true);
    sims_[1]->setSilent(true);
    usb_->Unplug();
    std::vector<Event> third = Pass();
    ASSERT_EQ(Kinds(third), (std::vector<std::string>{"delete", "delete", "finished"}));
    EXPECT_EQ(third[0].id, b);
    EXPECT_EQ(third[1].id, u);
    EXPECT_EQ(registry_->GetTotalCameraNum(), 1);
    QCamera* current = registry_->GetCamera(a);
    ASSERT_NE(current, nullptr) << "the current camera stays listed";
    current->ReleaseRef();

    // Back again: A is found again; B and the USB3 camera come back under new ids.
    registry_->SetCurrentCameraID(-1);
    sims_[0]->setSilent(false);
    sims_[1]->setSilent(false);
    usb_->Replug();
    std::vector<Event> fourth = Pass();
    ASSERT_EQ(Kinds(fourth), (std::vector<std::string>{"update", "new", "new", "finished"}));
    EXPECT_EQ(fourth[0].id, a);
    EXPECT_GT(fourth[1].id, u);
    EXPECT_EQ(Serial(fourth[1].id), "DET-B");
    EXPECT_EQ(Serial(fourth[2].id), "DET-U");
}

// Cameras added by IP address are named from a fresh read and never removed; one that does not
// answer does not end the pass for the cameras after it.
TEST_F(DetectionNetns, CamerasAddedByAddress) {
    const long silent = AddRemote(HostOrder(bed_->cameraIp(0)) + 50, nullptr);  // nobody there
    const long left = AddRemote(HostOrder(bed_->cameraIp(1)), nullptr);
    const long plain = AddRemote(HostOrder(bed_->cameraIp(0)), nullptr);
    std::vector<Event> events = Pass();
    ASSERT_EQ(Kinds(events), (std::vector<std::string>{"name", "name", "new", "new", "new", "finished"}));
    EXPECT_EQ(events[0].id, left);
    EXPECT_EQ(events[0].text, "left (DET-A)");
    EXPECT_EQ(events[1].id, plain);
    EXPECT_EQ(events[1].text, "Lumo Test GigE Simulator (DET-B)");
    EXPECT_EQ(registry_->GetTotalCameraNum(), 6);

    std::vector<Event> again = Pass();
    ASSERT_EQ(Kinds(again), (std::vector<std::string>{"name", "name", "update", "update", "update", "finished"}));
    QCamera* c = registry_->GetCamera(silent);
    ASSERT_NE(c, nullptr) << "a camera added by address is never removed";
    c->ReleaseRef();
}

// The subnet test over the host's interfaces (not used by the pass itself).
TEST_F(DetectionNetns, SubnetOfTheHostInterfaces) {
    ASSERT_TRUE(bed_->runIn(bed_->host(), [&] {
        QDeviceDetectThread pass;
        pass.InitHostVector();
        const uint32_t camera = HostOrder(bed_->cameraIp(0));
        const uint32_t host = HostOrder(bed_->hostIp(0));
        EXPECT_TRUE(pass.CheckdwIPAble(camera));
        EXPECT_TRUE(pass.CheckdwIPAble(HostOrder(bed_->cameraIp(1))));
        EXPECT_FALSE(pass.CheckdwIPAble(host)) << "the host's own address";
        EXPECT_FALSE(pass.CheckdwIPAble((host & 0xFFFFFF00u) | 254)) << "last byte above 253";
        EXPECT_TRUE(pass.CheckdwIPAble((host & 0xFFFFFF00u) | 253));
        EXPECT_FALSE(pass.CheckdwIPAble(0x7F000001u)) << "loopback interfaces are not in the table";
        EXPECT_FALSE(pass.CheckdwIPAble(0xC0A80101u));
    }));
}

// A USB3 device in boot-loader mode is never listed.
TEST_F(DetectionNetns, BootLoaderDevicesAreIgnored) {
    u3vsim::CameraConfig config;
    config.serial = "DET-BOOT";
    config.address = 9;
    config.bootLoader = true;
    bus_.Add(config);
    std::vector<Event> events = Pass();
    ASSERT_EQ(Kinds(events), (std::vector<std::string>{"new", "new", "new", "finished"}));
    for (const Event& e : events) {
        if (e.kind == "new") {
            EXPECT_NE(Serial(e.id), "DET-BOOT");
        }
    }
}

// The program releases the registry (at exit) while a pass is in the middle of its list: the pass
// goes on with the registry it holds, emptied, and lists nothing more; the registry is freed
// when the pass lets it go, never under it.
TEST_F(DetectionNetns, ARegistryReleasedDuringAPassIsFreedOnlyAfterIt) {
    ASSERT_EQ(Kinds(Pass()), (std::vector<std::string>{"new", "new", "new", "finished"}));
    // Relaxed: the sanitizer learns nothing of this hand-shake, so only the registry's own
    // holding orders the release before the pass's further use of it.
    std::atomic<bool> paused{false}, released{false};
    std::thread program([&] {
        while (!paused.load(std::memory_order_relaxed)) std::this_thread::yield();
        QCameraContainer::ReleaseInstance();
        released.store(true, std::memory_order_relaxed);
    });
    std::vector<Event> events = Pass([&](const Event& e) {
        if (e.kind != "update" || paused.load(std::memory_order_relaxed)) return;
        paused.store(true, std::memory_order_relaxed);
        while (!released.load(std::memory_order_relaxed)) std::this_thread::yield();
    });
    program.join();
    registry_ = nullptr;
    EXPECT_EQ(Kinds(events), (std::vector<std::string>{"update", "finished"}));
    EXPECT_EQ(QCameraContainer::Hold(), nullptr);
}

// A pass that runs after the program released the registry (at exit) makes no new one: it
// reports the registry missing and lists nothing, so no camera is left that nothing frees.
TEST_F(DetectionNetns, APassAfterTheReleaseMakesNoRegistry) {
    std::vector<Event> events = Pass({}, [&] {
        QCameraContainer::ReleaseInstance();
        registry_ = nullptr;
    });
    ASSERT_EQ(Kinds(events), (std::vector<std::string>{"error"}));
    EXPECT_EQ(events[0].id, 1);
    EXPECT_EQ(QCameraContainer::Hold(), nullptr);

    QDeviceDetectThread pass;  // made while the program runs
    QCameraContainer::ReleaseInstance();
    _LM_CC_DEVICE_INFO_ d;
    std::memset(&d, 0, sizeof d);
    d.nTLayerType = LM_CC_USB3_DEVICE;
    EXPECT_EQ(pass.AddCamera(d), 0) << "nowhere to list a camera";
    EXPECT_EQ(QCameraContainer::Hold(), nullptr);
}

}  // namespace
