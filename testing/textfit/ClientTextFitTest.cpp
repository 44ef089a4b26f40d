// Every text of the client fits its room, in English and in Chinese from the shipped catalogs:
// the main window with its docks (the Embedded Information dock also with every value at ten
// digits), tool bar, log and the live view's status bar with every item on and its chooser open,
// every dialog its menus open (Options with all its pages and their states, the Buffer page's
// boxes at their largest, About, the user manual's and capture notice's messages naming long
// paths, Add Remote Camera, file access, the Features dialog's seven pages, Image Display and
// ROI/Bandwidth also as a large camera fills them), the force-IP dialog, the message, hint and
// toast dialogs and the exit question; the Recording page's saving path stays put between
// recording and capturing, and its rows above the capture rules whichever rule is chosen; the
// Features dialog's page list keeps one place on every page. No camera is listed here; the walk
// with cameras is in its own test.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "ClientTextFit.h"
#include "LumoStartup.h"
#include "PrivateNetwork.h"
#include "QBufferCfg.h"
#include "QClassifiedFeaturesWidget.h"
#include "QComboBoxEx.h"
#include "QDevListWidget.h"
#include "QDockWidgetEx.h"
#include "QEmbededdedImgInfoWidget.h"
#include "QFolderSelectWidget.h"
#include "QForceIPWidget.h"
#include "QFunction.h"
#include "QHintAdjustDlg.h"
#include "QImageDisplayWidget.h"
#include "QKitStyle.h"
#include "QKitSystem.h"
#include "QLineEditEx.h"
#include "QLumoCentralWindow.h"
#include "QLumoMainWindow.h"
#include "QOptionsWidget.h"
#include "QPrevStatusBar.h"
#include "QPropertyComboBox.h"
#include "QPushButtonExColor.h"
#include "QROISettingWidget.h"
#include "QRadioButtonEx.h"
#include "QRecordingCfg.h"
#include "QRenderWidget.h"
#include "QTreeWidgetEx.h"
#include "QSpinBoxEx.h"
#include "RegisteredCamera.h"
#include "TextFitTest.h"

using namespace textfit;

namespace {

QString Tr(const char* context, const char* text) { return QCoreApplication::translate(context, text); }

class ClientTextFit : public ClientWalk {
public:
    using ClientWalk::ClientWalk;

    void Run() {
        OpenWindow();
        if (::testing::Test::HasFatalFailure()) return;
        MainWindow();
        Options();
        MenuDialogs();
        FeaturesDialog();
        ForceIpDialog();
        Messages();
        ExitQuestion();
    }

private:
    void MainWindow() {
        QFunction* hub = QFunction::Instance();
        hub->InsertMessageLog(MESSAGE_LOG_MESSAGE, "Lumo", Tr("QLumoCentralWindow", "Failed to open the Option window."));
        hub->InsertMessageLog(MESSAGE_LOG_WARNING, "Lumo", "GigE camera 1 connected.");
        hub->InsertMessageLog(MESSAGE_LOG_CRITICAL, "Lumo", Tr("QLumoCentralWindow", "Recording failed."));
        // Each dock in front in turn (some share a place as tabs).
        for (int i = 0; i < 4; ++i) {
            QDockWidgetEx* dock = central_->Dock(i);
            ASSERT_NE(dock, nullptr);
            dock->show();
            dock->raise();
            ExpectTextsFit(window_.get(), Where("main window, dock " + dock->windowTitle()), kClientOptions);
        }
        // The embedded information as a frame fills it in, every number at ten digits.
        auto* embedded = qobject_cast<QEmbededdedImgInfoWidget*>(central_->Dock(3)->widget());
        ASSERT_NE(embedded, nullptr);
        _EMBEDDED_IMAGE_INFO_ info;
        for (uint32_t* field : {&info.nTimeStampSecondCount, &info.nTimeStampCycleCount, &info.nTimeStampCycleOffset,
                                &info.nBrightness, &info.nWbRed, &info.nWbGreen, &info.nWbBlue, &info.nFrameNumber,
                                &info.nTriggerCount, &info.nRoiOffsetX, &info.nRoiOffsetY, &info.nRoiWidth, &info.nRoiHeight})
            *field = 4294967295u;
        info.fGain = 4294967296.0f;
        info.fExposure = 1e9f;
        info.fExposureFactor = 4.0f;
        info.nAlarmInput = 0x55;
        info.nAlarmOutput = 0xAA;
        const QStringList values = QEmbededdedImgInfoWidget::FormatValues(0x1FF, info);
        for (int k = 0; k < QEmbededdedImgInfoWidget::kRowCount; ++k)
            embedded->Tree()->topLevelItem(k)->child(0)->setText(0, values.at(k));
        ExpectTextsFit(window_.get(), Where("main window, embedded information filled in"), kClientOptions);

        // The live view's status bar with every item on (their texts as no camera fills them), and
        // their chooser.
        QRenderWidget* render = central_->RenderWidget();
        render->StatusBar()->UpdateStatsBar(true);
        render->StatusBar()->SetStatusBarVisible(QPrevStatusBar::kAllItems, true);
        QMetaObject::invokeMethod(render, "OnItemSelectBtnPressed", Qt::DirectConnection, Q_ARG(int, 0));
        ExpectStatusItemsInBar(render->StatusBar(), Where("main window"));
        ExpectTextsFit(window_.get(), Where("main window, status bar and its chooser"), kClientOptions);
        QMetaObject::invokeMethod(render, "OnItemSelectBtnPressed", Qt::DirectConnection, Q_ARG(int, 0));
        render->StatusBar()->UpdateStatsBar(false);
    }

