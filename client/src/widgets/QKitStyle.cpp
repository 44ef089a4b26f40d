/*
 * Builds the shared look and sizing of the widget kit. It supplies style-sheet strings and
 * resource paths, frame pieces (a named widget with one rule that selects that name),
 * message-dialog parts, and helpers that fix a widget's size. The sizing helpers polish the widget
 * first, so that style-sheet fonts and padding count. They then call UpdateLayouts, which
 * activates every layout from the innermost out and then from the window in, so size hints are
 * current even before a window is shown. SetDetailsShown changes a dialog's fixed size while
 * keeping a shown window where it stands.
 */
#include "QKitStyle.h"

// The add-line, sub-line and arrow rules shrink those parts to zero, so each bar is only its image
// groove and handle. Type selectors make the rules reach every QScrollBar below the widget that
// takes the sheet.
QString QKitStyle::ScrollBarRules()
{
    return QStringLiteral(
        "QScrollBar:vertical{border-image:url(:/Lumo/Resources/scrollbar/scrollbar.png);width:10px;margin:0px 0 0px 0;}"
        "QScrollBar::handle:vertical{border-image:url(:/Lumo/Resources/scrollbar/scrollbar.png);border-radius:0px;min-height:20px;}"
        "QScrollBar::handle:vertical:hover{border-image:url(:/Lumo/Resources/scrollbar/scrollbar_hov.png);border-radius:0px;}"
        "QScrollBar::handle:vertical:pressed{border-image:url(:/Lumo/Resources/scrollbar/scrollbar_sel.png);border-radius:0px;}"
        "QScrollBar::add-line:vertical,QScrollBar::add-line:vertical:hover,"
        "QScrollBar::sub-line:vertical,QScrollBar::sub-line:vertical:hover,"
        "QScrollBar::up-arrow:vertical,QScrollBar::up-arrow:vertical:hover,"
        "QScrollBar::down-arrow:vertical,QScrollBar::down-arrow:vertical:hover{width:0px;height:0px;}"
        "QScrollBar:horizontal{border-image:url(:/Lumo/Resources/scrollbar/scrollbar2.png);height:10px;margin:0px 0 0px 0;}"
        "QScrollBar::handle:horizontal{border-image:url(:/Lumo/Resources/scrollbar/scrollbar2.png);border-radius:0px;min-width:20px;}"
        "QScrollBar::handle:horizontal:hover{border-image:url(:/Lumo/Resources/scrollbar/scrollbar2_hov.png);border-radius:0px;}"
        "QScrollBar::handle:horizontal:pressed{border-image:url(:/Lumo/Resources/scrollbar/scrollbar2_sel.png);border-radius:0px;}"
        "QScrollBar::add-line:horizontal,QScrollBar::add-line:horizontal:hover,"
        "QScrollBar::sub-line:horizontal,QScrollBar::sub-line:horizontal:hover,"
        "QScrollBar::left-arrow:horizontal,QScrollBar::left-arrow:horizontal:hover,"
        "QScrollBar::right-arrow:horizontal,QScrollBar::right-arrow:horizontal:hover{width:0px;height:0px;}");
}

#include <QAbstractButton>
#include <QComboBox>
#include <QFont>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

