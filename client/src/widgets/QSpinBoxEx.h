#pragma once
#include <QSpinBox>

// The kit's spin box; SigSaveParam tells the owner the mouse was released on it.
class QSpinBoxEx : public QSpinBox
{
    Q_OBJECT
public:
    explicit QSpinBoxEx(QWidget* parent = nullptr);

signals:
    void SigSaveParam();

protected:
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
};
