// The text-fit check's own rules on small windows: a text cut short with its whole self in its
// tool tip passes only where a test allows it and the user sizes the room, a read-only line edit
// shows all of its text, a view that scrolls sideways holds its texts one scroll away but never
// one wider than itself, a spin box shows its largest value whole a little in from its border, an
// edit the values a test names, texts painted by hand lie apart and off the edges of the frames
// painted with them, boxes and a label keep clear of their neighbours, a modal dialog's texts
// keep a margin from its edges and no line starts with a blank.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "TextFitCheck.h"

namespace {

const QString kLong = QStringLiteral("AcquisitionFrameRateEnableWithAVeryLongName");

// A window holding one widget, in a dock (the user sizes its room) or as its content.
struct Window {
    Window(QWidget* content, bool inDock) {
        window.resize(600, 400);
        if (inDock) {
            auto* dock = new QDockWidget(QStringLiteral("Dock"));
            dock->setWidget(content);
            window.addDockWidget(Qt::LeftDockWidgetArea, dock);
            window.setCentralWidget(new QWidget);
        } else {
            window.setCentralWidget(content);
        }
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }
    std::vector<textfit::Finding> Check(const QStringList& mayElide = {}) {
        return textfit::Check(&window, textfit::Options{{}, mayElide, {}});
    }
    QMainWindow window;
};

// A tree whose only item's text is wider than its column.
QTreeWidget* NarrowTree(bool tip) {
    auto* tree = new QTreeWidget;
    tree->setObjectName(QStringLiteral("names"));
    tree->setColumnCount(2);
    tree->header()->setStretchLastSection(false);
    tree->setColumnWidth(0, 80);
    tree->setColumnWidth(1, 80);
    auto* item = new QTreeWidgetItem(tree, {kLong, QStringLiteral("1")});
    if (tip) item->setToolTip(0, kLong);
    return tree;
}

TEST(TextFitCheck, CutItemPassesOnlyWhereAllowedInARoomTheUserSizes) {
    struct Case {
        const char* what;
        bool tip, inDock;
        QStringList mayElide;
        bool found;
    };
    const Case cases[] = {
        {"tool tip, not allowed", true, true, {}, true},
        {"tool tip, allowed, room not the user's", true, false, {"names"}, true},
        {"no tool tip, allowed in a dock", false, true, {"names"}, true},
        {"tool tip, allowed in a dock", true, true, {"names"}, false},
        {"tool tip, allowed by class in a dock", true, true, {"QTreeWidget"}, false},
    };
    for (const Case& c : cases) {
        Window w(NarrowTree(c.tip), c.inDock);
        const auto findings = w.Check(c.mayElide);
        EXPECT_EQ(!findings.empty(), c.found) << c.what << "\n" << textfit::Describe(findings).toStdString();
    }
}

TEST(TextFitCheck, LabelCutShortPassesOnlyWhereAllowedInARoomTheUserSizes) {
    for (bool allowed : {false, true}) {
        auto* label = new QLabel(QStringLiteral("Failed to open the Option ") + QChar(0x2026));
        label->setObjectName(QStringLiteral("line"));
        label->setToolTip(QStringLiteral("Failed to open the Option window."));
        Window w(label, true);
        const auto findings = w.Check(allowed ? QStringList{"line"} : QStringList{});
        EXPECT_EQ(findings.empty(), allowed) << textfit::Describe(findings).toStdString();
    }
}

TEST(TextFitCheck, ReadOnlyLineEditShowsAllItsText) {
    struct Case {
        const char* what;
        bool readOnly;
        int width;
        bool found;
    };
    const Case cases[] = {
        {"read-only, too narrow", true, 60, true},
        {"read-only, wide enough", true, 400, false},
        {"the user's own text, scrolled", false, 60, false},
    };
    for (const Case& c : cases) {
        auto* holder = new QWidget;
        auto* edit = new QLineEdit(QStringLiteral("AcquisitionRate:25.00fps"), holder);
        edit->setReadOnly(c.readOnly);
        edit->setGeometry(0, 0, c.width, 24);
        Window w(holder, false);
        const auto findings = w.Check();
        EXPECT_EQ(!findings.empty(), c.found) << c.what << "\n" << textfit::Describe(findings).toStdString();
    }
}

TEST(TextFitCheck, ViewScrollingSidewaysHoldsItsTextsOneScrollAwayButNoneWiderThanItself) {
    for (int column : {400, 1400}) {
        auto* tree = new QTreeWidget;
        tree->setColumnCount(2);
        tree->header()->setStretchLastSection(false);
        tree->setFixedWidth(300);
        tree->setColumnWidth(0, column);
        tree->setColumnWidth(1, 200);
        const QString text = column > 400 ? kLong + kLong + kLong : QStringLiteral("AcquisitionFrameRateEnable");
        new QTreeWidgetItem(tree, {text, QStringLiteral("beside the view")});
        Window w(tree, false);
        ASSERT_GT(tree->horizontalScrollBar()->maximum(), 0);
        const auto findings = w.Check();
        if (column > 400) {
            ASSERT_EQ(findings.size(), 1u) << textfit::Describe(findings).toStdString();
            EXPECT_EQ(findings[0].text, text);
        } else {
            EXPECT_TRUE(findings.empty()) << textfit::Describe(findings).toStdString();
        }
    }
}

// A box that holds a small value of a range up to 200, at a width for two digits, or for three
// with room to spare; its text at the border or 4 px in.
TEST(TextFitCheck, SpinBoxShowsItsLargestValueWholeAndItsTextInFromTheBorder) {
    struct Case {
        const char* what;
        bool wide;
        int padding;
        bool found;
    };
    const Case cases[] = {
        {"narrow, text in from the border", false, 4, true},
        {"wide, text in from the border", true, 4, false},
        {"wide, text at the border", true, 0, true},
    };
    for (const Case& c : cases) {
        auto* holder = new QWidget;
        auto* box = new QSpinBox(holder);
        box->setStyleSheet(QStringLiteral("QSpinBox{border:1px solid gray;padding-left:%1px;padding-right:12px;}"
                                          "QSpinBox::up-button,QSpinBox::down-button{width:12px;}")
                               .arg(c.padding));
        box->setRange(1, 200);
        box->setValue(3);
        // Border, padding, buttons and the editor's margins take about 22 px.
        const QFontMetrics fm = box->fontMetrics();
        box->setGeometry(0, 0, c.wide ? fm.horizontalAdvance(QStringLiteral("200")) + 50
                                      : fm.horizontalAdvance(QStringLiteral("20")) + 24,
                         26);
        Window w(holder, false);
        const auto findings = w.Check();
        EXPECT_EQ(!findings.empty(), c.found) << c.what << "\n" << textfit::Describe(findings).toStdString();
    }
}

// An edit the user types in, narrow: only the texts a test says it may show are looked at.
TEST(TextFitCheck, EditShowsTheValuesATestNamesWhole) {
    for (bool named : {false, true}) {
        auto* holder = new QWidget;
        auto* edit = new QLineEdit(QStringLiteral("0"), holder);
        edit->setGeometry(0, 0, 40, 24);
        Window w(holder, false);
        textfit::Options options;
        if (named) options.alsoShows = [edit](const QWidget* x) { return x == edit ? QStringList{"1000000.00"} : QStringList(); };
        const auto findings = textfit::Check(&w.window, options);
        EXPECT_EQ(!findings.empty(), named) << textfit::Describe(findings).toStdString();
    }
}

// A plot's axis title, a line under its tick label or on it.
class Plot : public QWidget {
public:
    explicit Plot(int titleBaseline) : titleBaseline_(titleBaseline) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawText(QPoint(20, 30), QStringLiteral("1023"));
        p.drawText(QPoint(20, titleBaseline_), QStringLiteral("Input"));
    }

private:
    int titleBaseline_;
};

