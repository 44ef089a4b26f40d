// What the client's two text-fit walks share: where the program keeps its files, the main window
// opened in a language, the texts the client cuts short on purpose, and the live view's status
// bar holding its items.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QString>

#include <memory>

#include "LumoStartup.h"
#include "QLumoCentralWindow.h"
#include "QLumoMainWindow.h"
#include "QPrevStatusBar.h"
#include "QLineEditEx.h"
#include "QSliderSpinCtrl.h"
#include "QStatusLabel.h"
#include "TextFitTest.h"

namespace textfit {

inline QString AppDir() { return QCoreApplication::applicationDirPath(); }

// The client started afresh in one language, its main window at the size it takes on a desktop
// of 1280 x 800 or more (the offscreen screen is smaller).
class ClientWalk {
public:
    explicit ClientWalk(int language) : language_(language) {
        for (const char* f : {"LocalConfig.ini", "LangConfig.ini"}) QFile::remove(AppDir() + "/" + f);
        QSettings(AppDir() + "/LangConfig.ini", QSettings::IniFormat).setValue("Common/Language", language);
    }
    ~ClientWalk() {
        window_.reset();
        ClearLumo();
    }

    QString Where(const QString& what) const { return QStringLiteral("[%1] %2").arg(LanguageName(language_), what); }

protected:
    // Fails the test (check HasFatalFailure) when the window does not come up.
    void OpenWindow() {
        InitializeCodec();
        InitializeFont();
        ASSERT_TRUE(InitLumo());
        window_ = std::make_unique<QLumoMainWindow>(nullptr);
        ASSERT_TRUE(window_->InitWidget());
        window_->resize(QLumoMainWindow::InitialGeometry(1920, 1080).size());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        central_ = window_->CentralWindow();
    }

    int language_;
    std::unique_ptr<QLumoMainWindow> window_;
    QLumoCentralWindow* central_ = nullptr;
};

// The log's lines in the Log dock are cut short with their whole text one hover away, in a dock
// the user sizes. The Device dock's rows are not: a camera's serial ends its name.
// A slider control's edit shows any value of its range.
inline QStringList SliderEditTexts(const QWidget* w) {
    const auto* control = qobject_cast<const QSliderSpinCtrl*>(w->parentWidget());
    if (control && w == control->Edit()) return control->RangeTexts();
    return {};
}

inline const Options kClientOptions{{}, {"QMessageLogWidget"}, SliderEditTexts};
// The dialogs' pages.
inline const Options kPageOptions{{}, {}, SliderEditTexts};

// Every item on show lies wholly in the status bar, and the bar in its pane: a row the bar had no
// room for would hide its items whole, which no text measure sees.
inline void ExpectStatusItemsInBar(QPrevStatusBar* bar, const QString& where) {
    Settle();
    const QRect pane(QPoint(0, 0), bar->parentWidget()->size());
    EXPECT_TRUE(pane.contains(bar->geometry())) << where.toStdString() << ": the status bar is out of its pane";
    for (int i = 0; i < QPrevStatusBar::kItemCount; ++i) {
        QStatusLabel* item = bar->Item(i);
        if (!item->isHidden()) {
            EXPECT_TRUE(bar->rect().contains(item->geometry()))
                << where.toStdString() << ": status item out of the bar: " << item->text().toStdString();
        }
    }
}

}  // namespace textfit
