// The shell's widgets under the offscreen platform: preview zoom maths, message log, status
// items, tool bar, options pages' rules, window geometry, tool processes and library paths.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegion>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QListWidget>
#include <QStackedWidget>

#include <csignal>
#include <ostream>
#include <functional>
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LumoStartup.h"
#include "QtTestApp.h"
#include "RegisteredCamera.h"
#include "QCamera.h"
#include "QCameraContainer.h"
#include "QCaptureFileName.h"
#include "QScreenFit.h"
#include "QBufferCfg.h"
#include "QCheckBoxEx.h"
#include "QComboBoxEx.h"
#include "QFolderSelectWidget.h"
#include "QGeneralCfgWidget.h"
#include "QIntegerParamSetCtrl.h"
#include "QPropertyLineEdit.h"
#include "QOptionsWidget.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"
#include "QRadioButtonEx.h"
#include "QRecordingCfg.h"
#include "QSpinBoxEx.h"
#include "QFunction.h"
#include "QGroupBoxEx.h"
#include "QImageButton.h"
#include "QKitStyle.h"
#include "QLocalCfg.h"
#include "QLumoMainWindow.h"
#include "QMessageBoxDlg.h"
#include "QMenuEx.h"
#include "QMainWindowEx.h"
#include "QLumoToolBar.h"
#include "Contrast.h"

#include <map>
#include "QLumoToolProcess.h"
#include "QMessageLogMngWidget.h"
#include "QMessageLogWidget.h"
#include "QNetworkCfg.h"
#include "QPrevStatusBar.h"
#include "QPrevTitleBar.h"
#include "QPreviewWidget.h"
#include "QRenderWidget.h"
#include "QStatusItemSelectWidget.h"
#include "QStatusLabel.h"

// Sizes and rectangles as a reader writes them, in failure messages.
void PrintTo(const QSize& size, std::ostream* os) { *os << size.width() << " x " << size.height(); }
void PrintTo(const QRect& rect, std::ostream* os) {
    *os << rect.width() << " x " << rect.height() << " at (" << rect.x() << ", " << rect.y() << ")";
}

namespace {

struct PreviewFixture : ::testing::Test {
    void SetUp() override {
        preview = new QPreviewWidget(nullptr);
        preview->resize(960, 600);
        preview->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
        ASSERT_EQ(preview->width(), 960);
        preview->OnCameraOpen(camera.id());
        preview->OnStartRender(camera.id());
    }
    void TearDown() override {
        preview->OnStopRender();
        delete preview;
    }
    void Frame(int w, int h) { preview->SetRawVideoSize(w, h); }
    RegisteredCamera camera;
    QPreviewWidget* preview = nullptr;
};

TEST_F(PreviewFixture, FitViewOfWideFrameCentresItVertically) {
    QSignalSpy zoomState(preview, SIGNAL(SigZoomState(bool, bool)));
    QSignalSpy zoomInfo(preview, SIGNAL(SigZoomInfo(QString)));
    Frame(1920, 1080);
    tagKVRectF src, dst;
    preview->GetDisplayRect(src, dst);
    EXPECT_FLOAT_EQ(dst.fLeft, 0);
    EXPECT_FLOAT_EQ(dst.fRight, 1);
    EXPECT_NEAR(dst.fTop, 0.05, 1e-6);
    EXPECT_NEAR(dst.fBottom, 0.95, 1e-6);
    EXPECT_EQ(preview->ZoomedWidth(), 960);
    EXPECT_EQ(preview->ZoomedHeight(), 540);
    EXPECT_EQ(preview->ZoomStep(), 7);
    ASSERT_FALSE(zoomState.isEmpty());
    EXPECT_EQ(zoomState.last().at(0).toBool(), true);
    EXPECT_EQ(zoomState.last().at(1).toBool(), false);
    ASSERT_FALSE(zoomInfo.isEmpty());
    EXPECT_EQ(zoomInfo.last().at(0).toString(), "Zoom: 50%");
    EXPECT_EQ(preview->RenderWindow()->geometry(), QRect(0, 30, 960, 540));
}

TEST_F(PreviewFixture, ZoomOutOfFitViewOnlyReportsState) {
    Frame(1920, 1080);
    tagKVRectF before, d0;
    preview->GetDisplayRect(before, d0);
    QSignalSpy zoomState(preview, SIGNAL(SigZoomState(bool, bool)));
    preview->OnDisplayZoomOut();
    tagKVRectF after, d1;
    preview->GetDisplayRect(after, d1);
    EXPECT_EQ(preview->ZoomStep(), 7);
    EXPECT_FLOAT_EQ(d1.fTop, d0.fTop);
    ASSERT_EQ(zoomState.size(), 1);
    EXPECT_TRUE(zoomState[0][0].toBool());
    EXPECT_FALSE(zoomState[0][1].toBool());
}

TEST_F(PreviewFixture, ZoomInStopsAtTheLastStep) {
    Frame(1920, 1080);
    for (int i = 0; i < 60; ++i) preview->OnDisplayZoomIn();
    EXPECT_EQ(preview->ZoomStep(), 47);
    QSignalSpy zoomState(preview, SIGNAL(SigZoomState(bool, bool)));
    preview->OnDisplayZoomIn();
    EXPECT_EQ(preview->ZoomStep(), 47);
    ASSERT_FALSE(zoomState.isEmpty());
    EXPECT_FALSE(zoomState[0][0].toBool());
    EXPECT_TRUE(zoomState[0][1].toBool());
}

TEST_F(PreviewFixture, ZoomAboutTheCentreKeepsTheSourceInsideTheFrame) {
    Frame(1920, 1080);
    for (int i = 0; i < 11; ++i) preview->OnDisplayZoomIn();  // step 18: factor 1.5
    EXPECT_EQ(preview->ZoomStep(), 18);
    tagKVRectF src, dst;
    preview->GetDisplayRect(src, dst);
    EXPECT_NEAR((src.fLeft + src.fRight) / 2, 0.5, 0.01);
    EXPECT_NEAR(src.fRight - src.fLeft, 960.0 / (1920 * 1.5), 0.002);
    EXPECT_GE(src.fLeft, 0);
    EXPECT_LE(src.fRight, 1);
    EXPECT_FLOAT_EQ(dst.fLeft, 0);
    EXPECT_FLOAT_EQ(dst.fRight, 1);
}

TEST_F(PreviewFixture, FitRateChoosesTheStepAtOrBelowIt) {
    struct Case {
        int width;
        int step;
    } cases[] = {{61, 46} /* 15.7 */, {60, 47} /* 16.0 */, {1920 * 20, 0} /* 0.05 */};
    for (const Case& c : cases) {
        preview->OnStopRender();
        preview->OnStartRender(camera.id());
        Frame(c.width, 10);
        EXPECT_EQ(preview->ZoomStep(), c.step) << c.width;
    }
}

TEST_F(PreviewFixture, ActualSizeOfASmallFrameIsTheFitView) {
    preview->resize(1280, 960);
    QCoreApplication::processEvents();
    Frame(640, 480);
    QSignalSpy zoomInfo(preview, SIGNAL(SigZoomInfo(QString)));
    preview->OnDisplayResume();
    ASSERT_FALSE(zoomInfo.isEmpty());
    EXPECT_EQ(zoomInfo.last().at(0).toString(), "Zoom: 200%");
    EXPECT_TRUE(preview->IsFitMode());
}

// A drag step as the window system delivers it: a move with the left button held.
void DragTo(QWidget* w, QPoint p) {
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

TEST_F(PreviewFixture, PanNeedsTwentyPixelsAndStopsAtTheEdge) {
    Frame(1920, 1080);
    for (int i = 0; i < 11; ++i) preview->OnDisplayZoomIn();
    tagKVRectF start, dst;
    preview->GetDisplayRect(start, dst);
    QSignalSpy moved(preview, SIGNAL(SigUpdateVideoDisplay()));
    QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
    DragTo(preview, QPoint(419, 300));
    EXPECT_EQ(moved.size(), 0);
    DragTo(preview, QPoint(420, 300));
    EXPECT_EQ(moved.size(), 1);
    tagKVRectF src;
    preview->GetDisplayRect(src, dst);
    EXPECT_NEAR(src.fLeft, start.fLeft - 20.0f / preview->ZoomedWidth(), 1e-5);
    for (int x = 440; x < 4000; x += 40) DragTo(preview, QPoint(x, 300));
    preview->GetDisplayRect(src, dst);
    EXPECT_FLOAT_EQ(src.fLeft, 0);
    EXPECT_NEAR(src.fRight - src.fLeft, start.fRight - start.fLeft, 1e-5);
    QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
}

TEST_F(PreviewFixture, TheSameFrameSizeAgainKeepsTheZoomAndTheCentre) {
    Frame(1920, 1080);
    for (int i = 0; i < 11; ++i) preview->OnDisplayZoomIn();  // step 18
    QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
    DragTo(preview, QPoint(500, 340));
    QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, QPoint(500, 340));
    tagKVRectF before, after, dst;
    preview->GetDisplayRect(before, dst);
    ASSERT_LT(before.fLeft + before.fRight, 1.0f);  // panned off the centre
    Frame(1920, 1080);  // grabbing restarted
    EXPECT_EQ(preview->ZoomStep(), 18);
    preview->GetDisplayRect(after, dst);
    EXPECT_NEAR(after.fLeft + after.fRight, before.fLeft + before.fRight, 2e-3);
    EXPECT_NEAR(after.fTop + after.fBottom, before.fTop + before.fBottom, 2e-3);
    // At the smallest step the view comes back one step larger.
    preview->OnStopRender();
    preview->OnStartRender(camera.id());
    Frame(1920 * 20, 10);
    ASSERT_EQ(preview->ZoomStep(), 0);
    Frame(1920 * 20, 10);
    EXPECT_EQ(preview->ZoomStep(), 1);
}

TEST_F(PreviewFixture, PointerOnTheImageEdgeIsInside) {
    Frame(1920, 1080);
    int x = -1, y = -1;
    EXPECT_TRUE(preview->GetPtLocateInRawVideo(QPoint(0, 30), x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(preview->GetPtLocateInRawVideo(QPoint(10, 29), x, y));
    EXPECT_TRUE(preview->GetPtLocateInRawVideo(QPoint(480, 300), x, y));
    EXPECT_EQ(x, 960);
    EXPECT_NEAR(y, 540, 2);  // single-precision fractions of the preview
}

TEST(ZoomTable, FactorsOfTheFortyEightSteps) {
    EXPECT_FLOAT_EQ(QPreviewWidget::ZoomFactor(0), 0.08f);
    EXPECT_FLOAT_EQ(QPreviewWidget::ZoomFactor(3), 0.3f);
    EXPECT_FLOAT_EQ(QPreviewWidget::ZoomFactor(4), 0.35f);
    EXPECT_FLOAT_EQ(QPreviewWidget::ZoomFactor(16), 0.95f);
    EXPECT_FLOAT_EQ(QPreviewWidget::ZoomFactor(17), 1.0f);
    EXPECT_FLOAT_EQ(QPreviewWidget::ZoomFactor(18), 1.5f);
    EXPECT_FLOAT_EQ(QPreviewWidget::ZoomFactor(47), 16.0f);
}

// ---- message log ----

struct MessageLog : ::testing::Test {
    QMessageLogMngWidget log{nullptr};
    void Post(int level, const QString& source, const QString& text) {
        QFunction::Instance()->InsertMessageLog(static_cast<_MESSAGE_LOG_LEVEL_>(level), source, text);
    }
};

TEST_F(MessageLog, EmptyTextOrSourceIsDropped) {
    Post(0, "Lumo", "");
    Post(0, "", "text");
    EXPECT_TRUE(log.Records().empty());
    Post(0, "Lumo", "text");
    EXPECT_EQ(log.Records().size(), 1u);
}

TEST_F(MessageLog, FiftyFirstMessageDropsTheOldest) {
    for (int i = 0; i < 51; ++i) Post(0, "Lumo", QString("m%1").arg(i));
    ASSERT_EQ(log.Records().size(), 50u);
    EXPECT_EQ(log.Records().front().strMsg, "m1");
    log.OnCopyAllLog();
    const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 50);
    EXPECT_TRUE(lines.first().endsWith("Message: m50"));
    EXPECT_EQ(log.ListWidget()->findChildren<QMessageLogWidget*>().size(), 50);
}

TEST_F(MessageLog, SortByLevelPutsWarningsOnTop) {
    Post(1, "Lumo", "critical");
    Post(0, "Lumo", "message");
    Post(2, "Lumo", "warning");
    log.OnCombSortChanged(1);
    const QStringList lines = log.CopyAllText().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("Level: Warning    Source: Lumo    Time: "));
    EXPECT_TRUE(lines[1].startsWith("Level: Critical"));
    EXPECT_TRUE(lines[2].startsWith("Level: Message"));
    log.OnCombSortChanged(0);
    EXPECT_TRUE(log.CopyAllText().startsWith("Level: Warning"));  // newest first again
}

TEST_F(MessageLog, ClearThenNextMessageStandsAlone) {
    Post(0, "Lumo", "a");
    Post(0, "Lumo", "b");
    log.OnClearMsgLog();
    EXPECT_TRUE(log.Records().empty());
    Post(0, "Lumo", "c");
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records().back().strMsg, "c");
}

