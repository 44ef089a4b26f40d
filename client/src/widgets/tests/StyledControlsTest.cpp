/*
 * Pins the look and signals of the kit's styled controls. It covers object names and sheet rules,
 * fonts and heights, and signals that carry a control's index. It also covers wheel and key
 * handling, text elision and the contrast of the tree's selected row. Controls are built without
 * parents and driven by QTest or by sending events directly. Where pixels matter, a widget is
 * shown or grabbed before the check.
 */
#include "KitTestUtil.h"
#include "QCheckBoxEx.h"
#include "QComboBoxEx.h"
#include "QElidedLabel.h"
#include "QGroupBoxEx.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"
#include "QRadioButtonEx.h"
#include "QSliderEx.h"
#include "QSpinBoxEx.h"
#include "QStaticLabel.h"
#include "QStatusLabel.h"
#include "QTreeWidgetEx.h"
#include "Contrast.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

TEST(StyledControls, CheckBoxReportsItsIndexForClicksAndProgramChanges)
{
    QCheckBoxEx box(QStringLiteral("Show"), nullptr);
    box.resize(100, 20);
    // The object name equals the class name, and the sheet's rules select on it with #.
    EXPECT_EQ(box.objectName(), QStringLiteral("QCheckBoxEx"));
    EXPECT_TRUE(box.styleSheet().contains(QStringLiteral("#QCheckBoxEx::indicator:checked:disabled")));
    QSignalSpy spy(&box, SIGNAL(Toggled(int, bool)));
    // A change made in code reports too, with index -1 until SetIndex gives one.
    box.setChecked(true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), -1);
    EXPECT_TRUE(spy.at(0).at(1).toBool());
    box.SetIndex(7);
    // A click at (5, 10) lands on the indicator and unchecks the box, which now reports index 7.
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 7);
    EXPECT_FALSE(spy.at(1).at(1).toBool());
}

TEST(StyledControls, CheckableGroupBoxReportsItsIndex)
{
    QGroupBoxEx group(QStringLiteral("Stop after"), nullptr);
    // Only a checkable group box has a state to report.
    group.setCheckable(true);
    QSignalSpy spy(&group, SIGNAL(Toggled(int, bool)));
    group.setChecked(false);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), -1);
    group.SetIndex(3);
    group.setChecked(true);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 3);
    EXPECT_TRUE(spy.at(1).at(1).toBool());
}

TEST(StyledControls, PushButtonsReportTheirIndexOnClickAndKeepTheirFont)
{
    QPushButtonEx light(QStringLiteral("Cancel"), nullptr);
    QPushButtonExColor blue(QStringLiteral("OK"), nullptr);
    for (QPushButton* b : {static_cast<QPushButton*>(&light), static_cast<QPushButton*>(&blue)}) {
        EXPECT_EQ(b->font().family(), QStringLiteral("Segoe UI"));
        EXPECT_EQ(b->font().pixelSize(), 14);
    }
    // The coloured button draws its text white.
    EXPECT_EQ(blue.palette().color(QPalette::ButtonText), QColor(Qt::white));
    EXPECT_EQ(light.objectName(), QStringLiteral("QPushButtonEx"));
    EXPECT_EQ(blue.objectName(), QStringLiteral("QPushButtonExColor"));

    QSignalSpy lightSpy(&light, SIGNAL(SigOnClickedButton(int)));
    QSignalSpy blueSpy(&blue, SIGNAL(SigOnClickedButton(int)));
    light.resize(90, 30);
    blue.resize(90, 30);
    QTest::mouseClick(&light, Qt::LeftButton);
    blue.SetIndex(4);
    QTest::mouseClick(&blue, Qt::LeftButton);
    ASSERT_EQ(lightSpy.count(), 1);
    // A push button's index starts at 0, unlike the -1 of the check box and group box.
    EXPECT_EQ(lightSpy.at(0).at(0).toInt(), 0);
    ASSERT_EQ(blueSpy.count(), 1);
    EXPECT_EQ(blueSpy.at(0).at(0).toInt(), 4);
}

// Programs name their buttons (for tests and style); the kit's look must survive that.
TEST(StyledControls, RenamedPushButtonsKeepTheirLook)
{
    // Resizes the button, polishes it so its sheet applies, and renders it to an image for a pixel
    // comparison.
    auto drawn = [](QPushButton& b) {
        b.resize(90, 30);
        b.ensurePolished();
        return b.grab().toImage();
    };
    QPushButtonExColor blue(QStringLiteral("Save"), nullptr);
    QPushButtonExColor renamedBlue(QStringLiteral("Save"), nullptr);
    renamedBlue.setObjectName(QStringLiteral("saveButton"));
    // Renaming the button must not change a single pixel of how it is drawn.
    EXPECT_EQ(drawn(renamedBlue), drawn(blue));

    QPushButtonEx light(QStringLiteral("Open"), nullptr);
    QPushButtonEx renamedLight(QStringLiteral("Open"), nullptr);
    renamedLight.setObjectName(QStringLiteral("OpenButton"));
    EXPECT_EQ(drawn(renamedLight), drawn(light));

    // A sheet the caller set itself is not replaced by a later rename.
    QPushButtonEx own(QStringLiteral("Refresh"), nullptr);
    own.setStyleSheet(QStringLiteral("QPushButton{color:red;}"));
    own.setObjectName(QStringLiteral("refreshButton"));
    // The caller's own sheet is still in place after the rename.
    EXPECT_EQ(own.styleSheet(), QStringLiteral("QPushButton{color:red;}"));
}

