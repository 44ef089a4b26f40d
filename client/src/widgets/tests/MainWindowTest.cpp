/*
 * Checks the kit's frameless main window through its title bar: maximise and restore, dragging,
 * double clicks, closing, menu buttons and the caption, plus QKitSystem's Ubuntu test and the
 * menus' style names. Bar finds whichever bar the window holds, and ButtonWithImage picks a bar
 * button by the image named in its style sheet. In these tests SigTitleButtonClicked carries 0 on
 * maximise, 1 on restore and 3 on close, and MaximiseArea gives the geometry a maximised window
 * must take on the running system.
 */
#include "KitTestUtil.h"
#include "QImageButton.h"
#include "QKitSystem.h"
#include "QMainWindowEx.h"
#include "QMenuBarEx.h"
#include "QMenuEx.h"
#include "QTitleBar.h"
#include "QTitleBarBase.h"
#include "QTitleBarUbuntu.h"

#include <QDesktopWidget>
#include <QLabel>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace
{
QWidget* Bar(QMainWindowEx& w)
{
    // QTitleBar is looked for first, then QTitleBarUbuntu; null when the window holds neither.
    if (QTitleBar* bar = w.findChild<QTitleBar*>())
        return bar;
    return w.findChild<QTitleBarUbuntu*>();
}

// The first button whose style sheet names the image; once maximised, the max button's sheet names
// recovery.png, so a lookup for max.png would then miss it.
QImageButton* ButtonWithImage(QWidget* bar, const char* image)
{
    for (QImageButton* b : bar->findChildren<QImageButton*>())
        if (b->styleSheet().contains(QLatin1String(image)))
            return b;
    return nullptr;
}

QRect MaximiseArea()
{
    // The Ubuntu bar maximises over the whole desktop frame; elsewhere the window takes the
    // screen's available area.
    return QKitSystem::IsUbuntu() ? QApplication::desktop()->frameGeometry()
                                  : QGuiApplication::primaryScreen()->availableGeometry();
}
}

TEST(KitSystem, UbuntuTestOnTheVersionText)
{
    // Case-sensitive: a kernel version naming Ubuntu passes, Debian and lower-case ubuntu do not,
    // null is rejected; the last line only asks that IsUbuntu answers the same twice.
    EXPECT_TRUE(QKitSystem::TextNamesUbuntu("Linux host 5.15.0-91-generic #101-Ubuntu SMP x86_64"));
    EXPECT_FALSE(QKitSystem::TextNamesUbuntu("Linux host 6.1.0-18-amd64 #1 SMP Debian 6.1.76-1 x86_64"));
    EXPECT_FALSE(QKitSystem::TextNamesUbuntu("ubuntu lower case"));
    EXPECT_FALSE(QKitSystem::TextNamesUbuntu(nullptr));
    EXPECT_EQ(QKitSystem::IsUbuntu(), QKitSystem::IsUbuntu());
}

TEST(MainWindowEx, MaximiseButtonTogglesGeometryGripAndImages)
{
    QMainWindowEx w(nullptr);
    w.setGeometry(50, 60, 640, 480);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Read back after showing, since the window system may adjust the requested geometry.
    const QRect normal = w.geometry();
    QWidget* bar = Bar(w);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->height(), 34);
    QImageButton* max = ButtonWithImage(bar, "max.png");
    ASSERT_NE(max, nullptr);
    // Checked means not maximised; the state and the size grip flip with each click.
    EXPECT_TRUE(max->IsChecked());
    EXPECT_TRUE(w.isSizeGripEnabled());
    QSignalSpy spy(bar, SIGNAL(SigTitleButtonClicked(int)));

    QTest::mouseClick(max, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
    EXPECT_EQ(w.geometry(), MaximiseArea());
    EXPECT_FALSE(w.isSizeGripEnabled());
    EXPECT_FALSE(max->IsChecked());
    EXPECT_TRUE(max->styleSheet().contains(QStringLiteral("recovery.png")));

    // Dragging the bar of a window maximised through the bar does nothing.
    kittest::Mouse(bar, QEvent::MouseButtonPress, QPoint(300, 10));
    kittest::Mouse(bar, QEvent::MouseMove, QPoint(350, 50), Qt::NoButton);
    EXPECT_EQ(w.geometry(), MaximiseArea());

    QTest::mouseClick(max, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 1);
    // Restoring returns exactly the geometry held before maximising.
    EXPECT_EQ(w.geometry(), normal);
    EXPECT_TRUE(w.isSizeGripEnabled());
    EXPECT_TRUE(max->IsChecked());
}