TEST(MessageLogRow, TimeTextAndCopyForm) {
    EXPECT_EQ(QMessageLogWidget::TimeText(QDateTime(QDate(2017, 12, 15), QTime(9, 5, 3, 42))),
              "2017-12-15 09:05:03.042");
    QMessageLogWidget row(nullptr);
    row.ReSetMsgLogInfoBySort(MESSAGE_LOG_WARNING, "Lumo", "<b>x</b>", QDateTime(QDate(2017, 12, 15), QTime(9, 5, 3, 42)));
    EXPECT_EQ(row.CopyText(), "Level: Warning    Source: Lumo    Time: 2017-12-15 09:05:03.042    Message: <b>x</b>    \r\n");
}

// A row narrower than its texts shows what fits and copies the whole texts; its captions keep
// their colons.
TEST(MessageLogRow, ANarrowRowShowsWhatFitsAndCopiesTheWholeTexts) {
    const QString message = "Failed to save the captured image in /home/user/Pictures/Lumo/2017-12-15/GigE_SIM1/";
    QMessageLogWidget row(nullptr);
    row.resize(220, 110);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    row.ReSetMsgLogInfoBySort(MESSAGE_LOG_CRITICAL, "Lumo", message, QDateTime(QDate(2017, 12, 15), QTime(9, 5, 3, 42)));
    QApplication::processEvents();
    bool cut = false;
    for (QLabel* label : row.findChildren<QLabel*>()) {
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
            << label->text().toStdString();
        if (label->text().endsWith(QChar(0x2026))) cut = true;
    }
    EXPECT_TRUE(cut);
    EXPECT_EQ(row.CopyText(),
              "Level: Critical    Source: Lumo    Time: 2017-12-15 09:05:03.042    Message: " + message + "    \r\n");
}

// ---- status bar and chooser ----

struct StatusItems : ::testing::Test {
    void SetUp() override { saved = QLocalCfg::Instance()->GetStatusShowFlage(); }
    void TearDown() override { QLocalCfg::Instance()->SetStatusShowFlage(saved); }
    int saved = 0;
};

TEST_F(StatusItems, AllOnStoresEveryBitAndOffStoresNone) {
    QStatusItemSelectWidget chooser(nullptr);
    chooser.Box(13)->setChecked(true);
    chooser.OnBtnClicked(13);
    EXPECT_EQ(QLocalCfg::Instance()->GetStatusShowFlage(), 8191);
    chooser.Box(13)->setChecked(false);
    chooser.OnBtnClicked(13);
    EXPECT_EQ(QLocalCfg::Instance()->GetStatusShowFlage(), 0);
}

TEST_F(StatusItems, BandwidthAndResolutionBitsAreCrossed) {
    QLocalCfg::Instance()->SetStatusShowFlage(8191);
    QStatusItemSelectWidget chooser(nullptr);
    chooser.Box(3)->setChecked(false);  // Bandwidth
    chooser.OnBtnClicked(3);
    EXPECT_EQ(QLocalCfg::Instance()->GetStatusShowFlage(), 8191 & ~16);
    chooser.Box(4)->setChecked(false);  // Resolution
    chooser.OnBtnClicked(4);
    EXPECT_EQ(QLocalCfg::Instance()->GetStatusShowFlage(), 8191 & ~16 & ~8);
    EXPECT_FALSE(chooser.Box(13)->isChecked());
}

TEST_F(StatusItems, AllButLineRateChecksAllForAnAreaCamera) {
    QLocalCfg::Instance()->SetStatusShowFlage(8190);
    QStatusItemSelectWidget chooser(nullptr);
    EXPECT_FALSE(chooser.Box(13)->isChecked());
    chooser.SetLineCamera(false);
    chooser.UpdateCheckState();
    EXPECT_TRUE(chooser.Box(13)->isChecked());
    EXPECT_EQ(chooser.StoredValue(), 8190);
}

TEST_F(StatusItems, RenderStopResetsTheTexts) {
    QLocalCfg::Instance()->SetStatusShowFlage(79);
    QRenderWidget pane(nullptr);
    pane.StatusBar()->SetRecvFrameNum(12);
    EXPECT_EQ(pane.StatusBar()->Item(2)->text(), "Image:12");
    pane.OnStopRender();
    EXPECT_EQ(pane.StatusBar()->Item(2)->text(), "Image: --");
    EXPECT_EQ(pane.StatusBar()->Item(3)->text(), "BW: --");
    for (int i = 0; i < QPrevStatusBar::kItemCount; ++i) EXPECT_TRUE(pane.StatusBar()->Item(i)->isHidden()) << i;
}

