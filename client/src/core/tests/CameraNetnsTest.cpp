// The camera object against the GigE simulator in its own network namespace (the calls run in the
// bed's host namespace) and against a simulated USB3 camera: open, typed access with the remark
// of each failure, close, reopen, a failed open that leaves nothing behind, and device loss.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LmDeviceApi.h"
#include "LmImaging.h"
#include "LmU3vLinkTest.h"
#include "QCamera.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "SimCameraInBed.h"
#include "SimDescription.h"
#include "U3vSimCamera.h"
#include "gigesim/Camera.h"
#include "netns/NetnsBed.h"

namespace {

// Waits for the disconnect callback, which arrives on the transport library's thread.
struct LossWatch {
    std::mutex mutex;
    std::condition_variable cv;
    int calls = 0;
    long id = 0;
    static void CallBack(void* user, long id) {
        auto* w = static_cast<LossWatch*>(user);
        std::lock_guard<std::mutex> lock(w->mutex);
        ++w->calls;
        w->id = id;
        w->cv.notify_all();
    }
    bool Wait(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, limit, [this] { return calls > 0; });
    }
};

// Cameras whose last reference the test gives back, so the destructor closes what is left.
struct CameraPtr {
    void operator()(QCamera* c) const { c->ReleaseRef(); }
};
using Camera = std::unique_ptr<QCamera, CameraPtr>;

Camera MakeCamera(const _LM_CC_DEVICE_INFO_& info, long id) {
    QCamera* c = QCamera::NewInstance();
    if (!c) return nullptr;
    c->AddRef();
    c->SetCameraID(id);
    c->SetLMCCDevInfo(info);
    return Camera(c);
}

std::string Remark(QCamera* c) {
    char buffer[512] = {0};
    return c->GetLastErrorRemark(buffer, sizeof buffer) ? buffer : "";
}

class CameraNetns : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
        ASSERT_NE(QFunction::Instance(), nullptr);
        ASSERT_NE(QLocalCfg::Instance(), nullptr);
        bed_ = std::make_unique<lm::netns::NetnsBed>(lm::netns::BedOptions{});
        ASSERT_TRUE(bed_->ok()) << bed_->error();
        lm::gigesim::CameraOptions o;
        o.serial = "CORE-SIM";
        std::string error;
        sim_ = camctrltest::StartSimCamera(*bed_, 0, o, &error);
        ASSERT_TRUE(sim_) << error;
        InHost([&] {
            // A discovery answer can be lost on a busy machine: ask again until the camera answers.
            _LM_CC_DEVICE_INFO_LIST_ list;
            for (int attempt = 0; attempt < 20; ++attempt) {
                std::memset(&list, 0, sizeof list);
                ASSERT_EQ(LM_CC_EnumDevices(LM_CC_GIGE_DEVICE, &list), 0);
                if (list.nDeviceNum != 0) break;
            }
            ASSERT_EQ(list.nDeviceNum, 1u);
            record_ = *list.pDeviceInfo[0];
        });
    }
    void TearDown() override {
        sim_.reset();
        bed_.reset();
    }
    void InHost(const std::function<void()>& fn) { ASSERT_TRUE(bed_->runIn(bed_->host(), fn)); }

    std::unique_ptr<lm::netns::NetnsBed> bed_;
    std::unique_ptr<lm::gigesim::Camera> sim_;
    _LM_CC_DEVICE_INFO_ record_{};
};

