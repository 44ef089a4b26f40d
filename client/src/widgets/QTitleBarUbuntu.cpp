/*
 * Builds the Ubuntu variant of the title bar: close, minimise and maximise on the left, then the
 * menu row and caption, over the shared background strip. It also creates the menu bar that
 * MenuBar returns. Maximising fills the desktop widget's frame geometry, and a double-click
 * anywhere on the bar toggles maximise.
 */
#include "QTitleBarUbuntu.h"
#include "QImageButton.h"
#include "QMenuBarEx.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

QTitleBarUbuntu::QTitleBarUbuntu(QWidget*) : QTitleBarBase(false, true)
{
    InitWidget();
}

QTitleBarUbuntu::QTitleBarUbuntu(QWidget*, bool bShowMinBtn) : QTitleBarBase(true, bShowMinBtn)
{
    InitWidget();
}

bool QTitleBarUbuntu::CreateCtrl()
{
    CreateCommonCtrls();
    // Created as a child of the bar; nothing here adds it to a layout.
    m_pMenuBar = new QMenuBarEx(this);
    m_pMenuBar->setFixedHeight(34);
    // No layout places it and nothing is added to it: keep it from covering the window buttons.
    m_pMenuBar->setGeometry(0, 0, 0, 34);
    m_pMenuBar->lower();
    setFixedHeight(34);
    return true;
}

bool QTitleBarUbuntu::CreateLayout()
{
    m_pButtonGroup = new QHBoxLayout;
    m_pButtonGroup->setContentsMargins(0, 0, 0, 0);
    m_pButtonGroup->setSpacing(0);
    // Buttons run close, minimise, maximise from the left edge.
    m_pButtonGroup->addWidget(m_pBtnClose);
    m_pButtonGroup->addWidget(m_pBtnMin);
    m_pButtonGroup->addWidget(m_pBtnMax);
    m_pButtonGroup->addSpacing(3);
    m_pMenuRow = new QHBoxLayout;
    m_pMenuOuter = new QHBoxLayout;
    m_pMenuOuter->addLayout(m_pMenuRow);
    m_pContainerLayout = new QHBoxLayout;
    m_pContainerLayout->setContentsMargins(0, 0, 3, 0);
    m_pContainerLayout->addLayout(m_pButtonGroup);
    m_pContainerLayout->addLayout(m_pMenuOuter);
    m_pContainerLayout->addWidget(m_pCaption);
    // The stretches after the caption push every group to the left.
    m_pContainerLayout->addStretch();
    m_pContainerLayout->addStretch();
    m_pContainer->setLayout(m_pContainerLayout);
    m_pOuterLayout = StackOverBackground();
    return true;
}

QRect QTitleBarUbuntu::MaximiseArea() const
{
    return QApplication::desktop()->frameGeometry();
}

void QTitleBarUbuntu::mouseDoubleClickEvent(QMouseEvent*)
{
    // Any mouse button, anywhere on the bar, toggles maximise.
    OnClickedMaxSize();
}