TEST_F(StatusItems, RenderStopClosesTheChooserAndTheNextPressOpensIt) {
    QRenderWidget pane(nullptr);
    pane.resize(800, 600);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QTest::mouseClick(pane.StatusBar()->ExpandButton(), Qt::LeftButton);
    ASSERT_TRUE(pane.Chooser()->isVisible());
    pane.OnStopRender();
    EXPECT_FALSE(pane.Chooser()->isVisible());
    QTest::mouseClick(pane.StatusBar()->ExpandButton(), Qt::LeftButton);
    EXPECT_TRUE(pane.Chooser()->isVisible());
}

// A rate wider than the item's planned width grows the item; the start of the text stays in view.
TEST_F(StatusItems, LongTextsAreShownFromTheirStart) {
    QRenderWidget pane(nullptr);
    pane.resize(1600, 600);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QPrevStatusBar* bar = pane.StatusBar();
    for (int i = 0; i < QPrevStatusBar::kItemCount; ++i) bar->SetStatusBarVisible(i, i == 1 || i == 7);
    bar->SetFrameRate(QStringLiteral("AcquisitionRate:1234.56fps"));
    bar->SetDisplayRate(QStringLiteral("DisplayRate:1234.56fps"));
    QTest::qWait(50);  // the layout runs from the event loop
    for (int i : {1, 7}) {
        QStatusLabel* item = bar->Item(i);
        EXPECT_EQ(item->cursorPosition(), 0) << i;
        EXPECT_GE(item->width(), item->fontMetrics().horizontalAdvance(item->text())) << item->text().toStdString();
    }
}

// A pane made narrow by a widened dock, with every item chosen and live values in them: each
// item keeps its whole text in view; the items that do not fit go on in another row.
TEST_F(StatusItems, EveryItemKeepsItsWholeTextInANarrowPane) {
    QRenderWidget pane(nullptr);
    QPrevStatusBar* bar = pane.StatusBar();
    for (int i = 0; i < QPrevStatusBar::kItemCount; ++i) bar->SetStatusBarVisible(i, true);
    bar->SetLineRate("LineRate: 120000Hz");
    bar->SetFrameRate("AcquisitionRate:24.98fps");
    bar->SetRecvFrameNum(123456);
    bar->SetBandWidth("BW:245.8Mbps");
    bar->SetImageSize("1280 * 960");
    bar->SetLostFrameNum("Error: 0");
    bar->SetLostPacketNum("LostPacket: 0");
    bar->SetDisplayRate("DisplayRate:24.98fps");
    bar->SetLocate("Locate: 1279, 959");
    bar->SetRGBInfo(255, 255, 255);
    bar->SetYUVInfo(255, 128, 128);
    bar->SetZoomInfo("Zoom: 100%");
    bar->SetTemperatureInfo("Temperature: 45.5");
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    struct Case {
        int width;
        int rows;  // 0: any number
    };
    for (const Case c : {Case{2400, 1}, Case{1000, 0}, Case{600, 0}, Case{400, 0}}) {
        pane.resize(c.width, 600);
        QTest::qWait(50);  // the layout runs from the event loop
        const QRect room = bar->rect();
        EXPECT_TRUE(pane.rect().contains(bar->geometry())) << c.width;
        if (c.rows) {
            EXPECT_EQ(bar->height(), 25 * c.rows) << c.width;
        }
        QRegion taken;
        for (int i = 0; i < QPrevStatusBar::kItemCount; ++i) {
            QStatusLabel* item = bar->Item(i);
            const std::string what = std::to_string(c.width) + " " + item->text().toStdString();
            EXPECT_GE(item->width(), item->fontMetrics().horizontalAdvance(item->text())) << what;
            EXPECT_TRUE(room.contains(item->geometry())) << what;
            EXPECT_FALSE(taken.intersects(item->geometry())) << what;
            taken += item->geometry();
        }
    }
    EXPECT_GT(bar->height(), 25) << "a 400 pixel pane holds the items in more than one row";
}

TEST(LiveViewPane, PacketLossAlarmRule) {
    QRenderWidget pane(nullptr);
    QSignalSpy alarm(&pane, SIGNAL(SigLostPacketSerious()));
    // The packet count is received bytes / packet size; the pane reads the size at render start,
    // so without a camera it stays 0 and every count is 0: no alarm, "--" never shown.
    _LM_MATCH_INFO_NET_DETECT_ info = {};
    info.nLostPacketCount = 150;
    pane.ApplyNetStatistics(&info);
    EXPECT_EQ(alarm.size(), 0);
    EXPECT_EQ(pane.StatusBar()->Item(6)->text(), "LostPacket: 150");
    info.nLostFrameCount = 99;
    info.nLostPacketCount = 99;
    pane.ApplyNetStatistics(&info);
    EXPECT_EQ(pane.StatusBar()->Item(5)->text(), "Error: 0");
    EXPECT_EQ(pane.StatusBar()->Item(6)->text(), "LostPacket: 0");
    pane.ApplyNetStatistics(nullptr);
    EXPECT_EQ(pane.StatusBar()->Item(5)->text(), "Error: --");
}

TEST(LiveViewPane, PacketLossAlarmThresholds) {
    struct Case {
        int64_t lost, lostBefore, packets, packetsBefore;
        bool serious;
    };
    const Case cases[] = {
        {150, 90, 1500, 1000, true},   // 60 of 500
        {150, 90, 1600, 1000, true},   // 60 of 600: the float tenth lies above the double one
        {150, 90, 1601, 1000, false},  // 60 of 601
        {150, 90, 1000, 1000, false},  // no packet since the last reading
        {100, 0, 200, 100, false},     // 100 lost in all is not yet too many
        {101, 0, 200, 100, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QRenderWidget::IsPacketLossSerious(c.lost, c.lostBefore, c.packets, c.packetsBefore), c.serious)
            << c.lost << " " << c.lostBefore << " " << c.packets << " " << c.packetsBefore;
}

TEST(LiveViewPane, DisplayRateIsTheSmallestOfTheThree) {
    EXPECT_EQ(QRenderWidget::DisplayRateText(40, 25.3f, 30, true), "DisplayRate:25.30fps");
    EXPECT_EQ(QRenderWidget::DisplayRateText(40, -1, 30, true), "DisplayRate: --fps");
    EXPECT_EQ(QRenderWidget::DisplayRateText(20, 25, 30, false), "DisplayRate: --fps");
}

TEST(TitleStrip, RecordingClockAndCapturingText) {
    QPrevTitleBar bar(nullptr);
    bar.SetRecordState(false, true);
    EXPECT_EQ(bar.TimeText(), "Capturing...");
    bar.SetRecordState(true, true);
    EXPECT_EQ(bar.TimeText(), "00:00:00");
    EXPECT_TRUE(bar.IsClockRunning());
    for (int i = 0; i < 24 * 3600 - 1; ++i) bar.OnTimerOut();
    EXPECT_EQ(bar.TimeText(), "23:59:59");
    bar.OnTimerOut();
    EXPECT_EQ(bar.TimeText(), "00:00:00");
    bar.SetRecordState(false, false);
    EXPECT_FALSE(bar.IsRecordVisible());
}

// ---- tool bar ----

TEST(ToolBar, EverythingDisabledAtStartAndClicksEmitNothing) {
    QLumoToolBar bar(nullptr);
    QSignalSpy clicked(&bar, SIGNAL(SigToolBarBtnClicked(int)));
    for (int id : {0, 2, 3, 4, 5, 21, 22, 23}) {
        ASSERT_NE(bar.button(id), nullptr) << id;
        EXPECT_FALSE(bar.button(id)->isEnabled()) << id;
        bar.button(id)->click();
    }
    EXPECT_EQ(clicked.size(), 0);
    EXPECT_EQ(bar.button(1), nullptr);
    bar.UpdateToolBarBtn(3, 0);
    EXPECT_FALSE(bar.button(21)->isEnabled());
}

TEST(ToolBar, ClosedCameraEnablesOnlyConnect) {
    RegisteredCamera camera;
    QLumoToolBar bar(nullptr);
    bar.UpdateToolBarBtn(5, int(camera.id()));
    EXPECT_TRUE(bar.button(21)->isEnabled());
    for (int id : {0, 2, 3, 4, 5, 22, 23}) EXPECT_FALSE(bar.button(id)->isEnabled()) << id;
    EXPECT_EQ(bar.button(21)->toolTip(), "Connect Camera");
    bar.UpdateContinousShotBtn(true);
    EXPECT_EQ(bar.button(22)->toolTip(), "Stop Live View");
}

// The glyphs as rendered on the blue bar: a usable button's stands out (at least 4.5:1 against
// the bar), a disabled one's is faint (at most 2:1); the recording image stands out too.
TEST(ToolBar, UsableGlyphsStandOutAndDisabledOnesAreFaint) {
    QLumoToolBar bar(nullptr);
    bar.resize(600, 42);
    bar.show();
    QApplication::processEvents();
    const int ids[] = {21, 22, 0, 23, 2, 3, 4, 5};
    // The strongest contrast of each button's pixels against the bar's colour beside it.
    auto inks = [&] {
        const QImage shot = bar.grab().toImage();
        std::map<int, double> contrast;
        for (int id : ids) {
            const QRect area = bar.button(id)->geometry();
            const QColor background = shot.pixelColor(area.left() - 1, area.center().y());
            contrast[id] = guitest::InkContrast(shot, area, background);
        }
        return contrast;
    };
    for (const auto& [id, contrast] : inks()) {
        EXPECT_LE(contrast, 2.0) << "disabled button " << id;
        EXPECT_GT(contrast, 1.2) << "disabled button " << id << " still shows";
    }
    bar.SetToolbarBtnEnable(true);
    for (const auto& [id, contrast] : inks()) EXPECT_GE(contrast, 4.5) << "usable button " << id;
    bar.UpdateRecordBtnImg(true);
    EXPECT_GE(inks()[23], 4.5) << "recording";
}

// ---- network page maths ----

TEST(NetworkPage, BandwidthAndPacketDelay) {
    int mbps = 0;
    ASSERT_TRUE(QNetworkCfg::BandwidthOf(1500, 0, mbps));
    EXPECT_EQ(mbps, 964);
    long long delay = 0;
    ASSERT_TRUE(QNetworkCfg::PacketDelayFor(1500, 500, delay));
    EXPECT_EQ(delay, 1410);
    ASSERT_TRUE(QNetworkCfg::PacketDelayFor(1500, 1000, delay));
    EXPECT_EQ(delay, -54);
    // A bandwidth of 0 has no delay: nothing is written, nothing divides by zero.
    EXPECT_FALSE(QNetworkCfg::PacketDelayFor(1500, 0, delay));
    EXPECT_FALSE(QNetworkCfg::BandwidthOf(0, -18, mbps));
}

TEST(NetworkPage, NoCurrentCameraHidesBandwidthControl) {
    QNetworkCfg page(nullptr);
    page.show();
    page.SetCurCameraID(-1);
    EXPECT_TRUE(page.BandwidthBox()->isHidden());
    RegisteredCamera camera;  // a closed camera keeps the control with "--" values
    page.SetCurCameraID(camera.id());
    EXPECT_FALSE(page.BandwidthBox()->isHidden());
    EXPECT_EQ(page.PacketSizeLabel()->text(), "Packet Size: -- B");
    EXPECT_EQ(page.PacketDelayLabel()->text(), "Packet Delay: -- ms");
}

// ---- options dialog ----

// Answers the next modal dialog with OK and keeps the texts it showed.
void AnswerNextModal(QStringList* seen) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, seen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        for (QLabel* label : dialog->findChildren<QLabel*>()) *seen << label->text();
        dialog->done(1);
        timer->deleteLater();
    });
    timer->start(20);
}

