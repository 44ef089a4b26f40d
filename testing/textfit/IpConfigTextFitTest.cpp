// Every text of the IP configurator fits its room, in English and in Chinese from its shipped
// catalog: the main window with its table header, edit and detail panels, with no camera and
// with simulated GigE cameras listed that fill their name fields (one on DHCP; each chosen in
// turn, the detail panel naming it), the Modify-IP dialog for a listed camera and the message box.
// The title bar shows the window's title.
#include <QCoreApplication>
#include <QPushButton>
#include <QTableWidget>

#include <memory>
#include <string>
#include <vector>

#include "LmResources.h"
#include "MainWidget.h"
#include "PrivateNetwork.h"
#include "ToolStartup.h"
#include "TextFitCameras.h"
#include "TextFitTest.h"
#include "gigesim/Protocol.h"
#include "netns/ThreadInNamespace.h"

using namespace textfit;

namespace {

QString Tr(const char* context, const char* text) { return QCoreApplication::translate(context, text); }

// Waits for the window's look for cameras to end; true once the table has this many rows, asking
// again (a discovery answer may be lost on a busy machine) a few times.
bool WaitForRows(MainWidget& window, int rows) {
    QPushButton* refresh = window.findChild<QPushButton*>(QStringLiteral("refreshButton"));
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("deviceTable"));
    if (!refresh || !table) return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!QTest::qWaitFor([&] { return refresh->isEnabled(); }, 30000)) return false;
        if (table->rowCount() == rows) return true;
        QTest::mouseClick(refresh, Qt::LeftButton);
    }
    return false;
}

TEST(TextFit, IpConfiguratorInBothLanguages) {
    FW_REQUIRE_PRIVATE_NETWORK();
    LmInitResources();
    InitializeFont();
    SetToolTranslationFile(QStringLiteral("lumo_ip_configurator_en.qm"));
    for (int language : {0, 1}) {
        const auto where = [&](const char* what) { return QStringLiteral("[%1] %2").arg(LanguageName(language), what); };
        ASSERT_TRUE(SetLanguageVersion(language) || language == 0);
        MainWidget window;
        ASSERT_TRUE(window.IsInitialised());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The first look for cameras ends (none here) before the window goes.
        QPushButton* refresh = nullptr;
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (b->text() == Tr("MainWidget", "Refresh")) refresh = b;
        ASSERT_NE(refresh, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return refresh->isEnabled(); }, 20000));
        ExpectTextsFit(&window, where("IP configurator"));
        EXPECT_TRUE(TitleBarShows(&window)) << where("IP configurator").toStdString() << ": the title bar does not show \""
                                            << window.windowTitle().toStdString() << "\"";

        WithModal(where("Modify IP"), [&] { window.OnForceIpBtn(); },
                  [&](QDialog* d) { ExpectTextsFit(d, where("Modify IP")); });
        // The save's longest messages.
        for (const char* text :
             {"The IP address, subnet mask and default gateway have been sent, but the camera could not be opened "
              "afterwards: the other settings were not saved.",
              "Whether another device answers at the IP address could not be checked: ping is missing or not allowed "
              "to run. Only the cameras in the list were checked.",
              "The camera did not answer the force IP command. It may have taken the new IP address: the list is "
              "refreshed."}) {
            WithModal(where("message"),
                      [&] { window.OnShowMsg(Tr("QSaveThread", "Error"), Tr("QSaveThread", text)); },
                      [&](QDialog* d) { ExpectTextsFit(d, where("message")); });
        }
    }
    SetLanguageVersion(0);
}

TEST(TextFit, IpConfiguratorWithCamerasInBothLanguages) {
    FW_REQUIRE_PRIVATE_NETWORK();
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    TextFitCameras cameras(2, [](unsigned, lm::gigesim::CameraOptions&) { return true; });
    ASSERT_TRUE(cameras.Ok()) << cameras.Error();
    // The second on DHCP.
    namespace sim = lm::gigesim;
    cameras.Sim(1).writeRegister(sim::kRegIpConfigCurrent, sim::kIpConfigDhcp | sim::kIpConfigLla);
    LmInitResources();
    InitializeFont();
    SetToolTranslationFile(QStringLiteral("lumo_ip_configurator_en.qm"));
    for (int language : {0, 1}) {
        const auto where = [&](const QString& what) {
            return QStringLiteral("[%1] IP configurator, %2").arg(LanguageName(language), what);
        };
        ASSERT_TRUE(SetLanguageVersion(language) || language == 0);
        // The window's look for cameras runs in the bed's host namespace.
        lm::netns::ThreadInNamespace inHost(cameras.Host());
        ASSERT_TRUE(inHost.ok());
        MainWidget window;
        ASSERT_TRUE(window.IsInitialised());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(WaitForRows(window, cameras.Count())) << where("cameras not listed").toStdString();
        auto* table = window.findChild<QTableWidget*>(QStringLiteral("deviceTable"));
        for (int row = 0; row < table->rowCount(); ++row) {
            table->selectRow(row);
            const QString chosen = where(table->item(row, 1)->text() + " chosen");
            ExpectTextsFit(&window, chosen);
            WithModal(chosen + ", Modify IP", [&] { window.OnForceIpBtn(); },
                      [&](QDialog* d) { ExpectTextsFit(d, chosen + ", Modify IP"); });
        }
        // A look for cameras still running ends before the window goes.
        EXPECT_TRUE(WaitForRows(window, cameras.Count()));
    }
    SetLanguageVersion(0);
}

}  // namespace