TEST_F(CameraNetns, OpenTypedAccessCloseAndReopen) {
    QSignalSpy log(QFunction::Instance(), &QFunction::SigShowMessage);
    InHost([&] {
        Camera cam = MakeCamera(record_, 7);
        ASSERT_TRUE(cam);
        ASSERT_EQ(cam->OpenCamera(), 0);
        EXPECT_EQ(cam->GetCameraState(), 1);
        EXPECT_TRUE(cam->IsConnect());
        EXPECT_NE(cam->GetNodeMapRef(), nullptr);
        EXPECT_EQ(cam->OpenCamera(), 0) << "an open camera stays as it is";

        // The packet size set at open lies on the node's grid inside its range.
        long long size = 0, max = 0, min = 0;
        int inc = 1;
        ASSERT_TRUE(cam->GetIntegerNodePropertyValue("GevSCPSPacketSize", &size, &max, &min));
        ASSERT_TRUE(cam->GetPincNode("GevSCPSPacketSize", inc));
        EXPECT_EQ(cam->GetCheckPacketSize(), size);
        EXPECT_EQ((size - min) % inc, 0);
        EXPECT_GE(size, min);
        EXPECT_LE(size, max);

        long long width = 0;
        EXPECT_TRUE(cam->SetIntegerNodePropertyValue("Width", 320));
        EXPECT_TRUE(cam->GetIntegerNodePropertyValue("Width", &width));
        EXPECT_EQ(width, 320);
        float exposure = 0;
        EXPECT_TRUE(cam->SetFloatNodePropertyValue("ExposureTime", 5000.0f));
        EXPECT_TRUE(cam->GetFloatNodePropertyValue("ExposureTime", &exposure));
        EXPECT_NEAR(exposure, 5000.0f, 1.0f);
        int format = 0;
        char name[32] = {0};
        EXPECT_TRUE(cam->GetEnumerationNodePropertyValue("PixelFormat", &format, name, sizeof name));
        EXPECT_EQ(static_cast<unsigned>(format), 0x01080001u);
        EXPECT_STREQ(name, "Mono8");
        int enable = -1;
        EXPECT_TRUE(cam->SetBooleanNodePropertyValue("AcquisitionFrameRateEnable", 1));
        EXPECT_TRUE(cam->GetBooleanNodePropertyValue("AcquisitionFrameRateEnable", &enable));
        EXPECT_EQ(enable, 1);
        char user[32] = {0};
        EXPECT_TRUE(cam->SetStringRegNodePropertyValue("DeviceUserID", "bench-1"));
        EXPECT_TRUE(cam->GetStringRegNodePropertyValue("DeviceUserID", user, sizeof user));
        EXPECT_STREQ(user, "bench-1");
        EXPECT_TRUE(cam->SetEnumerationNodePropertyValue("TriggerMode", 1));
        int trigger = -1;
        EXPECT_TRUE(cam->GetTriggerMode(trigger));
        EXPECT_EQ(trigger, 1);
        EXPECT_TRUE(cam->SetCommandNodePropertyValue("TriggerSoftware"));
        EXPECT_TRUE(cam->OnTimerSoftwareTrig());
        LmGvspPixelType type = LM_GVSP_PIX_MONO8;
        EXPECT_TRUE(cam->GetCurPixelFormat(type));
        EXPECT_FALSE(cam->IsBayerFrame());

        // Out of range: GenApi's own exception.
        EXPECT_FALSE(cam->SetIntegerNodePropertyValue("Width", 100000));
        EXPECT_EQ(Remark(cam.get()).rfind("what:", 0), 0u) << Remark(cam.get());
        // Refused by the camera: the port's result code.
        lm::gigesim::Faults faults;
        faults.failStatus = 0x8006;  // access denied
        faults.failCommand = lm::gigesim::kWriteRegCmd;
        sim_->setFaults(faults);
        EXPECT_FALSE(cam->SetIntegerNodePropertyValue("Width", 256));
        EXPECT_EQ(Remark(cam.get()), "Error code:0x80000203");
        sim_->setFaults(lm::gigesim::Faults{});

        EXPECT_EQ(cam->CloseCamera(), 0);
        EXPECT_EQ(cam->GetCameraState(), 0);
        EXPECT_EQ(cam->GetNodeMapRef(), nullptr);
        ASSERT_EQ(cam->OpenCamera(), 0) << "reopen in the same process";
        EXPECT_TRUE(cam->GetIntegerNodePropertyValue("Width", &width));
        EXPECT_EQ(cam->CloseCamera(), 0);
    });
    bool warned = false;
    for (const auto& args : log)
        warned |= args.at(0).toInt() == 2 && args.at(1).toString() == "Lumo" &&
                   args.at(2).toString() == "The GigE driver is not enabled or uninstalled.";
    EXPECT_TRUE(warned);
}

