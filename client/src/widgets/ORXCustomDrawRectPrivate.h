/*
 * Holds the widget's state and helpers: the sensor maximum, the current sensor rect, the two drag
 * points and the colours and border width used in painting. Scaling reads the owner's live size
 * through m_pOwner.
 */
#pragma once
#include <QColor>
#include <QPoint>
#include <QRect>

class QPainter;
class ORXCustomDrawRect;

// State, scaling and painting of ORXCustomDrawRect.
class ORXCustomDrawRectPrivate
{
public:
    explicit ORXCustomDrawRectPrivate(ORXCustomDrawRect* owner);

    int actual2VirtualValue(int nValue, bool bHorizontal) const;
    int virtual2ActualValue(int nValue, bool bHorizontal) const;
    bool isValidInput(int nX, int nY, int nWidth, int nHeight) const;
    int GetValidOffsetX(int nX, int nWidth) const;
    int GetValidOffsetY(int nY, int nHeight) const;
    QRect createDragRect();
    void saveDragRect();
    void paintMainWidget(QPainter* painter);
    void paintRect(QPainter* painter);
    void paintDragRect(QPainter* painter);

    bool m_bDragging = false;
    // Starts at -1 so that conversions return 0 until a real maximum is given.
    int m_nMaxHeight = -1;
    int m_nMaxWidth = -1;
    int m_nCurHeight = 0;
    int m_nCurWidth = 0;
    int m_nCurX = 0;
    int m_nCurY = 0;
    int m_nBorderWidth = 2;
    QPoint m_ptDragStart;
    QPoint m_ptDragEnd;
    QColor m_clrBackground;
    QColor m_clrRect;
    QColor m_clrDrag;
    ORXCustomDrawRect* m_pOwner = nullptr;
};
