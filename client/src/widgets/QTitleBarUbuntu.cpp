#include "QTitleBarUbuntu.h"
#include "QImageButton.h"
#include "QMenuBarEx.h"
#include "QMenuEx.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

QTitleBarUbuntu::QTitleBarUbuntu(QWidget*) : QWidget(nullptr)
{
    InitWidget();
}

QTitleBarUbuntu::QTitleBarUbuntu(QWidget*, bool bShowMinBtn)
    : QWidget(nullptr), m_bToolForm(true), m_bShowMinBtn(bShowMinBtn)
{
    InitWidget();
}

bool QTitleBarUbuntu::InitWidget()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(62, 134, 227));
    setPalette(pal);
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setWindowFlags(Qt::FramelessWindowHint);
    return CreateCtrl() && CreateLayout() && ConnectSlot();
}

bool QTitleBarUbuntu::CreateCtrl()
{
    m_pContainer = new QWidget;
    m_pContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pContainer->setFixedHeight(34);
    m_pBtnMax = QTitleBarCore::MakeMaxButton();
    m_pBtnMin = QTitleBarCore::MakeMinButton();
    m_pBtnClose = QTitleBarCore::MakeCloseButton();
    m_pBack = new QLabel;
    m_pBack->setObjectName(QStringLiteral("mainback"));
    m_pBack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pBack->setFixedHeight(34);
    m_pBack->setStyleSheet(QStringLiteral("#mainback{border-image:url(:/Lumo/Resources/dialog/dialog_title_middle.png);}"));
    m_pMenuBar = new QMenuBarEx(this);
    m_pMenuBar->setFixedHeight(34);
    // No layout places it and nothing is added to it: keep it from covering the window buttons.
    m_pMenuBar->setGeometry(0, 0, 0, 34);
    m_pMenuBar->lower();
    if (m_bToolForm) {
        m_pBtnMax->setVisible(false);
        m_pBtnMin->setVisible(m_bShowMinBtn);
    }
    setFixedHeight(34);
    return true;
}

bool QTitleBarUbuntu::CreateLayout()
{
    m_pButtonGroup = new QHBoxLayout;
    m_pButtonGroup->setContentsMargins(0, 0, 0, 0);
    m_pButtonGroup->setSpacing(0);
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
    m_pContainerLayout->addStretch();
    m_pContainerLayout->addStretch();
    m_pContainer->setLayout(m_pContainerLayout);
    m_pOuterLayout = new QGridLayout;
    m_pOuterLayout->setContentsMargins(0, 0, 0, 0);
    m_pOuterLayout->addWidget(m_pBack, 0, 0);
    m_pOuterLayout->addWidget(m_pContainer, 0, 0);
    setLayout(m_pOuterLayout);
    return true;
}

bool QTitleBarUbuntu::ConnectSlot()
{
    return connect(m_pBtnMin, SIGNAL(clicked()), this, SLOT(OnClickedMinSize()))
        && connect(m_pBtnMax, SIGNAL(clicked()), this, SLOT(OnClickedMaxSize()))
        && connect(m_pBtnClose, SIGNAL(clicked()), this, SLOT(OnClickedClose()))
        && connect(m_pBtnMin, SIGNAL(SigButtonPressed(int)), this, SLOT(OnPressedMinSize(int)))
        && connect(m_pBtnMax, SIGNAL(SigButtonPressed(int)), this, SLOT(OnPressedMaxSize(int)))
        && connect(m_pBtnClose, SIGNAL(SigButtonPressed(int)), this, SLOT(OnPressedClose(int)));
}

void QTitleBarUbuntu::SetTitleText(QString& title)
{
    setWindowTitle(title);
}

QImageButton* QTitleBarUbuntu::AddTitleBarMenu(QString text, QMenuEx* menu)
{
    if (!menu || !m_pMenuRow)
        return nullptr;
    QImageButton* pBtn = QTitleBarCore::MakeMenuButton(text, menu);
    m_pMenuRow->addWidget(pBtn);
    return pBtn;
}

QMenuBarEx* QTitleBarUbuntu::MenuBar()
{
    return m_pMenuBar;
}

bool QTitleBarUbuntu::IsMaximized()
{
    return m_core.IsMaximized();
}

void QTitleBarUbuntu::OnClickedMinSize()
{
    emit SigTitleButtonClicked(2);
    if (parentWidget())
        parentWidget()->showMinimized();
}

void QTitleBarUbuntu::OnClickedMaxSize()
{
    m_core.ToggleMaximise(parentWidget(), m_pBtnMax, QApplication::desktop()->frameGeometry(),
                          [this](int nCode) { emit SigTitleButtonClicked(nCode); });
}

void QTitleBarUbuntu::OnClickedClose()
{
    emit SigTitleButtonClicked(3);
    if (parentWidget())
        parentWidget()->close();
}

void QTitleBarUbuntu::OnPressedMinSize(int)
{
    m_core.StopDrag();
}

void QTitleBarUbuntu::OnPressedMaxSize(int)
{
    m_core.StopDrag();
}

void QTitleBarUbuntu::OnPressedClose(int)
{
    m_core.StopDrag();
}

void QTitleBarUbuntu::mousePressEvent(QMouseEvent* pEvent)
{
    m_core.Press(this, pEvent);
}

void QTitleBarUbuntu::mouseDoubleClickEvent(QMouseEvent*)
{
    OnClickedMaxSize();
}

void QTitleBarUbuntu::mouseMoveEvent(QMouseEvent* pEvent)
{
    m_core.Move(this, pEvent);
}
