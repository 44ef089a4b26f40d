// The feature pages and the Features dialog on the offscreen platform, without a camera: what
// every page shows then, the arithmetic of the ROI page, what its boxes log of a number typed
// beyond their range, and the guards against increments of 0.
#include <gtest/gtest.h>

#include "ORXCustomDrawRect.h"
#include "QCheckBoxEx.h"
#include "QClassfiedFeatureManager.h"
#include "QClassifiedFeaturesWidget.h"
#include "QEmbeddedWidget.h"
#include "QFunction.h"
#include "QGroupBoxEx.h"
#include "QHDRWidget.h"
#include "QImageDisplayWidget.h"
#include "QInfoShowWidget.h"
#include "QLineEditEx.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"
#include "QROISettingThread.h"
#include "QROISettingWidget.h"
#include "QSliderSpinCtrl.h"
#include "QSpinBoxEx.h"
#include "QTriggerWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>

namespace {

// No camera is current: every read and write fails.
class PagesWithoutCamera : public ::testing::Test {
protected:
    // Each test starts with the shared gateway singleton set to camera -1, so no current camera is
    // left over from an earlier test and every feature read or write fails.
    void SetUp() override { QClassfiedFeatureManager::Instance()->OnSetCameraID(-1); }
};

}  // namespace

// Checks the ROI page's two formulas against the text the page prints: kilobytes as an integer
// with "%d KB", bandwidth with two decimals and "M".
TEST(RoiArithmetic, ImageSizeAndBandwidthFollowTheirFormulas) {
    struct Case {
        long long width, height, pixelSize;
        float rate;
        QString kb, bandwidth;
    };
    // The expected values fit width*height divided by 1024 first, then scaled by pixelSize/8; for
    // example 640*480 = 307200 bytes, /1024 = 300, *12/8 = 450 KB. Bandwidth fits
    // width*height*pixelSize/8*rate over 2^20, so 2048*1536*25/1048576 = 75.00, and a rate of 0
    // gives 0.00.
    const Case cases[] = {
        {1000, 1000, 8, 30.0f, "976 KB", "28.61 M"},
        {2048, 1536, 8, 25.0f, "3072 KB", "75.00 M"},
        {1023, 1, 16, 10.0f, "0 KB", "0.02 M"},  // under one kilobyte before the pixel size
        {640, 480, 12, 0.0f, "450 KB", "0.00 M"},
    };
    for (const Case& c : cases) {
        // The kilobyte text labels each case, so a failure names the case that broke.
        SCOPED_TRACE(c.kb.toStdString());
        EXPECT_EQ(QString::asprintf("%d KB", QROISettingThread::ImageKiloBytes(c.width, c.height, c.pixelSize)), c.kb);
        EXPECT_EQ(QString::asprintf("%.2f M",
                                    double(QROISettingThread::BandWidth(c.width, c.height, c.rate, c.pixelSize))),
                  c.bandwidth);
    }
}

