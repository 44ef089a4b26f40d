// A capture run the save thread cannot save asks the window once to stop it, while the window
// switches capture on and off: the save thread's note that it asked and the window's reset of it
// for a new run meet under the save-buffer mutex (the thread sanitizer build checks it).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>
#include <vector>

#include "QCamera.h"
#include "QCameraNotice.h"
#include "QFrameBufManager.h"
#include "QLocalCfg.h"
#include "SettingsFileLock.h"

namespace {

// Counts the save thread's stop requests; the rest is not asked for here.
class StopCounter : public QCameraNotice {
public:
    void OnShowMsg(QString, QString, int) override {}
    void OnShowSaveMsg(QString, QString) override {}
    void UpdateCaptureBtnAndAction(bool) override {}
    void OnStopRecording() override { ++stops; }
    std::atomic<int> stops{0};
};

bool WaitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The real save thread takes frames from the queue while a feeder stands in for the grab thread;
// the output folder is gone, so every run is refused. Each run switched on asks once, however
// quickly the window switches it off and on again.
TEST(CaptureStop, EachRunAsksOnceWhileTheWindowSwitchesCapture)
{
    SettingsFileLock settingsFiles;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QLocalCfg* cfg = QLocalCfg::Instance();
    ASSERT_NE(cfg, nullptr);
    cfg->SetDataOutputFolder(dir.path() + "/gone");
    cfg->SetImgSaveSpanFrames(1);
    cfg->SetCheckImgSaveFixedFrames(false);

    QCamera* camera = QCamera::NewInstance();
    ASSERT_NE(camera, nullptr);
    camera->AddRef();
    const unsigned frame = 100;
    camera->m_nGrabFrameSize = frame;
    camera->m_enCurPixelType = LmGvspPixelType(0x01080001);
    camera->m_pFrameBufManager = QFrameBufManager::Instance(3, frame + QCamera::kFrameInfoSize);
    ASSERT_NE(camera->m_pFrameBufManager, nullptr);
    StopCounter window;
    camera->m_pCentralWindow = &window;

    std::atomic<bool> done{false};
    std::thread saver([&] { camera->SaveImageThreadFunc(); });
    std::thread grabber([&] {
        std::vector<unsigned char> bytes(frame + QCamera::kFrameInfoSize, 0x5A);
        while (!done) {
            camera->m_pFrameBufManager->AddOneFrameToList(bytes.data(), unsigned(bytes.size()));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    const int runs = 50;
    for (int run = 1; run <= runs; ++run) {
        camera->SetImgSave();
        ASSERT_TRUE(camera->IsCapturing());
        EXPECT_TRUE(WaitFor([&] { return window.stops >= run; })) << "run " << run << " asked nothing";
        camera->SetImgSave();
    }
    done = true;
    grabber.join();
    camera->m_bStopSaveThread = true;
    saver.join();
    EXPECT_EQ(window.stops, runs) << "one request for each run";

    camera->m_pCentralWindow = nullptr;
    camera->m_pFrameBufManager = nullptr;
    QFrameBufManager::ReleaseInstance();
    camera->ReleaseRef();
}

}  // namespace
