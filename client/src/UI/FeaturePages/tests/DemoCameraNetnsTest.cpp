// The feature pages on the camera of "scripts/start.sh --demo": the simulator's own description,
// nothing added. What a user meets there is what the camera holds, and what is typed, chosen or
// ticked reaches the camera, or the user is told why not.
#include "PageSimBed.h"

#include "DialogWatcher.h"
#include "LumoClientTypes.h"
#include "QCheckBoxEx.h"
#include "QEmbeddedWidget.h"
#include "QFunction.h"
#include "QImageDisplayThread.h"
#include "QImageDisplayWidget.h"
#include "QInfoShowWidget.h"
#include "QLineEditEx.h"
#include "QPropertyComboBox.h"
#include "QPushButtonExColor.h"
#include "QROISettingThread.h"
#include "QROISettingWidget.h"
#include "QSliderSpinCtrl.h"
#include "QSpinBoxEx.h"
#include "QTriggerWidget.h"
#include "gigesim/Protocol.h"

#include <QLabel>
#include <QLineEdit>

#include <cstring>
#include <cstdlib>

using pagetest::Write;

namespace {

namespace sim = lm::gigesim;

// Fixture for the demo camera: each test starts the simulated camera with StartDemo, then reads or
// changes its registers directly through m_sims[0] while the pages under test talk to it through
// m_camera.
class PagesOnDemoCamera : public pagetest::PageSimBed {
protected:
    // The demo's camera: Bayer RG 8 at 25 frames a second, its description as it comes, or
    // without some of its features.
    bool StartDemo(const QStringList& without = {}) {
        // Starts from no extra features and drops each named one, so a test can check a page
        // against a description that lacks, for example, ResultingFrameRate.
        pagetest::ExtraFeatures none;
        for (const QString& name : without) none.Drop(name);
        // One camera is started, which m_sims[0] and m_camera below rely on; the lambda sets the
        // simulator's pixel format and frame rate before it runs. A false return means the bed
        // could not start, and each test then returns without checking anything.
        return Start(none, {}, 1, [](sim::CameraOptions& o) {
            o.pixelFormat = sim::kBayerRG8;
            o.frameRate = 25;
        });
    }
    // Reads bypass the client and go straight to the simulator, so they show what the camera
    // actually holds rather than what a page displays.
    uint32_t SimReg(uint32_t address) { return m_sims[0]->readRegister(address); }
    void SetSimReg(uint32_t address, uint32_t value) { m_sims[0]->writeRegister(address, value); }
    float SimFloat(uint32_t address) {
        const uint32_t bits = SimReg(address);
        float f;
        // The register holds the float's raw bits; memcpy reinterprets them without breaking
        // aliasing rules. For example, bits 0x49742400 read back as 1000000.0f.
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // The demo camera always starts: a start that fails is a fault, never something to skip.
    void StartLive() {
        int started = -1;
        InHost([&] { started = m_camera->OnStartGettingFrame(true); });
        // A failed ASSERT only returns from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_EQ(started, 0) << "acquisition did not start on the demo camera";
    }
    void StopLive() {
        InHost([&] { m_camera->StopGettingFrame(); });
    }
};

// What a user does in an edit box: select its text, type over it, press Enter.
void TypeAndConfirm(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    // Selecting everything first makes the typed text replace the box's value instead of being
    // inserted into it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // Enter commits the edit, which is what makes the page stage or write the value.
    QTest::keyClick(edit, Qt::Key_Return);
}

// The lines the message log received while fn ran.
QStringList LoggedWhile(const std::function<void()>& fn) {
    // The spy is created before fn runs, so only messages emitted during fn are collected.
    QSignalSpy log(QFunction::Instance(), SIGNAL(SigShowMessage(int, QString, QString)));
    fn();
    QStringList lines;
    // Argument 2 of SigShowMessage is the message text; the first two arguments are ignored here.
    for (const QList<QVariant>& r : log) lines << r.at(2).toString();
    return lines;
}

}  // namespace

// Also on a camera that reports no resulting frame rate (and, as the simulator, no exposure mode):
// the frame-rate switch and the auto locks do not depend on either.
TEST_F(PagesOnDemoCamera, ImageDisplayShowsTheFrameRateSwitchAndLocksEveryRowItsAutoDrives) {
    // Dropping ResultingFrameRate checks that the frame-rate switch and the auto locks work
    // without it.
    if (!StartDemo({"ResultingFrameRate"})) return;
    using W = QImageDisplayWidget;
    QImageDisplayWidget page;
    // ExposureAuto and GainAuto as the camera holds them, and whether the user may edit the rows.
    struct Case {
        uint32_t exposureAuto, gainAuto;
        bool exposureEditable, gainEditable;
    };
    // A nonzero auto value locks that row's edit box: {2, 0} locks only exposure, {0, 2} locks
    // only gain, and {1, 1} locks both.
    const Case cases[] = {{0, 0, true, true}, {2, 0, false, true}, {0, 2, true, false}, {1, 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ExposureAuto " << c.exposureAuto << ", GainAuto " << c.gainAuto);
        SetReg("ExposureAuto", c.exposureAuto);
        SetReg("GainAuto", c.gainAuto);
        // Each case rereads the page, so its state comes only from the registers set just above.
        ASSERT_TRUE(Read(page, [&] { page.UpdateFeatures(); }));
        EXPECT_TRUE(page.RowSwitch(W::kFrameRate)->isChecked()) << "AcquisitionFrameRateEnable is on";
        EXPECT_TRUE(page.RowSlider(W::kFrameRate)->isEnabled());
        EXPECT_EQ(page.RowSlider(W::kExposure)->Edit()->isEnabled(), c.exposureEditable);
        EXPECT_EQ(page.RowSlider(W::kGain)->Edit()->isEnabled(), c.gainEditable);
    }

    // The user turns exposure auto to "Continuous": written, and the row locks at once.
    SetReg("ExposureAuto", 0);
    ASSERT_TRUE(Read(page, [&] { page.UpdateFeatures(); }));
    // Discards the writes logged so far, so the next check sees only the write caused by the
    // combo.
    Writes({});
    QPropertyComboBox* exposureAuto = page.RowCombo(W::kExposure);
    ASSERT_EQ(exposureAuto->count(), 3);
    // Index 2 of the three auto entries is written as ExposureAuto 2, and the edit box is locked
    // without waiting for a reread.
    exposureAuto->setCurrentIndex(2);
    EXPECT_EQ(Writes({"ExposureAuto"}), (QVector<Write>{{"ExposureAuto", 2}}));
    EXPECT_FALSE(page.RowSlider(W::kExposure)->Edit()->isEnabled());

    // With the enable off, both the switch and the frame-rate slider have to follow it on the next
    // read.
    SetReg("AcquisitionFrameRateEnable", 0);
    ASSERT_TRUE(Read(page, [&] { page.UpdateFeatures(); }));
    EXPECT_FALSE(page.RowSwitch(W::kFrameRate)->isChecked());
    EXPECT_FALSE(page.RowSlider(W::kFrameRate)->isEnabled());
}

TEST_F(PagesOnDemoCamera, RoiPageShowsPacketDelayAndBandwidthAndWritesThePacketSizeOrSaysWhyNot) {
    if (!StartDemo()) return;
    QROISettingWidget page;
    // Both a zero delay and a nonzero one are tried, so a value of 0 is not mistaken for an empty
    // or unread control.
    for (uint32_t delay : {0u, 1410u}) {
        SetSimReg(sim::kRegScpd0, delay);
        ASSERT_TRUE(Read(page, [&] { page.UpdateFeatures(); }));
        EXPECT_TRUE(page.PacketDelayCtrl()->isEnabled()) << delay;
        EXPECT_EQ(page.PacketDelayCtrl()->Edit()->text(), QString::number(delay));
        EXPECT_EQ(page.StagedPacketDelay(), int(delay));
    }
    // The expected labels are computed with the page thread's own formulas from the demo's 64 x 48
    // image at 8 bits and 25 frames a second.
    EXPECT_EQ(page.ImageSizeLabel()->text(), QString::asprintf("%d KB", QROISettingThread::ImageKiloBytes(64, 48, 8)));
    EXPECT_EQ(page.BandwidthLabel()->text(),
              QString::asprintf("%.2f M", double(QROISettingThread::BandWidth(64, 48, 25.0f, 8))));

    // 3000 typed and applied: written, and the camera's measured size recommended beside it.
    page.show();
    ASSERT_TRUE(page.PacketSizeCtrl()->isEnabled());
    TypeAndConfirm(page.PacketSizeCtrl()->Edit(), "3000");
    EXPECT_EQ(page.StagedPacketSize(), 3000);
    const int optimal = QClassfiedFeatureManager::Instance()->GetOptimalPacketSize();
    // The recommendation dialog only appears when the typed size is more than 500 bytes from the
    // optimum, so the check needs 3000 to be that far off.
    ASSERT_GT(std::abs(3000 - optimal), 500) << "a 1500-byte link";
    {
        DialogWatcher watcher;
        ASSERT_TRUE(Read(page, [&] { page.ApplyButton()->click(); }));
        // Only the size bits of the stream-channel register are compared; the mask leaves out the
        // other flags that register holds.
        EXPECT_EQ(SimReg(sim::kRegScps0) & sim::kScpsSizeMask, 3000u);
        ASSERT_EQ(watcher.messages.size(), 1);
        EXPECT_TRUE(watcher.messages[0].texts.contains(QString("Recommended PacketSize Value: %1.").arg(optimal)))
            << watcher.messages[0].texts.toStdString();
    }
    // After Apply the page reads the camera again, so this text comes from the register and not
    // from what was typed.
    EXPECT_EQ(page.PacketSizeCtrl()->Edit()->text(), "3000") << "read back from the camera";

    // A camera that refuses the write: the user is told which value and why.
    sim::Faults refuse;
    refuse.failStatus = sim::kStatusWriteProtect;
    refuse.failCommand = sim::kWriteRegCmd;
    // From here on the simulator answers every register write with write-protect, so the Apply
    // below must fail.
    m_sims[0]->setFaults(refuse);
    TypeAndConfirm(page.PacketSizeCtrl()->Edit(), "2000");
    {
        DialogWatcher watcher;
        ASSERT_TRUE(Read(page, [&] { page.ApplyButton()->click(); }));
        ASSERT_EQ(watcher.messages.size(), 1);
        EXPECT_TRUE(watcher.messages[0].texts.contains("Failed to set the feature."));
        EXPECT_TRUE(watcher.messages[0].texts.contains("Node 'GevSCPSPacketSize':failed to save value '2000'."))
            << watcher.messages[0].texts.toStdString();
    }
    // Faults are cleared before the check so that the read succeeds; the size must still be the
    // 3000 written earlier.
    m_sims[0]->setFaults({});
    EXPECT_EQ(SimReg(sim::kRegScps0) & sim::kScpsSizeMask, 3000u);
}

TEST_F(PagesOnDemoCamera, ANumberTypedBeyondTheMaximumIsClampedWrittenAndLogged) {
    if (!StartDemo()) return;
    QROISettingWidget roi;
    roi.show();
    ASSERT_TRUE(Read(roi, [&] { roi.UpdateFeatures(); }));
    // The clamp below depends on this maximum: 5000 typed becomes 2048.
    ASSERT_EQ(roi.SpinBox(QROISettingWidget::kWidth)->maximum(), 2048);
    // The spin box's own line edit receives the keys, because that is where a typed number is
    // taken in.
    QLineEdit* width = roi.SpinBox(QROISettingWidget::kWidth)->findChild<QLineEdit*>();
    ASSERT_TRUE(width);
    EXPECT_EQ(LoggedWhile([&] { TypeAndConfirm(width, "5000"); }).join('\n').toStdString(),
              "Width: set to 2048 instead of 5000.");
    // The clamped value is staged but not yet written; only the Apply click below reaches the
    // camera.
    EXPECT_EQ(roi.StagedWidth(), 2048);
    DialogWatcher watcher;
    ASSERT_TRUE(Read(roi, [&] { roi.ApplyButton()->click(); }));
    EXPECT_EQ(SimReg(sim::kDevWidth), 2048u);

    QImageDisplayWidget display;
    display.show();
    ASSERT_TRUE(Read(display, [&] { display.UpdateFeatures(); }));
    QSliderSpinCtrl* exposure = display.RowSlider(QImageDisplayWidget::kExposure);
    // The exposure row writes at once, so the camera's limit decides the value and the log reports
    // what was written instead of 2000000.
    EXPECT_EQ(LoggedWhile([&] { TypeAndConfirm(exposure->Edit(), "2000000"); }).join('\n').toStdString(),
              "ExposureTime: 1000000.00 written instead of 2000000.");
    // 1000000.0f is the value named in the log line, read straight from the simulator.
    EXPECT_EQ(SimFloat(sim::kDevExposureTime), 1000000.0f);
}

TEST_F(PagesOnDemoCamera, InfoPageShowsTheMacAddressTheCameraReports) {
    if (!StartDemo()) return;
    QInfoShowWidget page;
    page.UpdateFeatures();
    const uint32_t high = SimReg(sim::kRegMacHigh), low = SimReg(sim::kRegMacLow);
    // The MAC comes from two registers: the low two bytes of the high register, then the four
    // bytes of the low register, most significant first.
    EXPECT_EQ(page.ValueLabel(7)->text().toStdString(), QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", (high >> 8) & 0xFF,
                                                            high & 0xFF, low >> 24, (low >> 16) & 0xFF,
                                                            (low >> 8) & 0xFF, low & 0xFF)
                                                              .toStdString());
}

TEST_F(PagesOnDemoCamera, EmbeddedAllTickedWhileStoppedReachesTheNextLiveView) {
    if (!StartDemo()) return;
    QEmbeddedWidget page;
    page.show();
    page.UpdateFeatures();
    // Each item box is visible only when its bit is set in the simulator's offered mask, and none
    // is locked while acquisition is stopped.
    for (int i = 0; i < QEmbeddedWidget::kItems; ++i) {
        const bool offered = (sim::kFrameSpecInfoOffered >> i) & 1;
        EXPECT_EQ(page.Box(i)->isHidden(), !offered) << i;
        EXPECT_TRUE(page.Box(i)->isEnabled()) << i;
    }
    // The box after the last item is the one that ticks all items.
    QCheckBoxEx* all = page.Box(QEmbeddedWidget::kItems);
    // The click lands near the left edge, at half the box's height, where the check indicator is.
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(5, all->height() / 2));
    // Ticking all writes exactly the offered bits and no other bits.
    EXPECT_EQ(SimReg(sim::kDevFrameSpecInfo), sim::kFrameSpecInfoOffered);
    page.UpdateFeatures();
    EXPECT_TRUE(all->isChecked());

