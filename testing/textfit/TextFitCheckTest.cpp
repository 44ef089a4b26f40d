// The text-fit check's own rules on small windows: a text cut short with its whole self in its
// tool tip passes only where a test allows it and the user sizes the room, a read-only line edit
// shows all of its text, and a view that scrolls sideways holds its texts one scroll away but
// never one wider than itself.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>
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
        return textfit::Check(&window, textfit::Options{{}, mayElide});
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

}  // namespace