// The settings the options tests change, put back afterwards.
struct OptionsFixture : ::testing::Test {
    void SetUp() override {
        cfg = QLocalCfg::Instance();
        level = cfg->GetUserLevel();
        buffers = cfg->GetSDKBufferSize();
        folder = cfg->GetDataOutputFolder();
        format = cfg->GetImgSaveFormat();
        cfg->SetDataOutputFolder(QDir::tempPath());
    }
    void TearDown() override {
        cfg->SetUserLevel(level);
        cfg->SetSDKBufferSize(buffers);
        cfg->SetDataOutputFolder(folder);
        cfg->SetImgSaveFormat(format);
    }
    // Every page in every arrangement fits one fixed size, with OK and Cancel in one place.
    void ExpectOneSizeAndOneButtonPlace();
    QLocalCfg* cfg = nullptr;
    int level = 0, buffers = 0, format = 0;
    QString folder;
};

TEST_F(OptionsFixture, RecordingHidesItsEntryAndTheHintOpensTheNetworkPage) {
    QOptionsWidget recording(nullptr, 0);
    ASSERT_TRUE(recording.InitWidget(true, -1, false, 0));
    EXPECT_TRUE(recording.List()->item(1)->isHidden());
    EXPECT_EQ(recording.Stack()->currentWidget(), recording.GeneralPage());
    QOptionsWidget fromHint(nullptr, 0);
    ASSERT_TRUE(fromHint.InitWidget(false, -1, true, 0));
    EXPECT_FALSE(fromHint.List()->item(1)->isHidden());
    EXPECT_EQ(fromHint.List()->currentRow(), 2);
    EXPECT_EQ(fromHint.Stack()->currentWidget(), fromHint.NetworkPage());
}

TEST_F(OptionsFixture, StoredValuesOutsideTheControlsAreSavedWithinThem) {
    cfg->SetUserLevel(5);
    cfg->SetSDKBufferSize(50);
    QOptionsWidget dialog(nullptr, 0);
    ASSERT_TRUE(dialog.InitWidget(false, -1, false, 0));
    QGeneralCfgWidget* general = dialog.GeneralPage();
    EXPECT_FALSE(general->Guru()->isChecked() || general->Expert()->isChecked() || general->Beginner()->isChecked());
    EXPECT_EQ(dialog.BufferPage()->StreamBuffers()->value(), 30);
    dialog.OnBtnOK();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(cfg->GetUserLevel(), 2);
    EXPECT_EQ(cfg->GetSDKBufferSize(), 30);
}

