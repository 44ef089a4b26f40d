/*
 * Keeps one rectangle and its bounds in the private object `d`, draws it, and lets the user drag
 * out a new one with the mouse. Setters funnel through `setCurrentRect(int, int, int, int)`, which
 * stores the values, schedules a repaint and emits `SigUpdateParam`. A drag runs from press
 * through move to release, where `saveDragRect` takes the drag and `SigCurrentRectChange` is
 * emitted.
 */
#include "ORXCustomDrawRect.h"
#include "ORXCustomDrawRectPrivate.h"

#include <QMouseEvent>
#include <QPainter>

ORXCustomDrawRect::ORXCustomDrawRect(int nMaxWidth, int nMaxHeight, QWidget* parent)
    : QWidget(parent), d(new ORXCustomDrawRectPrivate(this))
{
    d->m_nMaxWidth = nMaxWidth;
    d->m_nMaxHeight = nMaxHeight;
    // Mouse tracking delivers move events even with no button held, so `mouseMoveEvent` checks
    // `m_bDragging` to follow only real drags.
    setAttribute(Qt::WA_MouseTracking);
}

ORXCustomDrawRect::~ORXCustomDrawRect()
{
    delete d;
}

void ORXCustomDrawRect::setMaxValue(int nMaxWidth, int nMaxHeight)
{
    d->m_nMaxWidth = nMaxWidth;
    d->m_nMaxHeight = nMaxHeight;
}

bool ORXCustomDrawRect::setCurrentRect(int nX, int nY, int nWidth, int nHeight)
{
    // Only the offsets are corrected for invalid input; width and height are stored as given, and
    // the signal carries the corrected offsets.
    if (!d->isValidInput(nX, nY, nWidth, nHeight)) {
        nX = d->GetValidOffsetX(nX, nWidth);
        nY = d->GetValidOffsetY(nY, nHeight);
    }
    d->m_nCurX = nX;
    d->m_nCurY = nY;
    d->m_nCurWidth = nWidth;
    d->m_nCurHeight = nHeight;
    update();
    emit SigUpdateParam(nX, nY, nWidth, nHeight);
    return true;
}

bool ORXCustomDrawRect::setCurrentRect(const QRect& rect)
{
    // `QRect` right and bottom are inclusive, so left 10 and right 19 give a width of 10.
    return setCurrentRect(rect.left(), rect.top(), rect.right() - rect.left() + 1, rect.bottom() - rect.top() + 1);
}

// Each single-field setter reuses the three other stored values, so it goes through the same
// correction and signal as a full set.
void ORXCustomDrawRect::setCurrentXOffset(int nX)
{
    setCurrentRect(nX, d->m_nCurY, d->m_nCurWidth, d->m_nCurHeight);
}

void ORXCustomDrawRect::setCurrentYOffset(int nY)
{
    setCurrentRect(d->m_nCurX, nY, d->m_nCurWidth, d->m_nCurHeight);
}

void ORXCustomDrawRect::setCurrentWidth(int nWidth)
{
    setCurrentRect(d->m_nCurX, d->m_nCurY, nWidth, d->m_nCurHeight);
}

void ORXCustomDrawRect::setCurrentHeight(int nHeight)
{
    setCurrentRect(d->m_nCurX, d->m_nCurY, d->m_nCurWidth, nHeight);
}

QRect ORXCustomDrawRect::getCurrentRect()
{
    return QRect(d->m_nCurX, d->m_nCurY, d->m_nCurWidth, d->m_nCurHeight);
}

void ORXCustomDrawRect::setBackgroundColor(const QColor& color)
{
    d->m_clrBackground = color;
}

void ORXCustomDrawRect::setRectColor(const QColor& color)
{
    d->m_clrRect = color;
}

void ORXCustomDrawRect::setDragColor(const QColor& color)
{
    d->m_clrDrag = color;
}

void ORXCustomDrawRect::setRectBorderWidth(int nWidth)
{
    d->m_nBorderWidth = nWidth;
}

int ORXCustomDrawRect::ToSensor(int nValue, bool bHorizontal) const
{
    return d->actual2VirtualValue(nValue, bHorizontal);
}

int ORXCustomDrawRect::ToWidget(int nValue, bool bHorizontal) const
{
    return d->virtual2ActualValue(nValue, bHorizontal);
}

void ORXCustomDrawRect::paintEvent(QPaintEvent* pEvent)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    d->paintMainWidget(&painter);
    d->paintRect(&painter);
    // The drag outline is drawn only while the button is held, after the stored rectangle, so it
    // appears on top.
    if (d->m_bDragging)
        d->paintDragRect(&painter);
    painter.end();
    QWidget::paintEvent(pEvent);
}

void ORXCustomDrawRect::mousePressEvent(QMouseEvent* pEvent)
{
    d->m_bDragging = true;
    d->m_ptDragStart = pEvent->localPos().toPoint();
    // Start and end begin equal, so a repaint before any move shows an empty drag.
    d->m_ptDragEnd = d->m_ptDragStart;
    QWidget::mousePressEvent(pEvent);
}

void ORXCustomDrawRect::mouseReleaseEvent(QMouseEvent* pEvent)
{
    d->m_bDragging = false;
    // The release point becomes the drag end before `saveDragRect` reads it; the signal follows
    // every release, even a click with no movement.
    d->m_ptDragEnd = pEvent->localPos().toPoint();
    d->saveDragRect();
    emit SigCurrentRectChange();
    update();
    QWidget::mouseReleaseEvent(pEvent);
}

void ORXCustomDrawRect::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (d->m_bDragging) {
        d->m_ptDragEnd = pEvent->localPos().toPoint();
        update();
    }
    QWidget::mouseMoveEvent(pEvent);
}
