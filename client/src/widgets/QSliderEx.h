#pragma once
#include <QSlider>

// The kit's slider; SigSaveParam tells the owner the mouse was released on it.
class QSliderEx : public QSlider
{
    Q_OBJECT
public:
    QSliderEx(Qt::Orientation orientation, QWidget* parent = nullptr);
    explicit QSliderEx(QWidget* parent = nullptr);

signals:
    void SigSaveParam();

protected:
    void mouseReleaseEvent(QMouseEvent* pEvent) override;

private:
    void InitLook(bool bHorizontal);
};
