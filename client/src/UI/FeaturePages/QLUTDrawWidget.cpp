/*
 * Draws a lookup-table curve on a kPlotSize-unit square whose origin is widget pixel (40,360),
 * with y pointing up, and lets the user edit it in one of three styles. A fold line joins five
 * control points with straight segments, a smooth line passes through three controls along two
 * quadratic Bézier pieces, and a free line keeps one height per column that the mouse paints.
 * SetLUTInfo seeds all three styles from one point set, ClearDraw resets them to the diagonal, and
 * GetSettinngPoints turns the active style into points column by column. m_pPainter is valid only
 * while paintEvent runs, so the Draw* helpers must only be called from there.
 */
#include "QLUTDrawWidget.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>


namespace {

// Widget y grows downward, so a logical point is (wx − 40, 360 − wy); for example, widget
// (200,200) becomes logical (160,160).
constexpr int kOriginX = 40;
constexpr int kOriginY = 360;
// The fold controls sit at columns kPlotSize·k/4, which for a 320-unit plot are 0, 80, 160, 240
// and 320.
constexpr int kFoldControls = 5;
constexpr int kSelectReach = 9;  // a press this close to a control point picks it up
constexpr int kDropReach = 4;    // a release this close to its column moves it
constexpr int kBrushHalf = 3;    // a free-line stroke paints this many columns either side
constexpr int kTitleGap = 2;     // between an axis title and the tick label beside it
constexpr int kTickGap = 3;      // between a value's tick label and the plot's frame

const QColor kCurveColor(51, 153, 255);

}  // namespace

QLUTDrawWidget::QLUTDrawWidget(QWidget* parent) : QWidget(parent) { InitWidget(); }

QLUTDrawWidget::~QLUTDrawWidget() = default;

bool QLUTDrawWidget::InitWidget() {
    setFixedSize(400, 400);
    return CreatCtrls() && InitSlots() && InitLayout();
}

QPoint QLUTDrawWidget::ChangeToLogcalPoint(const QPoint& widgetPos) {
    return QPoint(widgetPos.x() - kOriginX, kOriginY - widgetPos.y());
}

QPoint QLUTDrawWidget::ToWidgetPoint(const QPoint& logicalPos) {
    return QPoint(kOriginX + logicalPos.x(), kOriginY - logicalPos.y());
}

// Both bounds are inclusive, so 0 and kPlotSize are inside the plot.
bool QLUTDrawWidget::CheckPointInArea(const QPoint& p) {
    return p.x() >= 0 && p.x() <= lut::kPlotSize && p.y() >= 0 && p.y() <= lut::kPlotSize;
}

void QLUTDrawWidget::SetLUTInfo(int nIndexMax, int nValueMax, QVector<QPoint> points, int nLineStyle) {
    m_nIndexMax = nIndexMax;
    m_nValueMax = nValueMax;
    m_nLineStyle = nLineStyle;
    // The maxima and the style are stored even when invalid; the old points are then kept, and
    // paintEvent draws nothing.
    if (nIndexMax <= 0 || nValueMax <= 0) return;
    m_vecPoints = points;
    if (points.isEmpty()) {
        m_vecFoldPoints.clear();
        m_vecSmoothPoints.clear();
        update();
        return;
    }
    // Column n takes point n; a shorter set holds its last height to the end of the plot.
    auto at = [&points](int n) { return n < points.size() ? points[n] : QPoint(n, points.last().y()); };
    for (int n = 0; n < lut::kPoints; ++n) m_arrFreePoints[n] = at(n);
    m_vecFoldPoints.clear();
    for (int k = 0; k < kFoldControls; ++k) m_vecFoldPoints.append(at(lut::kPlotSize * k / (kFoldControls - 1)));
    // The smooth style starts from the first, middle and last columns.
    m_vecSmoothPoints = {at(0), at(lut::kPlotSize / 2), at(lut::kPlotSize)};
    update();
}