    // The camera object has to be told to show embedded info before the stream starts, or
    // GetEmbeddedImageInfo has nothing to report.
    m_camera->SetEmbedInfoShown(true);
    ASSERT_NO_FATAL_FAILURE(StartLive());
    long flags = 0;
    _EMBEDDED_IMAGE_INFO_ info;
    std::memset(&info, 0, sizeof info);
    // Polls for up to 30 seconds until a frame carrying a frame number has arrived; the zeroed
    // info keeps the loop going until then.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        m_camera->GetEmbeddedImageInfo(flags, info);
        return info.nFrameNumber > 0;
    }, 30000));
    // The flags show which items the frame carried, and they must equal everything ticked while
    // stopped.
    EXPECT_EQ(flags, long(sim::kFrameSpecInfoOffered));
    EXPECT_EQ(info.nRoiWidth, 64u);
    EXPECT_EQ(info.nRoiHeight, 48u);
    EXPECT_EQ(info.fExposure, 10000.0f);
    StopLive();
}

TEST_F(PagesOnDemoCamera, TriggerPageListsTheCamerasEntriesAndItsModeSwitchesALiveStream) {
    if (!StartDemo()) return;
    QTriggerWidget page;
    page.UpdateFeatures();
    using T = QTriggerWidget;
    // Each pair gives a combo and the number of entries the demo camera's description gives it;
    // the trigger selector has a single entry.
    const std::pair<int, int> entries[] = {{T::kTriggerSelector, 1}, {T::kTriggerMode, 2}, {T::kTriggerSource, 2},
                                           {T::kTriggerActivation, 2}, {T::kLineSelector, 2}, {T::kLineMode, 2}};
    for (const auto& [box, count] : entries) EXPECT_EQ(page.Combo(box)->count(), count) << box;

    ASSERT_NO_FATAL_FAILURE(StartLive());
    // Waits the given time without blocking the event loop, then reports the frames received so
    // far.
    const auto framesAfter = [&](int ms) {
        QTest::qWait(ms);
        return m_camera->GetRecvFrameNum();
    };
    // More than two frames shows the free-running stream is delivering before the mode is
    // switched.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_camera->GetRecvFrameNum() > 2; }, 30000));
    page.Combo(T::kTriggerMode)->setCurrentIndex(1);
    // The 200 ms wait lets a frame that was already in flight arrive before the count is held.
    const long held = framesAfter(200);  // a frame on its way may still come
    EXPECT_EQ(framesAfter(500), held) << "the running stream waits for triggers";
    QTest::mouseClick(page.SoftwareButton(), Qt::LeftButton);
    // One software trigger must bring exactly one frame.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_camera->GetRecvFrameNum() == held + 1; }, 30000));
    page.Combo(T::kTriggerMode)->setCurrentIndex(0);
    // Back in free-run mode, frames have to keep coming without triggers.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_camera->GetRecvFrameNum() > held + 3; }, 30000))
        << "and runs free again";
    StopLive();
}
