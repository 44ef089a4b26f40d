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
        int limit;
        QString typed;
        QString reported;
        const char* tip;
    };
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
        QSignalSpy spy(&edit, SIGNAL(SigStringRegPropertyChanged(QString, QString)));
        Confirm(edit, c.typed);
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
    const Case cases[] = {{"12", 9.999f, "10.00"}, {"-3", 0.001f, "0.00"}, {"5.5", 5.5f, "5.50"}};
    for (const Case& c : cases) {
        QPropertyLineEdit edit(nullptr);
        edit.SetNodeName(QStringLiteral("Gain"));
        edit.SetRange(10.0f, 0.0f);
        EXPECT_EQ(edit.toolTip(), QStringLiteral("Range: 0.000000 to 10.000000"));
        QSignalSpy spy(&edit, SIGNAL(SigPropertyChanged(QString, float)));
        Confirm(edit, QLatin1String(c.typed));
        ASSERT_EQ(spy.count(), 1) << c.typed;
        EXPECT_FLOAT_EQ(spy.at(0).at(1).toFloat(), c.reported) << c.typed;
        EXPECT_EQ(edit.text(), QLatin1String(c.shown)) << c.typed;
    }
    QPropertyLineEdit edit(nullptr);
    edit.SetFloatText(1.234f);
    EXPECT_EQ(edit.text(), QStringLiteral("1.24"));
    edit.SetFloatText(1.2f);
    EXPECT_EQ(edit.text(), QStringLiteral("1.20"));
}

TEST(PropertyLineEdit, IntegersAreClampedAndReportedOncePerChange)
{
    QPropertyLineEdit edit(nullptr);
    edit.SetNodeName(QStringLiteral("Width"));
    edit.SetRange(100LL, 0LL);
    EXPECT_EQ(edit.toolTip(), QStringLiteral("Range: 0 to 100"));
    QSignalSpy spy(&edit, SIGNAL(SigIntegerPropertyChanged(QString, qlonglong)));
    Confirm(edit, QStringLiteral("250"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toLongLong(), 100);
    EXPECT_EQ(edit.text(), QStringLiteral("100"));
    QTest::keyClick(&edit, Qt::Key_Return); // unchanged: nothing
    EXPECT_EQ(spy.count(), 1);
    Confirm(edit, QStringLiteral("abc")); // no number: nothing, the last value shown again
    Confirm(edit, QString());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(edit.text(), QStringLiteral("100"));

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
    other->move(0, 40);
    edit->SetNodeName(QStringLiteral("OffsetX"));
    edit->SetRange(100LL, 0LL);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    edit->setText(QStringLiteral("42"));
    QSignalSpy spy(edit, SIGNAL(SigIntegerPropertyChanged(QString, qlonglong)));
    QSignalSpy kitFocusOut(edit, SIGNAL(SigFocusOutEvent(QString)));
    other->setFocus();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toLongLong(), 42);
    EXPECT_EQ(kitFocusOut.count(), 0);
}