TEST(MainWindowEx, DraggingTheTitleMovesTheWindow)
{
    QMainWindowEx w(nullptr);
    w.setGeometry(50, 60, 640, 480);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QWidget* bar = Bar(w);
    const QPoint start = w.pos();
    // Press at (300, 10), move to (330, 30) with the left button held: the window follows by the
    // same (30, 20).
    kittest::Mouse(bar, QEvent::MouseButtonPress, QPoint(300, 10));
    const QPoint to = bar->mapToGlobal(QPoint(330, 30));
    QMouseEvent move(QEvent::MouseMove, QPointF(330, 30), QPointF(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    EXPECT_EQ(w.pos(), start + QPoint(30, 20));
}

TEST(MainWindowEx, DoubleClicksAndEscape)
{
    QMainWindowEx w(nullptr);
    w.setGeometry(50, 60, 640, 480);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QWidget* bar = Bar(w);
    QSignalSpy spy(bar, SIGNAL(SigTitleButtonClicked(int)));
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    // The first double click on the bar maximises (code 0), the second restores (code 1).
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(400, 17));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(400, 17));
    EXPECT_EQ(spy.at(1).at(0).toInt(), 1);
    if (!QKitSystem::IsUbuntu()) {
        // The icon of the plain bar closes the window.
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(3 + 8 + 17, 17));
        ASSERT_EQ(spy.count(), 3);
        EXPECT_EQ(spy.at(2).at(0).toInt(), 3);
        EXPECT_FALSE(w.isVisible());
    }
}

TEST(MainWindowEx, MenusAreAddedInOrderAfterTheIcon)
{
    QWidget owner;
    // Even with an owner passed in, the window stays top-level without a parent widget.
    QMainWindowEx w(&owner);
    EXPECT_TRUE(w.isWindow());
    EXPECT_EQ(w.parentWidget(), nullptr);
    QMenuEx file(nullptr), view(nullptr), help(nullptr);
    // A null menu adds no button and returns null.
    EXPECT_EQ(w.AddTitleBarMenu(QStringLiteral("File"), nullptr), nullptr);
    QImageButton* a = w.AddTitleBarMenu(QStringLiteral("File"), &file);
    QImageButton* b = w.AddTitleBarMenu(QStringLiteral("View"), &view);
    QImageButton* c = w.AddTitleBarMenu(QStringLiteral("Help"), &help);
    w.resize(800, 600);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Each button is 65×30 with white text, and they run left to right in the order added.
    for (QImageButton* m : {a, b, c}) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->size(), QSize(65, 30));
        EXPECT_EQ(m->palette().color(QPalette::ButtonText), QColor(Qt::white));
    }
    EXPECT_EQ(a->menu(), &file);
    EXPECT_LT(a->x(), b->x());
    EXPECT_LT(b->x(), c->x());
    EXPECT_EQ(w.MenuBar() != nullptr, QKitSystem::IsUbuntu());
    QString title = QStringLiteral("Lumo");
    w.SetTitleText(title);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Lumo"));
}

// "Camera" and "Setting" side by side once read as one menu: every title keeps its own room.
TEST(MainWindowEx, LongMenuTitlesNeverRunTogether)
{
    QMainWindowEx w(nullptr);
    QMenuEx camera(nullptr), setting(nullptr);
    QImageButton* a = w.AddTitleBarMenu(QStringLiteral("Camera"), &camera);
    QImageButton* b = w.AddTitleBarMenu(QStringLiteral("Setting"), &setting);
    w.resize(800, 600);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto textFits = [](QImageButton* m) {
        // Text width plus 8 px must fit: a title 50 px wide needs a button of at least 58.
        return m->fontMetrics().horizontalAdvance(m->text()) + 8 <= m->width();
    };
    EXPECT_TRUE(textFits(a));
    EXPECT_TRUE(textFits(b));
    // right() is x + width − 1, so touching is allowed but overlap is not.
    EXPECT_LE(a->geometry().right(), b->x());
    // A new language's longer title widens the button as well.
    QTitleBarBase::SetMenuButtonText(a, QStringLiteral("Camera Settings and More"));
    // Lets the new text's size reach the layout before the widths are checked again.
    QGuiApplication::processEvents();
    EXPECT_TRUE(textFits(a));
    EXPECT_LE(a->geometry().right(), b->x());
}

TEST(MainWindowEx, ToolFormShowsCloseAndOptionallyMinimise)
{
    for (bool showMin : {true, false}) {
        // The second argument chooses whether the minimise button shows; close is shown and
        // maximise hidden in both forms.
        QMainWindowEx w(nullptr, showMin);
        w.resize(500, 300);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QWidget* bar = Bar(w);
        EXPECT_TRUE(ButtonWithImage(bar, "title_close.png")->isVisible());
        EXPECT_FALSE(ButtonWithImage(bar, "max.png")->isVisible());
        EXPECT_EQ(ButtonWithImage(bar, "min.png")->isVisible(), showMin);
        EXPECT_TRUE(w.styleSheet().contains(QStringLiteral("255, 255, 255")));
        QSignalSpy spy(bar, SIGNAL(SigTitleButtonClicked(int)));
        QTest::mouseClick(ButtonWithImage(bar, "title_close.png"), Qt::LeftButton);
        EXPECT_EQ(spy.count(), 1);
        EXPECT_FALSE(w.isVisible());
    }
}

