// The feature pages against the simulated GigE camera in a namespace bed: what each page shows
// of the camera, and which features, values and order its controls write (the simulator logs
// every accepted register write).
#include "PageSimBed.h"

#include "DialogWatcher.h"
#include "ORXCustomDrawRect.h"
#include "QCheckBoxEx.h"
#include "QClassifiedFeaturesWidget.h"
#include "QEmbeddedWidget.h"
#include "QFunction.h"
#include "QGroupBoxEx.h"
#include "QHDRWidget.h"
#include "QImageDisplayThread.h"
#include "QImageDisplayWidget.h"
#include "QInfoShowWidget.h"
#include "QPropertyComboBox.h"
#include "QPushButtonExColor.h"
#include "QROISettingThread.h"
#include "QROISettingWidget.h"
#include "QSliderEx.h"
#include "QSliderSpinCtrl.h"
#include "QSpinBoxEx.h"
#include "QTriggerWidget.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

using pagetest::Write;

namespace {

using Entries = QVector<QPair<QString, int>>;

// Builds the extra features the pages need on top of the simulator's own description. Ranges and
// increments here decide the snapping checked in the tests, e.g. the AOI width steps by 8 and its
// offsets by 4.
pagetest::ExtraFeatures PageFeatures(bool writeOnlyHdrEnable = false) {
    pagetest::ExtraFeatures f;
    f.Float("Gamma", 0, 4);
    f.Bool("GammaEnable");
    f.Enum("GammaSelector", {{"User", 0}, {"sRGB", 1}, {"Off", 2}});
    f.Float("ResultingFrameRate", 0, 1000);
    f.Enum("ExposureMode", {{"Timed", 0}, {"TriggerWidth", 1}});
    f.Int("Brightness", 0, 255);
    f.Int("Sharpness", 0, 100);
    f.Bool("SharpnessEnable");
    f.Int("Hue", 0, 360);
    f.Bool("HueEnable");
    f.Int("Saturation", 0, 200);
    f.Bool("SaturationEnable");
    // No blue entry: a write of channel 2 is refused.
    f.Enum("BalanceRatioSelector", {{"Red", 0}, {"Green", 1}});
    f.Enum("BalanceWhiteAuto", {{"Off", 0}, {"Once", 1}, {"Continuous", 2}});
    f.Int("BalanceRatio", 0, 4095);
    f.Enum("AutoFunctionAOISelector", {{"AOI1", 0}, {"AOI2", 1}});
    f.Bool("AutoFunctionAOIUsageIntensity");
    f.Bool("AutoFunctionAOIUsageWhiteBalance");
    f.Int("AutoFunctionAOIWidth", 8, 2048, 8);
    f.Int("AutoFunctionAOIHeight", 8, 2048, 8);
    f.Int("AutoFunctionAOIOffsetX", 0, 2040, 4);
    f.Int("AutoFunctionAOIOffsetY", 0, 2040, 4);
    f.Enum("DeviceScanType", {{"Areascan", 0}, {"Linescan", 1}});
    f.Enum("TriggerSelector", {{"FrameStart", 0}, {"AcquisitionStart", 1}});
    f.Enum("TriggerActivation", {{"RisingEdge", 0}, {"FallingEdge", 1}});
    f.Enum("LineSelector", {{"Line0", 0}, {"Line1", 1}});
    f.Enum("LineMode", {{"Input", 0}, {"Output", 1}});
    f.Float("TriggerDelay", 0, 1000);
    // Passing true makes HDREnable write-only, so reading it fails; the HDR failed-read test uses
    // this.
    f.Bool("HDREnable", writeOnlyHdrEnable ? "WO" : "RW");
    f.Int("HDRSelector", 0, 3);
    f.Float("HDRGain", 0, 24);
    f.Int("HDRShutter", 10, 100000);
    // Selector value 4 has no entry, so a probe of 4 is refused by the camera.
    f.Enum("FrameSpecInfoSelector", {{"Timestamp", 0},
                                     {"Gain", 1},
                                     {"Exposure", 2},
                                     {"Brightness", 3},
                                     {"FrameNumber", 5},
                                     {"TriggerNumber", 6},
                                     {"LineIO", 7},
                                     {"ROI", 8}});
    // Plain registers with no increment; the gateway test relies on that.
    f.Reg("FrameSpecInfo_Reg");
    f.Reg("GevMACAddrHigh_Reg");
    f.Reg("GevMACAddrLow_Reg");
    f.Enum("RegionSelector", {{"Region0", 0}, {"Region1", 1}});
    f.Enum("BinningSelector", {{"Bin1", 1}, {"Bin2", 2}});
    f.Enum("PixelSize", {{"Bpp8", 8}, {"Bpp16", 16}});
    // Starts at 1500 in InitValues; the ROI tests compare the optimal packet size against that
    // 1500.
    f.Int("DeviceStreamChannelPacketSize", 576, 9000, 4);
    return f;
}

// First values of the extra features, as a camera would come up.
void InitValues(pagetest::PageSimBed* bed, lm::gigesim::Camera& c, const QMap<QString, uint32_t>& a) {
    (void)bed;
    // Looks each feature's register address up by name and writes the value there directly, before
    // any page runs.
    auto set = [&](const char* name, uint32_t v) { c.writeRegister(a.value(name), v); };
    set("Gamma", pagetest::FloatBits(1.5f));
    set("ResultingFrameRate", pagetest::FloatBits(30.0f));
    set("Brightness", 100);
    set("Sharpness", 10);
    set("SharpnessEnable", 1);
    set("Hue", 180);
    set("Saturation", 64);
    set("BalanceRatio", 1024);
    set("AutoFunctionAOIWidth", 64);
    set("AutoFunctionAOIHeight", 48);
    set("AutoFunctionAOIUsageIntensity", 1);
    set("TriggerDelay", pagetest::FloatBits(12.5f));
    set("HDREnable", 1);
    set("HDRGain", pagetest::FloatBits(6.0f));
    set("HDRShutter", 500);
    set("FrameSpecInfo_Reg", 0x201);  // timestamp, and a bit the page never touches
    set("GevMACAddrHigh_Reg", 0xABCD00FE);
    set("GevMACAddrLow_Reg", 0x12345678);
    set("PixelSize", 8);
    set("BinningSelector", 1);
    set("DeviceStreamChannelPacketSize", 1500);
}

// Fixture for the feature pages: every test starts one simulated camera with the extra features
// above and their initial values.
class PagesOnSim : public pagetest::PageSimBed {
protected:
    bool StartPages(bool writeOnlyHdrEnable = false) {
        pagetest::ExtraFeatures f = PageFeatures(writeOnlyHdrEnable);
        // The addresses are known once the description is written; Start gives them to init.
        return Start(f, [&](lm::gigesim::Camera& c) { InitValues(this, c, m_address); });
    }
};

}  // namespace