TEST(StyledControls, ComboBoxIgnoresTheWheelEvenWithFocus)
{
    QComboBoxEx box(nullptr, COMBOBOX_STYLE_DARK);
    box.addItem(QStringLiteral("a"), 10);
    box.addItem(QStringLiteral("b"), 20);
    box.addItem(QStringLiteral("c"), 30);
    box.setCurrentIndex(1);
    // The box is 26 pixels high.
    EXPECT_EQ(box.height(), 26);
    // Focus is given first, because the wheel must be ignored even when the box has it.
    box.setFocus();
    QSignalSpy spy(&box, SIGNAL(currentIndexChanged(int)));
    // One step up, one down, then a double step down.
    for (int delta : {120, -120, -240}) {
        QWheelEvent wheel(QPointF(5, 5), QPointF(box.mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&box, &wheel);
    }
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(spy.count(), 0);
}

TEST(StyledControls, ComboBoxSelectsTheFirstItemCarryingTheData)
{
    QComboBoxEx empty(nullptr, COMBOBOX_STYLE_GREY);
    // With no items nothing gets selected, and the index stays -1.
    empty.SetCurrentIndexByData(5);
    EXPECT_EQ(empty.currentIndex(), -1);

    QComboBoxEx box(nullptr, COMBOBOX_STYLE_DARK);
    box.addItem(QStringLiteral("a"), 1);
    box.addItem(QStringLiteral("b"), 2);
    box.addItem(QStringLiteral("b again"), 2);
    QSignalSpy spy(&box, SIGNAL(currentIndexChanged(int)));
    // Two items carry 2, and the first of them, index 1, is chosen.
    box.SetCurrentIndexByData(2);
    EXPECT_EQ(box.currentIndex(), 1);
    box.SetCurrentIndexByData(99);
    EXPECT_EQ(box.currentIndex(), 1);
    // The one signal is the move from index 0 to 1; unknown data changes nothing.
    EXPECT_EQ(spy.count(), 1);
}

TEST(StyledControls, TextStyleRulesFollowTheStyleValue)
{
    struct Case
    {
        int style;
        const char* rule; // null: no text rule
    };
    // Combo styles 0 and 1 set a text colour; style 2 sets no text rule.
    const Case combo[] = {{0, "color:#333333"}, {1, "color:#666666"}, {2, nullptr}};
    for (const Case& c : combo) {
        QComboBoxEx box(nullptr, static_cast<COMBOBOX_STYLE>(c.style));
        const bool hasText = box.styleSheet().contains(QStringLiteral("#QComboBoxEx{color"));
        EXPECT_EQ(hasText, c.rule != nullptr) << c.style;
        if (c.rule) {
            EXPECT_TRUE(box.styleSheet().contains(QLatin1String(c.rule))) << c.style;
        }
    }
    // Radio styles 0 to 2 each set a rule on the button's id, and style 3 sets none.
    const Case radio[] = {{0, "color:#333333"}, {1, "color:#666666;font-size:13px;font-family"}, {2, "font-weight:bold"}, {3, nullptr}};
    for (const Case& c : radio) {
        QRadioButtonEx button(nullptr, static_cast<QRADIO_STYLE>(c.style));
        EXPECT_EQ(button.styleSheet().contains(QStringLiteral("#QRadioButtonEx{")), c.rule != nullptr) << c.style;
        if (c.rule) {
            EXPECT_TRUE(button.styleSheet().contains(QLatin1String(c.rule))) << c.style;
        }
    }
}

TEST(StyledControls, SliderAndSpinBoxReportEveryMouseReleaseButNoKeyChange)
{
    QSliderEx slider(Qt::Horizontal, nullptr);
    slider.resize(200, 20);
    slider.setRange(0, 100);
    QSignalSpy sliderSpy(&slider, SIGNAL(SigSaveParam()));
    // Two clicks at the same spot both report, though the second changes no value.
    QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    EXPECT_EQ(sliderSpy.count(), 2);
    slider.setFocus();
    // A key moves the slider without a report.
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_EQ(sliderSpy.count(), 2);
    EXPECT_FALSE(slider.styleSheet().isEmpty());
    // Only the horizontal slider is styled.
    EXPECT_TRUE(QSliderEx(Qt::Vertical, nullptr).styleSheet().isEmpty());

    QSpinBoxEx spin(nullptr);
    // The spin box is 26 pixels high and ranges from 0 to 99 by default.
    EXPECT_EQ(spin.height(), 26);
    EXPECT_EQ(spin.minimum(), 0);
    EXPECT_EQ(spin.maximum(), 99);
    spin.resize(80, 26);
    QSignalSpy spinSpy(&spin, SIGNAL(SigSaveParam()));
    // A click at (20, 13) reports; the up-arrow key does not.
    QTest::mouseClick(&spin, Qt::LeftButton, Qt::NoModifier, QPoint(20, 13));
    EXPECT_EQ(spinSpy.count(), 1);
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(spinSpy.count(), 1);
}

TEST(StyledControls, StatusLabelIsReadOnlyAndCentredOnlyInItsFirstForm)
{
    QStatusLabel status(nullptr);
    // Built without text, the status label is a frameless, read-only, centred field; built with
    // text, it stays editable and unstyled.
    EXPECT_TRUE(status.isReadOnly());
    EXPECT_FALSE(status.hasFrame());
    EXPECT_EQ(status.alignment(), Qt::AlignCenter);
    QStatusLabel plain(QStringLiteral("x"), nullptr);
    EXPECT_FALSE(plain.isReadOnly());
    EXPECT_TRUE(plain.styleSheet().isEmpty());
    QStaticLabel label(QStringLiteral("Name:"), nullptr);
    // The static label's sheet uses the grey #666666.
    EXPECT_TRUE(label.styleSheet().contains(QStringLiteral("#666666")));
}

// A value wider than its room shows what fits, ending in "…", and its whole self on hover; with
// room enough it shows whole and leaves the tool tip to whatever lies beneath.
TEST(StyledControls, ElidedLabelShowsWhatFitsAndTheWholeTextOnHover)
{
    const QString whole = QStringLiteral("GigE camera LM-A2 (SIM-00042) connected at 192.168.100.17.");
    QElidedLabel label;
    label.SetFullText(whole);
    // The size hint asks for enough room to show the whole text.
    EXPECT_GE(label.sizeHint().width(), label.fontMetrics().horizontalAdvance(whole));
    struct Case
    {
        int width;
        bool cut;
    };
    // The middle case is wide enough to show the text whole. Narrowing again after it checks that
    // the label elides anew and brings its tooltip back.
    for (const Case& c : {Case{120, true}, Case{label.sizeHint().width() + 10, false}, Case{60, true}}) {
        label.resize(c.width, 25);
        label.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
        EXPECT_EQ(label.FullText(), whole);
        // Whatever is shown fits inside the contents rect.
        EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), label.contentsRect().width()) << c.width;
        if (c.cut) {
            // A cut text ends in U+2026, the horizontal ellipsis, and the rest is a prefix of the
            // whole. The tooltip then carries the whole text.
            EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << c.width;
            EXPECT_TRUE(whole.startsWith(label.text().chopped(1))) << c.width;
            EXPECT_TRUE(label.toolTip().contains(QStringLiteral("SIM-00042"))) << c.width;
        } else {
            EXPECT_EQ(label.text(), whole);
            // When nothing is cut, the label sets no tooltip of its own.
            EXPECT_TRUE(label.toolTip().isEmpty());
        }
    }
}

