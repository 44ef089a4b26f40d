#pragma once
#include "QTitleBarBase.h"

class QGridLayout;

// Title bar of the frameless main window on Ubuntu: window buttons on the left, then the menus.
class QTitleBarUbuntu : public QTitleBarBase
{
    Q_OBJECT
public:
    explicit QTitleBarUbuntu(QWidget* parent);
    // The tools' form: only close and, when bShowMinBtn, minimise (no maximise button).
    QTitleBarUbuntu(QWidget* parent, bool bShowMinBtn);

protected:
    bool CreateCtrl() override;
    bool CreateLayout() override;
    QRect MaximiseArea() const override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;

private:
    QGridLayout* m_pOuterLayout = nullptr;
    QHBoxLayout* m_pContainerLayout = nullptr;
    QHBoxLayout* m_pButtonGroup = nullptr;
    QHBoxLayout* m_pMenuOuter = nullptr;
};
