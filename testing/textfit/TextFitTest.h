// What the three programs' text-fit tests share: the check as a test expectation, and a modal
// dialog caught while its opener waits in it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>

#include "TextFitCheck.h"

namespace textfit {

inline const char* LanguageName(int language) { return language == 1 ? "Chinese" : "English"; }

// Lets posted layout requests run, so geometry is what the user would see.
inline void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// LM_TEXTFIT_SHOTS=<folder> keeps a picture of each window looked at, numbered in turn.
inline void Shot(QWidget* window, const QString& where) {
    static int count = 0;
    const QString shots = qEnvironmentVariable("LM_TEXTFIT_SHOTS");
    if (shots.isEmpty()) return;
    QString name = where;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    window->grab().save(QStringLiteral("%1/%2%3.png").arg(shots).arg(++count, 3, 10, QLatin1Char('0')).arg(name));
}

inline void ExpectTextsFit(QWidget* window, const QString& where, const Options& options = {}) {
    ASSERT_NE(window, nullptr) << where.toStdString();
    Settle();
    Shot(window, where);
    const std::vector<Finding> findings = Check(window, options);
    EXPECT_TRUE(findings.empty()) << where.toStdString() << ": " << findings.size() << " texts do not fit:\n"
                                  << Describe(findings).toStdString();
}

// Whether a label on show in the window reads the window's title (the tools' title bars).
inline bool TitleBarShows(QWidget* window) {
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == window->windowTitle()) return true;
    return false;
}

// Runs open(), which shows a modal dialog and waits in it (or returns with it shown); once the
// dialog is up, look(dialog) runs and the dialog is ended with the result (unless look ended it).
inline void WithModal(const QString& where, const std::function<void()>& open,
                      const std::function<void(QDialog*)>& look, int result = 0) {
    bool seen = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || seen) return;
        seen = true;
        timer.stop();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog)) << where.toStdString();
        look(dialog);
        if (dialog->isVisible()) dialog->done(result);
    });
    timer.start();
    open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen; }, 2000)) << where.toStdString() << ": no dialog came up";
}

}  // namespace textfit
