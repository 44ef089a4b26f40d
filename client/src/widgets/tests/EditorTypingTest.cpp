// What a user's typing into each value editor sends on: a text that is no number sends nothing and
// the editor shows its value again; a number moved into the range is sent and logged.
#include "QFunction.h"
#include "QIntegerParamSetCtrl.h"
#include "QLineEditEx.h"
#include "QPropertyLineEdit.h"
#include "QSliderEx.h"
#include "QSliderSpinCtrl.h"
#include "QSpinBoxEx.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// One editor as the feature tree or a feature page holds it: the widget, its edit box and a spy
// on what it sends on.
struct Editor
{
    std::unique_ptr<QWidget> widget;
    QLineEdit* edit = nullptr;
    std::unique_ptr<QSignalSpy> sent;
};

using Maker = std::function<Editor()>;

Editor LineEdit(std::function<void(QPropertyLineEdit&)> setUp, const char* signal)
{
    Editor e;
    auto* p = new QPropertyLineEdit(nullptr);
    p->SetNodeName(QStringLiteral("Width"));
    setUp(*p);
    e.widget.reset(p);
    e.edit = p;
    e.sent = std::make_unique<QSignalSpy>(p, signal);
    return e;
}

// A feature page's slider with its edit box.
Editor PageSlider(int nMode, float fMin, float fMax, float fValue)
{
    Editor e;
    auto* p = new QSliderSpinCtrl(nullptr, nMode);
    p->SetRange(fMin, fMax);
    p->SetValue(fValue);
    e.widget.reset(p);
    e.edit = p->Edit();
    e.sent = std::make_unique<QSignalSpy>(p, SIGNAL(SigChanged(float)));
    return e;
}

const char* const kInt = SIGNAL(SigIntegerPropertyChanged(QString, qlonglong));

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
                                       SIGNAL(SigPropertyChanged(QString, float))); }, "20.00"},
        {"integer", [] { return LineEdit([](QPropertyLineEdit& p) { p.SetRange(4096LL, 16LL); p.SetText("64", 2); },
                                         kInt); }, "64"},
        {"hex", [] { return LineEdit([](QPropertyLineEdit& p) { p.SetText("255", 3); }, kInt); }, "0xff"},
        {"ipv4", [] { return LineEdit([](QPropertyLineEdit& p) { p.SetText("3232235777", 4); }, kInt); },
         "192.168.1.1"},
        {"mask", [] { return LineEdit([](QPropertyLineEdit& p) { p.SetText("4294967040", 5); }, kInt); },
         "255.255.255.0"},
        {"mac", [] { return LineEdit([](QPropertyLineEdit& p) { p.SetText("1", 6); }, kInt); },
         "00:00:00:00:00:01"},
        {"slider with edit", [] {
             Editor e;
             auto* p = new QIntegerParamSetCtrl(nullptr);
             p->SetNodeName(QStringLiteral("Width"));
             p->SetRange(16, 4096);
             p->SetValue(64);
             e.widget.reset(p);
             e.edit = p->LineEdit();
             e.sent = std::make_unique<QSignalSpy>(p, SIGNAL(SigValueChanged(QString, qlonglong)));
             return e;
         }, "64"},
        {"page slider, integer", [] { return PageSlider(0, 16, 4096, 64); }, "64"},
        {"page slider, float", [] { return PageSlider(1, 0, 24, 2.5f); }, "2.50"},
        {"page spin box", [] {
             // As the ROI page's region boxes: they report a value when editing ends.
             Editor e;
             auto* p = new QSpinBoxEx(nullptr);
             p->SetValueName(QStringLiteral("Width"));
             p->setKeyboardTracking(false);
             p->setRange(16, 4096);
             p->setValue(64);
             e.widget.reset(p);
             e.edit = p->findChild<QLineEdit*>();
             e.sent = std::make_unique<QSignalSpy>(p, SIGNAL(valueChanged(int)));
             return e;
         }, "64"},
    };
}

// A spin box refuses each key that would make its text no number, as it is typed.
bool FiltersKeys(const Kind& k)
{
    return QLatin1String(k.name) == QLatin1String("page spin box");
}

// Selects the edit's text, types over it as a user does and presses Enter.
void TypeAndConfirm(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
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
            TypeAndConfirm(e.edit, QLatin1String(text));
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
        {"hex", "0x10", 16, ""},
        {"hex", "FF", 255, ""},
        {"ipv4", "192.168.1.10", 3232235786.0, ""},
        {"slider with edit", "100", 100, ""},
        {"slider with edit", "5000", 4096, "Width: 4096 written instead of 5000."},
        {"page slider, integer", "100", 100, ""},
        {"page slider, integer", "5000", 4096, "4096 written instead of 5000."},
        {"page slider, float", "12.5", 12.5, ""},
        {"page slider, float", "30", 24, "24.00 written instead of 30."},
        {"page spin box", "100", 100, ""},
        {"page spin box", "5000", 4096, "Width: 4096 written instead of 5000."},
        {"page spin box", "123456789012", 4096, "Width: 4096 written instead of 123456789012."},
        {"page spin box", "5", 16, "Width: 16 written instead of 5."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " <" + c.typed + ">");
        Editor e;
        for (const Kind& k : Kinds())
            if (QLatin1String(k.name) == QLatin1String(c.kind))
                e = k.make();
        ASSERT_TRUE(e.widget);
        e.widget->show();
        e.sent->clear();
        QSignalSpy log(QFunction::Instance(), SIGNAL(SigShowMessage(int, QString, QString)));
        TypeAndConfirm(e.edit, QLatin1String(c.typed));
        ASSERT_GE(e.sent->count(), 1);
        const QVariant value = e.sent->last().last();
        EXPECT_NEAR(value.toDouble(), c.sent, 1e-3);
        if (*c.logged) {
            ASSERT_EQ(log.count(), 1) << Logged(log).join('\n').toStdString();
            EXPECT_EQ(log.at(0).at(0).toInt(), 2); // a warning
            EXPECT_EQ(log.at(0).at(2).toString(), QLatin1String(c.logged));
        } else {
            EXPECT_EQ(log.count(), 0) << Logged(log).join('\n').toStdString();
        }
    }
}
