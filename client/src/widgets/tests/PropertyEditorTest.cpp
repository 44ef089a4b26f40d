/*
 * Pins how the property editors behave, as seen through their signals, tooltips and shown text:
 * QPropertyLineEdit, the combo box, the push button, the check box and QIntegerParamSetCtrl. Each
 * test builds a widget, gives it a node name and a range or text kind, and attaches a QSignalSpy.
 * It then drives the widget with keys, the mouse or setters and reads the spy's arguments, which
 * carry the node name first and the value second. Wherever a test leaves the node name unset, the
 * widget reports nothing. Line-edit input is committed through Confirm.
 */
#include "KitTestUtil.h"
#include "QFunction.h"
#include "QIntegerParamSetCtrl.h"
#include "QPropertyCheckBox.h"
#include "QPropertyComboBox.h"
#include "QPropertyLineEdit.h"
#include "QPropertyPushButton.h"
#include "QSliderEx.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace
{
// Sets the text and presses Return, because Return is what commits it: the edit checks, clamps and
// reports on that key.
void Confirm(QPropertyLineEdit& edit, const QString& text)
{
    edit.setText(text);
    QTest::keyClick(&edit, Qt::Key_Return);
}
}

TEST(PropertyLineEdit, StringsAreCutToTheLimitOnAWholeCharacter)
{
    struct Case
    {
        // The limit passed to SetStringLength; the tooltip states one less than this.
        int limit;
        QString typed;
        // What the signal carries, and what the edit then shows.
        QString reported;
        const char* tip;
    };
    // With limit 8, "abcdefghij" keeps 7 characters, matching the tip. The two UTF-8 cases show
    // that the cut drops a character whole instead of splitting it. With limit 600 the text still
    // stops at 511 characters, below the tip's 599.
    const Case cases[] = {
        {8, QStringLiteral("abcdefghij"), QStringLiteral("abcdefg"), "Length Limit: 7"},
        {8, QStringLiteral("abc"), QStringLiteral("abc"), "Length Limit: 7"},
        {1, QStringLiteral("abc"), QString(), "Length Limit: 0"},
        {5, QString::fromUtf8("ab\xe4\xb8\xad\xe6\x96\x87"), QStringLiteral("ab"), "Length Limit: 4"},
        {7, QString::fromUtf8("ab\xe4\xb8\xad\xe6\x96\x87"), QString::fromUtf8("ab\xe4\xb8\xad"), "Length Limit: 6"},
        {600, QString(700, QLatin1Char('x')), QString(511, QLatin1Char('x')), "Length Limit: 599"},
    };
    for (const Case& c : cases) {
        QPropertyLineEdit edit(nullptr);
        edit.SetNodeName(QStringLiteral("DeviceUserID"));
        edit.SetStringLength(c.limit);
        EXPECT_EQ(edit.toolTip(), QLatin1String(c.tip));
        // The spy matches the signal by its exact signature, so these parameter types must match
        // the declaration.
        QSignalSpy spy(&edit, SIGNAL(SigStringRegPropertyChanged(QString, QString)));
        Confirm(edit, c.typed);
        // Exactly one report per confirm, even when the text was shortened; streaming the limit
        // names the failing case.
        ASSERT_EQ(spy.count(), 1) << c.limit;
        EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("DeviceUserID"));
        EXPECT_EQ(spy.at(0).at(1).toString(), c.reported) << c.limit;
        EXPECT_EQ(edit.text(), c.reported);
    }
}

