// Every text of the client fits its room with simulated GigE cameras listed and open, in English
// and in Chinese from the shipped catalogs: the Device dock listing cameras with long names, the
// Feature dock with an open camera's features (every category expanded at the Guru level, a
// feature's description shown, each page of the tree scrolled into view) for the simulator's own
// description and for a real one written by another project, the dock at its own width holding
// names and values without scrolling sideways, the Features dialog's pages as the open camera
// fills them (its page list in one place on every page), and the live view's status bar with
// every item chosen and filled by a running camera, with and without its item chooser open.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QScrollBar>
#include <QSettings>
#include <QTextEdit>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ClientTextFit.h"
#include "LumoStartup.h"
#include "PrivateNetwork.h"
#include "QCamera.h"
#include "QCameraRef.h"
#include "QCheckBoxEx.h"
#include "QClassifiedFeaturesWidget.h"
#include "QDevListWidget.h"
#include "QDockWidgetEx.h"
#include "QFeaturesWidget.h"
#include "QGetFeaturesThread.h"
#include "QLumoCentralWindow.h"
#include "QLumoMainWindow.h"
#include "QLumoToolBar.h"
#include "QPrevStatusBar.h"
#include "QPreviewWidget.h"
#include "QPropertyComboBox.h"
#include "QRenderWidget.h"
#include "QStatusItemSelectWidget.h"
#include "QTreeWidgetEx.h"
#include "QTreeWidgetItemEx.h"
#include "TextFitCameras.h"
#include "TextFitTest.h"
#include "netns/ThreadInNamespace.h"

using namespace textfit;

namespace {

const std::string kOwnSerial = TextFitCameras::Serial(0);
const std::string kFixtureSerial = TextFitCameras::Serial(1);
// A description written by another project: display names of up to 31 characters. The folder
// may be named in the environment (a checkout elsewhere than beside the fixtures).
QString Fixture() {
    const QString folder = qEnvironmentVariable("LM_GENICAM_FIXTURES", QStringLiteral(LM_GENICAM_FIXTURES));
    return folder + QStringLiteral("/tlsimu-plain.xml");
}

// Simulated cameras that fill their name fields: one serving its own description and streaming;
// one serving the fixture's description (when the fixture is there).
std::unique_ptr<TextFitCameras> StartCameras() {
    return std::make_unique<TextFitCameras>(2, [](unsigned k, lm::gigesim::CameraOptions& o) {
        o.width = 640;
        o.height = 480;
        o.frameRate = 25;
        if (k == 0) return true;
        if (!QFile::exists(Fixture())) return false;
        o.descriptionFile = Fixture().toStdString();
        return true;
    });
}
bool HasFixture(const TextFitCameras& cameras) { return cameras.Count() == 2; }

// Dialogs nobody expects during the walk are noted and closed; the features' loading box, which
// the tree's reading runs modally, is left to its reader.
class UnexpectedDialogs {
public:
    UnexpectedDialogs() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || d->inherits("QLoadingDlg")) return;
            QStringList texts;
            for (QLabel* l : d->findChildren<QLabel*>())
                if (!l->text().isEmpty()) texts << l->text();
            seen << QStringLiteral("%1: %2").arg(d->metaObject()->className(), texts.join(" | "));
            d->done(0);
        });
        timer_.start(50);
    }
    QStringList seen;

private:
    QTimer timer_;
};

class ClientCameraTextFit : public ClientWalk {
public:
    ClientCameraTextFit(int language, const TextFitCameras& cameras) : ClientWalk(language), cameras_(cameras) {}