// The tools' windows carry no menus: their bars show the window's title. The client's bar, which
// carries its menus, shows none.
TEST(MainWindowEx, ABarWithoutMenusShowsTheTitle)
{
    struct Case
    {
        const char* name;
        std::function<QMainWindowEx*()> make;
        bool withMenu;
    };
    // Two windows without menus and one with a menu: each caption must exist, be visible only
    // without a menu, and then be wide enough for the whole title.
    const Case cases[] = {
        {"main form", [] { return new QMainWindowEx(nullptr); }, false},
        {"tool form", [] { return new QMainWindowEx(nullptr, true); }, false},
        {"main form with a menu", [] { return new QMainWindowEx(nullptr); }, true},
    };
    for (const Case& c : cases) {
        // Owns each window so it is deleted at the end of its case.
        std::unique_ptr<QMainWindowEx> w(c.make());
        QMenuEx menu(nullptr);
        QString title = QStringLiteral("Firmware Updater");
        w->SetTitleText(title);
        if (c.withMenu)
            w->AddTitleBarMenu(QStringLiteral("File"), &menu);
        w->resize(600, 300);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        QLabel* caption = nullptr;
        // A label is picked by its text, the last match winning.
        for (QLabel* l : Bar(*w)->findChildren<QLabel*>())
            if (l->text() == title)
                caption = l;
        ASSERT_NE(caption, nullptr) << c.name;
        EXPECT_EQ(caption->isVisible(), !c.withMenu) << c.name;
        EXPECT_EQ(w->windowTitle(), title) << c.name;
        if (!c.withMenu) {
            EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(title)) << c.name;
        }
    }
}

TEST(TitleBarUbuntu, ButtonsOnTheLeftMaximiseToTheDesktopAndDoubleClicksToggle)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The Ubuntu bar on its own in a plain window, without QMainWindowEx.
    auto* bar = new QTitleBarUbuntu(nullptr);
    layout->addWidget(bar);
    layout->addStretch();
    window.setGeometry(40, 50, 600, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NE(bar->MenuBar(), nullptr);
    QImageButton* close = ButtonWithImage(bar, "title_close.png");
    QImageButton* max = ButtonWithImage(bar, "max.png");
    ASSERT_NE(close, nullptr);
    ASSERT_NE(max, nullptr);
    EXPECT_LT(close->x(), max->x());
    // Close sits left of maximise and starts within 40 px of the bar's left edge.
    EXPECT_LT(close->mapTo(bar, QPoint(0, 0)).x(), 40);
    // The menu bar, placed by no layout, does not take the close button's clicks.
    EXPECT_EQ(bar->childAt(close->mapTo(bar, QPoint(10, 10))), close);

    QSignalSpy spy(bar, SIGNAL(SigTitleButtonClicked(int)));
    const QRect normal = window.geometry();
    // A double click maximises to the desktop frame geometry, the max button restores, and close
    // hides the window: codes 0, 1 and 3.
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(400, 17));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
    EXPECT_EQ(window.geometry(), QApplication::desktop()->frameGeometry());
    QTest::mouseClick(max, Qt::LeftButton);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 1);
    EXPECT_EQ(window.geometry(), normal);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(spy.at(2).at(0).toInt(), 3);
    EXPECT_FALSE(window.isVisible());
}

TEST(Menus, StyleRulesSelectTheKitNames)
{
    QMenuEx menu(nullptr);
    // Object names equal to the class names let style rules select the kit's menus; an untitled
    // menu gets 13 px text, a titled one no font size but the selected-item rule.
    EXPECT_EQ(menu.objectName(), QStringLiteral("QMenuEx"));
    EXPECT_TRUE(menu.styleSheet().contains(QStringLiteral("font-size:13px")));
    QMenuEx titled(QStringLiteral("File"), nullptr);
    EXPECT_FALSE(titled.styleSheet().contains(QStringLiteral("font-size")));
    EXPECT_TRUE(titled.styleSheet().contains(QStringLiteral("QMenuEx::item:selected{background-color:#3e86e3;}")));
    QMenuBarEx bar(nullptr);
    EXPECT_EQ(bar.objectName(), QStringLiteral("QMenuBarEx"));
}