TEST_F(OptionsFixture, OkWithAMissingSavingFolderSavesNothingAndStaysOpen) {
    cfg->SetUserLevel(0);
    cfg->SetDataOutputFolder(QDir::tempPath() + "/lumo-no-such-folder");
    QOptionsWidget dialog(nullptr, 0);
    ASSERT_TRUE(dialog.InitWidget(false, -1, false, 0));
    dialog.GeneralPage()->Beginner()->click();
    QStringList seen;
    AnswerNextModal(&seen);
    dialog.OnBtnOK();
    EXPECT_TRUE(seen.contains("The saving path doesn't exist.")) << seen.join(" | ").toStdString();
    EXPECT_NE(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(cfg->GetUserLevel(), 0);
}

TEST_F(OptionsFixture, RecordingPageFormatQualityAndPrefix) {
    cfg->SetImgSaveFormat(2);
    QRecordingCfg page(nullptr, 0);
    EXPECT_EQ(page.PictureFormat()->currentText(), "RAW");  // by the stored value, not the position
    EXPECT_TRUE(page.ImageQuality()->isHidden());
    page.CapturingRadio()->click();
    page.PictureFormat()->setCurrentIndex(page.PictureFormat()->findText("JPG"));
    EXPECT_FALSE(page.ImageQuality()->isHidden());
    page.PictureFormat()->setCurrentIndex(page.PictureFormat()->findText("BMP"));
    EXPECT_TRUE(page.ImageQuality()->isHidden());
    page.Prefix()->clear();
    QTest::keyClicks(page.Prefix(), "a b-c_1");
    EXPECT_EQ(page.Prefix()->text(), "abc_1");
}

// The dialog has one size from the start, and OK and Cancel one place, whichever page a user
// chooses and whatever the Recording page shows (a click where the buttons were must not miss):
// in both languages, every page in every arrangement fits in it, each control as large as its
// text needs. A capture mode stored as neither rule shows both rules once "Continuous Capturing"
// is chosen, more than the page shows when it opens; a save mode stored as neither shows both
// branches from the start. A saving folder chosen later that is wider than the room its field has
// reads from its start and is whole on hover.
void OptionsFixture::ExpectOneSizeAndOneButtonPlace() {
    const int saveMode = cfg->GetSaveMode(), captureMode = cfg->GetImgSaveMode();
    RegisteredCamera camera;  // the Network page with its bandwidth control
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString deep = temporary.path() + "/a-folder-with-a-long-name/and-another-one-below-it/and-one-more";
    ASSERT_TRUE(QDir().mkpath(deep));
    const struct {
        const char* name;
        int saveMode, captureMode;
    } openings[] = {{"recording", 0, 0}, {"recording, capture mode unknown", 0, 5}, {"both modes unknown", 5, 5}};
    for (int language : {0, 1}) {
        QTranslator chinese;
        if (language == 1) {
            ASSERT_TRUE(chinese.load(QStringLiteral(LM_QM_DIR "/lumo2_en.qm")));
            QApplication::installTranslator(&chinese);
        }
        for (const auto& opening : openings) {
            SCOPED_TRACE(std::string(language == 1 ? "Chinese, " : "English, ") + opening.name);
            cfg->SetSaveMode(opening.saveMode);
            cfg->SetImgSaveMode(opening.captureMode);
            cfg->SetImgSaveFormat(0);
            QOptionsWidget dialog(nullptr, 0);
            ASSERT_TRUE(dialog.InitWidget(false, camera.id(), false, language));
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            QRecordingCfg* recording = dialog.RecordingPage();
            auto place = [&dialog](QWidget* w) { return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()); };
            const QSize size = dialog.size();
            EXPECT_GE(size.width(), 720);
            EXPECT_GE(size.height(), 520);
            const QRect ok = place(dialog.OkButton()), cancel = place(dialog.CancelButton());
            EXPECT_TRUE(dialog.rect().contains(ok) && dialog.rect().contains(cancel));
            auto page = [&dialog](int row) { return [&dialog, row] { dialog.List()->setCurrentRow(row); }; };
            auto format = [recording](const char* name) {
                return [recording, name] {
                    recording->PictureFormat()->setCurrentIndex(recording->PictureFormat()->findText(name));
                };
            };
            const struct {
                const char* step;
                std::function<void()> act;
            } steps[] = {
                {"General", page(0)},
                {"Recording", page(1)},
                {"Continuous Capturing", [recording] { recording->CapturingRadio()->click(); }},
                {"JPG", format("JPG")},
                {"Capture by Time", [recording] { recording->ByTimeRadio()->click(); }},
                {"Capture by Frame", [recording] { recording->ByFrameRadio()->click(); }},
                {"BMP", format("BMP")},
                {"Recording again", [recording] { recording->RecordingRadio()->click(); }},
                {"Network", page(2)},
                {"Buffer", page(3)},
                {"Continuous Capturing with JPG, by time, from the General page",
                 [&] {
                     page(1)();
                     recording->CapturingRadio()->click();
                     format("JPG")();
                     recording->ByTimeRadio()->click();
                     page(0)();
                 }},
                {"Recording once more", page(1)},
                {"a long saving folder chosen",
                 [&] {
                     recording->Folder()->setText(deep);  // as the folder dialog's choice arrives
                     QLineEdit* path = recording->Folder()->Edit();
                     EXPECT_EQ(path->cursorPosition(), 0);
                     EXPECT_EQ(path->toolTip(), QKitStyle::PlainTip(path->text()));
                 }},
            };
            QRect path;  // where the saving path lies on the Recording page, whatever it shows below
            for (const auto& s : steps) {
                SCOPED_TRACE(s.step);
                s.act();
                // Each widget's layout asks its parent's again: until none asks any more.
                for (int pass = 0; pass < 10; ++pass) QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QApplication::processEvents();
                EXPECT_EQ(dialog.size(), size);
                EXPECT_EQ(place(dialog.OkButton()), ok);
                EXPECT_EQ(place(dialog.CancelButton()), cancel);
                QWidget* shown = dialog.Stack()->currentWidget();
                if (shown == recording) {
                    if (path.isNull()) path = place(recording->Folder());
                    EXPECT_EQ(place(recording->Folder()), path) << "the saving path moved";
                }
                const QSize needed = shown->minimumSizeHint();
                EXPECT_TRUE(shown->width() >= needed.width() && shown->height() >= needed.height())
                    << "needs " << needed.width() << " x " << needed.height() << ", has " << shown->width() << " x "
                    << shown->height();
                EXPECT_TRUE(QRect(QPoint(0, 0), dialog.Stack()->size()).contains(shown->geometry()));
                EXPECT_LE(place(dialog.Stack()).bottom(), ok.top());
                // Every control on show has the room it asks for, inside the page.
                for (QWidget* w : shown->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                    if (!w->isVisible()) continue;
                    const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
                    EXPECT_TRUE(w->width() >= least.width() && w->height() >= least.height() &&
                                shown->rect().contains(w->geometry()))
                        << w->metaObject()->className() << " needs " << least.width() << " x " << least.height()
                        << ", has " << w->width() << " x " << w->height();
                }
            }
        }
        QApplication::removeTranslator(&chinese);
    }
    cfg->SetSaveMode(saveMode);
    cfg->SetImgSaveMode(captureMode);
}

TEST_F(OptionsFixture, OneSizeAndOneButtonPlaceForEveryPageAndArrangement) { ExpectOneSizeAndOneButtonPlace(); }