// Reading the page must show the values InitValues wrote and, apart from one switch, write nothing
// back.
TEST_F(PagesOnSim, ImageDisplayShowsTheCameraAndWritesWhatTheUserChanges) {
    if (!StartPages()) return;
    QImageDisplayWidget page;
    ASSERT_TRUE(Read(page, [&] { page.UpdateFeatures(); }));
    // The page refreshes on a timer while it is shown; PageOut at the end must stop it.
    EXPECT_TRUE(page.RefreshTimer()->isActive());
    EXPECT_EQ(page.RowValue(QImageDisplayWidget::kGamma)->text(), "1.50");
    EXPECT_EQ(page.RowValue(QImageDisplayWidget::kFrameRate)->text(), "30.00") << "the resulting frame rate";
    EXPECT_EQ(page.RowValue(QImageDisplayWidget::kBrightness)->text(), "100");
    EXPECT_TRUE(page.RowSwitch(QImageDisplayWidget::kSharpness)->isChecked());
    EXPECT_FALSE(page.RowSwitch(QImageDisplayWidget::kHue)->isChecked());
    EXPECT_FALSE(page.RowSlider(QImageDisplayWidget::kHue)->isEnabled());
    EXPECT_EQ(page.WbSlider(QImageDisplayWidget::kRed)->Slider()->value(), 1024);
    EXPECT_EQ(page.WbSlider(QImageDisplayWidget::kGreen)->Slider()->value(), 1024);
    EXPECT_EQ(page.RowCombo(QImageDisplayWidget::kExposure)->count(), 3);
    EXPECT_TRUE(page.AoiUsageIntensity()->isChecked());
    // Shown values are not written back; only a switch whose state differs from the camera's
    // echoes it (sharpness is on in the camera, its switch starts off).
    const QStringList shown{"Gamma", "Brightness", "Sharpness", "SharpnessEnable", "Hue", "HueEnable", "Saturation",
                            "BalanceRatio", "GammaEnable", "ExposureTime", "Gain"};
    // Only SharpnessEnable is echoed: the camera holds 1 but the switch starts off, so turning the
    // switch on writes 1 again.
    EXPECT_EQ(Writes(shown), (QVector<Write>{{"SharpnessEnable", 1}}));

    const QStringList written{"Gamma", "Brightness", "HueEnable", "BalanceRatioSelector", "BalanceRatio"};
    // The gamma slider works in hundredths: 220 is written as the float 2.2.
    page.RowSlider(QImageDisplayWidget::kGamma)->Slider()->setValue(220);
    page.RowSlider(QImageDisplayWidget::kBrightness)->Slider()->setValue(42);
    page.RowSwitch(QImageDisplayWidget::kHue)->setChecked(true);
    // A white-balance slider first selects its channel (green is 1) and then writes the ratio.
    page.WbSlider(QImageDisplayWidget::kGreen)->Slider()->setValue(2000);
    EXPECT_EQ(Writes(written), (QVector<Write>{{"Gamma", pagetest::FloatBits(2.2f)},
                                               {"Brightness", 42},
                                               {"HueEnable", 1},
                                               {"BalanceRatioSelector", 1},
                                               {"BalanceRatio", 2000}}));
    EXPECT_TRUE(page.RowSlider(QImageDisplayWidget::kHue)->isEnabled()) << "the switch enables its row";
    EXPECT_TRUE(page.RefreshPending());

    // The camera refuses the blue channel: the message tells so, and no ratio lands in green.
    bool told = false;
    // setValue below opens a modal message box; this timer fires inside that box's event loop,
    // checks its text and closes it, so the test does not hang.
    QTimer::singleShot(50, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                told = box->text().startsWith("Node 'BalanceRatioSelector':failed to save value '2'.");
                box->accept();
            }
    });
    page.WbSlider(QImageDisplayWidget::kBlue)->Slider()->setValue(3000);
    EXPECT_TRUE(told);
    // The refused selector write is not logged and nothing follows it; the unchanged green ratio
    // shows that no ratio went to the wrong channel.
    EXPECT_EQ(Writes(written), QVector<Write>{});
    EXPECT_EQ(Reg("BalanceRatio"), 2000u);
    page.PageOut();
    EXPECT_FALSE(page.RefreshTimer()->isActive());
}

TEST_F(PagesOnSim, ImageDisplayWhiteBalanceReadSwitchesAutoOffAroundTheRatios) {
    if (!StartPages()) return;
    // Continuous auto (2) must be switched off for the ratio reads and put back afterwards.
    SetReg("BalanceWhiteAuto", 2);
    QImageDisplayThread reader;
    QVector<bool> enabled;
    QObject::connect(&reader, &QImageDisplayThread::SigEnabledWbRedCtrls, [&](bool b) { enabled << b; });
    reader.UpdateWb();
    // A single false: the red controls stay locked while auto is on.
    EXPECT_EQ(enabled, QVector<bool>{false});
    // Selector 2 (blue) is refused and so not logged; the read stops there and still restores auto
    // to 2.
    EXPECT_EQ(Writes({"BalanceWhiteAuto", "BalanceRatioSelector"}),
              (QVector<Write>{{"BalanceWhiteAuto", 0},
                              {"BalanceRatioSelector", 0},
                              {"BalanceRatioSelector", 1},
                              {"BalanceWhiteAuto", 2}}))
        << "the refused blue selector ends the channel reads";
}