TEST(PropertyLineEdit, FloatsAreClampedInsideTheRangeAndShownRoundedUp)
{
    struct Case
    {
        const char* typed;
        float reported;
        const char* shown;
    };
    // Typed values outside 0 to 10 come back just inside the range: 12 gives 9.999 and -3 gives
    // 0.001. The text shows two decimals, so 9.999 appears as "10.00".
    const Case cases[] = {{"12", 9.999f, "10.00"}, {"-3", 0.001f, "0.00"}, {"5.5", 5.5f, "5.50"}};
    for (const Case& c : cases) {
        QPropertyLineEdit edit(nullptr);
        edit.SetNodeName(QStringLiteral("Gain"));
        // SetRange takes the maximum first and the minimum second, as the tooltip's "0 to 10"
        // shows.
        edit.SetRange(10.0f, 0.0f);
        EXPECT_EQ(edit.toolTip(), QStringLiteral("Range: 0.000000 to 10.000000"));
        QSignalSpy spy(&edit, SIGNAL(SigPropertyChanged(QString, double)));
        Confirm(edit, QLatin1String(c.typed));
        ASSERT_EQ(spy.count(), 1) << c.typed;
        // The value is the second signal argument; the first is the node name.
        EXPECT_FLOAT_EQ(spy.at(0).at(1).toFloat(), c.reported) << c.typed;
        EXPECT_EQ(edit.text(), QLatin1String(c.shown)) << c.typed;
    }
    QPropertyLineEdit edit(nullptr);
    // With no range or node name, SetFloatText only formats. 1.234 shows "1.24", so the second
    // decimal rounds up rather than to the nearest, and 1.2 is padded to "1.20".
    edit.SetFloatText(1.234f);
    EXPECT_EQ(edit.text(), QStringLiteral("1.24"));
    edit.SetFloatText(1.2f);
    EXPECT_EQ(edit.text(), QStringLiteral("1.20"));
}

TEST(PropertyLineEdit, IntegersAreClampedAndReportedOncePerChange)
{
    QPropertyLineEdit edit(nullptr);
    edit.SetNodeName(QStringLiteral("Width"));
    // The maximum comes first here too.
    edit.SetRange(100LL, 0LL);
    EXPECT_EQ(edit.toolTip(), QStringLiteral("Range: 0 to 100"));
    QSignalSpy spy(&edit, SIGNAL(SigIntegerPropertyChanged(QString, qlonglong)));
    // 250 is clamped to 100, and the edit shows the clamped value as well.
    Confirm(edit, QStringLiteral("250"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toLongLong(), 100);
    EXPECT_EQ(edit.text(), QStringLiteral("100"));
    QTest::keyClick(&edit, Qt::Key_Return); // unchanged: nothing
    EXPECT_EQ(spy.count(), 1);
    Confirm(edit, QStringLiteral("abc")); // no number: nothing, the last value shown again
    // An empty text is refused like "abc", leaving the count at one and "100" shown.
    Confirm(edit, QString());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(edit.text(), QStringLiteral("100"));

    // An edit without a node name reports nothing, even for a value inside its range.
    QPropertyLineEdit unnamed(nullptr);
    unnamed.SetRange(100LL, 0LL);
    QSignalSpy none(&unnamed, SIGNAL(SigIntegerPropertyChanged(QString, qlonglong)));
    Confirm(unnamed, QStringLiteral("5"));
    EXPECT_EQ(none.count(), 0);
}

TEST(PropertyLineEdit, FocusLossConfirmsLikeEnter)
{
    QWidget window;
    QPropertyLineEdit* edit = new QPropertyLineEdit(&window);
    QPropertyLineEdit* other = new QPropertyLineEdit(&window);
    // Placed below the first edit so the two do not overlap.
    other->move(0, 40);
    edit->SetNodeName(QStringLiteral("OffsetX"));
    edit->SetRange(100LL, 0LL);
    window.show();
    // The window must be active, or the focus change raises no focus events and nothing gets
    // committed.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    edit->setText(QStringLiteral("42"));
    // The spies attach after setText, so only what the focus change does is counted.
    QSignalSpy spy(edit, SIGNAL(SigIntegerPropertyChanged(QString, qlonglong)));
    QSignalSpy kitFocusOut(edit, SIGNAL(SigFocusOutEvent(QString)));
    // Moving focus away commits "42" just as Return would, while the edit's own SigFocusOutEvent
    // stays silent.
    other->setFocus();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toLongLong(), 42);
    EXPECT_EQ(kitFocusOut.count(), 0);
}

