// Every text of the firmware updater fits its room, in English and in Chinese from its shipped
// catalog: the main window with its table header and the rows of simulated USB3 cameras that fill
// their name fields, the split-packet dialog and the message box with its details open. The title
// bar shows the window's title.
#include <QCoreApplication>
#include <QPushButton>
#include <QTableWidget>

#include "LmResources.h"
#include "MainWidget.h"
#include "PrivateNetwork.h"
#include "QSplitPacketDialog.h"
#include "SimUsbBus.h"
#include "ToolStartup.h"
#include "TextFitTest.h"

using namespace textfit;

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("MainWidget", text); }

TEST(TextFit, FirmwareUpdaterInBothLanguages) {
    FW_REQUIRE_PRIVATE_NETWORK();
    LmInitResources();
    InitializeFont();
    SetToolTranslationFile(QStringLiteral("lumo_firmware_updater_en.qm"));
    // Long names as cameras may declare them; one camera in use.
    fwtest::SimUsbBus bus;
    bus.AddCamera("K12345678ABCDEFG", 2, fwtest::SimUsbBus::kNoBoardType, "LMC-A5000-20UC-NIR-Extended-Lens",
                  "V2.4.17 Build 20240612 Rev 0042a", "WWWWWWWWWWWWWWWW");
    bus.AddCamera("K12345678ABCDEFH", 3, fwtest::SimUsbBus::kNoBoardType, "LMC-A5000-20UC", "V2.4.17",
                  "Line 3 Station 7")
        ->faults()
        .claimError = -6;
    for (int language : {0, 1}) {
        const auto where = [&](const char* what) { return QStringLiteral("[%1] %2").arg(LanguageName(language), what); };
        ASSERT_TRUE(SetLanguageVersion(language) || language == 0);
        MainWidget window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The first look for cameras ends (none here) before the window goes.
        auto* refresh = window.findChild<QPushButton*>("RefreshButton");
        ASSERT_NE(refresh, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return refresh->isEnabled(); }, 20000));
        auto* table = window.findChild<QTableWidget*>();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rowCount(), 2) << where("updater").toStdString();
        ExpectTextsFit(&window, where("updater"));
        EXPECT_TRUE(TitleBarShows(&window)) << where("updater").toStdString() << ": the title bar does not show \""
                                            << window.windowTitle().toStdString() << "\"";

        WithModal(where("message"),
                  [&] {
                      QMetaObject::invokeMethod(&window, "OnShowMsg", Qt::DirectConnection, Q_ARG(QString, Tr("Warning")),
                                                Q_ARG(QString, Tr("Failed to close the window.")),
                                                Q_ARG(QString, Tr("The camera is upgrading.")));
                  },
                  [&](QDialog* d) {
                      ExpectTextsFit(d, where("message"));
                      for (QPushButton* b : d->findChildren<QPushButton*>())
                          if (b->isVisible() && b->text() == QCoreApplication::translate("QMessageBoxDlg", "Show Details"))
                              b->click();
                      ExpectTextsFit(d, where("message with details open"));
                  });

        QSplitPacketDialog split;
        split.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&split));
        ExpectTextsFit(&split, where("split packet"));
        EXPECT_TRUE(TitleBarShows(&split)) << where("split packet").toStdString();
    }
    SetLanguageVersion(0);
}

}  // namespace