TEST_F(PagesOnSim, ImageDisplayDrawnRegionWritesOffsetsAndSizes) {
    if (!StartPages()) return;
    QImageDisplayWidget page;
    // The AOI tab has to be current for the page to read and show the AOI sliders.
    page.Tabs()->setCurrentWidget(page.AoiPage());
    ASSERT_TRUE(Read(page, [&] { page.UpdateFeatures(); }));
    // The slider takes its step from the AutoFunctionAOIWidth increment of 8.
    EXPECT_EQ(page.AoiSlider(QImageDisplayWidget::kAoiWidth)->inc(), 8);
    Writes({});
    // A drag from (13, 7) over 30 x 25 sensor pixels, as the chooser stores it on release.
    page.Chooser()->setCurrentRect(13, 7, 30, 25);
    // Calls the handler a finished drag triggers, so the stored rectangle is written.
    page.OnSigDirectDiff();
    const QStringList aoi{"AutoFunctionAOIWidth", "AutoFunctionAOIHeight", "AutoFunctionAOIOffsetX",
                          "AutoFunctionAOIOffsetY"};
    // Both sizes shrink (64 to 24, 48 to 24), so each goes before its offset.
    EXPECT_EQ(Writes(aoi), (QVector<Write>{{"AutoFunctionAOIWidth", 24},
                                           {"AutoFunctionAOIOffsetX", 12},
                                           {"AutoFunctionAOIHeight", 24},
                                           {"AutoFunctionAOIOffsetY", 4}}));
    // The chooser is given back the snapped rectangle, so it shows what the camera holds.
    EXPECT_EQ(page.Chooser()->getCurrentRect(), QRect(12, 4, 24, 24));

    // The user drags a region with the mouse: it grows in both axes, so the offsets go first.
    page.resize(900, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(Writes(aoi), QVector<Write>{}) << "showing the page writes nothing";
    ORXCustomDrawRect* chooser = page.Chooser();
    // A real drag needs the page shown and exposed, so that mouse positions map to sensor pixels.
    QTest::mousePress(chooser, Qt::LeftButton, {}, QPoint(100, 70));
    QTest::mouseMove(chooser, QPoint(200, 140));
    QTest::mouseRelease(chooser, Qt::LeftButton, {}, QPoint(300, 210));
    const QRect drawn = chooser->getCurrentRect();
    // Whatever the scale, the drawn rectangle must sit on the offset step of 4 and the width step
    // of 8.
    EXPECT_EQ(drawn.x() % 4, 0);
    EXPECT_EQ(drawn.width() % 8, 0);
    EXPECT_GT(drawn.width(), 24);
    EXPECT_GT(drawn.height(), 24);
    // Growing from 24 x 24, each offset is written before its size, the reverse of the shrinking
    // case above.
    EXPECT_EQ(Writes(aoi), (QVector<Write>{{"AutoFunctionAOIOffsetX", drawn.x()},
                                           {"AutoFunctionAOIWidth", drawn.width()},
                                           {"AutoFunctionAOIOffsetY", drawn.y()},
                                           {"AutoFunctionAOIHeight", drawn.height()}}));
}

TEST_F(PagesOnSim, TriggerPageRefreshesWithoutRewritingTheDelay) {
    if (!StartPages()) return;
    QTriggerWidget page;
    page.UpdateFeatures();
    // The delay range labels show the full float with six decimals.
    EXPECT_EQ(page.MinDelayLabel()->text(), "0.000000");
    EXPECT_EQ(page.MaxDelayLabel()->text(), "1000.000000");
    // The slider holds whole numbers, so the camera's 12.5 shows as 12.
    EXPECT_EQ(page.DelayCtrl()->Slider()->value(), 12);
    EXPECT_EQ(page.Combo(QTriggerWidget::kTriggerSelector)->count(), 2);
    EXPECT_TRUE(page.SoftwareButton()->isEnabled());
    page.UpdateFeatures();
    // A second read must not write the slider's 12 back; the register keeps 12.5 exactly.
    EXPECT_EQ(Writes({"TriggerDelay"}), QVector<Write>{});
    EXPECT_EQ(Reg("TriggerDelay"), pagetest::FloatBits(12.5f)) << "the fraction survives refreshes";

    // A selector write, then the page reads everything again.
    page.Combo(QTriggerWidget::kTriggerActivation)->setCurrentIndex(1);
    page.Combo(QTriggerWidget::kLineSelector)->setCurrentIndex(1);
    // The delay slider writes its whole number as a float, here 40.0.
    page.DelayCtrl()->Slider()->setValue(40);
    EXPECT_EQ(Writes({"TriggerActivation", "LineSelector", "TriggerDelay"}),
              (QVector<Write>{{"TriggerActivation", 1}, {"LineSelector", 1}, {"TriggerDelay", pagetest::FloatBits(40)}}));

    QTest::mouseClick(page.SoftwareButton(), Qt::LeftButton);
    // The software button writes TriggerSoftware 1 each time it is clicked.
    EXPECT_EQ(Writes({"TriggerSoftware"}), (QVector<Write>{{"TriggerSoftware", 1}}));
}

TEST_F(PagesOnSim, FixedIntervalFiresAtItsCameraOnlyAndStopsWhenTheCameraChanges) {
    if (!StartPages()) return;
    QTriggerWidget page;
    page.UpdateFeatures();
    // A 20 ms interval, passed on to the camera object when the fixed-interval box is ticked.
    page.IntervalBox()->setValue(20);
    page.FixedIntervalBox()->setChecked(true);
    EXPECT_TRUE(page.PageTimer()->isActive());
    // Manual software triggering is locked while the interval fires.
    EXPECT_FALSE(page.SoftwareButton()->isEnabled());
    bool flag = false;
    unsigned int period = 0;
    m_camera->GetAutoSoftwareTrig(flag, period);
    EXPECT_TRUE(flag);
    EXPECT_EQ(period, 20u);
    QVector<Write> fired;
    // Collects TriggerSoftware writes, which Writes hands out only once, until at least two have
    // fired, so the interval is known to run.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        fired += Writes({"TriggerSoftware"});
        return fired.size() >= 2;
    }, 30000));

    // Another camera becomes current (here: none): the next tick ends the interval.
    QClassfiedFeatureManager::Instance()->OnSetCameraID(-1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.PageTimer()->isActive(); }, 30000));
    EXPECT_FALSE(page.FixedIntervalBox()->isChecked());
    // Discards a write that may have fired before the stop, so the 100 ms check counts only later
    // ones.
    Writes({"TriggerSoftware"});
    QTest::qWait(100);
    EXPECT_EQ(Writes({"TriggerSoftware"}), QVector<Write>{});

    // A page that goes away takes its interval with it.
    QClassfiedFeatureManager::Instance()->OnSetCameraID(m_camera->GetCameraID());
    {
        QTriggerWidget second;
        // The new page finds the flag still set on the camera object and starts its own timer.
        second.UpdateFeatures();  // the camera object still holds the flag: the interval runs again
        ASSERT_TRUE(second.PageTimer()->isActive());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Writes({"TriggerSoftware"}).isEmpty(); }, 30000));
    }
    // Once the page is destroyed its timer is gone; after clearing earlier writes, 100 ms must
    // bring none.
    Writes({"TriggerSoftware"});
    QTest::qWait(100);
    EXPECT_EQ(Writes({"TriggerSoftware"}), QVector<Write>{});
}