// The same in the font the program itself sets at start (main's InitializeFont), not only in the
// test's: as built, with no "segoeui.ttf" beside the program, the family "Fangsong Ti" at Qt's
// default size; as shipped, the file's family at 13 points, here with DejaVu Sans (wider than
// Segoe UI) standing in for the file.
TEST_F(OptionsFixture, OneSizeAndOneButtonPlaceInTheProgramsApplicationFont) {
    const QFont before = QApplication::font();
    const QString file = QCoreApplication::applicationDirPath() + "/segoeui.ttf";
    QFile::remove(file);
    InitializeFont();
    ASSERT_EQ(QApplication::font().family(), "Fangsong Ti");
    {
        SCOPED_TRACE("no font file: Fangsong Ti");
        ExpectOneSizeAndOneButtonPlace();
    }
    ASSERT_TRUE(QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", file));
    InitializeFont();
    QFile::remove(file);
    ASSERT_EQ(QApplication::font().family(), "DejaVu Sans");
    ASSERT_EQ(QApplication::font().pointSize(), 13);
    {
        SCOPED_TRACE("the font file beside the program, at 13 points");
        ExpectOneSizeAndOneButtonPlace();
    }
    QApplication::setFont(before);
}

// The pages' texts take their family, "Segoe UI", from their style sheets, not from the
// application font: the one size holds as well with a wider font standing in for that family.
TEST_F(OptionsFixture, OneSizeAndOneButtonPlaceWithAWiderFontForThePagesFamily) {
    const QFont pages("Segoe UI", 10);
    const int before = QFontMetrics(pages).horizontalAdvance("Continuous Capturing");
    QFont::insertSubstitution("Segoe UI", "DejaVu Sans Mono");
    QFontDatabase::removeAllApplicationFonts();  // also forgets the fonts matched so far
    const int wider = QFontMetrics(QFont("Segoe UI", 10)).horizontalAdvance("Continuous Capturing");
    {
        SCOPED_TRACE("DejaVu Sans Mono for Segoe UI");
        EXPECT_GT(wider, before) << QFontInfo(QFont("Segoe UI", 10)).family().toStdString();
        ExpectOneSizeAndOneButtonPlace();
    }
    QFont::removeSubstitutions("Segoe UI");
    QFontDatabase::removeAllApplicationFonts();
}

// A number typed beyond the range of a box of the Recording, Network and Buffer pages is kept at
// the end of the range, and the message log says once, under the label the user reads beside the
// box and in the language shown, what the box now holds instead of what was typed: nothing is
// written before OK (the bandwidth goes to a camera at once, which may refuse it). Cancel then
// leaves every setting as it was; OK saves what the boxes hold.
TEST_F(OptionsFixture, TypedNumbersBeyondTheRangeAreHeldAtItsEndAndLoggedUnderTheirLabels) {
    struct Saved {
        int frames, frameStop, time, timeUnit, timeStop, timeStopUnit, saveBuffers, quality, saveMode, captureMode;
        int videoQuality, fps;
        bool customSpeed;
    };
    const Saved saved = {cfg->GetImgSaveSpanFrames(), cfg->GetImgSaveFixedFramesNum(), cfg->GetImgSaveSpanTime(),
                         cfg->GetImgSaveSpanTimeUnit(), cfg->GetImgSaveFixedTimeNum(), cfg->GetImgSaveFixedTimeUnit(),
                         cfg->GetImgSaveBufferSize(), cfg->GetImgQuality(), cfg->GetSaveMode(), cfg->GetImgSaveMode(),
                         cfg->GetVideoQuality(), cfg->GetFixedPlaybackSpeed(), cfg->GetIsEnableFixedPlaybackSpeed()};
    cfg->SetVideoQuality(50);
    cfg->SetFixedPlaybackSpeed(25);
    RegisteredCamera camera;  // closed: its bandwidth control is shown, and no packet delay is written
    cfg->SetImgSaveFormat(1);  // JPG: the image quality is shown
    cfg->SetImgQuality(50);
    cfg->SetSDKBufferSize(10);
    for (int language : {0, 1}) {
        SCOPED_TRACE(language == 1 ? "Chinese" : "English");
        QTranslator chinese;
        if (language == 1) {
            ASSERT_TRUE(chinese.load(QStringLiteral(LM_QM_DIR "/lumo2_en.qm")));
            QApplication::installTranslator(&chinese);
        }
        QOptionsWidget dialog(nullptr, 0);
        ASSERT_TRUE(dialog.InitWidget(false, camera.id(), false, language));
        dialog.show();
        QRecordingCfg* recording = dialog.RecordingPage();
        QNetworkCfg* network = dialog.NetworkPage();
        QBufferCfg* buffers = dialog.BufferPage();
        // The page in front; on the Recording page "Continuous Capturing", "Capture by Frame" or
        // "by Time" with "Stop Capturing after" ticked, the time in minutes and hours.
        auto page = [&](int row) { return [&dialog, row] { dialog.List()->setCurrentRow(row); }; };
        auto byFrame = [&] {
            dialog.List()->setCurrentRow(1);
            recording->CapturingRadio()->click();
            recording->OnRadioSavePicMode(0);
            recording->EnabledImgSaveFixedFramesCtrls(true);
        };
        auto byTime = [&] {
            dialog.List()->setCurrentRow(1);
            recording->CapturingRadio()->click();
            recording->OnRadioSavePicMode(1);
            recording->EnabledImgSaveFixedTimeCtrls(true);
            recording->TimeSpanUnit()->SetCurrentIndexByData(2);
            recording->TimeStopUnit()->SetCurrentIndexByData(3);
        };
        // "Recording" with the video quality and a custom playback speed, which the page never
        // shows on its own: their boxes still log as the others do.
        auto video = [&] {
            dialog.List()->setCurrentRow(1);
            recording->RecordingRadio()->click();
            recording->SetVisibleVideoFormatCtrls(true);
            recording->CustomSpeedRadio()->click();
        };
        struct Case {
            std::function<void()> prepare;
            QWidget* keys;  // where a user's keys go
            std::function<int()> value;
            const char* typed;
            int kept;
            const char* logged[2];  // English, Chinese
        };
        auto spin = [](QSpinBoxEx* box) { return [box] { return box->value(); }; };
        QIntegerParamSetCtrl* quality = recording->ImageQuality();
        QIntegerParamSetCtrl* videoQuality = recording->VideoQuality();
        QIntegerParamSetCtrl* bandwidth = network->BandwidthCtrl();
        const Case cases[] = {
            {byFrame, quality->LineEdit(), [quality] { return quality->GetValue(); }, "150", 100,
             {"Image Quality: set to 100 instead of 150.", "图像质量：已设为 100，而非 150。"}},
            {byFrame, recording->FrameSpanSpin(), spin(recording->FrameSpanSpin()), "99999999999", 10000,
             {"Capture Every … Frame(s): set to 10000 instead of 99999999999.",
              "每隔 … 帧：已设为 10000，而非 99999999999。"}},
            {byFrame, recording->FrameStopSpin(), spin(recording->FrameStopSpin()), "100001", 100000,
             {"Stop Capturing after … Frame(s): set to 100000 instead of 100001.",
              "共抓取 … 帧：已设为 100000，而非 100001。"}},
            {byTime, recording->TimeSpanSpin(), spin(recording->TimeSpanSpin()), "90", 60,
             {"Capture Every … Minute(s): set to 60 instead of 90.", "每隔 … 分钟：已设为 60，而非 90。"}},
            {byTime, recording->TimeStopSpin(), spin(recording->TimeStopSpin()), "0", 1,
             {"Stop Capturing after … Hour(s): set to 1 instead of 0.", "共抓取 … 小时：已设为 1，而非 0。"}},
            {video, videoQuality->LineEdit(), [videoQuality] { return videoQuality->GetValue(); }, "150", 100,
             {"Video Quality: set to 100 instead of 150.", "视频质量：已设为 100，而非 150。"}},
            {video, recording->FpsSpin(), spin(recording->FpsSpin()), "150", 99,
             {"Custom … fps: set to 99 instead of 150.", "自定义 … fps：已设为 99，而非 150。"}},
            {page(2), bandwidth->LineEdit(), [bandwidth] { return bandwidth->GetValue(); }, "5000", 1000,
             {"Bandwidth Control: set to 1000 instead of 5000.", "带宽控制：已设为 1000，而非 5000。"}},
            {page(3), buffers->StreamBuffers(), spin(buffers->StreamBuffers()), "50", 30,
             {"Buffers for Getting Stream: set to 30 instead of 50.", "取流缓存数：已设为 30，而非 50。"}},
            {page(3), buffers->SaveBuffers(), spin(buffers->SaveBuffers()), "500", 200,
             {"Buffers for Capture and Recording: set to 200 instead of 500.",
              "抓图与录像缓存数：已设为 200，而非 500。"}},
            {page(3), buffers->SaveBuffers(), spin(buffers->SaveBuffers()), "12", 12, {"", ""}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.logged[0]);
            c.prepare();
            ASSERT_TRUE(c.keys->isVisible() && c.keys->isEnabled());
            QSignalSpy log(QFunction::Instance(), SIGNAL(SigShowMessage(int, QString, QString)));
            c.keys->setFocus();
            if (auto* box = qobject_cast<QAbstractSpinBox*>(c.keys)) box->selectAll();
            if (auto* edit = qobject_cast<QLineEdit*>(c.keys)) edit->selectAll();
            QTest::keyClicks(c.keys, c.typed);
            QTest::keyClick(c.keys, Qt::Key_Return);
            EXPECT_EQ(c.value(), c.kept);
            QStringList lines;
            for (const QList<QVariant>& r : log) lines << r.at(2).toString();
            EXPECT_EQ(lines.join('\n').toStdString(), c.logged[language]);
        }
        if (language == 0) {
            dialog.OnBtnCancel();
            EXPECT_EQ(cfg->GetImgSaveSpanFrames(), saved.frames);
            EXPECT_EQ(cfg->GetSDKBufferSize(), 10);
            EXPECT_EQ(cfg->GetImgQuality(), 50);
            EXPECT_EQ(cfg->GetVideoQuality(), 50);
            EXPECT_EQ(cfg->GetFixedPlaybackSpeed(), 25);
        } else {
            dialog.OnBtnOK();
            ASSERT_EQ(dialog.result(), int(QDialog::Accepted));
            EXPECT_EQ(cfg->GetImgSaveSpanFrames(), 10000);
            EXPECT_EQ(cfg->GetImgSaveFixedFramesNum(), 100000);
            EXPECT_EQ(cfg->GetImgSaveSpanTime(), 60);
            EXPECT_EQ(cfg->GetImgSaveFixedTimeNum(), 1);
            EXPECT_EQ(cfg->GetSDKBufferSize(), 30);
            EXPECT_EQ(cfg->GetImgSaveBufferSize(), 12);
            EXPECT_EQ(cfg->GetImgQuality(), 100);
            EXPECT_EQ(cfg->GetVideoQuality(), 100);
            EXPECT_EQ(cfg->GetFixedPlaybackSpeed(), 99);
        }
        QApplication::removeTranslator(&chinese);
    }
    cfg->SetImgSaveSpanFrames(saved.frames);
    cfg->SetImgSaveFixedFramesNum(saved.frameStop);
    cfg->SetImgSaveSpanTime(saved.time);
    cfg->SetImgSaveSpanTimeUnit(saved.timeUnit);
    cfg->SetImgSaveFixedTimeNum(saved.timeStop);
    cfg->SetImgSaveFixedTimeUnit(saved.timeStopUnit);
    cfg->SetImgSaveBufferSize(saved.saveBuffers);
    cfg->SetImgQuality(saved.quality);
    cfg->SetSaveMode(saved.saveMode);
    cfg->SetImgSaveMode(saved.captureMode);
    cfg->SetVideoQuality(saved.videoQuality);
    cfg->SetFixedPlaybackSpeed(saved.fps);
    cfg->SetEnableFixedPlaybackSpeeed(saved.customSpeed);
}

// ---- title-bar menus ----

// A user opens a dialog from each of two title-bar menus and closes it: once the pointer is
// elsewhere no title keeps its highlight (the menu held the pointer when it left the title).
TEST(TitleBarMenus, NoTitleStaysHighlightedAfterTheDialogItsEntryOpened) {
    QMainWindowEx window(nullptr);
    QMenuEx setting(nullptr), help(nullptr);
    QStringList seen;
    auto addEntry = [&](QMenuEx& menu, const QString& text) {
        QAction* entry = menu.addAction(text);
        QObject::connect(entry, &QAction::triggered, &window, [&window, text] {
            QMessageBoxDlg box(&window);
            box.SetMsgText("Hint", text, false, 0);
            box.exec(false);
        });
        return entry;
    };
    QAction* option = addEntry(setting, "Option");
    QAction* about = addEntry(help, "About");
    QImageButton* titles[] = {window.AddTitleBarMenu("Setting", &setting), window.AddTitleBarMenu("Help", &help)};
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseMove(&window, QPoint(400, 400));
    const QImage plain = titles[0]->grab().toImage();

    QMenuEx* menus[] = {&setting, &help};
    QAction* entries[] = {option, about};
    for (int i = 0; i < 2; ++i) {
        QMenuEx* menu = menus[i];
        QAction* entry = entries[i];
        // The menu opens on the press and runs until its entry is clicked; the dialog until answered.
        QTimer::singleShot(100, menu, [menu, entry, &seen] {
            AnswerNextModal(&seen);
            const QPoint at = menu->actionGeometry(entry).center();
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
        });
        QTest::mouseMove(titles[i], titles[i]->rect().center());
        QTest::mousePress(titles[i], Qt::LeftButton, Qt::NoModifier, titles[i]->rect().center());
        QTest::qWait(50);
    }
    EXPECT_EQ(seen.filter("Option").size() + seen.filter("About").size(), 2) << seen.join(" | ").toStdString();
    QTest::mouseMove(&window, QPoint(400, 400));
    QTest::qWait(50);
    for (QImageButton* title : titles) {
        EXPECT_FALSE(title->isDown()) << title->text().toStdString();
        EXPECT_FALSE(title->underMouse()) << title->text().toStdString();
    }
    EXPECT_EQ(titles[0]->grab().toImage(), plain) << "Setting is drawn highlighted";
    // A title with the pointer on it is still highlighted.
    QTest::mouseMove(titles[1], titles[1]->rect().center());
    EXPECT_TRUE(titles[1]->underMouse());
}

// ---- single captures ----

// A capture's format is its file name's own extension, whatever the folders above it are called;
// a name without a known extension takes the extension of the type chosen in the save dialog.
TEST(CaptureFileName, TheNamesOwnExtensionOrTheChosenTypesSaysTheFormat) {
    const QString bmp = "Images (*.bmp)", raw = "RawData (*.raw)", jpg = "Images (*.jpg)";
    const struct {
        const char* answer;
        QString filter;
        const char* written;
        QCaptureFileName::Format format;
    } cases[] = {
        {"/data/old.jpg.d/pic.bmp", jpg, "/data/old.jpg.d/pic.bmp", QCaptureFileName::kBmp},
        {"/data/old.raw.d/pic.jpg", bmp, "/data/old.raw.d/pic.jpg", QCaptureFileName::kJpeg},
        {"/data/old.bmp.d/pic.raw", jpg, "/data/old.bmp.d/pic.raw", QCaptureFileName::kRaw},
        {"/data/shot1", jpg, "/data/shot1.jpg", QCaptureFileName::kJpeg},
        {"/data/shot1", raw, "/data/shot1.raw", QCaptureFileName::kRaw},
        {"/data/shot1", bmp, "/data/shot1.bmp", QCaptureFileName::kBmp},
        {"/data/old.jpg.d/shot1", bmp, "/data/old.jpg.d/shot1.bmp", QCaptureFileName::kBmp},
        {"/data/shot.v2", jpg, "/data/shot.v2.jpg", QCaptureFileName::kJpeg},
        {"/data/pic.jpg.old", raw, "/data/pic.jpg.old.raw", QCaptureFileName::kRaw},
        {"/data/.cap4.jpg", bmp, "/data/.cap4.jpg", QCaptureFileName::kJpeg},
        {"/data/shot1", "", "/data/shot1.bmp", QCaptureFileName::kBmp},  // no type reported
        {"/data/shot1", "\u56fe\u50cf (*.jpg)", "/data/shot1.jpg", QCaptureFileName::kJpeg},  // translated
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " with " + c.filter.toStdString());
        const QString written = QCaptureFileName::Completed(c.answer, c.filter);
        EXPECT_EQ(written, QString(c.written));
        EXPECT_EQ(QCaptureFileName::FormatOf(written), c.format);
    }
    EXPECT_EQ(QCaptureFileName::FormatOf("/data/old.jpg.d/pic"), QCaptureFileName::kNone);
}

