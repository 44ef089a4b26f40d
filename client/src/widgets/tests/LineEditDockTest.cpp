/*
 * Drives the kit's line edit, dock title bar, folder chooser, search button and scroll area with
 * real and synthetic input inside the shared QApplication. Each test builds its own widgets;
 * TwoEdits gives an active window whose second edit holds focus, so a press on the first arrives
 * as a mouse focus change. The dock cases count, through PressCounter, the presses that get
 * through to the dock, and the folder test answers the blocking file dialog from a zero-delay
 * timer queued before the dialog opens.
 */
#include "KitTestUtil.h"
#include "QDockTitleBar.h"
#include "QDockWidgetEx.h"
#include "QFolderSelectWidget.h"
#include "QImageButton.h"
#include "QLineEditEx.h"
#include "QScrollAreaEx.h"
#include "QSearchWidget.h"

#include <QDir>
#include <QFileDialog>
#include <QMainWindow>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{
struct TwoEdits
{
    QWidget window;
    // Both edits start without a parent; the layout moves them into the window, which deletes
    // them.
    QLineEditEx* first = new QLineEditEx(QStringLiteral("1234"), nullptr);
    QLineEditEx* second = new QLineEditEx(QStringLiteral("other"), nullptr);
    TwoEdits()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        // Focus and hasFocus only work in the active window, so activation is awaited before the
        // second edit takes focus.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        second->setFocus();
    }
};
}