TEST_F(PagesOnSim, HdrRefreshSelectsEachImageBeforeItsGainAndShutter) {
    if (!StartPages()) return;
    QHDRWidget page;
    page.UpdateFeatures();
    EXPECT_TRUE(page.EnableBox()->isChecked());
    EXPECT_TRUE(page.GainCtrl(2)->isEnabled());
    // The slider holds the gain in hundredths: 6.0 shows as 600.
    EXPECT_EQ(page.GainCtrl(2)->Slider()->value(), 600);
    EXPECT_EQ(page.ShutterCtrl(3)->Slider()->value(), 500);
    // The box starts unchecked: checking it for the camera's 1 writes 1 and reads once more.
    const QVector<Write> first = Writes({"HDRSelector", "HDREnable", "HDRGain", "HDRShutter"});
    // 17 = the HDREnable write, then two full reads; each read selects every image twice, once
    // before its gain and once before its shutter.
    ASSERT_EQ(first.size(), 17);
    EXPECT_EQ(first[0], Write("HDREnable", 1));
    page.UpdateFeatures();
    // A plain refresh writes only the selector: each of the four images twice.
    EXPECT_EQ(Writes({"HDRSelector", "HDREnable", "HDRGain", "HDRShutter"}),
              (QVector<Write>{{"HDRSelector", 0},
                              {"HDRSelector", 0},
                              {"HDRSelector", 1},
                              {"HDRSelector", 1},
                              {"HDRSelector", 2},
                              {"HDRSelector", 2},
                              {"HDRSelector", 3},
                              {"HDRSelector", 3}}));
    // A shutter of image 2 selects it and writes; a gain of image 1 writes and reads all again.
    page.ShutterCtrl(1)->Slider()->setValue(700);
    // A shutter write selects its image and writes, with no reread after it.
    EXPECT_EQ(Writes({"HDRSelector", "HDRShutter"}), (QVector<Write>{{"HDRSelector", 1}, {"HDRShutter", 700}}));
    page.GainCtrl(0)->Slider()->setValue(250);
    const QVector<Write> gain = Writes({"HDRSelector", "HDRGain"});
    ASSERT_GE(gain.size(), 2);
    EXPECT_EQ(gain.mid(0, 2), (QVector<Write>{{"HDRSelector", 0}, {"HDRGain", pagetest::FloatBits(2.5f)}}));
    // After a gain write the eight selector writes of a full refresh follow.
    EXPECT_EQ(gain.size(), 2 + 8) << "the refresh after a gain write";
    page.EnableBox()->setChecked(false);
    EXPECT_EQ(Writes({"HDREnable"}), (QVector<Write>{{"HDREnable", 0}}));
}

TEST_F(PagesOnSim, HdrFailedReadNeverSwitchesHdrOff) {
    if (!StartPages(true)) return;
    QHDRWidget page;
    // Writing the write-only feature succeeds, so the camera holds 1.
    page.EnableBox()->setChecked(true);
    EXPECT_EQ(Writes({"HDREnable"}), (QVector<Write>{{"HDREnable", 1}}));
    page.UpdateFeatures();
    // The read of a write-only node fails, so the box is unticked but no 0 is written.
    EXPECT_FALSE(page.EnableBox()->isChecked()) << "the box cannot show what it cannot read";
    EXPECT_EQ(Writes({"HDREnable"}), QVector<Write>{}) << "and writes no 0 for it";
    EXPECT_EQ(Reg("HDREnable"), 1u);
}