// A dialog's place on a screen: its own size where the screen's free area has room, never more;
// centred there, never left of or above it (a frameless dialog's title bar and close button).
TEST(ScreenFit, ADialogLiesWithinTheScreensFreeArea) {
    const struct {
        QSize wanted;
        QRect available;
        QRect placed;
    } cases[] = {
        {{920, 700}, {0, 0, 1024, 768}, {52, 34, 920, 700}},
        {{1260, 700}, {0, 0, 1024, 768}, {0, 34, 1024, 700}},
        {{920, 700}, {0, 0, 800, 600}, {0, 0, 800, 600}},
        {{920, 700}, {0, 28, 1280, 996}, {180, 176, 920, 700}},  // a panel along the top
        {{920, 700}, {1280, 0, 1024, 768}, {1332, 34, 920, 700}},  // the second of two screens
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1x%2 on %3x%4+%5+%6")
                         .arg(c.wanted.width()).arg(c.wanted.height()).arg(c.available.width())
                         .arg(c.available.height()).arg(c.available.x()).arg(c.available.y()).toStdString());
        const QRect placed = QScreenFit::Placed(c.wanted, c.available);
        EXPECT_EQ(placed, c.placed);
        EXPECT_TRUE(c.available.contains(placed));
    }
}

// ---- main window geometry ----

TEST(MainWindowGeometry, DesktopSizesFromTheTable) {
    EXPECT_EQ(QLumoMainWindow::InitialGeometry(1280, 800), QRect(QPoint(-11, -10), QPoint(1291, 810)));
    EXPECT_EQ(QLumoMainWindow::InitialGeometry(1280, 800).size(), QSize(1303, 821));
    EXPECT_EQ(QLumoMainWindow::InitialGeometry(1281, 800).left(), -10);
    EXPECT_EQ(QLumoMainWindow::InitialGeometry(1279, 1024), QRect(QPoint(140, 25), QPoint(997, 972)));
}

// ---- tools and library paths ----

TEST(ToolProcess, EndsOnlyTheProcessItStarted) {
    const QString tool = "Lumo_IP_Config";
    const QString path = QLumoToolProcess::ExecutablePath(tool);
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy("/bin/sleep", path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A process of the same executable the client did not start.
    const pid_t other = fork();
    if (other == 0) {
        execl(path.toLocal8Bit().constData(), "Lumo_IP_Config", "30", nullptr);
        _exit(127);
    }
    ASSERT_TRUE(QLumoToolProcess::Start(tool, {"30"}));
    const QList<qint64> pids = QLumoToolProcess::Pids(tool);
    ASSERT_EQ(pids.size(), 1);
    const qint64 started = pids.first();
    EXPECT_TRUE(QLumoToolProcess::RunsExecutable(started, path));
    EXPECT_TRUE(EndToolProcess(tool));
    // The started tool is gone, reaped: no zombie is left behind.
    EXPECT_FALSE(QLumoToolProcess::RunsExecutable(started, path));
    EXPECT_FALSE(QFileInfo::exists(QString("/proc/%1").arg(started))) << "left as a zombie";
    EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0) << "a process the client did not start was ended";
    EXPECT_FALSE(EndToolProcess(tool));  // nothing remembered any more
    ::kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    QFile::remove(path);
}

// A tool runs in the client's folder, in a session of its own (it outlives the client's
// terminal), and once it ends by itself it is reaped and forgotten.
TEST(ToolProcess, StartsInItsOwnSessionInTheProgramsFolderAndIsReapedWhenItEnds) {
    const QString tool = "Lumo_Firmware_Update";
    const QString path = QLumoToolProcess::ExecutablePath(tool);
    const QString out = QCoreApplication::applicationDirPath() + "/tool-start.txt";
    QFile::remove(path);
    QFile::remove(out);
    ASSERT_TRUE(QFile::copy("/bin/sh", path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString was = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QDir::temp().absolutePath()));  // not the client's folder
    const bool started = QLumoToolProcess::Start(tool, {"-c", "pwd > tool-start.txt; sleep 0.5"});
    QDir::setCurrent(was);
    ASSERT_TRUE(started);
    const QList<qint64> pids = QLumoToolProcess::Pids(tool);
    ASSERT_EQ(pids.size(), 1);
    EXPECT_EQ(getsid(pid_t(pids.first())), pid_t(pids.first())) << "not a session of its own";
    for (int i = 0; i < 500 && !QLumoToolProcess::Pids(tool).isEmpty(); ++i) QTest::qWait(20);
    EXPECT_TRUE(QLumoToolProcess::Pids(tool).isEmpty()) << "not reaped";
    EXPECT_FALSE(QFileInfo::exists(QString("/proc/%1").arg(pids.first()))) << "left as a zombie";
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(file.readAll()).trimmed(),
              QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
    file.close();
    QFile::remove(out);
    QFile::remove(path);
}

// Puts a copy of a system program under a tool's name beside the test program.
QString StandInTool(const QString& tool, const char* program) {
    const QString path = QLumoToolProcess::ExecutablePath(tool);
    QFile::remove(path);
    if (!QFile::copy(program, path)) return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The state letter /proc gives a process ('R', 'S', 'Z' ...) while it is a child of this one;
// 0 once it is gone (reaped) or is no child of this process.
char StateAsOurChild(qint64 pid) {
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = file.readAll();
    // "pid (name) state ppid ...": the name may hold blanks, so the fields are read after its ')'.
    const int close = stat.lastIndexOf(')');
    if (close < 0) return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 2 || fields[1].toLongLong() != getpid()) return 0;
    return fields[0].isEmpty() ? 0 : fields[0].at(0);
}