TEST(PropertyLineEdit, AddressesAreCheckedStrictly)
{
    // The address checks run with QFunction's instance in place; the test stops at once if there
    // is none.
    ASSERT_NE(QFunction::Instance(), nullptr);
    struct Case
    {
        // The text kind given to SetText; both 4 and 5 below take dotted quads, and only 5 insists
        // on a mask.
        int kind;
        const char* typed;
        bool reported;
        qlonglong value;
    };
    const Case cases[] = {
        {4, "192.168.1.10", true, 3232235786LL},
        {4, "300.1.1.1", false, 0},
        {4, "127.0.0.1", false, 0},
        {4, "1.2.3", false, 0},
        {4, "192.168.1.00000000000000010", false, 0}, // a part too long to read as a number
        {4, "192.168.001.010", true, 3232235786LL},
        {5, "255.255.255.0", true, 4294967040LL},
        {5, "255.255.255", false, 0},
        {5, "255.0.255.0", false, 0},                 // not a run of ones
        {5, "255.255.255.255", true, 4294967295LL},
    };
    for (const Case& c : cases) {
        QPropertyLineEdit edit(nullptr);
        edit.SetNodeName(QStringLiteral("GevCurrentIPAddress"));
        edit.SetText(QStringLiteral("3232235777"), c.kind); // 192.168.1.1
        // A refused text must bring back exactly this.
        const QString before = edit.text();
        QSignalSpy spy(&edit, SIGNAL(SigIntegerPropertyChanged(QString, qlonglong)));
        Confirm(edit, QLatin1String(c.typed));
        // A refused text reports nothing at all.
        ASSERT_EQ(spy.count(), c.reported ? 1 : 0) << c.typed;
        if (c.reported) {
            EXPECT_EQ(spy.at(0).at(1).toLongLong(), c.value) << c.typed;
            EXPECT_EQ(edit.text(), QLatin1String(c.typed));
        } else {
            EXPECT_EQ(edit.text(), before) << c.typed;
        }
    }
}