void QLUTDrawWidget::SetDrawLineChanged(int nLineStyle) {
    m_nLineStyle = nLineStyle;
    // Changing the style cancels any drag or stroke in progress.
    m_bDragging = false;
    m_bPressed = false;
    update();
}

// Puts every style back on the identity diagonal; the maxima and the current style are left
// unchanged.
void QLUTDrawWidget::ClearDraw() {
    m_vecFoldPoints.clear();
    for (int k = 0; k < kFoldControls; ++k) {
        const int c = lut::kPlotSize * k / (kFoldControls - 1);
        m_vecFoldPoints.append(QPoint(c, c));
    }
    const int mid = lut::kPlotSize / 2;
    m_vecSmoothPoints = {QPoint(0, 0), QPoint(mid, mid), QPoint(lut::kPlotSize, lut::kPlotSize)};
    for (int n = 0; n < lut::kPoints; ++n) m_arrFreePoints[n] = QPoint(n, n);
    update();
}

void QLUTDrawWidget::RefreshWidgetInfo() { update(); }

void QLUTDrawWidget::changeEvent(QEvent* pEvent) {
    QWidget::changeEvent(pEvent);
    if (pEvent->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}

// ---------------------------------------------------------------- curve maths

Point2D QLUTDrawWidget::PointOnSquareBezier(const Point2D& p0, const Point2D& q1, const Point2D& q2, double t) {
    // Applies de Casteljau's method: two linear interpolations, then one between their results.
    // For example, p0 (0,0), q1 (80,160), q2 (160,160) at t = 0.5 give a (40,80), b (120,160) and
    // the point (80,120).
    const Point2D a{p0.x + (q1.x - p0.x) * t, p0.y + (q1.y - p0.y) * t};
    const Point2D b{q1.x + (q2.x - q1.x) * t, q1.y + (q2.y - q1.y) * t};
    return Point2D{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

void QLUTDrawWidget::ComputeBezier(const QVector<QPoint>& control, QVector<Point2D>& samples) {
    samples.clear();
    // Any number of controls other than three yields no samples.
    if (control.size() != 3) return;
    const Point2D p0{double(control[0].x()), double(control[0].y())};
    const Point2D p1{double(control[1].x()), double(control[1].y())};
    const Point2D p2{double(control[2].x()), double(control[2].y())};
    // Each middle control point lies halfway in x at P1's height: the pieces meet level at P1
    // and x advances evenly, one column per step.
    const Point2D qa{(p0.x + p1.x) / 2, p1.y};
    const Point2D qb{(p1.x + p2.x) / 2, p1.y};
    const int n = lut::kPlotSize / 2;
    const double dt = 1.0 / n;
    samples.reserve(lut::kPoints);
    // The first piece stops short of t = 1 so that P1 is not added twice; with a 320-unit plot
    // this gives 160 + 161 = 321 samples.
    for (int i = 0; i < n; ++i) samples.append(PointOnSquareBezier(p0, qa, p1, i * dt));
    for (int i = 0; i <= n; ++i) samples.append(PointOnSquareBezier(p1, qb, p2, i * dt));
}

void QLUTDrawWidget::GetSettingFoldPoints(QVector<QPoint>& points) const {
    // With no fold controls, nothing is appended.
    if (m_vecFoldPoints.isEmpty()) return;
    points.append(m_vecFoldPoints.first());
    for (int s = 0; s + 1 < m_vecFoldPoints.size(); ++s) {
        const QPoint& a = m_vecFoldPoints[s];
        const QPoint& b = m_vecFoldPoints[s + 1];
        // A segment whose right end is not to the right of its left end adds no columns.
        if (b.x() <= a.x()) continue;
        const float slope = float(b.y() - a.y()) / float(b.x() - a.x());
        const float offset = float(a.y()) - float(a.x()) * slope;
        // Each segment adds columns a.x+1 through b.x, so shared endpoints are not added twice;
        // int() truncates, so from (0,0) to (80,40) column 3 gets 1.
        for (int k = a.x() + 1; k <= b.x(); ++k) points.append(QPoint(k, int(float(k) * slope + offset)));
    }
}

void QLUTDrawWidget::GetSettingSmoothPoints(QVector<QPoint>& points) const {
    QVector<Point2D> samples;
    ComputeBezier(m_vecSmoothPoints, samples);
    // Sample coordinates are truncated toward zero, not rounded.
    for (const Point2D& s : samples) points.append(QPoint(int(s.x), int(s.y)));
}

void QLUTDrawWidget::GetSettingFreePoints(QVector<QPoint>& points) const {
    for (const QPoint& p : m_arrFreePoints) points.append(p);
}

// Appends to points without clearing it first; an unknown style appends nothing.
void QLUTDrawWidget::GetSettinngPoints(QVector<QPoint>& points) {
    switch (m_nLineStyle) {
    case kFoldLine: GetSettingFoldPoints(points); break;
    case kSmoothLine: GetSettingSmoothPoints(points); break;
    case kFreeLine: GetSettingFreePoints(points); break;
    default: break;
    }
}

// ---------------------------------------------------------------- painting

void QLUTDrawWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // m_pPainter points at this stack painter and is reset to null before returning.
    m_pPainter = &painter;
    InitBackground();
    if (m_nIndexMax > 0 && m_nValueMax > 0) {
        switch (m_nLineStyle) {
        case kFoldLine: DrawFoldLine(); break;
        case kSmoothLine: DrawSmoothLine(); break;
        case kFreeLine: DrawFreeLine(); break;
        default: break;
        }
        if (m_bDragging) DrawGuideLine();
    }
    m_pPainter = nullptr;
}

void QLUTDrawWidget::InitBackground() {
    // Returning here also skips the translate below, so with non-positive maxima no background is
    // drawn.
    if (m_nIndexMax <= 0 || m_nValueMax <= 0) return;
    QPainter& p = *m_pPainter;
    p.setBrush(QColor(204, 204, 204));
    // The corners are inclusive, so this outlines the 320-pixel square from 40 to 359.
    p.drawRect(QRect(QPoint(40, 40), QPoint(359, 359)));
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(10);
    p.setFont(font);
    const QFontMetrics fm(font, this);
    // The values' tick labels end a gap before the frame, however wide the language's font
    // draws their digits.
    auto value = [&](int nBaseline, const QString& text) {
        p.drawText(QPoint(std::max(0, kOriginX - kTickGap - fm.horizontalAdvance(text)), nBaseline), text);
    };
    value(360, QStringLiteral("0"));
    p.drawText(QPoint(40, 370), QStringLiteral("0"));
    // Index tick labels go at x 40 for 0 and at x 350 for the largest index.
    p.drawText(QPoint(350, 370), QString::number(m_nIndexMax));
    // Each axis title a line away from its end's tick label (below the last index, above the
    // largest value), in whatever height the language's font takes.
    const int line = fm.height() + kTitleGap;
    p.drawText(QPoint(350, 370 + line), tr("Input"));
    // The middle index label is (max + 1) / 2 − 1; for a maximum of 255 it shows 127.
    p.drawText(QPoint(190, 370), QString::number((m_nIndexMax + 1) / 2 - 1));
    value(45, QString::number(m_nValueMax));
    p.drawText(QPoint(10, 45 - line), tr("Output"));
    value(205, QString::number((m_nValueMax + 1) / 2 - 1));
    p.setPen(Qt::gray);
    // Grid lines at 120, 200, 280 and 360 split the plot into quarters of 80 pixels in both
    // directions.
    for (int v = 120; v <= 360; v += 80) {
        p.drawLine(40, v, 360, v);
        p.drawLine(v, 40, v, 360);
    }
    // From here on the painter speaks plot units, y upward.
    p.translate(kOriginX, kOriginY);
    // Flips y so that plot values increase upward, matching ChangeToLogcalPoint.
    p.scale(1, -1);
}

namespace {

QPen CurvePen() { return QPen(kCurveColor, 2, Qt::SolidLine); }
QPen ControlPen() { return QPen(QBrush(Qt::red), 4, Qt::SolidLine, Qt::SquareCap); }

}  // namespace

void QLUTDrawWidget::DrawFoldLine() {
    QPainter& p = *m_pPainter;
    // Each segment draws its line first and its two red control markers after it, so the markers
    // stay on top; inner controls are marked twice.
    for (int s = 0; s + 1 < m_vecFoldPoints.size(); ++s) {
        p.setPen(CurvePen());
        p.drawLine(m_vecFoldPoints[s], m_vecFoldPoints[s + 1]);
        p.setPen(ControlPen());
        p.drawPoint(m_vecFoldPoints[s]);
        p.drawPoint(m_vecFoldPoints[s + 1]);
    }
}

void QLUTDrawWidget::DrawSmoothLine() {
    if (m_vecSmoothPoints.size() != 3) return;
    QPainter& p = *m_pPainter;
    QVector<Point2D> samples;
    ComputeBezier(m_vecSmoothPoints, samples);
    p.setPen(CurvePen());
    // Joins consecutive samples, truncated to whole units.
    for (int i = 0; i + 1 < samples.size(); ++i)
        p.drawLine(QPoint(int(samples[i].x), int(samples[i].y)), QPoint(int(samples[i + 1].x), int(samples[i + 1].y)));
    p.setPen(ControlPen());
    for (const QPoint& c : m_vecSmoothPoints) p.drawPoint(c);
}

void QLUTDrawWidget::DrawFreeLine() {
    QPainter& p = *m_pPainter;
    p.setPen(CurvePen());
    // Reads up to index kPlotSize through i + 1, so m_arrFreePoints holds one entry per column
    // from 0 to kPlotSize.
    for (int i = 0; i < lut::kPlotSize; ++i) {
        const QPoint& a = m_arrFreePoints[i];
        const QPoint& b = m_arrFreePoints[i + 1];
        // Neighbours within 1 unit are joined; a larger jump, such as from 10 to 14, shows only
        // the left point, leaving a visible gap at brush edges.
        if (std::abs(a.y() - b.y()) <= 1)
            p.drawLine(a, b);
        else
            p.drawPoint(a);
    }
}

void QLUTDrawWidget::DrawGuideLine() {
    m_pPainter->setPen(QPen(kCurveColor, 2, Qt::DotLine));
    // Marks the picked control's column from the press; m_ptSelected does not follow the mouse
    // during the drag.
    m_pPainter->drawLine(QPoint(m_ptSelected.x(), 0), QPoint(m_ptSelected.x(), lut::kPlotSize));
}

// ---------------------------------------------------------------- mouse

int QLUTDrawWidget::FindControlPoint(const QVector<QPoint>& control, const QPoint& pos) {
    // Checks a square of ±9 units, not a circle; the lowest index wins when controls overlap, and
    // -1 means none was hit.
    for (int i = 0; i < control.size(); ++i)
        if (std::abs(control[i].x() - pos.x()) <= kSelectReach && std::abs(control[i].y() - pos.y()) <= kSelectReach)
            return i;
    return -1;
}

bool QLUTDrawWidget::IsFlodPointSelected(const QPoint& pos) {
    // m_nSelectedIndex is overwritten even when nothing is hit, and is set to -1 in that case.
    m_nSelectedIndex = FindControlPoint(m_vecFoldPoints, pos);
    if (m_nSelectedIndex < 0) return false;
    m_ptSelected = m_vecFoldPoints[m_nSelectedIndex];
    return true;
}

bool QLUTDrawWidget::IsSmoothPointSelected(const QPoint& pos) {
    m_nSelectedIndex = FindControlPoint(m_vecSmoothPoints, pos);
    if (m_nSelectedIndex < 0) return false;
    m_ptSelected = m_vecSmoothPoints[m_nSelectedIndex];
    return true;
}

bool QLUTDrawWidget::CheckFlodPointUsable(const QPoint& pos) const {
    // A release further than 4 columns from the picked control, or outside the plot, discards the
    // move.
    return m_nSelectedIndex >= 0 && m_nSelectedIndex < m_vecFoldPoints.size() && CheckPointInArea(pos) &&
           std::abs(pos.x() - m_ptSelected.x()) <= kDropReach;
}

bool QLUTDrawWidget::CheckSmoothPointUsable(const QPoint& pos) const {
    return m_nSelectedIndex >= 0 && m_nSelectedIndex < m_vecSmoothPoints.size() && CheckPointInArea(pos) &&
           std::abs(pos.x() - m_ptSelected.x()) <= kDropReach;
}

// Only the height changes; the control's column stays fixed.
void QLUTDrawWidget::ChangeFoldPoint(const QPoint& pos) { m_vecFoldPoints[m_nSelectedIndex].setY(pos.y()); }

void QLUTDrawWidget::ChangeSmoothPoint(const QPoint& pos) { m_vecSmoothPoints[m_nSelectedIndex].setY(pos.y()); }

void QLUTDrawWidget::ChangedFreePoint(const QPoint& pos) {
    // Paints 7 columns centred on the cursor, clipped to the plot; at x = 2, columns 0 to 5 are
    // set.
    for (int x = pos.x() - kBrushHalf; x <= pos.x() + kBrushHalf; ++x)
        if (x >= 0 && x <= lut::kPlotSize) m_arrFreePoints[x] = QPoint(x, pos.y());
    update();
}

void QLUTDrawWidget::mousePressEvent(QMouseEvent* pEvent) {
    const QPoint pos = ChangeToLogcalPoint(pEvent->localPos().toPoint());
    switch (m_nLineStyle) {
    case kFoldLine:
    case kSmoothLine:
        // A press that misses every control starts no drag.
        if (m_nLineStyle == kFoldLine ? IsFlodPointSelected(pos) : IsSmoothPointSelected(pos)) {
            m_bPressed = true;
            m_bDragging = true;
            update();
        }
        break;
    // A press alone paints nothing; the free stroke starts on the first move while the button is
    // held.
    case kFreeLine: m_bPressed = true; break;
    default: break;
    }
}

void QLUTDrawWidget::mouseMoveEvent(QMouseEvent* pEvent) {
    const QPoint pos = ChangeToLogcalPoint(pEvent->localPos().toPoint());
    // The table index and value under the cursor.
    QToolTip::showText(pEvent->globalPos(), QStringLiteral("%1,%2")
                                                .arg(lut::FromPlot(pos.x(), m_nIndexMax))
                                                .arg(lut::FromPlot(pos.y(), m_nValueMax)),
                       this);
    if (m_nLineStyle == kFreeLine) {
        if (m_bPressed && CheckPointInArea(pos)) ChangedFreePoint(pos);
    } else {
        // Repaints on every move, although fold and smooth controls only change on release.
        update();
    }
}

void QLUTDrawWidget::mouseReleaseEvent(QMouseEvent* pEvent) {
    const QPoint pos = ChangeToLogcalPoint(pEvent->localPos().toPoint());
    if (m_nLineStyle == kFoldLine && m_bDragging) {
        if (CheckFlodPointUsable(pos)) ChangeFoldPoint(pos);
    } else if (m_nLineStyle == kSmoothLine && m_bDragging) {
        if (CheckSmoothPointUsable(pos)) ChangeSmoothPoint(pos);
    }
    // Every release ends the press and the drag, whatever the style.
    m_bDragging = false;
    m_bPressed = false;
    update();
}