TEST(LineEditEx, FirstClickSelectsAllThenClicksPlaceTheCursor)
{
    TwoEdits w;
    QTest::mouseClick(w.first, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
    EXPECT_TRUE(w.first->hasFocus());
    EXPECT_EQ(w.first->selectedText(), QStringLiteral("1234"));
    // Clears the first selection so the second click's own result can be seen.
    w.first->deselect();
    QTest::mouseClick(w.first, Qt::LeftButton, Qt::NoModifier, QPoint(2, 10));
    EXPECT_FALSE(w.first->hasSelectedText());
    EXPECT_EQ(w.first->cursorPosition(), w.first->cursorPositionAt(QPoint(2, 10)));

    // Away and back: armed again.
    w.second->setFocus();
    // Focus went to the other edit and back, so this click again selects all.
    QTest::mouseClick(w.first, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
    EXPECT_EQ(w.first->selectedText(), QStringLiteral("1234"));
}

TEST(LineEditEx, KeyboardFocusSelectsNothing)
{
    TwoEdits w;
    // Backtab moves focus from the second edit to the first by keyboard, which must select nothing
    // and must not disarm the next click.
    QTest::keyClick(w.second, Qt::Key_Backtab);
    ASSERT_TRUE(w.first->hasFocus());
    EXPECT_FALSE(w.first->hasSelectedText());
    QTest::mouseClick(w.first, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
    EXPECT_EQ(w.first->selectedText(), QStringLiteral("1234"));
}

TEST(LineEditEx, EnterReportsTheTextBeforeReturnPressedAndFocusOutAlwaysReports)
{
    TwoEdits w;
    w.first->setFocus();
    QStringList order;
    // Both signals go into one list: Return and keypad Enter must each give SigEnterKeyPress with
    // the text first, then returnPressed.
    QObject::connect(w.first, &QLineEditEx::SigEnterKeyPress, [&](QString t) { order << QStringLiteral("enter:") + t; });
    QObject::connect(w.first, &QLineEdit::returnPressed, [&] { order << QStringLiteral("return"); });
    QTest::keyClick(w.first, Qt::Key_Return);
    QTest::keyClick(w.first, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(order, (QStringList{QStringLiteral("enter:1234"), QStringLiteral("return"), QStringLiteral("enter:1234"),
                                  QStringLiteral("return")}));
    // Leaving the edit must report once, with the text, though nothing was changed.
    QSignalSpy focusOut(w.first, SIGNAL(SigFocusOutEvent(QString)));
    w.second->setFocus();
    ASSERT_EQ(focusOut.count(), 1);
    EXPECT_EQ(focusOut.at(0).at(0).toString(), QStringLiteral("1234"));
}

namespace
{
// Counts the presses that reach a dock itself (those its title bar passed on).
struct PressCounter : QObject
{
    int presses = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress)
            ++presses;
        // Returning false lets each press go on to the dock; the filter only counts.
        return false;
    }
};
}

TEST(DockTitleBar, PressZonesFromTheRightEnd)
{
    struct Case
    {
        int fromRight; // pixels left of the last column
        bool closes;
        bool passedOn; // the dock gets the press and may start a drag
    };
    // Sampled from the right end: within 22 px the press closes the dock and is kept from it, at
    // 23 and 30 it reaches the dock, from 36 to 48 it goes nowhere, and from 49 on it reaches the
    // dock again.
    const Case cases[] = {{5, true, false}, {0, true, false}, {22, true, false}, {23, false, true},
                          {30, false, true}, {36, false, false}, {40, false, false}, {48, false, false},
                          {49, false, true}, {150, false, true}};
    for (const Case& c : cases) {
        // A fresh window for each case, since a closing case leaves its dock hidden.
        QMainWindow window;
        QDockWidgetEx* dock = new QDockWidgetEx(nullptr);
        QDockTitleBar* bar = new QDockTitleBar(dock);
        dock->setTitleBarWidget(bar);
        dock->setWidget(new QWidget);
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        window.resize(600, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // At least 200 px keeps the farthest point, 150 from the right, inside the bar.
        ASSERT_GE(bar->width(), 200);
        PressCounter counter;
        dock->installEventFilter(&counter);
        // right() is width − 1, so fromRight 0 is the last column; on a 200 px bar, 22 hits x =
        // 177.
        const QPoint at(bar->rect().right() - c.fromRight, 10);
        kittest::Mouse(bar, QEvent::MouseButtonPress, at);
        kittest::Mouse(bar, QEvent::MouseButtonRelease, at);
        EXPECT_EQ(dock->isHidden(), c.closes) << c.fromRight;
        EXPECT_EQ(counter.presses > 0, c.passedOn) << c.fromRight;
    }
}

TEST(DockTitleBar, SizeCloseButtonAndTitle)
{
    QDockWidgetEx dock(nullptr);
    QDockTitleBar* bar = new QDockTitleBar(&dock);
    dock.setTitleBarWidget(bar);
    // The hint is 200×17 and turns to 17×200 with a vertical title bar, while the bar itself is
    // held at 29 px high.
    EXPECT_EQ(bar->minimumSizeHint(), QSize(200, 17));
    EXPECT_EQ(bar->height(), 29);
    EXPECT_EQ(bar->minimumHeight(), 29);
    dock.setFeatures(dock.features() | QDockWidget::DockWidgetVerticalTitleBar);
    EXPECT_EQ(bar->minimumSizeHint(), QSize(17, 200));
    EXPECT_EQ(dock.objectName(), QStringLiteral("QDockWidgetEx"));
    QImageButton* close = bar->findChild<QImageButton*>();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->size(), QSize(16, 16));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    dock.show();
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(dock.isHidden());
}

TEST(FolderSelectWidget, CancelKeepsThePathAndAChoiceReplacesIt)
{
    // Qt's own file dialog is a widget that activeModalWidget returns, so the timer below can find
    // and answer it.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("chosen")));
    QFolderSelectWidget chooser(nullptr);
    chooser.setText(dir.path());
    chooser.show();

    auto answer = [](const QString& choice) {
        // Fires inside the modal loop that the next chooser call opens; waits up to 10 s for the
        // dialog, then rejects it for an empty choice or selects and accepts the given folder.
        QTimer::singleShot(0, [choice] {
            (void)QTest::qWaitFor([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; }, 10000);
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            if (choice.isEmpty()) {
                dlg->reject();
            } else {
                dlg->selectFile(choice);
                QMetaObject::invokeMethod(dlg, "accept");
            }
        });
    };
    // The answer is queued before the call, because the call blocks until the dialog closes.
    answer(QString());
    chooser.OnBtnSelectFolder();
    EXPECT_EQ(chooser.text(), dir.path());

    const QString chosen = dir.filePath(QStringLiteral("chosen"));
    answer(chosen);
    QTest::mouseClick(chooser.BrowseButton(), Qt::LeftButton);
    // canonicalPath resolves links, so two spellings of the same folder compare equal.
    EXPECT_EQ(QDir(chooser.text()).canonicalPath(), QDir(chosen).canonicalPath());
}

TEST(SearchWidget, SitsAtTheRightEndOfItsEdit)
{
    QLineEditEx edit(nullptr);
    QSearchWidget* search = new QSearchWidget(nullptr, &edit);
    edit.resize(200, 26);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    EXPECT_EQ(search->parentWidget(), &edit);
    // 20 px of right margin leave room for the button, whose right edge stays 5 px in from the
    // last column: 194 on a 200 px edit, 314 once it is 320.
    EXPECT_EQ(edit.textMargins(), QMargins(0, 1, 20, 1));
    EXPECT_EQ(search->geometry().right(), edit.width() - 1 - 5);
    edit.resize(320, 26);
    // Lets the resize reach the search button before its place is checked.
    QApplication::processEvents();
    EXPECT_EQ(search->geometry().right(), edit.width() - 1 - 5);
    EXPECT_EQ(search->focusPolicy(), Qt::NoFocus);
    QSignalSpy clicked(search, SIGNAL(clicked()));
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(ScrollAreaEx, ThinBarsWithoutArrows)
{
    QScrollAreaEx area(nullptr);
    QWidget* content = new QWidget;
    content->setMinimumSize(2000, 2000);
    area.setWidget(content);
    area.resize(300, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // The 2000×2000 content forces both bars to show, each 10 px thick.
    EXPECT_EQ(area.verticalScrollBar()->width(), 10);
    EXPECT_EQ(area.horizontalScrollBar()->height(), 10);
}
