// What a user's typing into each value editor sends on: a text that is no number sends nothing and
// the editor shows its value again; a number the editor does not keep as typed (moved into the
// range, onto the increment's grid, cut to two decimals or to a length) is sent as kept, and the
// message log says once what was typed and what went instead.
#include "QFunction.h"
#include "QIntegerParamSetCtrl.h"
#include "QLineEditEx.h"
#include "QPropertyLineEdit.h"
#include "QSliderEx.h"
#include "QSliderSpinCtrl.h"
#include "QSpinBoxEx.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{
// One editor as the feature tree, a feature page or an options page holds it: the widget, the
// widget a user's keys go to, its edit box and a spy on what it sends on.
struct Editor
{
    std::unique_ptr<QWidget> widget;
    QWidget* keys = nullptr;
    QLineEdit* edit = nullptr;
    std::unique_ptr<QSignalSpy> sent;
};

using Maker = std::function<Editor()>;

Editor LineEdit(std::function<void(QPropertyLineEdit&)> setUp, const char* signal,
                const QString& strNode = QStringLiteral("Width"))
{
    Editor e;
    auto* p = new QPropertyLineEdit(nullptr);
    p->SetNodeName(strNode);
    setUp(*p);
    e.widget.reset(p);
    e.keys = e.edit = p;
    e.sent = std::make_unique<QSignalSpy>(p, signal);
    return e;
}

// A feature page's slider with its edit box; as the ROI page's, it holds what Apply writes.
Editor PageSlider(int nMode, float fMin, float fMax, float fValue, const QString& strName = QString(),
                  QValueText::Outcome eOutcome = QValueText::Written)
{
    Editor e;
    auto* p = new QSliderSpinCtrl(nullptr, nMode);
    p->SetValueName(strName, eOutcome);
    p->SetRange(fMin, fMax);
    p->SetValue(fValue);
    e.widget.reset(p);
    e.keys = e.edit = p->Edit();
    e.sent = std::make_unique<QSignalSpy>(p, SIGNAL(SigChanged(float)));
    return e;
}

const char* const kInt = SIGNAL(SigIntegerPropertyChanged(QString, qlonglong));

// The slider with a value field of the feature tree and the options pages, from 16 to 4096; with
// an increment, to 4100, off its grid. An options page names it as its label and holds its value.
Editor IntegerCtrl(int nInc, const QString& strName = QString(), QValueText::Outcome eOutcome = QValueText::Written)
{
    Editor e;
    auto* p = new QIntegerParamSetCtrl(nullptr);
    p->SetNodeName(QStringLiteral("Width"));
    if (!strName.isEmpty())
        p->SetValueName(strName, eOutcome);
    p->SetRange(16, nInc == 1 ? 4096 : 4100);
    p->SetInc(nInc);
    p->SetValue(nInc == 1 ? 64 : 66);
    e.widget.reset(p);
    e.keys = e.edit = p->LineEdit();
    e.sent = std::make_unique<QSignalSpy>(p, SIGNAL(SigValueChanged(QString, qlonglong)));
    return e;
}

// A spin box from 16 to 4096; the keys go to the box, which hands them to its edit.
Editor SpinBox(const QString& strName, bool bTracking, QValueText::Outcome eOutcome)
{
    Editor e;
    auto* p = new QSpinBoxEx(nullptr);
    p->SetValueName(strName, eOutcome);
    p->setKeyboardTracking(bTracking);
    p->setRange(16, 4096);
    p->setValue(64);
    e.widget.reset(p);
    e.keys = p;
    e.edit = p->findChild<QLineEdit*>();
    e.sent = std::make_unique<QSignalSpy>(p, SIGNAL(valueChanged(int)));
    return e;
}

struct Kind
{
    const char* name;
    Maker make;
    const char* shown; // the value it starts with, as shown
};

