// The lookup-table curve editor: a 400 x 400 widget plotting the table on a 0..320 logical plot
// (origin at pixel (40, 360), y upward) as a fold line through five control points, a smooth line
// of two quadratic Bezier pieces through three, or a free line painted with the mouse. It keeps
// the curves of all three styles and hands out lut::kPoints points of the current one.
#ifndef QLUTDRAWWIDGET_H
#define QLUTDRAWWIDGET_H

#include <QPoint>
#include <QVector>
#include <QWidget>

#include "QLUTScale.h"

class QPainter;

// A point of the Bezier computation.
struct Point2D {
    double x = 0;
    double y = 0;
};

class QLUTDrawWidget : public QWidget {
    Q_OBJECT
public:
    enum LineStyle { kFoldLine = 0, kSmoothLine = 1, kFreeLine = 2 };

    explicit QLUTDrawWidget(QWidget* parent = nullptr);
    ~QLUTDrawWidget() override;

    void SetLUTInfo(int nIndexMax, int nValueMax, QVector<QPoint> points, int nLineStyle);
    void SetDrawLineChanged(int nLineStyle);
    void ClearDraw();
    // Appends the current style's curve, one point per plot column.
    void GetSettinngPoints(QVector<QPoint>& points);
    void RefreshWidgetInfo();

    int LineStyle() const { return m_nLineStyle; }
    int IndexMax() const { return m_nIndexMax; }
    int ValueMax() const { return m_nValueMax; }
    const QVector<QPoint>& FoldPoints() const { return m_vecFoldPoints; }
    const QVector<QPoint>& SmoothPoints() const { return m_vecSmoothPoints; }

    static QPoint ChangeToLogcalPoint(const QPoint& widgetPos);
    static QPoint ToWidgetPoint(const QPoint& logicalPos);
    static bool CheckPointInArea(const QPoint& logicalPos);
    // lut::kPoints samples of the two pieces through the three control points, the last on P2.
    static void ComputeBezier(const QVector<QPoint>& control, QVector<Point2D>& samples);
    static Point2D PointOnSquareBezier(const Point2D& p0, const Point2D& q1, const Point2D& q2, double t);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    bool InitWidget();
    bool CreatCtrls() { return true; }
    bool InitSlots() { return true; }
    bool InitLayout() { return true; }

    void InitBackground();
    void DrawFoldLine();
    void DrawSmoothLine();
    void DrawFreeLine();
    void DrawGuideLine();

    void GetSettingFoldPoints(QVector<QPoint>& points) const;
    void GetSettingSmoothPoints(QVector<QPoint>& points) const;
    void GetSettingFreePoints(QVector<QPoint>& points) const;

    // Index of the first control point within reach of the press, or -1.
    static int FindControlPoint(const QVector<QPoint>& control, const QPoint& logicalPos);
    bool IsFlodPointSelected(const QPoint& logicalPos);
    bool IsSmoothPointSelected(const QPoint& logicalPos);
    bool CheckFlodPointUsable(const QPoint& logicalPos) const;
    bool CheckSmoothPointUsable(const QPoint& logicalPos) const;
    void ChangeFoldPoint(const QPoint& logicalPos);
    void ChangeSmoothPoint(const QPoint& logicalPos);
    void ChangedFreePoint(const QPoint& logicalPos);

    int m_nIndexMax = 1023;
    int m_nValueMax = 4096;
    int m_nLineStyle = kFoldLine;
    QVector<QPoint> m_vecPoints;
    QVector<QPoint> m_vecFoldPoints;
    QVector<QPoint> m_vecSmoothPoints;
    QPoint m_arrFreePoints[lut::kPoints];
    bool m_bPressed = false;
    bool m_bDragging = false;
    int m_nSelectedIndex = -1;
    QPoint m_ptSelected;
    QPainter* m_pPainter = nullptr;
};

#endif