TEST(PropertyLineEdit, HexAndMacTexts)
{
    QPropertyLineEdit hex(nullptr);
    hex.SetNodeName(QStringLiteral("Reg"));
    // Kind 3 shows the value as lowercase hex with a 0x prefix, so 255 becomes "0xff".
    hex.SetText(QStringLiteral("255"), 3);
    EXPECT_EQ(hex.text(), QStringLiteral("0xff"));
    QSignalSpy spy(&hex, SIGNAL(SigIntegerPropertyChanged(QString, qlonglong)));
    Confirm(hex, QStringLiteral("0x10"));
    // Hex without the prefix is accepted too, and it stays shown as typed.
    Confirm(hex, QStringLiteral("ffffffff"));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(1).toLongLong(), 16);
    EXPECT_EQ(spy.at(1).at(1).toLongLong(), 4294967295LL);
    EXPECT_EQ(hex.text(), QStringLiteral("ffffffff"));

    // A 32-bit mask (0 to 4294967295) takes its upper half as it is; a byte mask (0 to 255) refuses
    // what does not fit and shows its value again.
    struct Case
    {
        // The range maximum; the minimum is 0 in every case.
        long long max;
        const char* typed;
        long long reported;  // -1: nothing reported
        const char* shown;
    };
    // On the 32-bit mask, 0x80000000 comes back as 2147483648, not as a negative number. On the
    // byte mask, 0x100 (256) and 0x80000000 are refused, and the earlier "0x10" is shown again.
    const Case cases[] = {
        {4294967295LL, "0x80000000", 2147483648LL, "0x80000000"},
        {4294967295LL, "0xffffffff", 4294967295LL, "0xffffffff"},
        {4294967295LL, "0x7fffffff", 2147483647LL, "0x7fffffff"},
        {255, "0xff", 255, "0xff"},
        {255, "0x100", -1, "0x10"},
        {255, "0x80000000", -1, "0x10"},
    };
    for (const Case& c : cases) {
        QPropertyLineEdit mask(nullptr);
        mask.SetNodeName(QStringLiteral("Mask"));
        mask.SetRange(c.max, 0LL);
        // The 16 set here under kind 3 is what a refused text falls back to.
        mask.SetText(QStringLiteral("16"), 3);
        QSignalSpy masks(&mask, SIGNAL(SigIntegerPropertyChanged(QString, qlonglong)));
        Confirm(mask, QLatin1String(c.typed));
        if (c.reported < 0) {
            EXPECT_EQ(masks.count(), 0) << c.typed;
        } else {
            ASSERT_EQ(masks.count(), 1) << c.typed;
            EXPECT_EQ(masks.at(0).at(1).toLongLong(), c.reported) << c.typed;
        }
        EXPECT_EQ(mask.text(), QLatin1String(c.shown)) << c.typed;
    }

    QPropertyLineEdit mac(nullptr);
    mac.SetNodeName(QStringLiteral("GevMACAddress"));
    // Kind 6 shows the six bytes as upper-case hex pairs joined by colons.
    mac.SetText(QString::number(0xA1B2C3D4E5F6LL), 6);
    EXPECT_EQ(mac.text(), QStringLiteral("A1:B2:C3:D4:E5:F6"));
    QSignalSpy macSpy(&mac, SIGNAL(SigIntegerPropertyChanged(QString, qlonglong)));
    // A well-formed address is shown as typed, yet no MAC confirm in this test emits a value.
    Confirm(mac, QStringLiteral("00:11:22:33:44:55"));
    EXPECT_EQ(mac.text(), QStringLiteral("00:11:22:33:44:55"));
    // Five groups, or a group that is not hex, is refused. The text then falls back to the address
    // SetText gave, not the one confirmed just before.
    Confirm(mac, QStringLiteral("00:11:22:33:44"));
    EXPECT_EQ(mac.text(), QStringLiteral("A1:B2:C3:D4:E5:F6"));
    Confirm(mac, QStringLiteral("zz:11:22:33:44:55"));
    EXPECT_EQ(mac.text(), QStringLiteral("A1:B2:C3:D4:E5:F6"));
    EXPECT_EQ(macSpy.count(), 0);
}

TEST(PropertyComboBox, ReportsItemDataUnlessMutedOrUnnamed)
{
    QPropertyComboBox box(nullptr);
    box.SetNodeName(QStringLiteral("PixelFormat"));
    QSignalSpy spy(&box, SIGNAL(SigPropertyChanged(QString, int, QPropertyComboBox*)));
    // While muted, the items and selections below change the box without a report.
    box.SetNoSigChangedFlage(true);
    box.AddItem(QStringLiteral("Mono8"), 17301505);
    box.AddItem(QStringLiteral("BayerRG8"), 17301513);
    box.AddItem(QStringLiteral("RGB8"), 35127316);
    // SetCurrentSel finds the item by its data, not its index: 35127316 is the third item.
    box.SetCurrentSel(35127316);
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(spy.count(), 0);
    box.SetNoSigChangedFlage(false);
    // A QVariant holding the data as text finds the same item the number would.
    box.SetCurrentSel(QVariant(QStringLiteral("17301513")));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("PixelFormat"));
    EXPECT_EQ(spy.at(0).at(1).toInt(), 17301513);
    // The third argument points at the reporting box itself.
    EXPECT_EQ(spy.at(0).at(2).value<QPropertyComboBox*>(), &box);
    box.SetCurrentSel(5); // no such item
    EXPECT_EQ(box.currentIndex(), 1);
    // A downward wheel turn over the box leaves the selection where it was.
    QWheelEvent wheel(QPointF(5, 5), QPointF(box.mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&box, &wheel);
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(box.font().pixelSize(), 13);
}