// An empty text returns a null string instead of going through the conversion, so callers can
// still test the result for "no tip".
QString QKitStyle::PlainTip(const QString& text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

// A null label passes straight through, so a freshly created label can be wrapped in this call.
QLabel* QKitStyle::PlainLabel(QLabel* label)
{
    if (label)
        label->setTextFormat(Qt::PlainText);
    return label;
}

// Any other type returns an empty path; a QPixmap built from it is null, so a label given it shows
// no image.
QString QKitStyle::MessageIcon(int iconType)
{
    switch (iconType) {
    case 0:
        return QStringLiteral(":/Lumo/Resources/Hint/figure.png");
    case 1:
        return QStringLiteral(":/Lumo/Resources/Hint/error.png");
    case 2:
        return QStringLiteral(":/Lumo/Resources/Hint/warning.png");
    default:
        return QString();
    }
}

// Without autoFillBackground a child widget does not paint its palette's Window colour, and the
// new colour would not show. w must not be null.
void QKitStyle::FillBackground(QWidget* w, const QColor& color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

namespace
{
// invalidate drops cached size hints, so activate computes them again instead of reusing ones
// measured before a text or font change. A widget without a layout is left as it is.
void ActivateLayout(QWidget* w)
{
    if (QLayout* layout = w->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

// Innermost first: each layout's new needs reach the layout around it.
void UpdateNeeds(QWidget* w)
{
    // Child windows (dialogs parented here) are skipped, because they lay themselves out on their
    // own.
    for (QObject* o : w->children()) {
        QWidget* child = qobject_cast<QWidget*>(o);
        if (child && !child->isWindow())
            UpdateNeeds(child);
    }
    ActivateLayout(w);
}

// Outermost first: each widget's new size reaches the layout inside it.
void UpdateGeometry(QWidget* w)
{
    ActivateLayout(w);
    for (QObject* o : w->children()) {
        QWidget* child = qobject_cast<QWidget*>(o);
        if (child && !child->isWindow())
            UpdateGeometry(child);
    }
}
}

// Example: a label in a row in a window. The first pass lets the label's new hint grow the row and
// then the window. The second pass lets the window's geometry set the row's width and then the
// label's.
void QKitStyle::UpdateLayouts(QWidget* w)
{
    UpdateNeeds(w);
    UpdateGeometry(w);
}

// Example: a button with a size hint of 90 and a least of 82 is fixed at max(82, 90 + 12) = 102. A
// line edit with a hint of 60 and a least of 80 stays at 80.
void QKitStyle::FixWidthAtLeast(QWidget* w, int least)
{
    // A box measures its items again whenever they change (a new language), not only once.
    if (QComboBox* box = qobject_cast<QComboBox*>(w))
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    w->ensurePolished();  // a style sheet's font and padding count
    // The kit's button images have no padding of their own: a little room around the text.
    const int breathing = qobject_cast<QAbstractButton*>(w) ? 12 : 0;
    w->setFixedWidth(std::max(least, w->sizeHint().width() + breathing));
}

// Only the width can grow; the height is always least's. A widget without a layout is fixed at
// least exactly.
QSize QKitStyle::FixSizeAtLeast(QWidget* w, const QSize& least)
{
    QSize size = least;
    if (QLayout* layout = w->layout()) {
        w->ensurePolished();  // style sheets' fonts count
        UpdateLayouts(w);
        size.setWidth(std::max(least.width(), layout->totalMinimumSize().width()));
    }
    w->setFixedSize(size);
    return size;
}

// Example: least 414×210 on a 1920×1080 area. The widest allowed is max(414, 1280) = 1280; a
// preferred width of 900 gives 900, and one of 300 gives 414. Without a screen, "most" is least×2,
// so widest is 828×2/3 = 552. Without a layout or label, the box is simply fixed at least.
QSize QKitStyle::FitMessageBox(QWidget* box, QLabel* text, const QSize& least)
{
    QLayout* layout = box->layout();
    if (!layout || !text) {
        box->setFixedSize(least);
        return least;
    }
    // A box not yet placed may have no screen; the primary screen stands in, and with no screen at
    // all the limits come from least.
    const QScreen* screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    const QSize most = screen ? screen->availableGeometry().size() : least * 2;
    box->ensurePolished();  // style sheets' fonts count
    UpdateLayouts(box);
    const int widest = std::max(least.width(), most.width() * 2 / 3);
    QSize size(std::min(std::max(least.width(), layout->totalSizeHint().width()), widest), least.height());
    // Laid out at that size, the label shows whether its lines still lack height; if so the box
    // takes the height its layout needs at that width.
    box->setFixedSize(size);
    UpdateLayouts(box);
    // heightForWidth at the label's current width exceeding its height means the wrapped lines are
    // clipped. Only then is the box made taller, clamped between least's height and the screen's
    // height, and laid out again.
    if (text->heightForWidth(text->width()) > text->height() && layout->hasHeightForWidth()) {
        const int tallest = std::max(least.height(), most.height());
        size.setHeight(std::min(std::max(least.height(), layout->totalHeightForWidth(size.width())), tallest));
        box->setFixedSize(size);
        UpdateLayouts(box);
    }
    return size;
}

QWidget* QKitStyle::MakeButtonStrip()
{
    // Created without a parent; the layout it is added to gives it one.
    QWidget* strip = new QWidget;
    strip->setFixedHeight(42);
    FillBackground(strip, QColor(244, 244, 244));
    return strip;
}

QTextEdit* QKitStyle::MakeDetailsArea()
{
    QTextEdit* area = new QTextEdit;
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    area->setStyleSheet(QStringLiteral("QTextEdit{color:#666666;font-size:13px;font-family:Segoe UI;}"));
    area->hide();
    return area;
}

void QKitStyle::SetKitFont(QWidget* w, int nPixelSize)
{
    QFont f = w->font();
    f.setFamily(QStringLiteral("Segoe UI"));
    f.setPixelSize(nPixelSize);
    w->setFont(f);
}

// The rule "#name{look}" selects only this object name, so the look does not spread to widgets
// placed inside the piece. For example, "maintitleleft" yields "#maintitleleft{border-image:…}".
QWidget* QKitStyle::MakePiece(const char* name, const QString& look)
{
    QWidget* pPiece = new QWidget;
    pPiece->setObjectName(QLatin1String(name));
    pPiece->setStyleSheet(QStringLiteral("#%1{%2}").arg(QLatin1String(name), look));
    return pPiece;
}

QWidget* QKitStyle::MakeSideEdge(const char* name, const QString& look)
{
    QWidget* pEdge = MakePiece(name, look);
    pEdge->setFixedWidth(1);
    pEdge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return pEdge;
}

QWidget* QKitStyle::MakeBottomLine(const char* name, const QString& look)
{
    QWidget* pLine = MakePiece(name, look);
    pLine->setFixedHeight(1);
    pLine->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return pLine;
}

QHBoxLayout* QKitStyle::MakeFrameRow(QWidget* left, QWidget* mid, QWidget* right)
{
    // The row has no parent widget until it is added to a layout or set on a widget.
    QHBoxLayout* pRow = new QHBoxLayout;
    pRow->setContentsMargins(0, 0, 0, 0);
    pRow->setSpacing(0);
    pRow->addWidget(left);
    pRow->addWidget(mid);
    pRow->addWidget(right);
    return pRow;
}

void QKitStyle::SetDetailsShown(QWidget* dialog, QWidget* area, QAbstractButton* button, bool bShown,
                                const QString& buttonText, const QSize& size)
{
    area->setVisible(bShown);
    button->setText(buttonText);
    // A window manager may place a window anew when its fixed size changes: it stays where it is.
    const QPoint at = dialog->pos();
    dialog->setFixedSize(size);
    if (dialog->isWindow() && dialog->isVisible()) dialog->move(at);
}
