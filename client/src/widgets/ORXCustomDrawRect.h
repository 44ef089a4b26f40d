#pragma once
#include <QColor>
#include <QRect>
#include <QWidget>

class ORXCustomDrawRectPrivate;

// Shows a region of a sensor (maximum width x height in sensor pixels) scaled to the widget and
// lets the user drag a new one.
class ORXCustomDrawRect : public QWidget
{
    Q_OBJECT
public:
    ORXCustomDrawRect(int nMaxWidth, int nMaxHeight, QWidget* parent = nullptr);
    ~ORXCustomDrawRect() override;

    void setMaxValue(int nMaxWidth, int nMaxHeight);
    bool setCurrentRect(int nX, int nY, int nWidth, int nHeight);
    bool setCurrentRect(const QRect& rect);
    void setCurrentXOffset(int nX);
    void setCurrentYOffset(int nY);
    void setCurrentWidth(int nWidth);
    void setCurrentHeight(int nHeight);
    QRect getCurrentRect();
    void setBackgroundColor(const QColor& color);
    void setRectColor(const QColor& color);
    void setDragColor(const QColor& color);
    void setRectBorderWidth(int nWidth);

    // Sensor pixels from widget pixels and back along one axis (true: horizontal).
    int ToSensor(int nValue, bool bHorizontal) const;
    int ToWidget(int nValue, bool bHorizontal) const;

signals:
    void SigUpdateParam(int nX, int nY, int nWidth, int nHeight);
    void SigCurrentRectChange();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;

private:
    ORXCustomDrawRectPrivate* d = nullptr;
};