// A field of /proc/<pid>/status read as a hexadecimal mask ("SigBlk", "SigIgn"); -1 when missing.
long long StatusMask(qint64 pid, const QByteArray& field) {
    QFile file(QString("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field + ":")) {
            bool ok = false;
            const long long mask = line.mid(field.size() + 1).trimmed().toLongLong(&ok, 16);
            return ok ? mask : -1;
        }
    return -1;
}

// A tool the user closes leaves no defunct process behind the client, with nothing more asked of
// the client: no further tool started, no list of tools read. The tool waits for a file before it
// ends, so it is certainly still running when its id is taken. A child that another part of the
// client started (as QProcess does) and that has ended is left for its owner to reap: it has
// ended, unreaped, before the tool starts and stays so while the tool runs and ends, so that a
// reaper that takes any ended child takes it, whenever it looks and in whichever order the
// kernel hands out ended children (the older first).
TEST(ToolProcess, AToolThatEndsByItselfLeavesNoDefunctChild) {
    const QString tool = "Lumo_Firmware_Update";
    const QString path = StandInTool(tool, "/bin/sh");
    ASSERT_FALSE(path.isEmpty());
    const QString go = QCoreApplication::applicationDirPath() + "/tool-go";
    QFile::remove(go);
    const pid_t others = fork();
    if (others == 0) _exit(7);
    ASSERT_GT(others, 0);
    siginfo_t ended = {};
    ASSERT_EQ(waitid(P_PID, id_t(others), &ended, WEXITED | WNOWAIT), 0);  // ended, left unreaped
    ASSERT_TRUE(QLumoToolProcess::Start(tool, {"-c", "while [ ! -e tool-go ]; do sleep 0.05; done"}));
    const QList<qint64> pids = QLumoToolProcess::Pids(tool);
    ASSERT_EQ(pids.size(), 1);
    const qint64 pid = pids.first();
    EXPECT_NE(StateAsOurChild(pid), 0) << "not running as the client's child";
    {
        QFile file(go);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A generous deadline: this is no measure of speed, only of whether it happens at all.
    QElapsedTimer waited;
    waited.start();
    char state = StateAsOurChild(pid);
    while (state != 0 && waited.elapsed() < 30000) {
        QThread::msleep(20);
        state = StateAsOurChild(pid);
    }
    EXPECT_EQ(state, 0) << "the tool is still the client's child in state " << state;
    EXPECT_TRUE(QLumoToolProcess::Pids(tool).isEmpty());
    int status = 0;
    EXPECT_EQ(waitpid(others, &status, 0), others) << "another part's child was reaped";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    QFile::remove(go);
    QFile::remove(path);
}

// A descriptor of the client that is not closed on exec (a file, a socket, a camera's device)
// does not reach a tool: the tool holds only its standard input, output and error.
TEST(ToolProcess, TheClientsDescriptorsDoNotReachTheTool) {
    const QString tool = "Lumo_IP_Config";
    const QString path = StandInTool(tool, "/bin/sleep");
    ASSERT_FALSE(path.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString marker = dir.path() + "/client-descriptor";
    const int fd = ::open(QFile::encodeName(marker).constData(), O_RDWR | O_CREAT, 0600);  // no O_CLOEXEC
    ASSERT_GE(fd, 0);
    const int high = fcntl(fd, F_DUPFD, 200);  // and one far up
    ASSERT_GE(high, 200);
    const bool started = QLumoToolProcess::Start(tool, {"30"});
    ::close(high);
    ::close(fd);
    ASSERT_TRUE(started);
    const QList<qint64> pids = QLumoToolProcess::Pids(tool);
    ASSERT_EQ(pids.size(), 1);
    // posix_spawn returns once the tool's program runs, but its loader may still hold a file of
    // its own for a moment; one of the client's would stay for the tool's whole sleep.
    QStringList held;
    const QDir fds(QString("/proc/%1/fd").arg(pids.first()));
    QElapsedTimer waited;
    waited.start();
    do {
        if (!held.isEmpty()) QThread::msleep(20);
        held.clear();
        for (const QString& name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
            if (name.toInt() > 2) held << name + " -> " + QFileInfo(fds.filePath(name)).symLinkTarget();
    } while (!held.isEmpty() && waited.elapsed() < 10000);
    EXPECT_TRUE(held.isEmpty()) << held.join(", ").toStdString();
    EXPECT_TRUE(fds.exists());
    EXPECT_TRUE(EndToolProcess(tool));
    QFile::remove(path);
}

// A tool starts with no signal blocked and none ignored, whatever the thread that starts it
// blocks or the client ignores.
TEST(ToolProcess, StartsWithNoSignalBlockedOrIgnored) {
    const QString tool = "Lumo_IP_Config";
    const QString path = StandInTool(tool, "/bin/sleep");
    ASSERT_FALSE(path.isEmpty());
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    struct sigaction ignore = {}, was = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR2, &ignore, &was), 0);
    const bool started = QLumoToolProcess::Start(tool, {"30"});
    sigaction(SIGUSR2, &was, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(started);
    const QList<qint64> pids = QLumoToolProcess::Pids(tool);
    ASSERT_EQ(pids.size(), 1);
    EXPECT_EQ(StatusMask(pids.first(), "SigBlk"), 0);
    // Of the signals a program handles (1 to 31) none is ignored. glibc's posix_spawn leaves its
    // own two internal signals (32 and 33) ignored in whatever it starts; no caller can change that.
    const long long ignored = StatusMask(pids.first(), "SigIgn");
    EXPECT_EQ(ignored & ((1LL << 31) - 1), 0) << std::hex << ignored;
    EXPECT_TRUE(EndToolProcess(tool));
    QFile::remove(path);
}

// A tool starts with the client's environment as it is then (its display, home, language and
// what the client set since it started), not an empty or a stale one.
TEST(ToolProcess, GetsTheClientsEnvironment) {
    const QString tool = "Lumo_IP_Config";
    const QString path = StandInTool(tool, "/bin/sleep");
    ASSERT_FALSE(path.isEmpty());
    qputenv("LM_TOOL_ENVIRONMENT_MARK", "set by the client = after its start");
    QSet<QByteArray> client;
    for (char** e = environ; *e; ++e) client.insert(QByteArray(*e));
    const bool started = QLumoToolProcess::Start(tool, {"30"});
    qunsetenv("LM_TOOL_ENVIRONMENT_MARK");
    ASSERT_TRUE(started);
    const QList<qint64> pids = QLumoToolProcess::Pids(tool);
    ASSERT_EQ(pids.size(), 1);
    // The kernel shows a new program's environment a moment after posix_spawn has returned:
    // once the tool sleeps, its start is long done.
    QElapsedTimer waited;
    waited.start();
    while (StateAsOurChild(pids.first()) != 'S' && waited.elapsed() < 30000) QThread::msleep(10);
    ASSERT_EQ(StateAsOurChild(pids.first()), 'S');
    QFile file(QString("/proc/%1/environ").arg(pids.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QSet<QByteArray> seen;
    for (const QByteArray& entry : file.readAll().split('\0'))
        if (!entry.isEmpty()) seen.insert(entry);
    EXPECT_TRUE(seen.contains("LM_TOOL_ENVIRONMENT_MARK=set by the client = after its start"));
    EXPECT_TRUE(seen == client) << "the tool has " << seen.size() << " variables, the client " << client.size();
    EXPECT_TRUE(EndToolProcess(tool));
    QFile::remove(path);
}

TEST(ToolProcess, AStartThatFailsIsNotRemembered) {
    EXPECT_FALSE(QLumoToolProcess::Start("Lumo_Firmware_Update_missing", {"ENG"}));
    EXPECT_TRUE(QLumoToolProcess::Pids("Lumo_Firmware_Update_missing").isEmpty());
}

TEST(Startup, ApplicationFontFromTheFileBesideTheProgram) {
    const QFont before = QApplication::font();
    const QString file = QCoreApplication::applicationDirPath() + "/segoeui.ttf";
    QFile::remove(file);
    InitializeFont();
    EXPECT_EQ(QApplication::font().family(), "Fangsong Ti");
    const QString dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (QFile::copy(dejavu, file)) {
        InitializeFont();
        EXPECT_EQ(QApplication::font().family(), "DejaVu Sans");
        EXPECT_EQ(QApplication::font().pointSize(), 13);
        QFile::remove(file);
    }
    QApplication::setFont(before);
}

TEST(Startup, LibraryPathsAreAbsoluteAndHoldTheApplicationDirectory) {
    QCoreApplication::addLibraryPath("plugins");
    InitializeCodec();
    const QStringList paths = QCoreApplication::libraryPaths();
    EXPECT_TRUE(paths.contains(QCoreApplication::applicationDirPath()));
    for (const QString& p : paths) EXPECT_TRUE(QDir::isAbsolutePath(p)) << p.toStdString();
}

TEST(Startup, RelativePluginPathsFromTheEnvironmentAreDropped) {
    qputenv("QT_PLUGIN_PATH", "plugins:/opt/qt/plugins:./more");
    qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", "platforms");
    SanitizePluginEnvironment();
    EXPECT_EQ(qgetenv("QT_PLUGIN_PATH"), "/opt/qt/plugins");
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM_PLUGIN_PATH"));
    qputenv("QT_PLUGIN_PATH", "./only");
    SanitizePluginEnvironment();
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_PLUGIN_PATH"));
}

}  // namespace

::testing::Environment* const g_app = ::testing::AddGlobalTestEnvironment(new QtTestApp);
