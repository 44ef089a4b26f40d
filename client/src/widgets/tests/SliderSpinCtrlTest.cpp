/*
 * Tests QSliderSpinCtrl, a slider paired with a line edit, in integer mode (constructor argument
 * 0) and float mode (1). A value arrives through SetValue, through Type on the edit, or through
 * the mouse on the slider. Each test then checks the edit's text, the slider position and
 * SigChanged. Float mode keeps the slider in hundredths of the value.
 */
#include "KitTestUtil.h"
#include "QLineEditEx.h"
#include "QSliderEx.h"
#include "QSliderSpinCtrl.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
void Type(QSliderSpinCtrl& ctrl, const QString& text)
{
    // The edit gets focus before the text and Return, as it would when a user types.
    ctrl.Edit()->setFocus();
    ctrl.Edit()->setText(text);
    QTest::keyClick(ctrl.Edit(), Qt::Key_Return);
}

float LastEmitted(const QSignalSpy& spy)
{
    // An empty spy yields -12345, which matches none of the expected values, so a missing signal
    // fails the comparison.
    return spy.isEmpty() ? -12345.0f : spy.last().at(0).toFloat();
}
}

TEST(SliderSpinCtrl, IntegerModeSnapsAndClamps)
{
    struct Case
    {
        int min, max, inc;
        const char* action; // "set" or "type"
        const char* input;
        const char* shown;
    };
    // Values snap down on a grid counted from the minimum: 1 to 10 by 2 gives points 1, 3, 5, 7,
    // 9, so 10 becomes 9, and -10 to 10 by 3 turns 0 into -1. Out-of-range values clamp,
    // unreadable text gives the minimum, and an increment of 0 or less leaves values as they are.
    const Case cases[] = {
        {0, 100, 4, "set", "7", "4"},      {0, 100, 4, "set", "150", "100"}, {0, 100, 4, "type", "97", "96"},
        {1, 10, 2, "set", "10", "9"},      {1, 10, 2, "type", "10", "9"},    {10, 100, 4, "set", "3", "10"},
        {5, 100, 1, "type", "abc", "5"},   {0, 100, 4, "set", "-8", "0"},    {0, 100, 4, "type", "200", "100"},
        {0, 100, 4, "set", "8", "8"},      {-10, 10, 3, "set", "0", "-1"},   {0, 100, 0, "set", "7", "7"},
        {0, 100, 0, "type", "33", "33"},   {0, 100, -3, "set", "7", "7"},
    };
    for (const Case& c : cases) {
        QSliderSpinCtrl ctrl(nullptr, 0);
        ctrl.show();
        ctrl.SetRange(float(c.min), float(c.max));
        ctrl.SetInc(c.inc);
        if (QLatin1String(c.action) == QLatin1String("set"))
            ctrl.SetValue(QString::fromLatin1(c.input).toFloat());
        else
            Type(ctrl, QString::fromLatin1(c.input));
        EXPECT_EQ(ctrl.Edit()->text(), QLatin1String(c.shown)) << c.action << " " << c.input << " inc " << c.inc;
        // In integer mode the slider holds the shown value itself.
        EXPECT_EQ(ctrl.Slider()->value(), QString::fromLatin1(c.shown).toInt()) << c.input;
    }
}

TEST(SliderSpinCtrl, IntegerSetValueEmitsTheArgumentAsPassed)
{
    QSliderSpinCtrl ctrl(nullptr, 0);
    ctrl.SetInc(4);
    QSignalSpy spy(&ctrl, SIGNAL(SigChanged(float)));
    // There are two reports: the slider move carries the snapped 4, then SetValue reports 7 as it
    // was passed.
    ctrl.SetValue(7);
    ASSERT_EQ(spy.count(), 2); // the slider's move, then SetValue itself
    EXPECT_FLOAT_EQ(spy.at(0).at(0).toFloat(), 4.0f);
    EXPECT_FLOAT_EQ(spy.at(1).at(0).toFloat(), 7.0f);
}

TEST(SliderSpinCtrl, FloatModeClampsAndShowsTwoDecimals)
{
    struct Case
    {
        float min, max, value;
        const char* shown;
        int slider;
        float emitted;
    };
    // Values clamp to the range, and the slider holds the value times 100, not its offset from the
    // minimum. In a range starting at 0.5, a value of 0.5 sits at 50.
    const Case cases[] = {
        {0, 1, 2.5f, "1.00", 100, 1.0f}, {0, 1, 0.5f, "0.50", 50, 0.5f}, {0, 1, -1, "0.00", 0, 0.0f},
        {1, 4, 2.25f, "2.25", 225, 2.25f}, {0.5f, 2, 0.1f, "0.50", 50, 0.5f},
    };
    for (const Case& c : cases) {
        QSliderSpinCtrl ctrl(nullptr, 1);
        ctrl.SetRange(c.min, c.max);
        QSignalSpy spy(&ctrl, SIGNAL(SigChanged(float)));
        ctrl.SetValue(c.value);
        EXPECT_EQ(ctrl.Edit()->text(), QLatin1String(c.shown)) << c.value;
        EXPECT_EQ(ctrl.Slider()->value(), c.slider) << c.value;
        EXPECT_FLOAT_EQ(LastEmitted(spy), c.emitted) << c.value;
    }
}

