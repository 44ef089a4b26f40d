#pragma once
#include <QWidget>
#include <QPoint>
#include <QRect>

#include "QTitleBarCore.h"

class QLabel;
class QGridLayout;
class QHBoxLayout;
class QImageButton;
class QMenuEx;
class QMenuBarEx;

// Title bar of the frameless main window on Ubuntu: window buttons on the left, then the menus.
// Signal codes: 0 maximise, 1 restore, 2 minimise, 3 close.
class QTitleBarUbuntu : public QWidget
{
    Q_OBJECT
public:
    explicit QTitleBarUbuntu(QWidget* parent);
    // The tools' form: only close and, when bShowMinBtn, minimise (no maximise button).
    QTitleBarUbuntu(QWidget* parent, bool bShowMinBtn);

    void SetTitleText(QString& title);
    QImageButton* AddTitleBarMenu(QString text, QMenuEx* menu);
    QMenuBarEx* MenuBar();
    bool IsMaximized();

    bool InitWidget();
    bool CreateCtrl();
    bool CreateLayout();
    bool ConnectSlot();

signals:
    void SigTitleButtonClicked(int nType);

public slots:
    void OnClickedMinSize();
    void OnClickedMaxSize();
    void OnClickedClose();
    void OnPressedMinSize(int iButtonIndex);
    void OnPressedMaxSize(int iButtonIndex);
    void OnPressedClose(int iButtonIndex);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;

private:
    QTitleBarCore m_core;

    QWidget* m_pContainer = nullptr;
    QImageButton* m_pBtnMax = nullptr;
    QImageButton* m_pBtnMin = nullptr;
    QImageButton* m_pBtnClose = nullptr;
    QLabel* m_pBack = nullptr;
    QGridLayout* m_pOuterLayout = nullptr;
    QHBoxLayout* m_pContainerLayout = nullptr;
    QHBoxLayout* m_pButtonGroup = nullptr;
    QHBoxLayout* m_pMenuOuter = nullptr;
    QHBoxLayout* m_pMenuRow = nullptr;
    QMenuBarEx* m_pMenuBar = nullptr;

    bool m_bToolForm = false;
    bool m_bShowMinBtn = true;
};
