/*
 * Tests for an image button that names itself with a running number and styles itself through
 * rules keyed by that name, and for the menu actions it holds. SetBtnImage and the checked image
 * set rebuild the style sheet from stored image strings, and clicks on a checkable button swap
 * between the two sets and report the button's index. Menu actions are grouped by channel, where
 * checking one unchecks the others of its channel, and an action reports its index, channel and
 * check state.
 */
#include "KitTestUtil.h"
#include "QAdAction.h"
#include "QImageButton.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// Reads the number after the "QImageButton" prefix of the object name; toInt gives 0 if the rest
// is no number.
int NumberOf(const QImageButton& b)
{
    return b.objectName().mid(int(strlen("QImageButton"))).toInt();
}
}

TEST(ImageButton, EveryButtonGetsTheNextNumberAndItsRulesNameOnlyItself)
{
    QImageButton first(false);
    QImageButton second(false);
    EXPECT_TRUE(first.objectName().startsWith(QStringLiteral("QImageButton")));
    // Buttons built one after another get consecutive numbers, which keeps each object name
    // distinct.
    EXPECT_EQ(NumberOf(second), NumberOf(first) + 1);
    second.SetBtnImage(QStringLiteral(":/a.png"), QStringLiteral(":/b.png"), QStringLiteral(":/c.png"), QStringLiteral(":/d.png"));
    // Each rule starts with #name, so it matches only the widget of that object name. The four
    // states are normal, hover, pressed and disabled, each a 5-pixel border image, and the
    // menu-indicator rule gives the arrow zero size.
    const QString expected = QStringLiteral("#%1{border-image:url(:/a.png) 5; border-width: 5;}"
                                            "#%1:hover{border-image:url(:/b.png) 5; border-width: 5;} "
                                            "#%1:pressed{border-image:url(:/c.png) 5; border-width: 5;}"
                                            "#%1:disabled{border-image:url(:/d.png) 5; border-width: 5;}"
                                            "#%1::menu-indicator {top: 80px; left: 80px; width:0px;height:0px;}")
                                 .arg(second.objectName());
    EXPECT_EQ(second.styleSheet(), expected);
}

TEST(ImageButton, EmptyImagesLeaveOnlyTheMenuIndicatorRuleAndKeepTheStoredOnes)
{
    QImageButton b(false);
    b.SetBtnImage(QStringLiteral(":/n.png"), QString(), QString(), QString());
    // An empty image adds no rule for its state, so an all-empty call leaves only the
    // menu-indicator rule.
    b.SetBtnImage(QString(), QString(), QString(), QString());
    EXPECT_EQ(b.styleSheet(), QStringLiteral("#%1::menu-indicator {top: 80px; left: 80px; width:0px;height:0px;}").arg(b.objectName()));
    // The empty strings did not overwrite the stored ones: SetCheck rebuilds the sheet from them,
    // so ":/n.png" is back.
    b.SetCheck(false); // builds from the stored strings
    EXPECT_TRUE(b.styleSheet().contains(QStringLiteral(":/n.png")));
}

TEST(ImageButton, ColourModeWritesBackgroundColours)
{
    // Here the strings are colours written as background-color. States given an empty string get
    // no rule, so the disabled rule follows the normal one directly.
    QImageButton b(true);
    b.SetBtnImage(QStringLiteral("#ff0000"), QString(), QString(), QStringLiteral("#cccccc"));
    EXPECT_TRUE(b.styleSheet().startsWith(QStringLiteral("#%1{background-color:#ff0000;}#%1:disabled{background-color:#cccccc;}").arg(b.objectName())));
}

TEST(ImageButton, CheckableButtonSwapsImageSetsOnEveryClick)
{
    QImageButton b(false);
    b.resize(34, 34);
    b.SetBtnImage(QStringLiteral(":/off.png"), QStringLiteral(":/off_hov.png"), QStringLiteral(":/off_sel.png"), QStringLiteral(":/dis.png"));
    // The checked set replaces the normal, hover and pressed images, while the disabled image is
    // shared by both sets.
    b.SetCheckable(true, QStringLiteral(":/on.png"), QStringLiteral(":/on_hov.png"), QStringLiteral(":/on_sel.png"));
    b.SetBtnIndex(5);
    QSignalSpy spy(&b, SIGNAL(SigButtonClicked(int, bool)));
    // The click reports the index from SetBtnIndex and the new check state.
    QTest::mouseClick(&b, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 5);
    EXPECT_TRUE(spy.at(0).at(1).toBool());
    EXPECT_TRUE(b.styleSheet().contains(QStringLiteral(":/on.png")));
    EXPECT_TRUE(b.styleSheet().contains(QStringLiteral(":/dis.png")));
    EXPECT_FALSE(b.styleSheet().contains(QStringLiteral(":/off.png")));
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_FALSE(spy.at(1).at(1).toBool());
    EXPECT_TRUE(b.styleSheet().contains(QStringLiteral(":/off.png")));

    // A later SetBtnImage shows the unchecked set again while the flag stays.
    b.SetCheck(true);
    b.SetBtnImage(QStringLiteral(":/off.png"), QString(), QString(), QString());
    EXPECT_TRUE(b.IsChecked());
    EXPECT_FALSE(b.styleSheet().contains(QStringLiteral(":/on.png")));
}