    void OptionsPages(QOptionsWidget& options, const QString& state) {
        for (int row = 0; row < options.List()->count(); ++row) {
            options.List()->setCurrentRow(row);
            ExpectTextsFit(&options, Where(QStringLiteral("Options, page %1%2").arg(row).arg(state)), kPageOptions);
        }
    }

    void Options() {
        RegisteredCamera camera;  // the Network page shows its bandwidth controls for it
        QOptionsWidget options(window_.get(), 0);
        ASSERT_TRUE(options.InitWidget(false, camera.id(), false, language_));
        options.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
        QRecordingCfg* recording = options.RecordingPage();
        recording->RecordingRadio()->click();
        OptionsPages(options, ", recording video");
        SavingPathStays(options);
        // The Buffer page's boxes at their largest.
        QBufferCfg* buffers = options.BufferPage();
        for (QSpinBoxEx* box : {buffers->StreamBuffers(), buffers->SaveBuffers()}) box->setValue(box->maximum());
        options.List()->setCurrentRow(3);
        ExpectTextsFit(&options, Where("Options, Buffer page, largest values"), kPageOptions);
        recording->CapturingRadio()->click();
        options.List()->setCurrentRow(1);
        ExpectTextsFit(&options, Where("Options, Recording page, capturing"), kPageOptions);
        // The saving path, a field of its own, shows from its start and whole.
        QLineEdit* path = recording->Folder()->Edit();
        EXPECT_EQ(path->cursorPosition(), 0) << Where("saving path").toStdString();
        EXPECT_GE(path->width(), path->minimumWidth()) << Where("saving path").toStdString();
        // The field asks for the path's whole width up to half the screen; a longer path (a deep
        // build folder) is one hover away.
        const int most = QGuiApplication::primaryScreen()->availableGeometry().width() / 2;
        if (path->minimumWidth() < most)
            EXPECT_GE(path->minimumWidth(), path->fontMetrics().horizontalAdvance(path->text()))
                << Where("saving path").toStdString() << ": " << path->text().toStdString();
        else
            EXPECT_EQ(path->toolTip(), QKitStyle::PlainTip(path->text())) << Where("saving path").toStdString();
        QComboBoxEx* format = recording->PictureFormat();
        format->setCurrentIndex(format->findText("JPG"));
        ExpectTextsFit(&options, Where("Options, Recording page, capturing JPG"), kPageOptions);
        UpperRowsStay(recording);
        // Each capture rule (by frame, by time) with its stop condition on.
        for (QRadioButton* radio : recording->findChildren<QRadioButton*>()) {
            if (!radio->isVisible() || radio == recording->CapturingRadio() || radio == recording->RecordingRadio())
                continue;
            radio->click();
            for (QCheckBox* stop : recording->findChildren<QCheckBox*>())
                if (stop->isVisible()) stop->setChecked(true);
            ExpectTextsFit(&options, Where("Options, Recording page, capturing, " + radio->text()), kPageOptions);
        }
        options.close();
    }

