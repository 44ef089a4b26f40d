/*
 * Places its items in rows of fixed height, left to right at their size hints, and starts a new
 * row when the next item would cross the right margin. Because heightForWidth is reported, the
 * parent can give the layout as many rows as a width needs.
 */
#include "QWrapRowLayout.h"

#include <QWidget>

QWrapRowLayout::QWrapRowLayout(QWidget* parent, int rowHeight, int rightMargin)
    : QLayout(parent), m_nRowHeight(rowHeight), m_nRightMargin(rightMargin) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

QWrapRowLayout::~QWrapRowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void QWrapRowLayout::addItem(QLayoutItem* item) { m_items.append(item); }
int QWrapRowLayout::count() const { return m_items.size(); }
QLayoutItem* QWrapRowLayout::itemAt(int index) const { return m_items.value(index); }
QLayoutItem* QWrapRowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations QWrapRowLayout::expandingDirections() const { return {}; }
bool QWrapRowLayout::hasHeightForWidth() const { return true; }
int QWrapRowLayout::heightForWidth(int width) const { return Arrange(QRect(0, 0, width, 0), false); }

QSize QWrapRowLayout::sizeHint() const {
    int width = 0;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) width += item->sizeHint().width();
    return QSize(width + m_nRightMargin, m_nRowHeight);
}

QSize QWrapRowLayout::minimumSize() const {
    int width = 0;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) width = qMax(width, item->sizeHint().width());
    return QSize(width + m_nRightMargin, m_nRowHeight);
}

void QWrapRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

// One pass serves both placing and measuring, since heightForWidth calls it with bApply false.
// With a width of 300, a margin of 20 and three items 120 wide, the limit is 280, so the third
// item starts a second row and the result is two row heights.
int QWrapRowLayout::Arrange(const QRect& rect, bool bApply) const {
    const int right = rect.x() + rect.width() - m_nRightMargin;
    int x = rect.x();
    int top = rect.y();
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;  // hidden
        const QSize size = item->sizeHint();
        // An item that is first in its row never wraps, so an item wider than the limit gets a row
        // to itself instead of leaving an empty row behind.
        if (x > rect.x() && x + size.width() > right) {
            x = rect.x();
            top += m_nRowHeight;
        }
        if (bApply) item->setGeometry(QRect(QPoint(x, top + (m_nRowHeight - size.height()) / 2), size));
        x += size.width();
    }
    return top + m_nRowHeight - rect.y();
}