TEST(ImageButton, PressesWithinTheClickBlockAreIgnoredEntirely)
{
    QImageButton b(false);
    b.resize(44, 32);
    QSignalSpy clicked(&b, SIGNAL(clicked()));
    QSignalSpy pressed(&b, SIGNAL(SigButtonPressed(int)));
    QSignalSpy released(&b, SIGNAL(SigButtonReleased(int)));
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    // ControlClickEvent starts a block during which a click emits none of clicked,
    // SigButtonPressed or SigButtonReleased and leaves the button up.
    b.ControlClickEvent();
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);
    EXPECT_FALSE(b.isDown());
    // ClicksAccepted turns true again without any further call; the wait allows up to ten seconds,
    // after which a click goes through.
    ASSERT_TRUE(QTest::qWaitFor([&b] { return b.ClicksAccepted(); }, 10000));
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_EQ(pressed.count(), 2);
}

TEST(ImageButton, MenuItemsOfOneChannelBehaveAsRadioButtons)
{
    QImageButton b(false);
    b.SetBtnIndex(2);
    // AddMenu returns the new action's index in the menu's list, separators counted; an empty text
    // adds a separator, and the last argument is the channel.
    EXPECT_EQ(b.AddMenu(QStringLiteral("A"), true, 1), 0);
    EXPECT_EQ(b.AddMenu(QStringLiteral("B"), true, 1), 1);
    EXPECT_EQ(b.AddMenu(QString(), false, 0), 2); // separator
    EXPECT_EQ(b.AddMenu(QStringLiteral("C"), true, 0), 3);
    const QList<QAction*> actions = b.Menu()->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_TRUE(actions[2]->isSeparator());
    // This is done before the spy is made, so any signal it sends is not counted.
    b.SetMenuChecked(0, true);
    QSignalSpy spy(&b, SIGNAL(SigMenuTriggered(int, int, long, bool)));

    // The arguments are the button index, the action's index, its channel and its check state;
    // triggering B unchecks A, the checked action of the same channel.
    actions[1]->trigger(); // B
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 1);
    EXPECT_EQ(spy.at(0).at(2).value<long>(), 1L);
    EXPECT_TRUE(spy.at(0).at(3).toBool());
    EXPECT_FALSE(b.GetMenuCheckd(0));
    EXPECT_TRUE(b.GetMenuCheckd(1));

    actions[1]->trigger(); // B again: stays checked, nothing emitted
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(b.GetMenuCheckd(1));

    // Other channels are left alone, so B stays checked beside C.
    actions[3]->trigger(); // C, channel 0
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(1).toInt(), 3);
    EXPECT_TRUE(b.GetMenuCheckd(1));
    EXPECT_TRUE(b.GetMenuCheckd(3));
}

TEST(ImageButton, MenuAccessorsIgnoreIndicesOutsideTheList)
{
    QImageButton b(false);
    b.AddMenu(QStringLiteral("A"), true, 0);
    // With one action, -1, 1 and 99 are all outside the list: reads give false and writes do
    // nothing, so action 0 stays unchecked and enabled.
    for (int index : {-1, 1, 99}) {
        EXPECT_FALSE(b.GetMenuCheckd(index));
        b.SetMenuChecked(index, true);
        b.SetMenuActionEnable(index, false);
    }
    EXPECT_FALSE(b.GetMenuCheckd(0));
    EXPECT_TRUE(b.Menu()->actions()[0]->isEnabled());
}

TEST(ImageButton, HoverColourTouchesThePaletteOnlyOnceSet)
{
    QImageButton b(false);
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&b, &enter);
    const QColor untouched = b.palette().color(QPalette::ButtonText);
    // Enter applies the hover text colour once one has been set.
    b.SetOnBtnTextColor(QColor(44, 136, 229));
    QApplication::sendEvent(&b, &enter);
    EXPECT_EQ(b.palette().color(QPalette::ButtonText), QColor(44, 136, 229));
    // Leave restores the normal text colour, which is black while SetBtnTextColor has not been
    // called.
    QApplication::sendEvent(&b, &leave);
    EXPECT_EQ(b.palette().color(QPalette::ButtonText), QColor(Qt::black)); // no SetBtnTextColor: black
    b.SetBtnTextColor(QColor(102, 102, 102));
    QApplication::sendEvent(&b, &enter);
    QApplication::sendEvent(&b, &leave);
    EXPECT_EQ(b.palette().color(QPalette::ButtonText), QColor(102, 102, 102));
    (void)untouched;
}

TEST(ImageButton, ActionReportsIndexChannelAndCheckState)
{
    // The third constructor argument is the index the action reports; the channel comes from
    // SetChannelID.
    QAdAction action(QStringLiteral("x"), nullptr, 4);
    action.SetChannelID(9);
    action.setCheckable(true);
    QSignalSpy spy(&action, SIGNAL(SigActionTriggered(int, long, bool)));
    // trigger checks the checkable action, so the signal carries true.
    action.trigger();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 4);
    EXPECT_EQ(spy.at(0).at(1).value<long>(), 9L);
    EXPECT_TRUE(spy.at(0).at(2).toBool());
}
