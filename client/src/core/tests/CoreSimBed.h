// The camera object against simulated GigE cameras in a namespace bed: cameras found by
// enumeration and opened through QCamera inside the bed's host namespace, a notice recorder in
// place of the central window, and checks of frame bytes against the simulator's pattern.
#ifndef CLIENT_CORE_TESTS_CORESIMBED_H
#define CLIENT_CORE_TESTS_CORESIMBED_H

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LmDeviceApi.h"
#include "QCamera.h"
#include "QCameraContainer.h"
#include "QCameraNotice.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "SimCameraInBed.h"
#include "gigesim/Camera.h"
#include "gigesim/TestPattern.h"
#include "netns/NetnsBed.h"

namespace coretest {

// What the camera's worker threads told the window.
class NoticeRecorder : public QCameraNotice
{
public:
    void OnShowMsg(QString strTitle, QString strMsg, int) override { Add("msg:" + strTitle + ":" + strMsg); }
    void OnShowSaveMsg(QString strMsg, QString strFolder) override { Add("saved:" + strMsg + ":" + strFolder); }
    void UpdateCaptureBtnAndAction(bool bCapturing) override { Add(bCapturing ? "capture:on" : "capture:off"); }
    void OnStopRecording() override { Add("stop"); }
    std::vector<QString> Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    int Count(const QString& prefix)
    {
        int n = 0;
        for (const QString& c : Calls()) n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    void Add(const QString& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }
    std::mutex m_mutex;
    std::vector<QString> m_calls;
};

// Waits (generously, for busy machines) until the condition holds.
inline bool WaitFor(const std::function<bool()>& condition, int seconds = 30)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// The block whose pattern `data` is, or -1: the pattern of block b starts at phase
// testPatternOffset(b), so a frame is a pattern frame when one phase explains every byte.
inline long PatternPhase(const unsigned char* data, size_t size)
{
    namespace sim = lm::gigesim;
    for (size_t phase = 0; phase < sim::kTestPatternPeriod; ++phase) {
        if (sim::testPatternByte(0, phase) != data[0]) continue;
        size_t i = 1;
        while (i < size && sim::testPatternByte(0, phase + i) == data[i]) ++i;
        if (i == size) return long(phase);
    }
    return -1;
}

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

class CoreSimBed : public ::testing::Test
{
protected:
    // Starts `count` simulated cameras; `adjust` may change each camera's options.
    void StartBed(unsigned count, const std::function<void(unsigned, lm::gigesim::CameraOptions&)>& adjust = {})
    {
        std::string why;
        if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
        lm::netns::BedOptions bedOptions;
        bedOptions.cameras = count;
        m_bed = std::make_unique<lm::netns::NetnsBed>(bedOptions);
        ASSERT_TRUE(m_bed->ok()) << m_bed->error();
        for (unsigned k = 0; k < count; ++k) {
            lm::gigesim::CameraOptions o;
            o.serial = "ACQ0000" + std::to_string(k);
            o.width = 64;
            o.height = 48;
            o.frameRate = 50;
            if (adjust) adjust(k, o);
            std::string error;
            auto camera = camctrltest::StartSimCamera(*m_bed, k, o, &error);
            ASSERT_TRUE(camera) << error;
            m_sims.push_back(std::move(camera));
        }
        ASSERT_TRUE(m_output.isValid());
        QLocalCfg* cfg = QLocalCfg::Instance();
        ASSERT_TRUE(cfg);
        cfg->SetDataOutputFolder(m_output.path());
    }

    void TearDown() override
    {
        if (m_bed) {
            m_bed->runIn(m_bed->host(), [&] {
                for (QCamera* camera : m_cameras) {
                    camera->m_pCentralWindow = nullptr;
                    camera->CloseCamera();
                    if (QCameraContainer* container = QCameraContainer::Instance())
                        container->DelCameraByID(camera->GetCameraID());
                    camera->ReleaseRef();
                }
            });
        }
        m_cameras.clear();
        m_sims.clear();
        m_bed.reset();
    }

    // Runs fn in the host namespace, where the client's sockets live.
    void InHost(const std::function<void()>& fn) { ASSERT_TRUE(m_bed->runIn(m_bed->host(), fn)); }

    // What a bed's start returns when the bed could not be set up: the test fails with the
    // reason (unless it was skipped or has failed already), so that a caller's
    // `if (!Start()) return;` never lets a test that did not run pass.
    bool NotStarted(const char* why)
    {
        if (!IsSkipped() && !HasFailure()) ADD_FAILURE() << "the bed could not be set up: " << why;
        return false;
    }

    // Finds the simulated camera with this serial and opens it through the camera object; the
    // registry lists it and the recorder stands in for the central window.
    QCamera* Open(const std::string& serial, const char* displayName = "Sim Cam")
    {
        _LM_CC_DEVICE_INFO_LIST_ list;
        // A discovery answer can be lost on a busy machine: ask again until the camera answers.
        auto found = [&]() -> int {
            for (unsigned i = 0; i < list.nDeviceNum; ++i)
                if (serial == reinterpret_cast<const char*>(list.pDeviceInfo[i]->SpecialInfo.stGigEInfo.chSerialNumber))
                    return int(i);
            return -1;
        };
        WaitFor([&] {
            std::memset(&list, 0, sizeof list);
            return LM_CC_EnumDevices(LM_CC_GIGE_DEVICE, &list) == 0 && found() >= 0;
        });
        const int index = found();
        if (index < 0) {
            ADD_FAILURE() << "no camera " << serial;
            return nullptr;
        }
        QCamera* camera = QCamera::NewInstance();
        if (!camera) {
            ADD_FAILURE() << "no camera object for " << serial;
            return nullptr;
        }
        camera->AddRef();
        camera->SetCameraID(QFunction::GetCameraIDIndex());
        camera->SetLMCCDevInfo(*list.pDeviceInfo[index]);
        std::vector<char> name(displayName, displayName + std::strlen(displayName) + 1);
        camera->SetCameraName(name.data());
        QCameraContainer::Instance()->AddCamera(camera);
        m_cameras.push_back(camera);
        const int result = camera->OpenCamera();
        EXPECT_EQ(result, 0) << "open " << serial;
        if (result != 0) return nullptr;
        camera->m_pCentralWindow = &m_notice;
        return camera;
    }

    std::unique_ptr<lm::netns::NetnsBed> m_bed;
    std::vector<std::unique_ptr<lm::gigesim::Camera>> m_sims;
    std::vector<QCamera*> m_cameras;
    NoticeRecorder m_notice;
    QTemporaryDir m_output;
};

}  // namespace coretest

#endif
