// Finds every text on a window that is wider than the room it is given: labels (word wrap and
// rich text as QLabel lays them out), push buttons, check boxes and radio buttons (text with icon
// or indicator), group-box titles, combo-box items, tab texts, header sections (text with margins
// and sort indicator), the items of tree, table and list views (as their delegates measure them,
// and whatever their style drew cut short) and read-only line edits (texts the program shows,
// such as status fields). Room is what the style leaves for the text inside the widget, cut by
// the widget's ancestors, so a text pushed past a window's edge is found as well. Only what is on
// show is looked at: a test shows each page, and each state of a page, it wants checked.
//
// Beyond the text a widget holds now: a spin box shows its smallest and largest values whole, a
// little in from its left border, and an edit the values a test says it may show; a label keeps
// clear of what the widgets beside it show, and boxes (edits, spin boxes, list boxes) keep clear
// of one another; the texts a widget paints by hand (an axis title and its tick labels) lie apart
// and off the edges of the frames it paints; a modal dialog's labels keep their texts a margin in
// from its edges; and no line of a label starts with a blank.
//
// A text cut short with its whole self in its tool tip is a finding like any other, except where
// a test allows it (mayElide) and the user sizes the room: a view or label in a dock or in a
// splitter's pane.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace textfit {

struct Finding {
    QString path;  // the widget's classes and object names from the window down
    QString text;  // the text that does not fit
    int need = 0;  // pixels the text needs across (for word-wrapped labels: down)
    int room = 0;  // pixels it is given
    bool down = false;  // a word-wrapped label too short for its lines (need and room are heights)

    QString Describe() const;
};

struct Options {
    // Widgets of these classes, and all inside them, are left out.
    QStringList skipClasses;
    // Widgets of these classes or object names, and all inside them, may show a text cut short
    // when its whole text is one hover away and the user sizes their room.
    QStringList mayElide;
    // Texts a widget may show besides its current one (a line edit's largest value), which must
    // fit as well; none when not given.
    std::function<QStringList(const QWidget*)> alsoShows;
};

// How far in from its border a box's text starts at least.
constexpr int kTextInset = 4;
// How far a label's text keeps from the widgets beside it at least.
constexpr int kNeighbourGap = 3;
// How far a modal dialog's texts keep from its left and right edges at least.
constexpr int kDialogMargin = 10;

// Every text on show in the window (or widget) and its children that does not fit its room.
std::vector<Finding> Check(QWidget* top, const Options& options = {});

// One line per finding.
QString Describe(const std::vector<Finding>& findings);

}  // namespace textfit
