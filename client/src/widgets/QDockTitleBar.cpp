/*
 * Provides a title bar for a QDockWidget: a grey label, a stretch and a 16-pixel close button on a
 * fixed 29-pixel row with a light background. Closing reaches the parent only if it is a
 * QDockWidget. Presses are sorted into bands by their distance from the right edge, or from the
 * top when the dock uses a vertical title bar. Presses outside the handled bands are ignored so
 * the dock can act on them.
 */
#include "QDockTitleBar.h"
#include "QKitStyle.h"
#include "QImageButton.h"

#include <QDockWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <new>

QDockTitleBar::QDockTitleBar(QWidget* parent) : QWidget(parent)
{
    // A failed setup, in practice a failed signal connection, surfaces as std::bad_alloc thrown
    // from the constructor.
    if (!InitWidget())
        throw std::bad_alloc();
    QKitStyle::FillBackground(this, QColor(213, 220, 230));
}

bool QDockTitleBar::InitWidget()
{
    m_pBtnClose = new QImageButton(false);
    m_pLayout = new QHBoxLayout;
    m_pTitle = QKitStyle::PlainLabel(new QLabel);
    m_pTitle->setStyleSheet(QStringLiteral("QLabel{color:#666666;font-size:14px;font-family:Segoe UI;}"));
    m_pBtnClose->setToolTip(tr("Close"));
    m_pBtnClose->SetBtnImage(QStringLiteral(":/Lumo/Resources/function btn/del.png"),
                             QStringLiteral(":/Lumo/Resources/function btn/del_hov.png"),
                             QStringLiteral(":/Lumo/Resources/function btn/del_sel.png"),
                             QStringLiteral(":/Lumo/Resources/function btn/del_dis.png"));
    m_pBtnClose->setFixedSize(16, 16);
    m_pLayout->setContentsMargins(1, 1, 1, 1);
    m_pLayout->addSpacing(10);
    m_pLayout->addWidget(m_pTitle);
    m_pLayout->addStretch();
    m_pLayout->addWidget(m_pBtnClose);
    m_pLayout->addSpacing(10);
    setLayout(m_pLayout);
    if (!connect(m_pBtnClose, SIGNAL(clicked()), this, SLOT(OnBtnClose())))
        return false;
    setFixedHeight(29);
    return true;
}

void QDockTitleBar::SetTitle(QString title)
{
    if (m_pTitle)
        m_pTitle->setText(title);
}

void QDockTitleBar::SetTitleVisible(bool bVisible)
{
    if (m_pTitle)
        m_pTitle->setVisible(bVisible);
}

void QDockTitleBar::SetDrawHeightMinus()
{
    m_bDrawHeightMinus = true;
}

void QDockTitleBar::RefreshWidgetInfo()
{
    if (m_pBtnClose)
        m_pBtnClose->setToolTip(tr("Close"));
}

QSize QDockTitleBar::minimumSizeHint() const
{
    QDockWidget* pDock = qobject_cast<QDockWidget*>(parentWidget());
    QSize size(200, 17);
    // A vertical title bar turns the 200x17 hint into 17x200.
    if (pDock && (pDock->features() & QDockWidget::DockWidgetVerticalTitleBar))
        size.transpose();
    return size;
}

void QDockTitleBar::updateMask()
{
}

void QDockTitleBar::OnBtnClose()
{
    if (QDockWidget* pDock = qobject_cast<QDockWidget*>(parentWidget()))
        pDock->close();
}

void QDockTitleBar::mousePressEvent(QMouseEvent* pEvent)
{
    const QPoint pos = pEvent->pos();
    QDockWidget* pDock = qobject_cast<QDockWidget*>(parentWidget());
    const bool bVertical = pDock && (pDock->features() & QDockWidget::DockWidgetVerticalTitleBar);
    const int d = bVertical ? pos.y() : rect().right() - pos.x();
    // Integer division bands the distance d: d from 0 to 22 gives 0 and closes the dock (e.g. a
    // click 5 pixels from the right: (5-10)/13 = 0); d from 36 to 48 gives 2 and is swallowed;
    // anything else is ignored.
    switch ((d - 10) / 13) {
    case 0:
        pEvent->accept();
        if (pDock)
            pDock->close();
        return;
    case 2:
        pEvent->accept();
        return;
    default:
        pEvent->ignore();
        return;
    }
}

void QDockTitleBar::paintEvent(QPaintEvent* pEvent)
{
    QWidget::paintEvent(pEvent);
}

void QDockTitleBar::changeEvent(QEvent* pEvent)
{
    QWidget::changeEvent(pEvent);
    // Refreshes the close tooltip's translation after the base handling.
    if (pEvent->type() == QEvent::LanguageChange)
        RefreshWidgetInfo();
}