TEST(PropertyPushButtonAndCheckBox, ReportOnlyWithANodeName)
{
    QPropertyPushButton button(nullptr);
    button.resize(80, 25);
    QSignalSpy clicks(&button, SIGNAL(SigBtnClicked(QString, QPropertyPushButton*)));
    // Before SetNodeName, a click reports nothing.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    button.SetNodeName(QStringLiteral("UserSetLoad"));
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toString(), QStringLiteral("UserSetLoad"));

    QPropertyCheckBox box(nullptr);
    QSignalSpy states(&box, SIGNAL(SigPropertyChanged(QString, int)));
    // The check box likewise stays silent while it has no node name.
    box.setChecked(true);
    EXPECT_EQ(states.count(), 0);
    box.SetNodeName(QStringLiteral("ReverseX"));
    box.setChecked(false);
    box.setCheckState(Qt::Checked);
    ASSERT_EQ(states.count(), 2);
    // The state arrives as a Qt::CheckState number, 0 for unchecked and 2 for checked; both
    // setChecked and setCheckState report.
    EXPECT_EQ(states.at(0).at(1).toInt(), 0);
    EXPECT_EQ(states.at(1).at(1).toInt(), 2);
}

TEST(IntegerParamSetCtrl, ReleaseSnapsDownAndReportsOncePerValue)
{
    QIntegerParamSetCtrl ctrl(nullptr);
    ctrl.resize(300, 30);
    ctrl.show();
    ctrl.SetNodeName(QStringLiteral("BufferCount"));
    // Unlike the line edit, this control takes the minimum first.
    ctrl.SetRange(0, 100);
    ctrl.SetInc(5);
    // The slider's tooltip has no space after the colon; the edit's has one.
    EXPECT_EQ(ctrl.Slider()->toolTip(), QStringLiteral("Range:0 to 100"));
    EXPECT_EQ(ctrl.LineEdit()->toolTip(), QStringLiteral("Range: 0 to 100"));
    QSignalSpy spy(&ctrl, SIGNAL(SigValueChanged(QString, qlonglong)));

    // Moves the slider and then releases the mouse on it, since the control acts on the release.
    auto releaseAt = [&](int value) {
        ctrl.Slider()->setValue(value);
        kittest::Mouse(ctrl.Slider(), QEvent::MouseButtonRelease, QPoint(5, 5));
    };
    // 37 snaps down to 35, the grid point below it for increment 5, rather than up to 40.
    releaseAt(37);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toLongLong(), 35);
    EXPECT_EQ(ctrl.GetValue(), 35);
    // 36 snaps to the same 35 yet reports again, so a report follows each release at a new slider
    // position, not each new value.
    releaseAt(36);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(1).toLongLong(), 35);
    releaseAt(35); // unchanged: nothing
    EXPECT_EQ(spy.count(), 2);

    // A value outside the range is held as 100, but the edit still shows the 250 given, and
    // nothing is reported.
    ctrl.SetValue(250);
    EXPECT_EQ(ctrl.GetValue(), 100);
    EXPECT_EQ(ctrl.LineEdit()->text(), QStringLiteral("250"));
    EXPECT_EQ(spy.count(), 2);

    // A typed value is clamped by the edit, then snapped and reported.
    Confirm(*ctrl.LineEdit(), QStringLiteral("63"));
    // 63 lies inside the range, so only the snap applies: 63 - 63 % 5 = 60.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(1).toLongLong(), 60);
    EXPECT_EQ(ctrl.GetValue(), 60);
}