// A failed open gives back everything it made: the state is closed, the device's control is free
// for another object, and the same object opens once the cause is gone.
TEST_F(CameraNetns, FailedOpenLeavesNothingBehind) {
    InHost([&] {
        Camera first = MakeCamera(record_, 1);
        Camera second = MakeCamera(record_, 2);
        ASSERT_TRUE(first && second);

        second->SetCameraReachable(false);
        EXPECT_EQ(second->OpenCamera(), -56);
        EXPECT_EQ(second->m_hCamera, nullptr);
        second->SetCameraReachable(true);

        ASSERT_EQ(first->OpenCamera(), 0);
        EXPECT_EQ(second->OpenCamera(), -103) << "the first object holds exclusive control";
        EXPECT_EQ(second->GetCameraState(), 0);
        EXPECT_EQ(first->CloseCamera(), 0);

        // Every image-processing handle taken: the open fails after the device was opened.
        std::vector<void*> taken;
        while (void* h = LM_MP_CreateHandle()) taken.push_back(h);
        EXPECT_EQ(second->OpenCamera(), -21);
        EXPECT_EQ(second->GetCameraState(), 0);
        EXPECT_EQ(second->GetNodeMapRef(), nullptr);
        for (void* h : taken) LM_MP_DestroyHandle(h);
        ASSERT_EQ(first->OpenCamera(), 0) << "the failed open left the device's control held";
        EXPECT_EQ(first->CloseCamera(), 0);
        ASSERT_EQ(second->OpenCamera(), 0);
        EXPECT_EQ(second->CloseCamera(), 0);
    });
}

// Closing while another thread reads features (as the feature tree's reader does): the reads in
// flight finish on the node map they started with, later ones fail, and nothing uses the deleted
// map (the sanitizer runs catch it).
TEST_F(CameraNetns, CloseWhileAnotherThreadReadsFeatures) {
    InHost([&] {
        Camera cam = MakeCamera(record_, 9);
        ASSERT_TRUE(cam);
        auto waitFor = [](const std::function<bool()>& condition) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!condition() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return condition();
        };
        for (int round = 0; round < 8; ++round) {
            ASSERT_EQ(cam->OpenCamera(), 0) << "round " << round;
            std::atomic<bool> stop{false};
            std::atomic<int> reads{0}, failedAfterClose{0};
            std::atomic<bool> closed{false};
            std::thread reader([&] {
                while (!stop) {
                    long long width = 0;
                    GenApi_3_0::_EAccessMode mode = GenApi_3_0::NI;
                    const bool wasClosed = closed;
                    const bool ok = cam->GetIntegerNodePropertyValue("Width", &width) &&
                                    cam->GetBaseNodeAccessMode("ExposureTime", mode);
                    ++reads;
                    if (wasClosed && !ok) ++failedAfterClose;
                }
            });
            EXPECT_TRUE(waitFor([&] { return reads > 2; }));
            EXPECT_EQ(cam->CloseCamera(), 0);
            closed = true;
            const int atClose = reads;
            EXPECT_TRUE(waitFor([&] { return reads > atClose + 2; }));
            stop = true;
            reader.join();
            EXPECT_GT(failedAfterClose, 0) << "reads after the close found a node map";
            EXPECT_EQ(cam->GetNodeMapRef(), nullptr);
        }
    });
}

TEST_F(CameraNetns, SilentCameraReportsItsLossAndOpensAgain) {
    LossWatch watch;
    Camera cam;
    InHost([&] {
        cam = MakeCamera(record_, 31);
        ASSERT_EQ(cam->OpenCamera(), 0);
        cam->SetCameraDisconnectCallBackInfo(&LossWatch::CallBack, &watch);
    });
    ASSERT_TRUE(cam);
    sim_->setSilent(true);
    ASSERT_TRUE(watch.Wait(std::chrono::seconds(60))) << "no loss reported";
    EXPECT_EQ(watch.id, 31);
    EXPECT_EQ(cam->m_hDisplayThread, 0u) << "the loss joined the display thread";
    EXPECT_EQ(cam->m_hDisplayControlThread, 0u);
    // As the central window does on the GUI thread: close, here while the threads are joined.
    InHost([&] { EXPECT_EQ(cam->CloseCamera(), 0); });
    EXPECT_EQ(watch.calls, 1);
    sim_->setSilent(false);
    InHost([&] {
        ASSERT_EQ(cam->OpenCamera(), 0);
        EXPECT_EQ(cam->CloseCamera(), 0);
        cam.reset();
    });
}