TEST(TextFitCheck, TextsPaintedByHandLieApart) {
    for (bool apart : {false, true}) {
        auto* plot = new Plot(apart ? 30 + QFontMetrics(QFont()).height() + 2 : 40);
        Window w(plot, false);
        const auto findings = w.Check();
        EXPECT_EQ(findings.empty(), apart) << textfit::Describe(findings).toStdString();
    }
}

// A plot's frame with its largest value beside it: running into the frame, or ending before it.
class FramedPlot : public QWidget {
public:
    explicit FramedPlot(int labelRight) : labelRight_(labelRight) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setBrush(Qt::lightGray);
        p.drawRect(QRect(QPoint(40, 40), QPoint(200, 200)));
        const QString value = QStringLiteral("4096");
        p.drawText(QPoint(labelRight_ - p.fontMetrics().horizontalAdvance(value), 50), value);
        p.drawText(QPoint(60, 120), QStringLiteral("on the plot"));
    }

private:
    int labelRight_;
};

TEST(TextFitCheck, TextsPaintedByHandKeepOffTheEdgesOfTheFramesTheyPaint) {
    for (int right : {44, 37}) {
        auto* plot = new FramedPlot(right);
        Window w(plot, false);
        const auto findings = w.Check();
        EXPECT_EQ(!findings.empty(), right > 40) << "ending at " << right << "\n" << textfit::Describe(findings).toStdString();
    }
}

