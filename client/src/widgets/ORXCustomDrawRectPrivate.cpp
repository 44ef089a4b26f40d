/*
 * Converts between sensor pixels and widget pixels and turns a mouse drag into the current sensor
 * region. Both conversions scale by the owner's current width or height against the stored
 * maximum, so the same sensor rect lands in different widget pixels after a resize. createDragRect
 * clamps the two drag points to the widget and stores them back. saveDragRect converts that
 * clamped rect into the stored sensor offset and size. The paint helpers draw the background, then
 * the stored rect and the drag rect, each scaled back to the widget.
 */
#include "ORXCustomDrawRectPrivate.h"
#include "ORXCustomDrawRect.h"

#include <QPainter>
#include <QPen>
#include <QtGlobal>
#include <cstdlib>

ORXCustomDrawRectPrivate::ORXCustomDrawRectPrivate(ORXCustomDrawRect* owner)
    : m_clrBackground(Qt::gray), m_clrRect(Qt::green), m_clrDrag(Qt::red), m_pOwner(owner)
{
}

// Widget to sensor: maximum * value / size, rounded; e.g. a 1920 sensor width shown 480 pixels
// wide maps widget x 120 to 1920 * 120 / 480 = 480.
int ORXCustomDrawRectPrivate::actual2VirtualValue(int nValue, bool bHorizontal) const
{
    const int size = bHorizontal ? m_pOwner->width() : m_pOwner->height();
    const int maximum = bHorizontal ? m_nMaxWidth : m_nMaxHeight;
    // Before a maximum is set (it starts at -1) or while the widget has no size, every value maps
    // to 0 instead of dividing by zero.
    if (size <= 0 || maximum <= 0)
        return 0;
    return qRound(static_cast<double>(maximum) * nValue / size);
}

// Inverse of actual2VirtualValue; with the same 1920/480 pair, sensor 480 maps back to 120, but
// rounding can shift odd values by a pixel on a round trip.
int ORXCustomDrawRectPrivate::virtual2ActualValue(int nValue, bool bHorizontal) const
{
    const int size = bHorizontal ? m_pOwner->width() : m_pOwner->height();
    const int maximum = bHorizontal ? m_nMaxWidth : m_nMaxHeight;
    if (size <= 0 || maximum <= 0)
        return 0;
    return qRound(static_cast<double>(size) * nValue / maximum);
}

bool ORXCustomDrawRectPrivate::isValidInput(int nX, int nY, int nWidth, int nHeight) const
{
    // Checks only that the right and bottom edges stay within the maximum; e.g. x 1800 with width
    // 200 fails against 1920.
    return nX + nWidth <= m_nMaxWidth && nY + nHeight <= m_nMaxHeight;
}

int ORXCustomDrawRectPrivate::GetValidOffsetX(int nX, int nWidth) const
{
    // Pulls the offset back so the region ends at the maximum: x 1800, width 200, maximum 1920
    // gives 1720; an offset that fits is returned unchanged.
    return nX + nWidth > m_nMaxWidth ? m_nMaxWidth - nWidth : nX;
}

int ORXCustomDrawRectPrivate::GetValidOffsetY(int nY, int nHeight) const
{
    return nY + nHeight > m_nMaxHeight ? m_nMaxHeight - nHeight : nY;
}

QRect ORXCustomDrawRectPrivate::createDragRect()
{
    // The last pixel column and row; qMax keeps the bound at 0 for a widget of zero size, so
    // qBound never gets an upper bound below its lower one.
    const int maxX = m_pOwner->width() - 1;
    const int maxY = m_pOwner->height() - 1;
    // The clamped points are written back, so a drag that leaves the widget stays pinned to its
    // edge in later paints and in saveDragRect.
    m_ptDragStart.setX(qBound(0, m_ptDragStart.x(), qMax(0, maxX)));
    m_ptDragStart.setY(qBound(0, m_ptDragStart.y(), qMax(0, maxY)));
    m_ptDragEnd.setX(qBound(0, m_ptDragEnd.x(), qMax(0, maxX)));
    m_ptDragEnd.setY(qBound(0, m_ptDragEnd.y(), qMax(0, maxY)));
    const int left = qMin(m_ptDragStart.x(), m_ptDragEnd.x());
    const int top = qMin(m_ptDragStart.y(), m_ptDragEnd.y());
    const int dx = std::abs(m_ptDragStart.x() - m_ptDragEnd.x());
    const int dy = std::abs(m_ptDragStart.y() - m_ptDragEnd.y());
    // Normalizes the two corners so dragging up or left still gives a positive size; the end
    // corner is inclusive.
    return QRect(QPoint(left, top), QPoint(left + dx, top + dy));
}

void ORXCustomDrawRectPrivate::saveDragRect()
{
    const QRect r = createDragRect();
    m_nCurX = actual2VirtualValue(r.left(), true);
    m_nCurY = actual2VirtualValue(r.top(), false);
    // Width counts both edge pixels (right - left + 1), so a click without movement still saves a
    // one-pixel-wide region scaled to sensor pixels.
    m_nCurWidth = actual2VirtualValue(r.right() - r.left() + 1, true);
    m_nCurHeight = actual2VirtualValue(r.bottom() - r.top() + 1, false);
}

void ORXCustomDrawRectPrivate::paintMainWidget(QPainter* painter)
{
    painter->fillRect(0, 0, m_pOwner->width(), m_pOwner->height(), m_clrBackground);
}

void ORXCustomDrawRectPrivate::paintRect(QPainter* painter)
{
    painter->setPen(QPen(m_clrRect, m_nBorderWidth));
    // The stored sensor rect is scaled to widget pixels on every paint, so it follows resizes
    // without being recomputed.
    painter->drawRect(virtual2ActualValue(m_nCurX, true), virtual2ActualValue(m_nCurY, false),
                      virtual2ActualValue(m_nCurWidth, true), virtual2ActualValue(m_nCurHeight, false));
}

void ORXCustomDrawRectPrivate::paintDragRect(QPainter* painter)
{
    painter->setPen(QPen(m_clrDrag, m_nBorderWidth));
    painter->drawRect(createDragRect());
}