    // The saving path's row stays where it is between recording and continuous capturing.
    void SavingPathStays(QOptionsWidget& options) {
        QRecordingCfg* page = options.RecordingPage();
        options.List()->setCurrentRow(1);
        RowsAboveStay(page, page->RecordingRadio(), page->CapturingRadio(), page->RecordingRadio(),
                      "the saving path's row moves between recording and capturing");
        page->RecordingRadio()->click();
    }

    // The rows above the capture rules stay where they are whichever rule is chosen.
    void UpperRowsStay(QRecordingCfg* page) {
        RowsAboveStay(page, page->ByFrameRadio(), page->ByFrameRadio(), page->ByTimeRadio(),
                      "a row above the capture rules moves between them");
    }

    // The page's controls above `below` lie where they lay once `first` and then `second` is
    // clicked.
    void RowsAboveStay(QWidget* page, QWidget* below, QAbstractButton* first, QAbstractButton* second,
                       const char* moved) {
        auto above = [&] {
            Settle();
            std::map<QWidget*, QRect> at;
            for (QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (w->isVisible() && w->geometry().bottom() < below->geometry().top()) at[w] = w->geometry();
            return at;
        };
        first->click();
        const std::map<QWidget*, QRect> before = above();
        second->click();
        const std::map<QWidget*, QRect> after = above();
        ASSERT_FALSE(before.empty());
        ASSERT_EQ(before.size(), after.size()) << Where("Recording page").toStdString();
        for (const auto& [w, at] : before) {
            const QRect now = after.at(w);
            EXPECT_TRUE(now == at) << Where(QStringLiteral("Recording page: ") + moved).toStdString() << ", "
                                   << w->metaObject()->className() << " from x " << at.x() << " w " << at.width()
                                   << " to x " << now.x() << " w " << now.width();
        }
    }

    void MenuDialogs() {
        WithModal(Where("About"), [&] { central_->OnActionAboutLumo(); },
                  [&](QDialog* d) { ExpectTextsFit(d, Where("About")); });
        // No manual beside the test program: the message names the path it looked for.
        WithModal(Where("User Manual"), [&] { central_->OnActionUserManual(); },
                  [&](QDialog* d) { ExpectTextsFit(d, Where("User Manual's message")); });
        WithModal(Where("Add Remote Camera"), [&] { central_->OnActionAddRemoteCamera(); },
                  [&](QDialog* d) { ExpectTextsFit(d, Where("Add Remote Camera")); });
        WithModal(Where("File Access"), [&] { central_->OnActionFileAccess(); },
                  [&](QDialog* d) { ExpectTextsFit(d, Where("File Access")); });
    }

    void FeaturesDialog() {
        RegisteredCamera camera;
        QClassifiedFeaturesWidget dialog(nullptr);
        ASSERT_TRUE(dialog.InitWidget());
        dialog.SetCurCamera(camera.id());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QRect list;  // where the page list lies: the same on every page
        for (int row = 0; row < dialog.PageList()->count(); ++row) {
            dialog.PageList()->setCurrentRow(row);
            ExpectTextsFit(&dialog, Where(QStringLiteral("Features, page %1").arg(row)), kPageOptions);
            const QRect now = dialog.PageList()->geometry();
            if (row == 0) list = now;
            EXPECT_EQ(now, list) << Where(QStringLiteral("Features, page %1: the page list moves").arg(row)).toStdString()
                                 << ", width " << list.width() << " on the first page, " << now.width() << " here";
        }
        FeaturePagesFilledIn(dialog);
        dialog.close();
    }

    // The pages as a camera with a large sensor and jumbo packets fills them: the exposure's
    // read-out beside its mode list, the region's boxes and the packet size at four digits.
    void FeaturePagesFilledIn(QClassifiedFeaturesWidget& dialog) {
        // Each page reads its camera when it comes to the front; the values come after.
        dialog.PageList()->setCurrentRow(0);
        Settle();
        QImageDisplayWidget* display = dialog.ImageDisplayPage();
        QPropertyComboBox* mode = display->RowCombo(QImageDisplayWidget::kExposure);
        mode->clear();
        for (const char* entry : {"Off", "Once", "Continuous"}) mode->addItem(entry);
        display->SetVisableExposureCtrls(true);
        display->SetVisableExposureCommbox(true);
        display->UpdateExposure(1000000.0f, 1000000.0f, 15.0f);
        display->UpdateExposureMode(0);
        ExpectTextsFit(&dialog, Where("Features, Image Display filled in"), kPageOptions);
        dialog.PageList()->setCurrentRow(1);
        Settle();
        QROISettingWidget* roi = dialog.RoiPage();
        roi->UpdateROILeft(0, 2032, 0, 16, true);
        roi->UpdateROITop(0, 1528, 0, 8, true);
        roi->UpdateROIWidth(2048, 2048, 16, 16, true);
        roi->UpdateROIHeight(1536, 1536, 8, 8, true);
        roi->UpdatePacketSize(9000, 9000, 576, 4, true);
        roi->UpdatePacketDelay(0, 100000, 0, 1, true);
        ExpectTextsFit(&dialog, Where("Features, ROI/Bandwidth filled in"), kPageOptions);
    }

    void ForceIpDialog() {
        QForceIPWidget dialog(central_->DeviceList(), 2);
        ASSERT_TRUE(dialog.InitWidget());
        dialog.SetCurDeviceIP(0xC0A80164);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ExpectTextsFit(&dialog, Where("Force IP"));
        // The question when no ping can run: the search path holds none while OK is clicked.
        QTemporaryDir noPing;
        ASSERT_TRUE(noPing.isValid());
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", noPing.path().toLocal8Bit());
        dialog.IPEdit()->setText("192.168.1.101");
        WithModal(Where("Force IP, ping cannot run"),
                  [&] {
                      dialog.GetOKBtn()->click();
                      EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.GetOKBtn()->isEnabled(); }, 30000))
                          << "the ping check did not end";
                  },
                  [&](QDialog* d) { ExpectTextsFit(d, Where("Force IP, ping cannot run")); });
        qputenv("PATH", path);
        dialog.close();
    }

    void Messages() {
        const QString data = AppDir() + "/Data";
        // The capture notice's "View" on a folder that is gone.
        WithModal(Where("View"), [&] { QKitSystem::OpenWithDesktop(window_.get(), data); },
                  [&](QDialog* d) { ExpectTextsFit(d, Where("capture notice's View message")); });
        // A short failure, without details.
        WithModal(Where("message"),
                  [&] {
                      QFunction::ShowMessage(window_.get(),
                                             Tr("QDevListWidget", "Please disconnect the camera before deleting it."),
                                             QString(), QString(), 1);
                  },
                  [&](QDialog* d) { ExpectTextsFit(d, Where("message")); });
        // A failure with details, the details shown as well.
        WithModal(Where("message with details"),
                  [&] {
                      QFunction::ShowMessage(window_.get(), Tr("QLumoCentralWindow", "Failed to save the GenIcam file."),
                                             data + "/Camera_GigE_0123456789_20240101.xml", QString(), 1);
                  },
                  [&](QDialog* d) {
                      ExpectTextsFit(d, Where("message with details"));
                      for (QPushButton* b : d->findChildren<QPushButton*>())
                          if (b->isVisible() && b->text() == Tr("QShowMessageDlg", "Show Details")) b->click();
                      ExpectTextsFit(d, Where("message with details open"));
                  });
        // The camera's notices, in the client's own box.
        WithModal(Where("notice"),
                  [&] {
                      central_->OnSigShowMsg(Tr("QLumoCentralWindow", "Hint"),
                                             Tr("QLumoCentralWindow",
                                                "The network speed is less than 1.0 Gbps.\nPlease check the network connection."),
                                             2);
                  },
                  [&](QDialog* d) { ExpectTextsFit(d, Where("camera notice")); });
        // The bandwidth hint, beside the window.
        central_->OnSigShowAdjustMsg(Tr("QLumoCentralWindow", "Hint"),
                                     Tr("QLumoCentralWindow", "The packet loss is too much.Please adjust the bandwidth."));
        ExpectTextsFit(central_->BandwidthHint(), Where("bandwidth hint"));
        central_->BandwidthHint()->hide();
        // The toast after a capture.
        WithModal(Where("capture notice"),
                  [&] { central_->OnSigShowSaveMsg(Tr("QLumoCentralWindow", "Images captured."), data); },
                  [&](QDialog* d) { ExpectTextsFit(d, Where("capture notice")); });
    }

    void ExitQuestion() {
        WithModal(Where("exit question"), [&] { window_->close(); },
                  [&](QDialog* d) { ExpectTextsFit(d, Where("exit question")); }, 1);
    }

};

TEST(TextFit, ClientWindowsInBothLanguages) {
    FW_REQUIRE_PRIVATE_NETWORK();
    for (int language : {0, 1}) {
        ClientTextFit client(language);
        client.Run();
    }
}

}  // namespace