TEST(PropertyLineEdit, AddressesAreCheckedStrictly)
{
    ASSERT_NE(QFunction::Instance(), nullptr);
    struct Case
    {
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
        const QString before = edit.text();
        QSignalSpy spy(&edit, SIGNAL(SigIntegerPropertyChanged(QString, qlonglong)));
        Confirm(edit, QLatin1String(c.typed));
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
    hex.SetText(QStringLiteral("255"), 3);
    EXPECT_EQ(hex.text(), QStringLiteral("0xff"));
    QSignalSpy spy(&hex, SIGNAL(SigIntegerPropertyChanged(QString, qlonglong)));
    Confirm(hex, QStringLiteral("0x10"));
    Confirm(hex, QStringLiteral("ffffffff"));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(1).toLongLong(), 16);
    EXPECT_EQ(spy.at(1).at(1).toLongLong(), -1);
    EXPECT_EQ(hex.text(), QStringLiteral("ffffffff"));

    QPropertyLineEdit mac(nullptr);
    mac.SetNodeName(QStringLiteral("GevMACAddress"));
    mac.SetText(QString::number(0xA1B2C3D4E5F6LL), 6);
    EXPECT_EQ(mac.text(), QStringLiteral("A1:B2:C3:D4:E5:F6"));
    QSignalSpy macSpy(&mac, SIGNAL(SigIntegerPropertyChanged(QString, qlonglong)));
    Confirm(mac, QStringLiteral("00:11:22:33:44:55"));
    EXPECT_EQ(mac.text(), QStringLiteral("00:11:22:33:44:55"));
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
    box.SetNoSigChangedFlage(true);
    box.AddItem(QStringLiteral("Mono8"), 17301505);
    box.AddItem(QStringLiteral("BayerRG8"), 17301513);
    box.AddItem(QStringLiteral("RGB8"), 35127316);
    box.SetCurrentSel(35127316);
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(spy.count(), 0);
    box.SetNoSigChangedFlage(false);
    box.SetCurrentSel(QVariant(QStringLiteral("17301513")));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("PixelFormat"));
    EXPECT_EQ(spy.at(0).at(1).toInt(), 17301513);
    EXPECT_EQ(spy.at(0).at(2).value<QPropertyComboBox*>(), &box);
    box.SetCurrentSel(5); // no such item
    EXPECT_EQ(box.currentIndex(), 1);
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
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    button.SetNodeName(QStringLiteral("UserSetLoad"));
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toString(), QStringLiteral("UserSetLoad"));

    QPropertyCheckBox box(nullptr);
    QSignalSpy states(&box, SIGNAL(SigPropertyChanged(QString, int)));
    box.setChecked(true);
    EXPECT_EQ(states.count(), 0);
    box.SetNodeName(QStringLiteral("ReverseX"));
    box.setChecked(false);
    box.setCheckState(Qt::Checked);
    ASSERT_EQ(states.count(), 2);
    EXPECT_EQ(states.at(0).at(1).toInt(), 0);
    EXPECT_EQ(states.at(1).at(1).toInt(), 2);
}

TEST(IntegerParamSetCtrl, ReleaseSnapsDownAndReportsOncePerValue)
{
    QIntegerParamSetCtrl ctrl(nullptr);
    ctrl.resize(300, 30);
    ctrl.show();
    ctrl.SetNodeName(QStringLiteral("BufferCount"));
    ctrl.SetRange(0, 100);
    ctrl.SetInc(5);
    EXPECT_EQ(ctrl.Slider()->toolTip(), QStringLiteral("Range:0 to 100"));
    EXPECT_EQ(ctrl.LineEdit()->toolTip(), QStringLiteral("Range: 0 to 100"));
    QSignalSpy spy(&ctrl, SIGNAL(SigValueChanged(QString, qlonglong)));

    auto releaseAt = [&](int value) {
        ctrl.Slider()->setValue(value);
        kittest::Mouse(ctrl.Slider(), QEvent::MouseButtonRelease, QPoint(5, 5));
    };
    releaseAt(37);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toLongLong(), 35);
    EXPECT_EQ(ctrl.GetValue(), 35);
    releaseAt(36);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(1).toLongLong(), 35);
    releaseAt(35); // unchanged: nothing
    EXPECT_EQ(spy.count(), 2);

    ctrl.SetValue(250);
    EXPECT_EQ(ctrl.GetValue(), 100);
    EXPECT_EQ(ctrl.LineEdit()->text(), QStringLiteral("250"));
    EXPECT_EQ(spy.count(), 2);

    // A typed value is clamped by the edit, then snapped and reported.
    Confirm(*ctrl.LineEdit(), QStringLiteral("63"));
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(1).toLongLong(), 60);
    EXPECT_EQ(ctrl.GetValue(), 60);
}