// Boxes one under another, touching or a gap apart; read-outs may touch.
TEST(TextFitCheck, BoxesKeepClearOfOneAnother) {
    struct Case {
        const char* what;
        int gap;
        bool readOnly;
        bool found;
    };
    const Case cases[] = {
        {"edits touching", 0, false, true},
        {"edits a pixel apart", 1, false, true},
        {"edits apart", 6, false, false},
        {"read-outs touching", 0, true, false},
    };
    for (const Case& c : cases) {
        auto* holder = new QWidget;
        auto* ip = new QLineEdit(QStringLiteral("192.168.1.100"), holder);
        ip->setGeometry(10, 10, 160, 20);
        auto* mask = new QLineEdit(QStringLiteral("255.255.255.0"), holder);
        mask->setGeometry(10, 30 + c.gap, 160, 20);
        for (QLineEdit* e : {ip, mask}) e->setReadOnly(c.readOnly);
        auto* box = new QComboBox(holder);
        box->addItem(QStringLiteral("Static IP"));
        box->setGeometry(170 + c.gap, 10, 100, 20);
        Window w(holder, false);
        const auto findings = w.Check();
        EXPECT_EQ(!findings.empty(), c.found) << c.what << "\n" << textfit::Describe(findings).toStdString();
    }
}

// A read-out as wide as its text, right before a list box or a gap away from it.
TEST(TextFitCheck, LabelKeepsClearOfItsNeighbours) {
    for (int gap : {0, 8}) {
        auto* holder = new QWidget;
        auto* label = new QLabel(QStringLiteral("1000000.00"), holder);
        label->setGeometry(QRect(QPoint(10, 10), label->sizeHint()));
        auto* box = new QComboBox(holder);
        box->addItem(QStringLiteral("Off"));
        box->setGeometry(label->geometry().right() + 1 + gap, 10, 80, 24);
        Window w(holder, false);
        const auto findings = w.Check();
        EXPECT_EQ(!findings.empty(), gap == 0) << "gap " << gap << "\n" << textfit::Describe(findings).toStdString();
    }
}

// A modal dialog's message that runs to its right edge, or keeps a margin.
TEST(TextFitCheck, ModalDialogsTextsKeepAMarginFromItsEdges) {
    for (int margin : {2, 20}) {
        QDialog dialog;
        auto* label = new QLabel(QStringLiteral("Please disconnect the camera before deleting it."), &dialog);
        label->setGeometry(QRect(QPoint(margin, 10), label->sizeHint()));
        dialog.resize(label->width() + 2 * margin, 60);
        dialog.setModal(true);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const auto findings = textfit::Check(&dialog);
        EXPECT_EQ(!findings.empty(), margin < textfit::kDialogMargin)
            << "margin " << margin << "\n" << textfit::Describe(findings).toStdString();
    }
}

TEST(TextFitCheck, NoLineOfALabelStartsWithABlank) {
    for (const char* text : {"according to the network when\n the camera is connected.",
                             "according to the network when\nthe camera is connected."}) {
        auto* label = new QLabel(QString::fromLatin1(text));
        Window w(label, false);
        const auto findings = w.Check();
        EXPECT_EQ(!findings.empty(), QString::fromLatin1(text).contains("\n ")) << textfit::Describe(findings).toStdString();
    }
}

}  // namespace