TEST_F(PagesOnSim, EmbeddedPageProbesTheSelectorAndWritesOneBitAtATime) {
    if (!StartPages()) return;
    // A selector value the page has to put back after probing.
    SetReg("FrameSpecInfoSelector", 6);
    QEmbeddedWidget page;
    page.show();
    page.UpdateFeatures();
    QVector<Write> probe;
    // Every selector value from 0 to 8 is probed; 4 is refused, so it is not logged, and 6 is
    // written again at the end.
    for (int i = 0; i <= 8; ++i)
        if (i != 4) probe.push_back({"FrameSpecInfoSelector", i});
    probe.push_back({"FrameSpecInfoSelector", 6});
    EXPECT_EQ(Writes({"FrameSpecInfoSelector", "FrameSpecInfo_Reg"}), probe) << "value 4 is refused; 6 restored";
    // Box 4 is hidden because its selector value was refused.
    EXPECT_TRUE(page.Box(4)->isHidden());
    // Box 0 follows bit 0 of the initial 0x201; box 9 stays unticked because not every offered
    // item is set.
    EXPECT_TRUE(page.Box(0)->isChecked());
    EXPECT_FALSE(page.Box(9)->isChecked());

    QTest::mouseClick(page.Box(2), Qt::LeftButton, {}, QPoint(5, page.Box(2)->height() / 2));
    // Box 2 sets bit 2 alone: 0x201 | 0x004 = 0x205.
    EXPECT_EQ(Writes({"FrameSpecInfo_Reg"}), (QVector<Write>{{"FrameSpecInfo_Reg", 0x205}}));
    QTest::mouseClick(page.Box(9), Qt::LeftButton, {}, QPoint(5, page.Box(9)->height() / 2));
    // Box 9 sets bits 0 to 3 and 5 to 8, which is 0x1EF; bit 4 is left out and bit 9, which the
    // page does not touch, stays, giving 0x3EF.
    EXPECT_EQ(Writes({"FrameSpecInfo_Reg"}), (QVector<Write>{{"FrameSpecInfo_Reg", 0x3EF}}))
        << "all items but the white balance the camera lacks; bit 9 kept";
}

TEST_F(PagesOnSim, InfoPageShowsTheCameraAndCopiesIt) {
    if (!StartPages()) return;
    QInfoShowWidget page;
    page.UpdateFeatures();
    EXPECT_EQ(page.ValueLabel(0)->text(), "ACQ00000");
    long long width = 0, height = 0;
    ASSERT_TRUE(m_camera->GetIntegerNodePropertyValue("WidthMax", &width));
    ASSERT_TRUE(m_camera->GetIntegerNodePropertyValue("HeightMax", &height));
    // The maximum size shows as width*height, read from the same nodes as the page.
    EXPECT_EQ(page.ValueLabel(3)->text(), QString("%1*%2").arg(width).arg(height));
    EXPECT_EQ(page.ValueLabel(5)->text(), "N/A") << "no firmware version in this description";
    // From the MAC registers set in InitValues; the 0xABCD of the high register is not shown.
    EXPECT_EQ(page.ValueLabel(7)->text(), "00:FE:12:34:56:78");
    EXPECT_FALSE(page.ValueLabel(8)->text().isEmpty());
    EXPECT_NE(page.ValueLabel(8)->text(), "N/A");
    QString text;
    page.ComBineAllInfo(text);
    // The combined text has one line for each field, 14 newlines in all, starting with the serial
    // number.
    EXPECT_EQ(text.count('\n'), 14);
    EXPECT_TRUE(text.startsWith("Serial Number  ACQ00000\n"));
}

TEST_F(PagesOnSim, RoiPageShowsBandwidthAndApplyWritesInItsOrder) {
    if (!StartPages()) return;
    QROISettingWidget page;
    ASSERT_TRUE(Read(page, [&] { page.UpdateFeatures(); }));
    long long maxWidth = 0, maxHeight = 0, width = 0, height = 0;
    ASSERT_TRUE(m_camera->GetIntegerNodePropertyValue("WidthMax", &maxWidth));
    ASSERT_TRUE(m_camera->GetIntegerNodePropertyValue("HeightMax", &maxHeight));
    ASSERT_TRUE(m_camera->GetIntegerNodePropertyValue("Width", &width));
    ASSERT_TRUE(m_camera->GetIntegerNodePropertyValue("Height", &height));
    EXPECT_EQ(page.MaxImageSizeLabel()->text(), QString("%1*%2").arg(maxWidth).arg(maxHeight));
    // The image size and bandwidth follow the page thread's formulas at 8 bits, using the 30
    // frames a second of ResultingFrameRate.
    EXPECT_EQ(page.ImageSizeLabel()->text(),
              QString::asprintf("%d KB", QROISettingThread::ImageKiloBytes(width, height, 8)));
    EXPECT_EQ(page.BandwidthLabel()->text(),
              QString::asprintf("%.2f M", double(QROISettingThread::BandWidth(width, height, 30.0f, 8))));
    EXPECT_EQ(page.SpinBox(QROISettingWidget::kWidth)->value(), width);
    EXPECT_EQ(page.StagedPacketSize(), 1500);
    EXPECT_TRUE(page.ApplyButton()->isEnabled());

    page.SpinBox(QROISettingWidget::kWidth)->setValue(33);
    // 33 snaps to 32 on Width's increment of 4.
    EXPECT_EQ(page.StagedWidth(), 32) << "snapped to the increment of 4";
    page.SpinBox(QROISettingWidget::kLeft)->setValue(8);
    // Discards the writes so far, so only Apply's writes are compared below.
    Writes({});
    const int optimal = QClassfiedFeatureManager::Instance()->GetOptimalPacketSize();
    DialogWatcher watcher;
    // DialogWatcher collects any message box Apply raises, such as the packet-size recommendation.
    ASSERT_TRUE(Read(page, [&] { page.ApplyButton()->click(); }));
    const QStringList names{"OffsetX", "Width", "OffsetY", "Height", "DeviceStreamChannelPacketSize", "GevSCPD",
                            "BinningSelector", "RegionSelector", "PixelFormat"};
    const QVector<Write> writes = Writes(names);
    QStringList order;
    for (const Write& w : writes) order << w.first;
    // Each offset is written on both sides of its size; the stream, delay, binning, region and
    // pixel-format writes follow in a fixed order.
    EXPECT_EQ(order, (QStringList{"OffsetX", "Width", "OffsetX", "OffsetY", "Height", "OffsetY",
                                  "DeviceStreamChannelPacketSize", "GevSCPD", "BinningSelector", "RegionSelector",
                                  "PixelFormat"}));
    ASSERT_EQ(writes.size(), 11);
    // Entries 0, 1, 6 and 8 are the new left offset, the snapped width, the unchanged packet size
    // and BinningSelector 1.
    EXPECT_EQ(writes[0].second, 8);
    EXPECT_EQ(writes[1].second, 32);
    EXPECT_EQ(writes[6].second, 1500);
    EXPECT_EQ(writes[8].second, 1);
    // The recommendation dialog appears only when 1500 is more than 500 from the optimum, the same
    // rule as on the demo camera.
    EXPECT_EQ(watcher.messages.size(), (1500 > optimal + 500 || 1500 < optimal - 500) ? 1 : 0) << optimal;
    EXPECT_EQ(page.ImageSizeLabel()->text(),
              QString::asprintf("%d KB", QROISettingThread::ImageKiloBytes(32, height, 8)));
}