    void Run() {
        // The client's sockets and threads live in the bed's host namespace.
        lm::netns::ThreadInNamespace inHost(cameras_.Host());
        ASSERT_TRUE(inHost.ok());
        OpenWindow();
        if (::testing::Test::HasFatalFailure()) return;
        features_ = qobject_cast<QFeaturesWidget*>(central_->Dock(1)->widget());
        ASSERT_NE(features_, nullptr);

        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return CameraItem(kOwnSerial) && (!HasFixture(cameras_) || CameraItem(kFixtureSerial));
            },
            30000))
            << Where("the cameras are not listed").toStdString();
        central_->Dock(0)->raise();
        ExpectTextsFit(window_.get(), Where("Device dock with cameras listed"), kClientOptions);

        const long own = Connect(kOwnSerial);
        ASSERT_GE(own, 0);
        central_->Dock(0)->raise();
        ExpectTextsFit(window_.get(), Where("Device dock with a camera connected"), kClientOptions);
        FeatureDock("Feature dock, simulator's description");
        FeaturesDialog(own);
        StatusBar(own);
        Disconnect(own);
        if (HasFixture(cameras_)) {
            const long fixture = Connect(kFixtureSerial);
            ASSERT_GE(fixture, 0);
            FeatureDock("Feature dock, " + QFileInfo(Fixture()).fileName());
            Disconnect(fixture);
        }
        EXPECT_TRUE(dialogs_.seen.isEmpty()) << dialogs_.seen.join("\n").toStdString();
    }

