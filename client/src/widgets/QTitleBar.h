#pragma once
#include "QTitleBarBase.h"

class QGridLayout;

// Title bar of the frameless main window: icon and menus on the left, window buttons on the right.
class QTitleBar : public QTitleBarBase
{
    Q_OBJECT
public:
    explicit QTitleBar(QWidget* parent);
    // The tools' form: only close and, when bShowMinBtn, minimise (no maximise button).
    QTitleBar(QWidget* parent, bool bShowMinBtn);

protected:
    bool CreateCtrl() override;
    bool CreateLayout() override;
    QRect MaximiseArea() const override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;

private:
    QLabel* m_pIcon = nullptr;
    QLabel* m_pFill = nullptr;
    QGridLayout* m_pOuterLayout = nullptr;
    QGridLayout* m_pContainerLayout = nullptr;
    QHBoxLayout* m_pLeftGroup = nullptr;
    QHBoxLayout* m_pRightGroup = nullptr;
};
