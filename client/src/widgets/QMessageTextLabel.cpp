/*
 * Lays out a label's plain text itself with QTextLayout, so sizing and painting produce the same
 * lines. Newlines become line separators, and a word too long for the line breaks anywhere.
 * sizeHint lays the text out on an unbounded width, giving one line per paragraph. heightForWidth
 * and paintEvent lay it out at the width they are given, and minimumSizeHint lets the width shrink
 * to about eight characters.
 */
#include "QMessageTextLabel.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace
{
// Wide enough to hold any paragraph on one line.
const qreal kOneLine = 1.0e6;
}

QMessageTextLabel::QMessageTextLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);  // a height for every width
}

int QMessageTextLabel::Margins() const
{
    const QMargins m = contentsMargins();
    return m.left() + m.right() + 2 * margin();
}

qreal QMessageTextLabel::LayOut(QTextLayout& layout, qreal width, qreal* widest) const
{
    QString text = this->text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(text);
    layout.setFont(font());
    // Only the horizontal part of the alignment goes into the layout; paintEvent places the whole
    // block vertically itself.
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal y = 0;
    qreal most = 0;
    layout.beginLayout();
    // Each line is stacked under the previous one at the full width, and the widest natural line
    // width is kept for sizeHint.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        most = std::max(most, line.naturalTextWidth());
    }
    layout.endLayout();
    if (widest)
        *widest = most;
    return y;
}

QSize QMessageTextLabel::sizeHint() const
{
    QTextLayout layout;
    qreal widest = 0;
    const qreal height = LayOut(layout, kOneLine, &widest);
    const QMargins m = contentsMargins();
    return QSize(int(std::ceil(widest)) + Margins(), int(std::ceil(height)) + m.top() + m.bottom() + 2 * margin());
}

QSize QMessageTextLabel::minimumSizeHint() const
{
    // A few characters across; the height follows the width the layout gives.
    const int width = std::min(sizeHint().width(), fontMetrics().averageCharWidth() * 8 + Margins());
    return QSize(width, heightForWidth(width));
}

int QMessageTextLabel::heightForWidth(int width) const
{
    QTextLayout layout;
    const QMargins m = contentsMargins();
    // The width is at least 1, so a label narrower than its margins still lays out, one character
    // per line.
    const qreal height = LayOut(layout, std::max(1, width - Margins()));
    return int(std::ceil(height)) + m.top() + m.bottom() + 2 * margin();
}

void QMessageTextLabel::paintEvent(QPaintEvent* pEvent)
{
    QFrame::paintEvent(pEvent);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QTextLayout layout;
    const qreal height = LayOut(layout, room.width());
    qreal top = room.top();
    // For example, with AlignVCenter, a 20-pixel text in a 60-pixel room starts 20 pixels down.
    if (alignment() & Qt::AlignVCenter)
        top += (room.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += room.height() - height;
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    layout.draw(&painter, QPointF(room.left(), top));
}