TEST(RoiArithmetic, SnappingToAnIncrementOfZeroLeavesTheValue) {
    // Each row is {value, increment, expected}. 13 with an increment of 4 snaps down to 12, and -5
    // snaps down to -8, not toward zero. An increment of 0 or -4 returns the value unchanged
    // instead of dividing by it.
    const int cases[][3] = {{13, 4, 12}, {113, 8, 112}, {7, 0, 7}, {7, -4, 7}, {-5, 4, -8}};
    for (const auto& c : cases) {
        // Both pages' copies of the snapping helper must agree on every row.
        EXPECT_EQ(QROISettingWidget::adaptiveValueByInc(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
        EXPECT_EQ(QImageDisplayWidget::adaptiveValueByInc(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
    }
}

TEST_F(PagesWithoutCamera, RoiPageWithoutCameraShowsNothingAndSurvivesIncrementsOfZero) {
    QROISettingWidget page;
    QSignalSpy list(&page, &QROISettingWidget::SigEnableList);
    page.UpdateFeatures();
    // QTRY keeps the event loop running for up to 30 s. The Apply button comes back enabled once
    // the page's background read has ended.
    QTRY_VERIFY_WITH_TIMEOUT(page.ApplyButton()->isEnabled(), 30000);
    // The read emits SigEnableList exactly twice.
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(page.MaxImageSizeLabel()->text(), "N/A");
    EXPECT_EQ(page.BandwidthLabel()->text(), "N/A");
    EXPECT_FALSE(page.SpinBox(QROISettingWidget::kWidth)->isEnabled());

    // A camera reporting increments of 0.
    page.UpdateImageSize(2048, 1536, false);
    // The arguments read as value, maximum, minimum, increment and enabled (compare the packet
    // size call below). The width's increment is 0 here.
    page.UpdateROIWidth(1000, 2048, 16, 0, true);
    page.UpdateROILeft(0, 2048, 0, 0, true);
    // An increment of 0 leaves the left box stepping by 1 rather than by 0.
    EXPECT_EQ(page.SpinBox(QROISettingWidget::kLeft)->singleStep(), 1);
    page.CenterButton()->click();
    // Centring gives (2048 - 1000) / 2 = 524. An increment of 0 snaps nothing, so 524 is kept as
    // it is.
    EXPECT_EQ(page.SpinBox(QROISettingWidget::kLeft)->value(), 524);
    page.Chooser()->setCurrentRect(13, 7, 100, 50);
    // Taking the drawn rectangle over with increments of 0 must not divide by them.
    page.OnSigDirectDiff();
    page.MaximizeButton()->click();
    EXPECT_EQ(page.StagedWidth(), 2048);
    // Maximizing stages the full 2048 width, which leaves the left offset no room: its maximum
    // becomes 2048 - 2048 = 0.
    EXPECT_EQ(page.SpinBox(QROISettingWidget::kLeft)->maximum(), 0);
}

TEST_F(PagesWithoutCamera, ImageDisplayAoiWithIncrementsOfZero) {
    QImageDisplayWidget page;
    page.GetAOIMaxWidthHeight(640, 480);
    page.UpdateAOIWidth(320, 640, 0, 0);
    page.UpdateAOIOffsetX(10, 320, 0, 0);
    page.Chooser()->setCurrentRect(13, 7, 101, 51);
    page.OnSigDirectDiff();
    // With increments of 0 the odd values 13, 7, 101 and 51 come back unsnapped.
    EXPECT_EQ(page.Chooser()->getCurrentRect(), QRect(13, 7, 101, 51));
}

TEST_F(PagesWithoutCamera, ImageDisplayReadEndsAndItsRefreshFollowsThePage) {
    QImageDisplayWidget page;
    QSignalSpy list(&page, &QImageDisplayWidget::SigEnableList);
    page.UpdateFeatures();
    // The image display page signals twice when its read ends, as the ROI page does.
    QTRY_COMPARE_WITH_TIMEOUT(list.size(), 2, 30000);
    EXPECT_TRUE(page.Tabs()->isEnabled());
    EXPECT_TRUE(page.RefreshTimer()->isActive());
    // While the page is shown, a 2000 ms timer refreshes it.
    EXPECT_EQ(page.RefreshTimer()->interval(), 2000);
    EXPECT_TRUE(page.RowCaption(QImageDisplayWidget::kGamma)->isHidden()) << "no camera, no gamma";
    // Without an auto-function AOI, the AOI tab is removed from the tab widget, not just disabled.
    EXPECT_EQ(page.Tabs()->indexOf(page.AoiPage()), -1) << "no auto-function AOI: the tab goes";
    // Leaving the page stops its refresh timer.
    page.PageOut();
    EXPECT_FALSE(page.RefreshTimer()->isActive());
}

TEST_F(PagesWithoutCamera, TriggerFixedIntervalRefusesZeroAndStopsWithoutItsCamera) {
    QTriggerWidget page;
    // A new trigger page starts with a period of 1000, and reading features without a camera keeps
    // it.
    EXPECT_EQ(page.Period(), 1000u);
    EXPECT_EQ(page.IntervalBox()->value(), 1000) << "the box shows the period it starts with";
    page.UpdateFeatures();
    EXPECT_EQ(page.Period(), 1000u);
    EXPECT_FALSE(page.DelayCtrl()->isEnabled());
    EXPECT_EQ(page.MinDelayLabel()->text(), "N/A");
    page.IntervalBox()->setValue(0);
    // The interval box's minimum is 1, so setting 0 clamps to 1, and the period follows the box.
    EXPECT_EQ(page.IntervalBox()->value(), 1);
    EXPECT_EQ(page.Period(), 1u);
    page.FixedIntervalBox()->setChecked(true);
    // Checking the fixed-interval box starts the page's timer. Because the camera is gone, the
    // first tick unchecks the box and gives the software trigger button back.
    EXPECT_TRUE(page.PageTimer()->isActive());
    // Its camera is gone: the first tick ends the interval.
    QTRY_VERIFY_WITH_TIMEOUT(!page.PageTimer()->isActive(), 30000);
    EXPECT_FALSE(page.FixedIntervalBox()->isChecked());
    EXPECT_TRUE(page.SoftwareButton()->isEnabled());
}

// A period typed beyond the interval box's range is kept at its end, and the message log says so.
TEST_F(PagesWithoutCamera, TriggerIntervalTypedBeyondItsRangeIsKeptAtItsEndAndLogged) {
    QTriggerWidget page;
    // The page must be shown for keyboard focus and the typed keys to reach the box.
    page.show();
    const struct {
        const char* typed;
        unsigned int period;
        const char* logged;
    } cases[] = {
        {"2000000000", 1000000000u, "Fixed Interval: 1000000000 written instead of 2000000000."},
        {"0", 1u, "Fixed Interval: 1 written instead of 0."},
        {"250", 250u, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh spy per case, so only the messages of this case's typing are compared.
        QSignalSpy log(QFunction::Instance(), &QFunction::SigShowMessage);
        QSpinBoxEx* box = page.IntervalBox();
        ASSERT_TRUE(box->isEnabled());
        box->setFocus();
        box->selectAll();
        // Selecting all first means the typed digits replace the box's text, and Return commits
        // them.
        QTest::keyClicks(box, c.typed);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(page.Period(), c.period);
        QStringList lines;
        // The third argument of SigShowMessage carries the message text. An in-range value such as
        // 250 must log nothing.
        for (const QList<QVariant>& r : log) lines << r.at(2).toString();
        EXPECT_EQ(lines.join('\n').toStdString(), c.logged);
    }
}

TEST_F(PagesWithoutCamera, PagesWithoutCameraShowNotAvailable) {
    QInfoShowWidget info;
    info.UpdateFeatures();
    QString text;
    info.ComBineAllInfo(text);
    const QStringList lines = text.split('\n');
    // Each of the 14 lines ends with "\n", so splitting gives 15 parts with an empty last one.
    ASSERT_EQ(lines.size(), 15);
    EXPECT_TRUE(lines.last().isEmpty());
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(lines[i].endsWith("  N/A")) << lines[i].toStdString();
    info.CopyButton()->click();
    // The copy button puts exactly the combined text on the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    QHDRWidget hdr;
    // The HDR box is checked before reading. Without a camera the read still disables it and the
    // gain control.
    hdr.EnableBox()->setChecked(true);
    hdr.UpdateFeatures();
    EXPECT_FALSE(hdr.EnableBox()->isEnabled());
    EXPECT_FALSE(hdr.GainCtrl(0)->isEnabled());

    QEmbeddedWidget embedded;
    embedded.UpdateFeatures();
    for (int i = 0; i < QEmbeddedWidget::kItems; ++i) EXPECT_TRUE(embedded.Box(i)->isHidden());
    // The box just past the last item stays visible while every item box is hidden.
    EXPECT_FALSE(embedded.Box(QEmbeddedWidget::kItems)->isHidden());
}

TEST_F(PagesWithoutCamera, DialogListsSevenPagesAndStopsTheRefreshWhenLeftOrClosed) {
    QClassifiedFeaturesWidget dialog;
    ASSERT_TRUE(dialog.InitWidget());
    EXPECT_EQ(dialog.size(), QSize(920, 700));
    const QStringList names{"Image Display", "ROI/Bandwidth", "Triggering", "High Dynamic Range", "Lookup Table",
                            "Embedded Information", "Camera Information"};
    ASSERT_EQ(dialog.PageList()->count(), 7);
    // Every list entry is its title with three leading spaces.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(dialog.PageList()->item(i)->text(), "   " + names[i]);
    EXPECT_EQ(dialog.PageStack()->count(), 7);

    QSignalSpy enable(dialog.ImageDisplayPage(), &QImageDisplayWidget::SigEnableList);
    dialog.SetCurCamera(-1);
    // Choosing the camera alone starts no read of the image display page.
    EXPECT_EQ(enable.size(), 0) << "choosing the camera reads nothing";
    dialog.UpdateCurrentPage();
    EXPECT_TRUE(dialog.ImageDisplayPage()->RefreshTimer()->isActive());
    // The test waits until the page list is enabled again after the read.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.PageList()->isEnabled(), 30000);
    // Moving off the image display page stops its refresh, and the stack follows the list row.
    dialog.PageList()->setCurrentRow(4);
    EXPECT_FALSE(dialog.ImageDisplayPage()->RefreshTimer()->isActive());
    EXPECT_EQ(dialog.PageStack()->currentIndex(), 4);
    dialog.PageList()->setCurrentRow(2);
    EXPECT_EQ(dialog.PageStack()->currentIndex(), 2);
    dialog.PageList()->setCurrentRow(0);
    // Coming back to row 0 restarts the refresh.
    EXPECT_TRUE(dialog.ImageDisplayPage()->RefreshTimer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(dialog.PageList()->isEnabled(), 30000);

    QSignalSpy closed(&dialog, &QClassifiedFeaturesWidget::SigClosedWidget);
    dialog.show();
    dialog.close();
    // Closing emits SigClosedWidget once and stops the refresh, and it does so again when closed
    // from another page.
    EXPECT_EQ(closed.size(), 1);
    EXPECT_FALSE(dialog.ImageDisplayPage()->RefreshTimer()->isActive());
    dialog.show();
    dialog.PageList()->setCurrentRow(3);
    dialog.close();
    EXPECT_EQ(closed.size(), 2) << "once per close, from any page";
}

TEST_F(PagesWithoutCamera, RoiCenterAndMaximizeFollowTheSensor) {
    QROISettingWidget page;
    page.UpdateImageSize(2048, 1536, false);
    page.UpdateROIWidth(1000, 2048, 16, 16, true);
    page.UpdateROIHeight(600, 1536, 16, 16, true);
    // The left offset snaps to a grid of 8 and the top offset to a grid of 2.
    page.UpdateROILeft(0, 2048, 0, 8, true);
    page.UpdateROITop(0, 1536, 0, 2, true);
    EXPECT_EQ(page.MaxImageSizeLabel()->text(), "2048*1536");
    page.CenterButton()->click();
    EXPECT_EQ(page.SpinBox(QROISettingWidget::kLeft)->value(), 520) << "(2048 - 1000) / 2 = 524 on a grid of 8";
    EXPECT_EQ(page.SpinBox(QROISettingWidget::kLeft)->maximum(), 520);
    // (1536 - 600) / 2 = 468, already a multiple of 2.
    EXPECT_EQ(page.SpinBox(QROISettingWidget::kTop)->value(), 468);
    EXPECT_EQ(page.Chooser()->getCurrentRect(), QRect(520, 468, 1000, 600));

    page.MaximizeButton()->click();
    // After maximizing, both offsets are 0 with a maximum of 0, and the size fills the sensor.
    for (int spin : {QROISettingWidget::kLeft, QROISettingWidget::kTop}) {
        EXPECT_EQ(page.SpinBox(spin)->value(), 0);
        EXPECT_EQ(page.SpinBox(spin)->maximum(), 0);
    }
    EXPECT_EQ(page.SpinBox(QROISettingWidget::kWidth)->value(), 2048);
    EXPECT_EQ(page.SpinBox(QROISettingWidget::kHeight)->value(), 1536);
    EXPECT_EQ(page.Chooser()->getCurrentRect(), QRect(0, 0, 2048, 1536));
    EXPECT_EQ(page.StagedHeight(), 1536);
}

// A number typed into a box of the ROI page beyond what the camera allows is staged at the end of
// the range, and the message log says once, under the box's feature, what the box holds instead:
// nothing is written before Apply.
TEST_F(PagesWithoutCamera, RoiBoxesHoldATypedNumberTheyDoNotKeepAndLogIt) {
    // The page as a camera of 2048 x 1536 fills it: a region of 1000 x 600 at the origin (so offsets
    // up to 1048 and 936), packets of 1500 bytes from 576 to 9000 in steps of 4, a delay of 0 up to
    // 10000.
    auto fill = [](QROISettingWidget& page) {
        page.UpdateImageSize(2048, 1536, false);
        page.UpdateROIWidth(1000, 2048, 16, 16, true);
        page.UpdateROIHeight(600, 1536, 16, 16, true);
        // The offset maxima are the sensor minus the region: 2048 - 1000 = 1048 and 1536 - 600 =
        // 936.
        page.UpdateROILeft(0, 1048, 0, 8, true);
        page.UpdateROITop(0, 936, 0, 2, true);
        page.UpdatePacketSize(1500, 9000, 576, 4, true);
        page.UpdatePacketDelay(0, 10000, 0, 1, true);
    };
    using Staged = int (QROISettingWidget::*)() const;
    struct Case {
        // Each case builds its own widget for the keys, because every case uses a fresh page.
        std::function<QWidget*(QROISettingWidget&)> keys;  // where a user's keys go
        Staged staged;
        const char* typed;
        int kept;
        const char* logged;
    };
    // Each spin box case binds its box index into a lambda that finds that box on the given page.
    auto spin = [](int box) { return [box](QROISettingWidget& page) -> QWidget* { return page.SpinBox(box); }; };
    const Case cases[] = {
        {spin(QROISettingWidget::kLeft), &QROISettingWidget::StagedLeft, "5000", 1048,
         "OffsetX: set to 1048 instead of 5000."},
        {spin(QROISettingWidget::kTop), &QROISettingWidget::StagedTop, "5000", 936,
         "OffsetY: set to 936 instead of 5000."},
        {spin(QROISettingWidget::kWidth), &QROISettingWidget::StagedWidth, "5000", 2048,
         "Width: set to 2048 instead of 5000."},
        {spin(QROISettingWidget::kHeight), &QROISettingWidget::StagedHeight, "5000", 1536,
         "Height: set to 1536 instead of 5000."},
        {spin(QROISettingWidget::kWidth), &QROISettingWidget::StagedWidth, "1024", 1024, ""},
        {[](QROISettingWidget& page) -> QWidget* { return page.PacketSizeCtrl()->Edit(); },
         &QROISettingWidget::StagedPacketSize, "99999", 9000, "GevSCPSPacketSize: set to 9000 instead of 99999."},
        {[](QROISettingWidget& page) -> QWidget* { return page.PacketSizeCtrl()->Edit(); },
         &QROISettingWidget::StagedPacketSize, "8000", 8000, ""},
        {[](QROISettingWidget& page) -> QWidget* { return page.PacketDelayCtrl()->Edit(); },
         &QROISettingWidget::StagedPacketDelay, "99999", 10000, "GevSCPD: set to 10000 instead of 99999."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.logged);
        // A new, filled page per case, so a value staged by one case cannot carry over into the
        // next.
        QROISettingWidget page;
        fill(page);
        page.show();
        QWidget* keys = c.keys(page);
        // Keys sent to a hidden or disabled widget would not be taken, so that is ruled out first.
        ASSERT_TRUE(keys->isVisible() && keys->isEnabled());
        QSignalSpy log(QFunction::Instance(), &QFunction::SigShowMessage);
        keys->setFocus();
        // Spin boxes and line edits are selected through their own types, so the typed text
        // replaces what they hold.
        if (auto* box = qobject_cast<QAbstractSpinBox*>(keys)) box->selectAll();
        if (auto* edit = qobject_cast<QLineEdit*>(keys)) edit->selectAll();
        QTest::keyClicks(keys, c.typed);
        QTest::keyClick(keys, Qt::Key_Return);
        // Calls the case's getter on this page through the member pointer.
        EXPECT_EQ((page.*c.staged)(), c.kept);
        QStringList lines;
        for (const QList<QVariant>& r : log) lines << r.at(2).toString();
        EXPECT_EQ(lines.join('\n').toStdString(), c.logged);
    }
}

namespace {
// Every text of the pages' own contexts comes back marked, as another language would.
class MarkingTranslator : public QTranslator {
public:
    // Reporting itself non-empty makes Qt consult this translator at all.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
        const QByteArray c(context);
        // Only contexts starting with "Q" and ending in "Widget" are marked. An empty result lets
        // Qt fall back to the source text.
        if (c.startsWith("Q") && (c.endsWith("Widget") || c.endsWith("FeaturesWidget"))) return "~" + QString(source);
        return QString();
    }
};
}  // namespace

TEST_F(PagesWithoutCamera, ALanguageChangeRetitlesTheDialogAndItsPages) {
    QClassifiedFeaturesWidget dialog;
    ASSERT_TRUE(dialog.InitWidget());
    QInfoShowWidget* info = dialog.InfoPage();
    info->UpdateFeatures();
    MarkingTranslator translator;
    QApplication::installTranslator(&translator);
    // Installing the translator posts a language change event, and processing events delivers it
    // to the dialog and its pages.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.PageList()->item(0)->text(), "   ~Image Display");
    EXPECT_EQ(dialog.PageList()->item(6)->text(), "   ~Camera Information");
    QString text;
    info->ComBineAllInfo(text);
    EXPECT_TRUE(text.startsWith("~Serial Number  N/A\n")) << text.toStdString();
    EXPECT_EQ(dialog.TriggerPage()->SoftwareButton()->text(), "~Software Triggering");
    EXPECT_EQ(dialog.EmbeddedPage()->Box(9)->text(), "~All");
    EXPECT_EQ(dialog.ImageDisplayPage()->RowCaption(QImageDisplayWidget::kExposure)->text(),
              QString::fromUtf8("~Exposure Time(\u03bcs)")) << "the unit stays as it is";
    QApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    // Removing the translator and processing events again restores the original titles.
    EXPECT_EQ(dialog.PageList()->item(0)->text(), "   Image Display");
}
