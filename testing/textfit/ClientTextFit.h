// What the client's two text-fit walks share: where the program keeps its files, the texts the
// client cuts short on purpose, and the live view's status bar holding its items.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

#include "QPrevStatusBar.h"
#include "QStatusLabel.h"
#include "TextFitTest.h"

namespace textfit {

inline QString AppDir() { return QCoreApplication::applicationDirPath(); }

// Camera names in the Device dock and the log's lines in the Log dock are cut short with their
// whole text one hover away, in docks the user sizes.
inline const Options kClientOptions{{}, {"QDevListWidget", "QMessageLogWidget"}};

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
