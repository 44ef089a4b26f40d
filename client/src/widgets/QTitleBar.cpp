#include "QTitleBar.h"
#include "QImageButton.h"
#include "QMenuBarEx.h"
#include "QMenuEx.h"

#include <QGuiApplication>
#include <QScreen>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

QTitleBar::QTitleBar(QWidget*) : QWidget(nullptr)
{
    InitWidget();
}

QTitleBar::QTitleBar(QWidget*, bool bShowMinBtn) : QWidget(nullptr), m_bToolForm(true), m_bShowMinBtn(bShowMinBtn)
{
    InitWidget();
}

bool QTitleBar::InitWidget()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(62, 134, 227));
    setPalette(pal);
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setWindowFlags(Qt::FramelessWindowHint);
    return CreateCtrl() && CreateLayout() && ConnectSlot();
}

bool QTitleBar::CreateCtrl()
{
    m_pContainer = new QWidget;
    m_pContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pContainer->setFixedHeight(34);
    m_pIcon = new QLabel;
    m_pIcon->setFixedSize(34, 24);
    m_pIcon->setPixmap(QPixmap(QStringLiteral(":/Lumo/Resources/Lumo.png")));
    m_pBtnMax = QTitleBarCore::MakeMaxButton();
    m_pBtnMin = QTitleBarCore::MakeMinButton();
    m_pBtnClose = QTitleBarCore::MakeCloseButton();
    m_pBack = new QLabel;
    m_pBack->setObjectName(QStringLiteral("mainback"));
    m_pBack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pBack->setFixedHeight(34);
    m_pBack->setStyleSheet(QStringLiteral("#mainback{border-image:url(:/Lumo/Resources/dialog/dialog_title_middle.png);}"));
    m_pFill = new QLabel;
    m_pFill->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (m_bToolForm) {
        m_pBtnMax->setVisible(false);
        m_pBtnMin->setVisible(m_bShowMinBtn);
    }
    setFixedHeight(34);
    return true;
}

bool QTitleBar::CreateLayout()
{
    m_pMenuRow = new QHBoxLayout;
    m_pMenuRow->setContentsMargins(0, 0, 0, 0);
    m_pMenuRow->setSpacing(0);
    m_pMenuRow->addSpacing(8);
    m_pMenuRow->addWidget(m_pIcon);
    m_pLeftGroup = new QHBoxLayout;
    m_pLeftGroup->setContentsMargins(0, 0, 0, 0);
    m_pLeftGroup->setSpacing(0);
    m_pLeftGroup->addLayout(m_pMenuRow);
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
    m_pContainerLayout->addWidget(m_pFill, 0, 1, 1, 2);
    m_pContainerLayout->addLayout(m_pRightGroup, 0, 2);
    m_pContainer->setLayout(m_pContainerLayout);
    m_pOuterLayout = new QGridLayout;
    m_pOuterLayout->setContentsMargins(0, 0, 0, 0);
    m_pOuterLayout->addWidget(m_pBack, 0, 0);
    m_pOuterLayout->addWidget(m_pContainer, 0, 0);
    setLayout(m_pOuterLayout);
    return true;
}

bool QTitleBar::ConnectSlot()
{
    return connect(m_pBtnMin, SIGNAL(clicked()), this, SLOT(OnClickedMinSize()))
        && connect(m_pBtnMax, SIGNAL(clicked()), this, SLOT(OnClickedMaxSize()))
        && connect(m_pBtnClose, SIGNAL(clicked()), this, SLOT(OnClickedClose()))
        && connect(m_pBtnMin, SIGNAL(SigButtonPressed(int)), this, SLOT(OnPressedMinSize(int)))
        && connect(m_pBtnMax, SIGNAL(SigButtonPressed(int)), this, SLOT(OnPressedMaxSize(int)))
        && connect(m_pBtnClose, SIGNAL(SigButtonPressed(int)), this, SLOT(OnPressedClose(int)));
}

void QTitleBar::SetTitleText(QString& title)
{
    setWindowTitle(title);
}

QImageButton* QTitleBar::AddTitleBarMenu(QString text, QMenuEx* menu)
{
    if (!menu || !m_pMenuRow)
        return nullptr;
    QImageButton* pBtn = QTitleBarCore::MakeMenuButton(text, menu);
    m_pMenuRow->addWidget(pBtn);
    return pBtn;
}

QMenuBarEx* QTitleBar::MenuBar()
{
    return m_pMenuBar;
}

bool QTitleBar::IsMaximized()
{
    return m_core.IsMaximized();
}

void QTitleBar::OnClickedMinSize()
{
    emit SigTitleButtonClicked(2);
    if (parentWidget())
        parentWidget()->showMinimized();
}

void QTitleBar::OnClickedMaxSize()
{
    m_core.ToggleMaximise(parentWidget(), m_pBtnMax, QGuiApplication::primaryScreen()->availableGeometry(),
                          [this](int nCode) { emit SigTitleButtonClicked(nCode); });
}

void QTitleBar::OnClickedClose()
{
    emit SigTitleButtonClicked(3);
    if (parentWidget())
        parentWidget()->close();
}

void QTitleBar::OnPressedMinSize(int)
{
    m_core.StopDrag();
}

void QTitleBar::OnPressedMaxSize(int)
{
    m_core.StopDrag();
}

void QTitleBar::OnPressedClose(int)
{
    m_core.StopDrag();
}

void QTitleBar::mousePressEvent(QMouseEvent* pEvent)
{
    m_core.Press(this, pEvent);
}

void QTitleBar::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return;
    m_core.SetPressPoint(pEvent->pos());
    const QRect icon(m_pIcon->mapTo(this, QPoint(0, 0)), m_pIcon->size());
    if (icon.contains(pEvent->pos()))
        OnClickedClose();
    else if (rect().contains(pEvent->pos()))
        OnClickedMaxSize();
}

void QTitleBar::mouseMoveEvent(QMouseEvent* pEvent)
{
    m_core.Move(this, pEvent);
}