std::vector<Kind> Kinds()
{
    return {
        {"float", [] { return LineEdit([](QPropertyLineEdit& p) { p.SetRange(1000.0f, 10.0f); p.SetFloatText(20); },
                                       SIGNAL(SigPropertyChanged(QString, double))); }, "20.00"},
        // An exposure time in microseconds, up to ten seconds.
        {"float, exposure", [] { return LineEdit([](QPropertyLineEdit& p) { p.SetRange(1e7f, 10.0f); p.SetFloatText(5000); },
                                                 SIGNAL(SigPropertyChanged(QString, double)),
                                                 QStringLiteral("ExposureTime")); }, "5000.00"},
        // An exposure time in seconds, up to a microsecond: narrower than the margins kept inside
        // a float range.
        {"float, exposure in seconds", [] { return LineEdit([](QPropertyLineEdit& p) { p.SetRange(1e-6, 0.0); p.SetFloatText(0); },
                                                            SIGNAL(SigPropertyChanged(QString, double)),
                                                            QStringLiteral("ExposureTime")); }, "0.00"},
        // A range narrower than its margins far from zero: a gain held within a ten-thousandth.
        {"float, narrow away from zero", [] { return LineEdit([](QPropertyLineEdit& p) { p.SetRange(5.0005, 5.0); p.SetFloatText(5); },
                                                              SIGNAL(SigPropertyChanged(QString, double)),
                                                              QStringLiteral("Gain")); }, "5.00"},
        // A range below zero, wide enough for its margins.
        {"float, negative", [] { return LineEdit([](QPropertyLineEdit& p) { p.SetRange(-5.0f, -10.0f); p.SetFloatText(-7); },
                                                 SIGNAL(SigPropertyChanged(QString, double)),
                                                 QStringLiteral("BlackLevel")); }, "-7.00"},
        {"integer", [] { return LineEdit([](QPropertyLineEdit& p) { p.SetRange(4096LL, 16LL); p.SetText("64", 2); },
                                         kInt); }, "64"},
        {"hex", [] { return LineEdit([](QPropertyLineEdit& p) { p.SetText("255", 3); }, kInt); }, "0xff"},
        {"ipv4", [] { return LineEdit([](QPropertyLineEdit& p) { p.SetText("3232235777", 4); }, kInt); },
         "192.168.1.1"},
        {"mask", [] { return LineEdit([](QPropertyLineEdit& p) { p.SetText("4294967040", 5); }, kInt); },
         "255.255.255.0"},
        {"mac", [] { return LineEdit([](QPropertyLineEdit& p) { p.SetText("1", 6); }, kInt); },
         "00:00:00:00:00:01"},
        {"string, limit 8", [] { return LineEdit([](QPropertyLineEdit& p) { p.SetText("abc", 0); p.SetStringLength(8); },
                                                 SIGNAL(SigStringRegPropertyChanged(QString, QString))); }, "abc"},
        {"slider with edit", [] { return IntegerCtrl(1); }, "64"},
        {"slider with edit, held", [] { return IntegerCtrl(1, QStringLiteral("Image Quality"), QValueText::Held); },
         "64"},
        {"slider with edit, step 10", [] { return IntegerCtrl(10); }, "66"},
        {"page slider, integer", [] { return PageSlider(0, 16, 4096, 64); }, "64"},
        {"page slider, float", [] { return PageSlider(1, 0, 24, 2.5f); }, "2.50"},
        {"page slider, held", [] { return PageSlider(0, 16, 4096, 64, QStringLiteral("GevSCPSPacketSize"),
                                                     QValueText::Held); }, "64"},
        // As the ROI page's region boxes: they report a value when editing ends, and hold it.
        {"page spin box", [] { return SpinBox(QStringLiteral("Width"), false, QValueText::Held); }, "64"},
        // As the trigger page's interval: it reports each value typed, which is used at once.
        {"spin box", [] { return SpinBox(QStringLiteral("Fixed Interval"), true, QValueText::Written); }, "64"},
        {"spin box without a name", [] { return SpinBox(QString(), true, QValueText::Held); }, "64"},
    };
}

// A spin box refuses each key that would make its text no number, as it is typed; a string
// editor takes any text.
bool FiltersKeys(const Kind& k)
{
    const QString name = QLatin1String(k.name);
    return name.contains(QLatin1String("spin box")) || name.startsWith(QLatin1String("string"));
}