// A write-protected camera refuses every write of Apply: the one message names each feature the
// camera kept, with the value it refused and the camera's reason, the size the user changed among
// them; the read that follows shows the camera's values again.
TEST_F(PagesOnSim, RoiApplyRefusedNamesWhatTheCameraKept) {
    if (!StartPages()) return;
    QROISettingWidget page;
    ASSERT_TRUE(Read(page, [&] { page.UpdateFeatures(); }));
    long long width = 0;
    ASSERT_TRUE(m_camera->GetIntegerNodePropertyValue("Width", &width));
    // Picks a width different from the camera's, so Apply has a change for the camera to refuse.
    const int want = width == 32 ? 40 : 32;
    page.SpinBox(QROISettingWidget::kWidth)->setValue(want);
    ASSERT_EQ(page.StagedWidth(), want);

    lm::gigesim::Faults refuse;
    refuse.failStatus = lm::gigesim::kStatusWriteProtect;
    refuse.failCommand = lm::gigesim::kWriteRegCmd;
    m_sims[0]->setFaults(refuse);
    DialogWatcher watcher;
    ASSERT_TRUE(Read(page, [&] { page.ApplyButton()->click(); }));
    // Faults are cleared before any check, so the reads that follow succeed.
    m_sims[0]->setFaults({});
    ASSERT_EQ(watcher.messages.size(), 1);
    const QString text = watcher.messages[0].texts;
    EXPECT_TRUE(text.contains("Failed to set the feature.")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString("Node 'Width':failed to save value '%1'.").arg(want))) << text.toStdString();
    for (const char* name : {"OffsetX", "OffsetY", "Height", "DeviceStreamChannelPacketSize", "GevSCPD",
                             "BinningSelector", "RegionSelector", "PixelFormat"})
        EXPECT_EQ(text.count(QString("Node '%1':failed to save value '").arg(name)), 1) << name;
    // Refused writes are not logged, so none of the region features show up.
    EXPECT_TRUE(Writes({"Width", "OffsetX", "OffsetY", "Height"}).isEmpty());
    EXPECT_EQ(page.SpinBox(QROISettingWidget::kWidth)->value(), width) << "the camera's value again";
}

