/*
 * Builds the main window's title bar, with the icon and menu row on the left and the window
 * buttons on the right, over the shared background strip. Both constructors ignore the parent
 * argument and run the base's InitWidget, which calls CreateCtrl, then CreateLayout, then
 * ConnectSlot; CreateLayout places the controls that CreateCtrl made. Maximising fills the primary
 * screen's available area. A double-click on the icon closes the window, and a double-click
 * elsewhere toggles maximise.
 */
#include "QTitleBar.h"
#include "QImageButton.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

// The parent is not passed on: the base makes the bar without one, and every window action later
// goes through whatever widget becomes its parent.
QTitleBar::QTitleBar(QWidget*) : QTitleBarBase(false, true)
{
    InitWidget();
}

QTitleBar::QTitleBar(QWidget*, bool bShowMinBtn) : QTitleBarBase(true, bShowMinBtn)
{
    InitWidget();
}

bool QTitleBar::CreateCtrl()
{
    CreateCommonCtrls();
    m_pIcon = new QLabel;
    m_pIcon->setFixedSize(34, 24);
    m_pIcon->setPixmap(QPixmap(QStringLiteral(":/Lumo/Resources/Lumo.png")));
    // An empty, expanding label that takes the middle of the grid so the left and right groups sit
    // at the two ends.
    m_pFill = new QLabel;
    m_pFill->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFixedHeight(34);
    return true;
}

bool QTitleBar::CreateLayout()
{
    // The menu row starts with 8 pixels and the icon; AddTitleBarMenu appends menu buttons to it
    // later and returns nullptr while it does not exist.
    m_pMenuRow = new QHBoxLayout;
    m_pMenuRow->setContentsMargins(0, 0, 0, 0);
    m_pMenuRow->setSpacing(0);
    m_pMenuRow->addSpacing(8);
    m_pMenuRow->addWidget(m_pIcon);
    m_pLeftGroup = new QHBoxLayout;
    m_pLeftGroup->setContentsMargins(0, 0, 0, 0);
    m_pLeftGroup->setSpacing(0);
    m_pLeftGroup->addLayout(m_pMenuRow);
    m_pLeftGroup->addWidget(m_pCaption);
    m_pLeftGroup->addStretch();
    m_pRightGroup = new QHBoxLayout;
    m_pRightGroup->setContentsMargins(0, 0, 0, 0);
    m_pRightGroup->setSpacing(0);
    m_pRightGroup->addStretch();
    m_pRightGroup->addWidget(m_pBtnMin);
    m_pRightGroup->addWidget(m_pBtnMax);
    m_pRightGroup->addWidget(m_pBtnClose);
    m_pRightGroup->addSpacing(3);
    m_pContainerLayout = new QGridLayout;
    m_pContainerLayout->setContentsMargins(3, 0, 3, 0);
    m_pContainerLayout->addLayout(m_pLeftGroup, 0, 0);
    // The filler spans columns 1 and 2, so the right group in column 2 shares that cell with it.
    m_pContainerLayout->addWidget(m_pFill, 0, 1, 1, 2);
    m_pContainerLayout->addLayout(m_pRightGroup, 0, 2);
    m_pContainer->setLayout(m_pContainerLayout);
    // Installs the bar's own layout, with the container in the same cell as the background strip.
    m_pOuterLayout = StackOverBackground();
    return true;
}

QRect QTitleBar::MaximiseArea() const
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

void QTitleBar::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return;
    m_ptPress = pEvent->pos();
    // The icon's rectangle is mapped into bar coordinates so it can be compared with the click
    // position.
    const QRect icon(m_pIcon->mapTo(this, QPoint(0, 0)), m_pIcon->size());
    if (icon.contains(pEvent->pos()))
        OnClickedClose();
    else if (rect().contains(pEvent->pos()))
        OnClickedMaxSize();
}