// Selects the editor's text, types over it as a user does and presses Enter.
void TypeAndConfirm(const Editor& e, const QString& text)
{
    e.keys->setFocus();
    e.edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(e.keys, Qt::Key_Backspace);
    else
        QTest::keyClicks(e.keys, text);
    QTest::keyClick(e.keys, Qt::Key_Return);
}

Editor Make(const char* kind)
{
    for (const Kind& k : Kinds())
        if (QLatin1String(k.name) == QLatin1String(kind))
            return k.make();
    return Editor();
}

QStringList Logged(const QSignalSpy& log)
{
    QStringList lines;
    for (const QList<QVariant>& r : log)
        lines << r.at(2).toString();
    return lines;
}
}

TEST(EditorTyping, TextThatIsNoNumberSendsNothingAndShowsTheValueAgain)
{
    ASSERT_NE(QFunction::Instance(), nullptr);
    const char* const texts[] = {"abc", "12x", "", "0x", " ", "1..2", "--5", "nan", "inf", "1e+", "0x1g", "1 2"};
    for (const Kind& k : Kinds()) {
        if (FiltersKeys(k))
            continue;
        for (const char* text : texts) {
            if (QLatin1String(k.name) == QLatin1String("hex") && QLatin1String(text) == QLatin1String("abc"))
                continue; // a number there
            SCOPED_TRACE(std::string(k.name) + " <" + text + ">");
            Editor e = k.make();
            e.widget->show();
            ASSERT_EQ(e.edit->text(), QLatin1String(k.shown));
            e.sent->clear();
            QSignalSpy log(QFunction::Instance(), SIGNAL(SigShowMessage(int, QString, QString)));
            TypeAndConfirm(e, QLatin1String(text));
            EXPECT_EQ(e.sent->count(), 0);
            EXPECT_EQ(e.edit->text(), QLatin1String(k.shown));
            EXPECT_EQ(log.count(), 0) << Logged(log).join('\n').toStdString();
        }
    }
}