TEST(SliderSpinCtrl, FloatMaximumInSliderUnitsAndTypedValues)
{
    QSliderSpinCtrl ctrl(nullptr, 1);
    ctrl.show();
    ctrl.SetRange(0, 10);
    // In float mode maxValue is in slider units, so a maximum of 10 becomes 1000.
    EXPECT_EQ(ctrl.maxValue(), 1000);
    // Lowering the slider maximum to 250 caps the value at 2.50, so SetValue(3) shows "2.50".
    ctrl.SetMaxValue(250);
    ctrl.SetValue(3);
    EXPECT_EQ(ctrl.Edit()->text(), QStringLiteral("2.50"));
    QSignalSpy spy(&ctrl, SIGNAL(SigChanged(float)));
    // 1.237 is cut to 1.23 rather than rounded, since the slider holds 123 hundredths; exactly one
    // report follows.
    Type(ctrl, QStringLiteral("1.237"));
    EXPECT_EQ(ctrl.Edit()->text(), QStringLiteral("1.23")); // the slider shows what it holds
    EXPECT_EQ(ctrl.Slider()->value(), 123);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FLOAT_EQ(spy.at(0).at(0).toFloat(), 1.23f);
}

TEST(SliderSpinCtrl, MutedControlStillUpdatesSliderAndEdit)
{
    QSliderSpinCtrl ctrl(nullptr, 0);
    QSignalSpy spy(&ctrl, SIGNAL(SigChanged(float)));
    // While muted, SigChanged stays silent but the slider and edit still follow.
    ctrl.SetUpdateFlage(true);
    ctrl.SetRange(0, 50);
    ctrl.SetValue(20);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(ctrl.Slider()->value(), 20);
    EXPECT_EQ(ctrl.Edit()->text(), QStringLiteral("20"));
    ctrl.SetUpdateFlage(false);
    ctrl.SetValue(30);
    // Unmuted, SetValue reports twice, as in the integer test above.
    EXPECT_EQ(spy.count(), 2);
}

TEST(SliderSpinCtrl, DragReportsEveryPositionAndReleaseSettlesOnTheGrid)
{
    QSliderSpinCtrl ctrl(nullptr, 0);
    ctrl.resize(400, 32);
    ctrl.show();
    // The slider needs its real geometry before pixel positions map to values.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctrl));
    ctrl.SetInc(10);
    ctrl.SetValue(0);
    QSliderEx* slider = ctrl.Slider();
    QSignalSpy spy(&ctrl, SIGNAL(SigChanged(float)));

    // Press on the handle at the left end, drag right until the position is off the grid.
    const int y = slider->height() / 2;
    // Pressing at x 4 grabs the handle, which sits at the left end for value 0.
    kittest::Mouse(slider, QEvent::MouseButtonPress, QPoint(4, y));
    int dragged = 0;
    // Moves in 3-pixel steps until the position leaves the grid of 10, to show that a drag reports
    // unsnapped positions.
    for (int x = 20; x < slider->width() - 10; x += 3) {
        kittest::Mouse(slider, QEvent::MouseMove, QPoint(x, y), Qt::NoButton);
        if (slider->value() % 10 != 0) {
            dragged = slider->value();
            break;
        }
    }
    ASSERT_NE(dragged, 0) << "the drag never left the grid";
    EXPECT_FLOAT_EQ(LastEmitted(spy), float(dragged));
    const QPoint at = slider->rect().center();
    // The release, here at the centre, snaps the value to a multiple of 10 and reports it, with
    // the edit in step.
    kittest::Mouse(slider, QEvent::MouseButtonRelease, QPoint(at.x(), y));
    const int settled = slider->value();
    EXPECT_EQ(settled % 10, 0);
    EXPECT_EQ(ctrl.Edit()->text(), QString::number(settled));
    EXPECT_FLOAT_EQ(LastEmitted(spy), float(settled));
}

TEST(SliderSpinCtrl, ReleasedControlDoesNothing)
{
    QSliderSpinCtrl ctrl(nullptr, 0);
    // After Release the slider is gone, every call below returns without effect, and the increment
    // stays 1.
    ctrl.Release();
    EXPECT_EQ(ctrl.Slider(), nullptr);
    ctrl.SetRange(0, 10);
    ctrl.SetValue(3);
    ctrl.SetInc(2);
    ctrl.OnEditValueChanged();
    ctrl.OnSliderValueChanged(3);
    EXPECT_EQ(ctrl.inc(), 1);
}