private:
    QTreeWidgetItem* CameraItem(const std::string& serial) const {
        auto* tree = central_->DeviceList()->findChild<QTreeWidget*>();
        if (!tree) return nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toSize().width() == 5 && (*it)->text(0).contains(QString::fromStdString(serial)))
                return *it;
        return nullptr;
    }

    static bool Connected(long id) {
        QCameraRef camera(id);
        return camera && camera->IsConnect();
    }

    void ClickTool(int id) {
        QAbstractButton* b = central_->ToolBar()->button(id);
        ASSERT_TRUE(b && b->isEnabled()) << "tool-bar button " << id;
        QTest::qWait(250);  // the button takes no click for a moment after the last one
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Selects the camera in the Device dock and connects it; its id, or -1.
    long Connect(const std::string& serial) {
        QTreeWidgetItem* item = CameraItem(serial);
        if (!item) return -1;
        item->treeWidget()->setCurrentItem(item);
        const long id = item->data(0, Qt::UserRole).toSize().height();
        ClickTool(21);
        if (!QTest::qWaitFor([&] { return Connected(id); }, 20000)) {
            ADD_FAILURE() << Where("camera did not connect").toStdString();
            return -1;
        }
        return id;
    }

    void Disconnect(long id) {
        ClickTool(21);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Connected(id); }, 20000));
    }

    // Waits until the tree has read every feature and nothing more is queued.
    void WaitForFeatures() {
        QGetFeaturesThread* reader = features_->FeaturesReader();
        for (int quiet = 0; quiet < 3;) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !reader->isRunning(); }, 60000)) << "features are not read";
            QTest::qWait(100);
            quiet = reader->isRunning() ? 0 : quiet + 1;
        }
    }

    // The Feature dock in front, every feature shown and every category open, the description of
    // the feature with the longest name in the pane; each page of the tree is looked at. The dock
    // takes the width the tree asks for: names and values show without scrolling sideways.
    void FeatureDock(const QString& what) {
        central_->Dock(1)->show();
        central_->Dock(1)->raise();
        ASSERT_TRUE(features_->RootItem()) << Where(what).toStdString();
        WaitForFeatures();
        QPropertyComboBox* level = features_->UserLevelCombo();
        level->setCurrentIndex(level->findData(0));  // Guru
        QTreeWidgetEx* tree = features_->FeatureTree();
        tree->expandAll();
        WaitForFeatures();
        QTreeWidgetItemEx* longest = nullptr;
        for (QTreeWidgetItemEx* item : features_->FeatureItems())
            if (!item->isHidden() && (!longest || item->text(0).size() > longest->text(0).size())) longest = item;
        ASSERT_NE(longest, nullptr) << Where(what).toStdString();
        tree->setCurrentItem(longest, 0);
        emit tree->itemClicked(longest, 0);
        EXPECT_FALSE(features_->DescriptionPane()->toPlainText().isEmpty()) << Where(what).toStdString();
        Settle();
        EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0)
            << Where(what + ": the tree scrolls sideways").toStdString() << ", columns " << tree->columnWidth(0)
            << " + " << tree->columnWidth(1) << " in " << tree->viewport()->width();
        QScrollBar* bar = tree->verticalScrollBar();
        int page = 0;
        for (int at = bar->minimum();; at += bar->pageStep()) {
            bar->setValue(std::min(at, bar->maximum()));
            ExpectTextsFit(window_.get(), Where(QStringLiteral("%1, page %2").arg(what).arg(++page)), kClientOptions);
            if (at >= bar->maximum()) break;
        }
    }

    // The Features dialog on the open camera: each page as the camera fills it, there and back
    // again; the page list keeps its place whichever page is shown.
    void FeaturesDialog(long id) {
        QClassifiedFeaturesWidget dialog(nullptr);
        ASSERT_TRUE(dialog.InitWidget());
        dialog.SetCurCamera(id);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QListWidget* list = dialog.PageList();
        QRect first;
        const int pages = list->count();
        for (int step = 0; step < 2 * pages - 1; ++step) {
            const int row = step < pages ? step : 2 * pages - 2 - step;
            list->setCurrentRow(row);
            // A page reads its camera when it comes to the front, the list locked meanwhile.
            EXPECT_TRUE(QTest::qWaitFor([&] { return list->isEnabled(); }, 20000)) << Where("Features").toStdString();
            const QString where = Where(QStringLiteral("Features with a camera, page %1").arg(row));
            ExpectTextsFit(&dialog, where, kPageOptions);
            if (step == 0) first = list->geometry();
            EXPECT_EQ(list->geometry(), first) << where.toStdString() << ": the page list moves, width "
                                               << first.width() << " on the first page, " << list->width() << " here";
        }
        dialog.close();
    }

    // Live view with every status item chosen: the items as the running camera fills them, the
    // pointer's place and colour included, with the chooser open and closed.
    void StatusBar(long id) {
        ClickTool(22);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QCameraRef camera(id);
                return camera && camera->IsHaveFrameData() && camera->GetRecvFrameNum() > 5;
            },
            20000))
            << Where("no frames in live view").toStdString();
        QRenderWidget* pane = central_->RenderWidget();
        QStatusItemSelectWidget* chooser = pane->Chooser();
        ASSERT_TRUE(chooser->isHidden());
        QMetaObject::invokeMethod(pane, "OnItemSelectBtnPressed", Qt::DirectConnection, Q_ARG(int, 0));
        QCheckBoxEx* all = chooser->Box(QStatusItemSelectWidget::kBoxCount - 1);
        if (!all->isChecked()) all->click();
        ASSERT_TRUE(all->isChecked());
        const QPoint middle = pane->Preview()->rect().center();
        QMetaObject::invokeMethod(pane, "OnPreviewWidgetMouseMove", Qt::DirectConnection, Q_ARG(QPoint, middle));
        // A statistics tick fills the items.
        QStatusLabel* images = pane->StatusBar()->Item(2);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !images->text().contains(QLatin1String("--")); }, 10000))
            << Where("no statistics in the status bar").toStdString();
        ExpectStatusItemsInBar(pane->StatusBar(), Where("live view"));
        ExpectTextsFit(window_.get(), Where("live view, every status item, chooser open"), kClientOptions);
        QMetaObject::invokeMethod(pane, "OnItemSelectBtnPressed", Qt::DirectConnection, Q_ARG(int, 0));
        ExpectTextsFit(window_.get(), Where("live view, every status item"), kClientOptions);
        ClickTool(22);
    }

    const TextFitCameras& cameras_;
    UnexpectedDialogs dialogs_;
    QFeaturesWidget* features_ = nullptr;
};

TEST(TextFit, ClientWithCamerasInBothLanguages) {
    FW_REQUIRE_PRIVATE_NETWORK();
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    const std::unique_ptr<TextFitCameras> started = StartCameras();
    const TextFitCameras& cameras = *started;
    ASSERT_TRUE(cameras.Ok()) << cameras.Error();
    if (!HasFixture(cameras))
        std::cout << "[   NOTE   ] " << Fixture().toStdString()
                  << " is not there: the Feature dock is walked with the simulator's description only\n";
    for (int language : {0, 1}) {
        ClientCameraTextFit client(language, cameras);
        client.Run();
    }
}

}  // namespace