TEST(EditorTyping, NumbersAreSentAndAValueMovedIntoTheRangeIsLogged)
{
    ASSERT_NE(QFunction::Instance(), nullptr);
    struct Case
    {
        const char* kind;
        const char* typed;
        double sent;
        const char* logged; // empty: nothing logged
    };
    const Case cases[] = {
        {"integer", "100", 100, ""},
        {"integer", " 128 ", 128, ""},
        {"integer", "99999", 4096, "Width: 4096 written instead of 99999."},
        {"integer", "-5", 16, "Width: 16 written instead of -5."},
        {"integer", "123456789012345678901234", 4096, "Width: 4096 written instead of 123456789012345678901234."},
        {"float", "35.5", 35.5, ""},
        {"float", "1e6", 999.999, "Width: 999.999 written instead of 1e6."},
        {"float", "3", 10.001, "Width: 10.001 written instead of 3."},
        // Seven digits in range are written as typed, not taken for a clamp of six.
        {"float", "123.4567", 123.4567, ""},
        {"float", "999.9989", 999.9989, ""},
        // Digits beyond a float's precision are written as typed: the node is a double.
        {"float", "123.456789123", 123.456789123, ""},
        {"float", "999.9995", 999.999, "Width: 999.999 written instead of 999.9995."},
        {"float, exposure", "1234567", 1234567, ""},
        {"float, exposure", "12345.67", 12345.67, ""},
        {"float, exposure", "9999999", 9999999, ""},
        // What is written is printed whole, with no exponent: the margin inside the maximum too.
        {"float, exposure", "20000000", 9999999.999, "ExposureTime: 9999999.999 written instead of 20000000."},
        {"float, exposure", "0.5", 10.001, "ExposureTime: 10.001 written instead of 0.5."},
        // A range narrower than its margins holds a value at its ends.
        {"float, exposure in seconds", "0.0000005", 5e-7, ""},
        {"float, exposure in seconds", "5", 1e-6, "ExposureTime: 0.000001 written instead of 5."},
        {"float, exposure in seconds", "-1", 0, "ExposureTime: 0 written instead of -1."},
        // Held at its ends where the margins do not fit, not moved past the other end: the width
        // of the range decides that, not where the range lies.
        {"float, narrow away from zero", "6", 5.0005, "Gain: 5.0005 written instead of 6."},
        {"float, narrow away from zero", "4", 5, "Gain: 5 written instead of 4."},
        {"float, narrow away from zero", "5.0002", 5.0002, ""},
        // Below zero the margins keep the value inside the range as above it.
        {"float, negative", "-20", -9.999, "BlackLevel: -9.999 written instead of -20."},
        {"float, negative", "-4", -5.001, "BlackLevel: -5.001 written instead of -4."},
        {"float, negative", "-7.5", -7.5, ""},
        {"hex", "0x10", 16, ""},
        {"hex", "FF", 255, ""},
        {"ipv4", "192.168.1.10", 3232235786.0, ""},
        {"slider with edit", "100", 100, ""},
        {"slider with edit", "5000", 4096, "Width: 4096 written instead of 5000."},
        {"slider with edit, held", "150", 150, ""},
        {"slider with edit, held", "5000", 4096, "Image Quality: set to 4096 instead of 5000."},
        // Onto the grid from the minimum 16, after the range: one line with what was typed.
        {"slider with edit, step 10", "100", 96, "Width: 96 written instead of 100."},
        {"slider with edit, step 10", "5003", 4096, "Width: 4096 written instead of 5003."},
        {"slider with edit, step 10", "5", 16, "Width: 16 written instead of 5."},
        {"page slider, integer", "100", 100, ""},
        {"page slider, integer", "5000", 4096, "4096 written instead of 5000."},
        {"page slider, integer", "100.7", 100, "100 written instead of 100.7."},
        {"page slider, float", "12.5", 12.5, ""},
        // Two decimals typed are the hundredths written, whatever their binary rounding.
        {"page slider, float", "0.53", 0.53, ""},
        {"page slider, float", "1.17", 1.17, ""},
        {"page slider, float", "2.09", 2.09, ""},
        {"page slider, float", "30", 24, "24.00 written instead of 30."},
        // The slider holds hundredths: what it writes, and shows, is cut there.
        {"page slider, float", "12.349", 12.34, "12.34 written instead of 12.349."},
        {"page slider, held", "100", 100, ""},
        {"page slider, held", "5000", 4096, "GevSCPSPacketSize: set to 4096 instead of 5000."},
        {"page spin box", "100", 100, ""},
        {"page spin box", "5000", 4096, "Width: set to 4096 instead of 5000."},
        {"page spin box", "123456789012", 4096, "Width: set to 4096 instead of 123456789012."},
        {"page spin box", "5", 16, "Width: set to 16 instead of 5."},
        {"spin box", "100", 100, ""},
        {"spin box", "5000", 4096, "Fixed Interval: 4096 written instead of 5000."},
        {"spin box without a name", "100", 100, ""},
        {"spin box without a name", "5000", 4096, "Set to 4096 instead of 5000."},
        {"spin box without a name", "9", 16, "Set to 16 instead of 9."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " <" + c.typed + ">");
        Editor e = Make(c.kind);
        ASSERT_TRUE(e.widget);
        e.widget->show();
        e.sent->clear();
        QSignalSpy log(QFunction::Instance(), SIGNAL(SigShowMessage(int, QString, QString)));
        TypeAndConfirm(e, QLatin1String(c.typed));
        if (e.sent->isEmpty())
            ADD_FAILURE() << "nothing sent";
        else
            EXPECT_NEAR(e.sent->last().last().toDouble(), c.sent, 1e-6 * std::fabs(c.sent)); // a float's precision
        EXPECT_EQ(Logged(log).join('\n').toStdString(), c.logged); // one line at most
        for (const QList<QVariant>& r : log)
            EXPECT_EQ(r.at(0).toInt(), 2); // a warning
    }
}