// The simulated USB3 bus as the library's USB backend for the length of one test.
class CameraUsb3 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(QFunction::Instance(), nullptr);
        ASSERT_NE(QLocalCfg::Instance(), nullptr);
    }
    void TearDown() override { LM_U3V_TestSetUsbBackend(nullptr); }
    // Plugs in a camera and hands the bus to the library.
    std::shared_ptr<u3vsim::Camera> Plug(const u3vsim::CameraConfig& config) {
        auto usb = bus.Add(config);
        LM_U3V_TestSetUsbBackend(static_cast<u3v::IUsbBackend*>(&bus));
        return usb;
    }
    // The camera object of the one camera the library finds, under this id.
    void FindTheOne(long id, Camera& cam) {
        _LM_CC_DEVICE_INFO_LIST_ list;
        std::memset(&list, 0, sizeof list);
        ASSERT_EQ(LM_CC_EnumDevices(LM_CC_USB3_DEVICE, &list), 0);
        ASSERT_EQ(list.nDeviceNum, 1u);
        cam = MakeCamera(*list.pDeviceInfo[0], id);
    }

    u3vsim::Bus bus;
};

// The simulated USB3 camera through the same object: no packet-size node, so nothing is written;
// unplugging it is reported as a loss.
TEST_F(CameraUsb3, OpenTypedAccessCloseReopenAndUnplug) {
    u3vsim::CameraConfig config;
    config.serial = "CORE-U3V";
    auto usb = Plug(config);
    Camera cam;
    ASSERT_NO_FATAL_FAILURE(FindTheOne(55, cam));
    EXPECT_EQ(cam->GetCameraModelName(), QString("U3V-Sim"));
    ASSERT_EQ(cam->OpenCamera(), 0);
    EXPECT_EQ(cam->GetCameraPacketSize(), -1);
    EXPECT_EQ(cam->GetCheckPacketSize(), -1);
    long long width = 0;
    EXPECT_TRUE(cam->GetIntegerNodePropertyValue("Width", &width));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(cam->CloseCamera(), 0);
    ASSERT_EQ(cam->OpenCamera(), 0);

    LossWatch watch;
    cam->SetCameraDisconnectCallBackInfo(&LossWatch::CallBack, &watch);
    usb->Unplug();
    ASSERT_TRUE(watch.Wait(std::chrono::seconds(30))) << "no loss reported";
    EXPECT_EQ(watch.id, 55);
    cam->CloseCamera();
}

// A description of exactly 3 MiB fills the first buffer to its last byte: it is fetched again into
// a buffer one byte longer, so the text always ends in a terminator, and that buffer stays.
TEST_F(CameraUsb3, DescriptionFillingTheWholeBuffer) {
    std::string xml = u3vsim::DefaultDescription();
    const std::string tail = "</RegisterDescription>";
    const size_t end = xml.rfind(tail);
    ASSERT_NE(end, std::string::npos);
    const size_t pad = QCamera::kXmlBufferSize - xml.size() - 7;  // "<!--" and "-->"
    xml.insert(end, "<!--" + std::string(pad, 'x') + "-->");
    ASSERT_EQ(xml.size(), QCamera::kXmlBufferSize);

    u3vsim::CameraConfig config;
    config.serial = "CORE-BIG";
    config.description = xml;
    Plug(config);
    Camera cam;
    ASSERT_NO_FATAL_FAILURE(FindTheOne(56, cam));
    ASSERT_EQ(cam->OpenCamera(), 0);
    EXPECT_EQ(cam->m_nXmlLength, QCamera::kXmlBufferSize);
    EXPECT_EQ(cam->m_nXmlBufferSize, QCamera::kXmlBufferSize + 1);
    long long width = 0;
    EXPECT_TRUE(cam->GetIntegerNodePropertyValue("Width", &width));
    EXPECT_EQ(cam->CloseCamera(), 0);
    ASSERT_EQ(cam->OpenCamera(), 0);
    EXPECT_EQ(cam->m_nXmlBufferSize, QCamera::kXmlBufferSize + 1) << "the larger buffer replaced the first";
    EXPECT_EQ(cam->CloseCamera(), 0);
}

}  // namespace
