// The kit's boxes ask for the width their values need: a spin box at the width it asks for shows
// its smallest and largest values whole with its text in from the border, a slider control's edit
// in a row at its least width still shows both ends of its range, and a combo box adjusting to
// its contents shows its longest item at the least width it takes, also when the items come
// after it is shown. What the user sees is judged
// by the text-fit check, which each case also shows finding a narrower box.
#include "QComboBoxEx.h"
#include "QLineEditEx.h"
#include "QSliderSpinCtrl.h"
#include "QSpinBoxEx.h"
#include "TextFitCheck.h"

#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace
{
// A window holding the box alone, shown; the check's findings about it.
std::vector<textfit::Finding> Findings(QWidget& window, const textfit::Options& options = {})
{
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    return textfit::Check(&window, options);
}
}  // namespace

TEST(BoxWidth, SpinBoxAsksForTheWidthOfItsSmallestAndLargestValues)
{
    const struct {
        int minimum, maximum;
    } ranges[] = {{1, 30}, {1, 200}, {0, 2048}, {-9999, 10}, {1, 100000}};
    for (const auto& r : ranges) {
        for (int narrower : {0, 3}) {
            SCOPED_TRACE(testing::Message() << r.minimum << ".." << r.maximum << ", " << narrower << " px narrower");
            QWidget window;
            auto* box = new QSpinBoxEx(&window);
            box->setRange(r.minimum, r.maximum);
            box->setValue(r.minimum == 1 ? 3 : 0);  // the value held is short: the ends are what count
            box->setGeometry(QRect(QPoint(10, 10), box->sizeHint() - QSize(narrower, 0)));
            const auto findings = Findings(window);
            EXPECT_EQ(findings.empty(), narrower == 0) << textfit::Describe(findings).toStdString();
        }
    }
}

TEST(BoxWidth, SpinBoxFollowsItsRange)
{
    QSpinBoxEx box(nullptr);
    box.setRange(1, 9);
    const int oneDigit = box.sizeHint().width();
    box.setRange(1, 99999);
    EXPECT_EQ(box.sizeHint().width() - oneDigit,
              box.fontMetrics().horizontalAdvance(QStringLiteral("99999")) -
                  box.fontMetrics().horizontalAdvance(QStringLiteral("9")));
    EXPECT_EQ(box.minimumSizeHint().width(), box.sizeHint().width());
}

TEST(BoxWidth, SliderControlsEditShowsBothEndsOfItsRangeInASqueezedRow)
{
    const struct {
        int mode;
        float minimum, maximum;
    } ranges[] = {{0, 576, 9000}, {0, -100000, 0}, {1, 15.0f, 1000000.0f}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(testing::Message() << "mode " << r.mode << ", " << r.minimum << ".." << r.maximum);
        QWidget window;
        auto* control = new QSliderSpinCtrl(nullptr, r.mode);
        auto* row = new QHBoxLayout(&window);
        row->addWidget(control);
        control->SetRange(r.minimum, r.maximum);
        control->SetValue(r.minimum);
        window.resize(window.minimumSizeHint());  // as narrow as the row may be: the edit at its least
        textfit::Options options;
        options.alsoShows = [control](const QWidget* w) {
            return w == control->Edit() ? control->RangeTexts() : QStringList();
        };
        auto findings = Findings(window, options);
        EXPECT_TRUE(findings.empty()) << textfit::Describe(findings).toStdString();
        // A few pixels less than it asks for, and the check sees an end cut.
        control->Edit()->setMinimumWidth(control->Edit()->minimumWidth() - 3);
        control->Edit()->setFixedWidth(control->Edit()->minimumWidth());
        findings = Findings(window, options);
        EXPECT_FALSE(findings.empty());
    }
}

TEST(BoxWidth, ComboBoxAdjustingToItsContentsShowsItsLongestItemAtItsLeastWidth)
{
    for (bool adjusting : {false, true}) {
        SCOPED_TRACE(adjusting ? "adjusting to its contents" : "as Qt sizes it");
        QWidget window;
        auto* box = new QComboBoxEx(&window);
        auto* row = new QHBoxLayout(&window);
        row->addWidget(box);
        if (adjusting)
            box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // The layout has measured the box before the camera fills its list.
        Findings(window);
        for (const char* entry : {"Off", "Once", "Continuous"})
            box->addItem(QString::fromLatin1(entry));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.resize(window.minimumSizeHint());  // the least the row may have
        const auto findings = Findings(window);
        EXPECT_EQ(findings.empty(), adjusting) << textfit::Describe(findings).toStdString();
    }
}