// A hexadecimal editor takes its digits as the feature's bits, at the width it shows (32 bits, a
// negative value as its two's complement) and read as the range says: signed where the range goes
// below zero, unsigned otherwise. A text that holds no value of the range is refused.
TEST(EditorTyping, HexDigitsAreReadAsTheFeaturesSignedOrUnsignedBits)
{
    ASSERT_NE(QFunction::Instance(), nullptr);
    const long long kInt32Min = -2147483648LL, kInt32Max = 2147483647LL;
    const long long kInt64Min = std::numeric_limits<long long>::min();
    const long long kInt64Max = std::numeric_limits<long long>::max();
    struct Case
    {
        long long min, max;
        const char* typed;
        bool sent;
        long long value;
    };
    const Case cases[] = {
        // A signed 32-bit feature.
        {kInt32Min, kInt32Max, "0xfffffffd", true, -3},
        {kInt32Min, kInt32Max, "ffffffff", true, -1},
        {kInt32Min, kInt32Max, "0x7fffffff", true, kInt32Max},
        {kInt32Min, kInt32Max, "0x80000000", true, kInt32Min},
        {kInt32Min, kInt32Max, "0x100000000", false, 0},
        {kInt32Min, kInt32Max, "0x1fffffffd", false, 0},
        // An unsigned 32-bit mask.
        {0, 4294967295LL, "0x80000000", true, 2147483648LL},
        {0, 4294967295LL, "0xfffffffd", true, 4294967293LL},
        {0, 4294967295LL, "0x100000000", false, 0},
        // A signed 16-bit feature: its negative values as the editor shows them, sign-extended.
        {-32768, 32767, "0xfffffffd", true, -3},
        {-32768, 32767, "0xffff8000", true, -32768},
        {-32768, 32767, "0x7fff", true, 32767},
        {-32768, 32767, "0x8000", false, 0},
        {-32768, 32767, "0xfffd", false, 0},
        // A byte.
        {0, 255, "0xff", true, 255},
        {0, 255, "0x100", false, 0},
        {0, 255, "0xfffffffd", false, 0},
        // A signed range narrower than its width, inside and beyond each end.
        {-100, 100, "0xffffff9c", true, -100},
        {-100, 100, "0xffffff9b", false, 0},
        {-100, 100, "0x65", false, 0},
        // 64-bit features: the editor's 32 bits are a mask's; more digits are refused. A range of
        // all 64 bits is what a feature without bounds has (a mask, an address).
        {kInt64Min, kInt64Max, "0x80000000", true, 2147483648LL},
        {kInt64Min, kInt64Max, "0xfffffffd", true, 4294967293LL},
        {kInt64Min, kInt64Max, "0x7fffffff", true, kInt32Max},
        {kInt64Min, kInt64Max, "0x100000000", false, 0},
        {0, kInt64Max, "0xfffffffd", true, 4294967293LL},
        {0, kInt64Max, "0x100000000", false, 0},
    };
    auto make = [](long long min, long long max) {
        return LineEdit([=](QPropertyLineEdit& p) { p.SetRange(max, min); p.SetText(QStringLiteral("16"), 3); },
                        kInt, QStringLiteral("Mask"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("range %1 to %2 <%3>").arg(c.min).arg(c.max).arg(QLatin1String(c.typed)).toStdString());
        Editor e = make(c.min, c.max);
        e.widget->show();
        ASSERT_EQ(e.edit->text(), QLatin1String("0x10"));
        TypeAndConfirm(e, QLatin1String(c.typed));
        if (c.sent) {
            EXPECT_EQ(e.sent->count(), 1);
            EXPECT_EQ(e.sent->value(0).value(1, -1234).toLongLong(), c.value);
            EXPECT_EQ(e.edit->text(), QLatin1String(c.typed));
        } else {
            EXPECT_EQ(e.sent->count(), 0) << e.sent->value(0).value(1).toLongLong();
            EXPECT_EQ(e.edit->text(), QLatin1String("0x10"));
        }
    }

    // What the editor shows for a value of its range, typed again, is that value.
    const struct
    {
        long long min, max, value;
    } shown[] = {
        {kInt32Min, kInt32Max, -3}, {kInt32Min, kInt32Max, kInt32Min}, {kInt32Min, kInt32Max, kInt32Max},
        {0, 4294967295LL, 2147483648LL}, {0, 4294967295LL, 4294967295LL},
        {-32768, 32767, -32768}, {-100, 100, -1}, {kInt64Min, kInt64Max, 2147483648LL}, {0, kInt64Max, 4294967295LL},
    };
    for (const auto& v : shown) {
        SCOPED_TRACE(QStringLiteral("range %1 to %2, value %3").arg(v.min).arg(v.max).arg(v.value).toStdString());
        QPropertyLineEdit showing(nullptr);
        showing.SetRange(v.max, v.min);
        showing.SetText(QString::number(v.value), 3);
        Editor e = make(v.min, v.max);
        e.widget->show();
        TypeAndConfirm(e, showing.text());
        EXPECT_EQ(e.sent->count(), 1) << showing.text().toStdString();
        EXPECT_EQ(e.sent->value(0).value(1, -1234).toLongLong(), v.value) << showing.text().toStdString();
    }
}

TEST(EditorTyping, AStringLongerThanItsLimitIsSentCutAndLogged)
{
    ASSERT_NE(QFunction::Instance(), nullptr);
    const struct
    {
        const char* typed;
        const char* sent;
        const char* logged; // empty: nothing logged
    } cases[] = {
        {"abcdefg", "abcdefg", ""},
        {"abcdefghij", "abcdefg", "Width: abcdefg written instead of abcdefghij."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Editor e = Make("string, limit 8");
        e.widget->show();
        QSignalSpy log(QFunction::Instance(), SIGNAL(SigShowMessage(int, QString, QString)));
        TypeAndConfirm(e, QLatin1String(c.typed));
        ASSERT_EQ(e.sent->count(), 1);
        EXPECT_EQ(e.sent->last().last().toString(), QLatin1String(c.sent));
        EXPECT_EQ(e.edit->text(), QLatin1String(c.sent));
        if (*c.logged) {
            ASSERT_EQ(log.count(), 1) << Logged(log).join('\n').toStdString();
            EXPECT_EQ(log.at(0).at(2).toString().toStdString(), c.logged);
        } else {
            EXPECT_EQ(log.count(), 0) << Logged(log).join('\n').toStdString();
        }
    }
}

// Letting go of a slider off the increment's grid settles it on the grid: nothing was typed, so
// nothing is logged; a typed number that moves is.
TEST(EditorTyping, ASliderLetGoOffTheGridSettlesWithoutALogLine)
{
    ASSERT_NE(QFunction::Instance(), nullptr);
    QSliderSpinCtrl ctrl(nullptr, 0);
    ctrl.SetRange(0, 100);
    ctrl.SetInc(10);
    ctrl.show();
    QSignalSpy log(QFunction::Instance(), SIGNAL(SigShowMessage(int, QString, QString)));
    ctrl.Slider()->setValue(37); // dragged there
    emit ctrl.Slider()->SigSaveParam(); // and let go
    EXPECT_EQ(ctrl.Slider()->value(), 30);
    EXPECT_EQ(ctrl.Edit()->text(), QLatin1String("30"));
    EXPECT_EQ(log.count(), 0) << Logged(log).join('\n').toStdString();
    Editor e;
    e.keys = e.edit = ctrl.Edit();
    TypeAndConfirm(e, QStringLiteral("47"));
    ASSERT_EQ(log.count(), 1) << Logged(log).join('\n').toStdString();
    EXPECT_EQ(log.at(0).at(2).toString().toStdString(), "40 written instead of 47.");
}

// In Chinese a line says as much: what was written, or what a box holds, instead of what was typed.
TEST(EditorTyping, LogLinesInChinese)
{
    ASSERT_NE(QFunction::Instance(), nullptr);
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(LM_KIT_QM_DIR "/lumo2_en.qm")));
    QApplication::installTranslator(&translator);
    const struct
    {
        const char* kind;
        const char* typed;
        const char* logged;
    } cases[] = {
        {"float, exposure", "20000000", "ExposureTime：已写入 9999999.999，而非 20000000。"},
        {"page spin box", "5000", "Width：已设为 4096，而非 5000。"},
        {"spin box without a name", "9", "已设为 16，而非 9。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " <" + c.typed + ">");
        Editor e = Make(c.kind);
        e.widget->show();
        QSignalSpy log(QFunction::Instance(), SIGNAL(SigShowMessage(int, QString, QString)));
        TypeAndConfirm(e, QLatin1String(c.typed));
        EXPECT_EQ(Logged(log).join(QLatin1Char('\n')).toStdString(), c.logged);
    }
    QApplication::removeTranslator(&translator);
}