// A range wider than a slider holds (an unsigned 32-bit feature, a 64-bit one): the slider spans it
// from end to end, and a typed value is reported whole, on the increment's grid.
TEST(IntegerParamSetCtrl, WideRangesSpanTheSliderAndKeepTypedValuesWhole)
{
    struct Case
    {
        // These bounds reach past the 32-bit int that a slider position holds.
        long long min, max, inc;
        const char* typed;
        long long reported;
    };
    // With increment 16, 3000000001 snaps to 3000000000, a multiple of 16. The last case spans the
    // whole signed 64-bit range.
    const Case cases[] = {
        {0, 4294967295LL, 1, "3000000001", 3000000001LL},
        {0, 4294967295LL, 1, "4294967295", 4294967295LL},
        {0, 4294967295LL, 16, "3000000001", 3000000000LL},
        {-4294967296LL, 4294967296LL, 1, "-4294967295", -4294967295LL},
        {-9223372036854775807LL - 1, 9223372036854775807LL, 1, "9223372036854775807", 9223372036854775807LL},
    };
    for (const Case& c : cases) {
        QIntegerParamSetCtrl ctrl(nullptr);
        ctrl.resize(300, 30);
        ctrl.show();
        ctrl.SetNodeName(QStringLiteral("Mask"));
        ctrl.SetRange(c.min, c.max);
        // SetValue(min) comes before SetInc, so the slider starts at its near end.
        ctrl.SetValue(c.min);
        ctrl.SetInc(c.inc);
        EXPECT_EQ(ctrl.Slider()->toolTip(), QStringLiteral("Range:%1 to %2").arg(c.min).arg(c.max)) << c.typed;
        EXPECT_EQ(ctrl.LineEdit()->toolTip(), QStringLiteral("Range: %1 to %2").arg(c.min).arg(c.max)) << c.typed;
        // The slider gets a non-empty range of its own, whatever the value range is.
        ASSERT_GT(ctrl.Slider()->maximum(), ctrl.Slider()->minimum()) << c.typed;
        EXPECT_EQ(ctrl.Slider()->value(), ctrl.Slider()->minimum()) << c.typed;
        QSignalSpy spy(&ctrl, SIGNAL(SigValueChanged(QString, qlonglong)));

        // The slider's far end is the maximum (on the grid below it), its near end the minimum.
        ctrl.Slider()->setValue(ctrl.Slider()->maximum());
        kittest::Mouse(ctrl.Slider(), QEvent::MouseButtonRelease, QPoint(5, 5));
        ASSERT_EQ(spy.count(), 1) << c.typed;
        // The span is taken in unsigned arithmetic because max - min overflows a signed 64-bit
        // value in the last case. For 0 to 4294967295 with increment 16, span % 16 is 15, so top
        // is 4294967280.
        const unsigned long long span = static_cast<unsigned long long>(c.max) - static_cast<unsigned long long>(c.min);
        const long long top = c.max - static_cast<long long>(span % static_cast<unsigned long long>(c.inc));
        EXPECT_EQ(spy.at(0).at(1).toLongLong(), top) << c.typed;
        // The minimum is itself on the grid, so releasing there reports it unchanged.
        ctrl.Slider()->setValue(ctrl.Slider()->minimum());
        kittest::Mouse(ctrl.Slider(), QEvent::MouseButtonRelease, QPoint(5, 5));
        ASSERT_EQ(spy.count(), 2) << c.typed;
        EXPECT_EQ(spy.at(1).at(1).toLongLong(), c.min) << c.typed;

        // Typed text sets the value directly, keeping precision that the slider's steps lack.
        Confirm(*ctrl.LineEdit(), QLatin1String(c.typed));
        ASSERT_EQ(spy.count(), 3) << c.typed;
        EXPECT_EQ(spy.at(2).at(1).toLongLong(), c.reported) << c.typed;
        EXPECT_EQ(ctrl.GetValue(), c.reported) << c.typed;
        EXPECT_EQ(ctrl.LineEdit()->text(), QString::number(c.reported)) << c.typed;

        // A value set from the camera shows whole and puts the slider in proportion.
        ctrl.SetValue(c.min);
        // Setting the minimum and then the reported value checks the set path apart from typing.
        ctrl.SetValue(c.reported);
        EXPECT_EQ(ctrl.LineEdit()->text(), QString::number(c.reported)) << c.typed;
        EXPECT_EQ(ctrl.GetValue(), c.reported) << c.typed;
        // The slider's position is the value's share of the span times the slider maximum; the 1.5
        // tolerance allows for rounding to a slider step.
        const double share =
            double(static_cast<unsigned long long>(c.reported) - static_cast<unsigned long long>(c.min)) / double(span);
        EXPECT_NEAR(ctrl.Slider()->value(), share * ctrl.Slider()->maximum(), 1.5) << c.typed;
    }
}