// A number typed into a region box that the page puts on the feature's increment or into the
// box's range is staged as kept, and the message log says once what was typed and what the box
// holds instead (nothing is written before Apply).
TEST_F(PagesOnSim, RoiBoxesLogATypedNumberTheyDoNotKeep) {
    if (!StartPages()) return;
    QROISettingWidget page;
    ASSERT_TRUE(Read(page, [&] { page.UpdateFeatures(); }));
    page.show();
    QSpinBoxEx* widthBox = page.SpinBox(QROISettingWidget::kWidth);
    // The largest multiple of 4 within the box; a maximum of 2050 gives 2048.
    const int widest = 4 * (widthBox->maximum() / 4);  // the simulator's Width steps by 4
    const struct {
        const char* typed;
        int staged;
        // Empty when the box keeps the typed number, so nothing should be logged.
        QString logged;
    } cases[] = {
        {"33", 32, "Width: set to 32 instead of 33."},
        {"40", 40, ""},
        {"100001", widest, QString("Width: set to %1 instead of 100001.").arg(widest)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh spy per case, so each case sees only its own log lines.
        QSignalSpy log(QFunction::Instance(), &QFunction::SigShowMessage);
        widthBox->setFocus();
        widthBox->selectAll();
        QTest::keyClicks(widthBox, c.typed);
        QTest::keyClick(widthBox, Qt::Key_Return);
        EXPECT_EQ(page.StagedWidth(), c.staged);
        EXPECT_EQ(widthBox->value(), c.staged);
        QStringList lines;
        for (const QList<QVariant>& r : log) lines << r.at(2).toString();
        // Argument 2 is the message text; the lines are joined so an absent message compares as an
        // empty string.
        EXPECT_EQ(lines.join('\n').toStdString(), c.logged.toStdString());
    }
}

TEST_F(PagesOnSim, DialogShowsEachPageAndSwitchesCamerasOnlyBetweenReads) {
    if (!StartPages()) return;
    QClassifiedFeaturesWidget dialog;
    // The dialog needs its pages built before a camera can be set on it.
    ASSERT_TRUE(dialog.InitWidget());
    dialog.SetCurCamera(m_camera->GetCameraID());
    ASSERT_TRUE(Read(*dialog.ImageDisplayPage(), [&] { dialog.UpdateCurrentPage(); }));
    EXPECT_TRUE(dialog.ImageDisplayPage()->RefreshTimer()->isActive());
    // Row 6 is the info page; leaving the image-display page stops its refresh timer.
    dialog.PageList()->setCurrentRow(6);
    EXPECT_FALSE(dialog.ImageDisplayPage()->RefreshTimer()->isActive());
    EXPECT_EQ(dialog.InfoPage()->ValueLabel(0)->text(), "ACQ00000");
    EXPECT_EQ(dialog.PageStack()->currentIndex(), 6);

    // Each page as the user sees it, for a look in the build tree.
    const QString shots = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(shots);
    dialog.show();
    for (int row = 0; row < QClassifiedFeaturesWidget::kPages; ++row) {
        dialog.PageList()->setCurrentRow(row);
        // The page list is disabled while a page reads; waiting for it makes each screenshot show
        // a finished read.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.PageList()->isEnabled(), 30000);
        EXPECT_TRUE(dialog.grab().save(shots + QString("/page-%1.png").arg(row))) << row;
    }

    // A camera switch while the ROI page's reader runs waits for it first.
    dialog.PageList()->setCurrentRow(1);
    dialog.SetCurCamera(m_camera->GetCameraID());
    // SetCurCamera returns only after the running reader has finished, so it is no longer running
    // here.
    EXPECT_FALSE(dialog.RoiPage()->Reader()->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(dialog.PageList()->isEnabled(), 30000);
}

TEST_F(PagesOnSim, TriggerModeOnWaitsBeforeTheCameraObjectLearnsIt) {
    if (!StartPages()) return;
    QTriggerWidget page;
    page.UpdateFeatures();
    QPropertyComboBox* mode = page.Combo(QTriggerWidget::kTriggerMode);
    ASSERT_EQ(mode->count(), 2);
    mode->setCurrentIndex(1);
    // The camera object's trigger mode follows the combo right after the write.
    EXPECT_EQ(m_camera->GetTriggerMode(), 1);
    mode->setCurrentIndex(0);
    EXPECT_EQ(m_camera->GetTriggerMode(), 0);
    EXPECT_EQ(Writes({"TriggerMode"}), (QVector<Write>{{"TriggerMode", 1}, {"TriggerMode", 0}}));
}

TEST_F(PagesOnSim, GatewayAnswersFromTheDescriptionOfTheCurrentCamera) {
    if (!StartPages()) return;
    QClassfiedFeatureManager* gateway = QClassfiedFeatureManager::Instance();
    int inc = 0;
    EXPECT_TRUE(gateway->GetPincNode("Width", inc));
    // Increments come from the description: 4 for Width, 8 for AutoFunctionAOIWidth.
    EXPECT_EQ(inc, 4);
    EXPECT_TRUE(gateway->GetPincNode("AutoFunctionAOIWidth", inc));
    EXPECT_EQ(inc, 8);
    EXPECT_FALSE(gateway->GetPincNode("GevSCPD", inc)) << "a register has no increment";
    EXPECT_TRUE(gateway->IsFeatureSupport("HDREnable"));
    EXPECT_FALSE(gateway->IsFeatureSupport("NoSuchFeature"));
    QDomElement entry;
    EXPECT_FALSE(gateway->GetDomElementNode("Linescan", entry)) << "enumeration entries are not indexed";
    // 0 is the Areascan entry; DeviceScanType was not changed from its initial value.
    EXPECT_EQ(gateway->GetCamSacnType(), 0);

    // A camera id the registry does not hold: the index stays, the camera reads fail.
    gateway->OnSetCameraID(m_camera->GetCameraID() + 1000);
    EXPECT_TRUE(gateway->IsFeatureSupport("HDREnable"));
    long long value = 0;
    EXPECT_FALSE(gateway->GetIntegerNodePropertyValue("Width", &value));
    EXPECT_FALSE(gateway->GetPincNode("Width", inc));
    EXPECT_EQ(gateway->GetCamSacnType(), -1);
    // With no current camera, the remark is empty, StopPlay returns -1 and the optimal packet size
    // is 0.
    gateway->OnSetCameraID(-1);
    char remark[512] = {};
    EXPECT_STREQ(gateway->GetLastErrorRemark(remark, sizeof remark), "");
    EXPECT_EQ(gateway->StopPlay(), -1);
    EXPECT_EQ(gateway->GetOptimalPacketSize(), 0);
}

TEST_F(PagesOnSim, GatewayIndexIsNeverRebuiltUnderAReader) {
    pagetest::ExtraFeatures f = PageFeatures();
    if (!Start(f, {}, 2)) return;
    QClassfiedFeatureManager* gateway = QClassfiedFeatureManager::Instance();
    const long first = m_cameras[0]->GetCameraID(), second = m_cameras[1]->GetCameraID();
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0}, rounds{0};
    // Looks up features repeatedly while the main thread switches cameras; any lookup that fails
    // or gives another node counts as wrong.
    std::thread reader([&] {
        while (!stop) {
            QDomElement e;
            if (!gateway->GetDomElementNode("AutoFunctionAOIWidth", e) || e.attribute("Name") != "AutoFunctionAOIWidth")
                ++wrong;
            int inc = 0;
            if (!gateway->IsFeatureSupport("Gamma") || gateway->IsFeatureLocked("Gamma")) ++wrong;
            // A failed increment lookup is not counted; only an increment other than 4 is.
            if (gateway->GetPincNode("Width", inc) && inc != 4) ++wrong;
            ++rounds;
        }
    });
    // Switches between the two cameras at least 40 times and keeps going until the reader has done
    // 40 rounds, so the two overlap.
    for (int i = 0; i < 40 || rounds < 40; ++i) gateway->OnSetCameraID(i % 2 ? first : second);
    stop = true;
    reader.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(PagesOnSim, GatewayResumesTheCameraItPaused) {
    pagetest::ExtraFeatures f = PageFeatures();
    if (!Start(f, {}, 2)) return;
    QCamera* a = m_cameras[0];
    QCamera* b = m_cameras[1];
    int started = -1;
    InHost([&] { started = a->OnStartGettingFrame(true); });
    ASSERT_EQ(started, 0) << "acquisition did not start";
    QClassfiedFeatureManager* gateway = QClassfiedFeatureManager::Instance();
    gateway->OnSetCameraID(a->GetCameraID());
    // StopPlay pauses the current camera and records it as paused.
    ASSERT_EQ(gateway->StopPlay(), 0);
    EXPECT_FALSE(a->IsShotting());
    gateway->OnSetCameraID(b->GetCameraID());
    // Resuming after the switch restarts the paused camera a, not the current one b.
    InHost([&] { EXPECT_EQ(gateway->RecoverPlay(), 0); });
    EXPECT_TRUE(a->IsShotting()) << "the paused camera runs again";
    EXPECT_FALSE(b->IsShotting()) << "the current one was never paused";
    // A second resume finds nothing recorded and still returns 0.
    EXPECT_EQ(gateway->RecoverPlay(), 0) << "nothing left to resume";
    InHost([&] { a->StopGettingFrame(); });
}

TEST_F(PagesOnSim, WhileGrabbingEmbeddedItemsAreLockedAndApplyPausesAndResumes) {
    if (!StartPages()) return;
    int started = -1;
    InHost([&] { started = m_camera->OnStartGettingFrame(true); });
    ASSERT_EQ(started, 0) << "acquisition did not start";

    QEmbeddedWidget embedded;
    embedded.UpdateFeatures();
    // The all box is included: every box is locked while the camera grabs.
    for (int i = 0; i <= QEmbeddedWidget::kItems; ++i) EXPECT_FALSE(embedded.Box(i)->isEnabled()) << i;
    EXPECT_TRUE(embedded.Box(0)->isChecked()) << "the camera's bits still show";

    QROISettingWidget roi;
    ASSERT_TRUE(Read(roi, [&] { roi.UpdateFeatures(); }));
    int stateDuringWrites = -1;
    // The state is sampled when the ROI reader thread starts, which happens during Apply's writes
    // and read.
    QObject::connect(roi.Reader(), &QThread::started, [&] { stateDuringWrites = m_camera->GetCameraState(); });
    DialogWatcher watcher;
    ASSERT_TRUE(Read(roi, [&] { roi.ApplyButton()->click(); }));
    // State 1 is taken as acquisition paused, as the message says.
    EXPECT_EQ(stateDuringWrites, 1) << "acquisition paused for the writes and the read after them";
    EXPECT_TRUE(m_camera->IsShotting()) << "and resumed once the read finished";
    InHost([&] { m_camera->StopGettingFrame(); });
}

TEST_F(PagesOnSim, ImageDisplayRowsFollowTheCameraStates) {
    if (!StartPages()) return;
    // Each register set here puts one row in a state it has to show: hidden, locked, or disabled
    // for line scan.
    SetReg("ExposureMode", 1);
    SetReg("GainAuto", 2);
    SetReg("GammaSelector", 2);
    SetReg("GammaEnable", 1);
    SetReg("BalanceWhiteAuto", 1);
    SetReg("DeviceScanType", 1);
    QImageDisplayWidget page;
    page.show();
    ASSERT_TRUE(Read(page, [&] { page.UpdateFeatures(); }));
    EXPECT_TRUE(page.RowCombo(QImageDisplayWidget::kExposure)->isHidden()) << "exposure mode 1";
    EXPECT_FALSE(page.RowSlider(QImageDisplayWidget::kGain)->isEnabled()) << "gain on auto";
    EXPECT_FALSE(page.RowSlider(QImageDisplayWidget::kGamma)->isEnabled()) << "gamma selector 2";
    EXPECT_FALSE(page.WbSlider(QImageDisplayWidget::kRed)->isEnabled()) << "white balance on auto";
    // The page switches white-balance auto off to read the ratios and must put the 1 back.
    EXPECT_EQ(Reg("BalanceWhiteAuto"), 1u) << "put back after the ratio reads";
    EXPECT_FALSE(page.AoiSlider(QImageDisplayWidget::kAoiOffsetY)->isEnabled()) << "line scan";

    SetReg("ExposureMode", 0);
    SetReg("GainAuto", 0);
    SetReg("GammaSelector", 0);
    SetReg("BalanceWhiteAuto", 0);
    SetReg("DeviceScanType", 0);
    // The registers are back to manual and area scan; clearing the writes leaves only the combo's
    // write to compare.
    Writes({});
    // The user turns gain auto to "Once": written, and the gain group read at once.
    QPropertyComboBox* gainAuto = page.RowCombo(QImageDisplayWidget::kGain);
    ASSERT_EQ(gainAuto->count(), 3);
    // Index 1 is Once; the gain slider locks at once, before any reread.
    gainAuto->setCurrentIndex(1);
    EXPECT_FALSE(page.RowSlider(QImageDisplayWidget::kGain)->isEnabled());
    EXPECT_EQ(Writes({"GainAuto"}), (QVector<Write>{{"GainAuto", 1}}));
    // Going back to the first tab and rereading shows the rows unlocked again.
    ASSERT_TRUE(Read(page, [&] { page.Tabs()->setCurrentIndex(0); page.UpdateFeatures(); }));
    EXPECT_FALSE(page.RowCombo(QImageDisplayWidget::kExposure)->isHidden());
    EXPECT_TRUE(page.RowSlider(QImageDisplayWidget::kGamma)->isEnabled());
    EXPECT_TRUE(page.WbSlider(QImageDisplayWidget::kRed)->isEnabled());
    EXPECT_TRUE(page.AoiSlider(QImageDisplayWidget::kAoiOffsetY)->isEnabled());

    // The Bayer tab: the simulator's first pixel format is no Bayer format.
    page.Tabs()->setCurrentIndex(page.Tabs()->count() - 1);
    // The tab widget is disabled while the tab is read; waiting for it makes the combo state
    // final.
    QTRY_VERIFY_WITH_TIMEOUT(page.Tabs()->isEnabled(), 30000);
    // Interpolation is offered only when the current frame is Bayer, and the simulator's first
    // pixel format is not.
    EXPECT_EQ(page.InterpolationCombo()->isEnabled(), QClassfiedFeatureManager::Instance()->IsBayerFrame());
}
