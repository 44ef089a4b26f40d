// Every text of the IP configurator fits its room, in English and in Chinese from its shipped
// catalog: the main window with its table header, edit and detail panels, the Modify-IP dialog and
// the message box. The title bar shows the window's title.
#include <QCoreApplication>
#include <QPushButton>

#include "LmResources.h"
#include "MainWidget.h"
#include "PrivateNetwork.h"
#include "ToolStartup.h"
#include "TextFitTest.h"

using namespace textfit;

namespace {

QString Tr(const char* context, const char* text) { return QCoreApplication::translate(context, text); }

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
        WithModal(where("message"),
                  [&] {
                      window.OnShowMsg(Tr("QSaveThread", "Error"),
                                       Tr("QSaveThread", "The IP address, subnet mask and default gateway have been sent, "
                                                         "but the camera could not be opened afterwards: the other "
                                                         "settings were not saved."));
                  },
                  [&](QDialog* d) { ExpectTextsFit(d, where("message")); });
    }
    SetLanguageVersion(0);
}

}  // namespace