// The selected row of the kit's tree (the Device and Feature docks) shows its text dark on the
// light yellow selection, as readable as the rows around it.
TEST(StyledControls, TreeSelectionShowsItsTextDark)
{
    QTreeWidgetEx tree;
    tree.setHeaderHidden(true);
    tree.resize(320, 200);
    for (const char* text : {"GEV DEMO00001", "GEV DEMO00002"})
        new QTreeWidgetItem(&tree, QStringList(QString::fromLatin1(text)));
    tree.show();
    // Row 0 is selected and row 1 is not, so one pass compares both.
    tree.setCurrentItem(tree.topLevelItem(0));
    // Lets the selection paint before the grab.
    QApplication::processEvents();
    const QImage shot = tree.viewport()->grab().toImage();
    for (int row = 0; row < 2; ++row) {
        // Inside the row's margins and focus frame: the text on its background.
        const QRect area = tree.visualItemRect(tree.topLevelItem(row)).adjusted(5, 5, -5, -5);
        // The background is sampled 4 pixels in from the area's right edge at its vertical centre,
        // where the short text does not reach.
        const QColor background = shot.pixelColor(area.right() - 4, area.center().y());
        // Each row's text must reach a contrast of at least 4.5 against that background.
        EXPECT_GE(guitest::InkContrast(shot, area, background), 4.5) << "row " << row << (row ? "" : " (selected)");
    }
}
