/*
 * Shows a short-lived, translucent, frameless notice after a save, with an icon, a wrapping
 * message and an underlined "View" link. The constructor builds the children in InitWidget and,
 * only if both signal connections succeed, sets the text and path (which starts the close timer)
 * and the icon; otherwise Release frees what was built. The timer's timeout stops it and accepts
 * the dialog, while "View" passes the stored path to QKitSystem::OpenWithDesktop. A language
 * change translates the link text again.
 */
#include "QSaveDoneHintDlg.h"
#include "QKitStyle.h"
#include "QKitSystem.h"

#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

using QKitStyle::DeleteAndClear;

namespace
{
// How long the toast stays up; SetMsgText restarts the count on every call, because QTimer::start
// restarts a timer that is already running.
const int kShowMs = 2000;
}

QSaveDoneHintDlg::QSaveDoneHintDlg(QWidget* parent, QString message, QString path) : QDialog(parent)
{
    if (InitWidget()) {
        SetMsgText(message, path);
        SetIcon(QPixmap(QStringLiteral(":/Lumo/Resources/Hint/figure.png")));
    } else {
        Release();
    }
}

QSaveDoneHintDlg::~QSaveDoneHintDlg()
{
    Release();
}

bool QSaveDoneHintDlg::InitWidget()
{
    // Without this the see-through fill in paintEvent would not show what lies beneath the toast.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedHeight(70);
    m_pIcon = new QLabel;
    m_pIcon->setFixedSize(32, 32);
    m_pMsg = QKitStyle::PlainLabel(new QLabel);
    m_pMsg->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pMsg->setAlignment(Qt::AlignCenter);
    m_pMsg->setWordWrap(true);
    m_pMsg->setStyleSheet(QStringLiteral("QLabel{color:rgb(255,255,255);font-size:16px;font-family:Segoe UI;}"));
    m_pLink = new QPushButton;
    m_pLink->setFlat(true);
    m_pLink->setFocusPolicy(Qt::NoFocus);
    m_pLink->setFixedHeight(40);
    m_pLink->setText(tr("View"));
    QFont f = m_pLink->font();
    f.setUnderline(true);
    m_pLink->setFont(f);
    m_pLink->setStyleSheet(QStringLiteral("QPushButton{color:#3F85E4;font-size:18px;font-family:Segoe UI;background:transparent;}"));
    m_pLayout = new QHBoxLayout;
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    m_pLayout->addSpacing(32);
    m_pLayout->addWidget(m_pIcon);
    m_pLayout->addSpacing(10);
    m_pLayout->addWidget(m_pMsg);
    m_pLayout->addSpacing(15);
    m_pLayout->addWidget(m_pLink);
    m_pLayout->addStretch();
    setLayout(m_pLayout);
    // The timer has no parent, so Release deletes it. It repeats until stopped, which is why
    // OnTimerOut stops it before accepting.
    m_pTimer = new QTimer;
    return connect(m_pTimer, SIGNAL(timeout()), this, SLOT(OnTimerOut()))
        && connect(m_pLink, SIGNAL(clicked()), this, SLOT(OnLinkBtn()));
}

void QSaveDoneHintDlg::Release()
{
    DeleteAndClear(m_pTimer);
    DeleteAndClear(m_pIcon);
    DeleteAndClear(m_pMsg);
    DeleteAndClear(m_pLink);
    DeleteAndClear(m_pLayout);
}

void QSaveDoneHintDlg::SetMsgText(QString message, QString path)
{
    if (!m_pMsg || !m_pTimer)
        return;
    m_pMsg->setText(message);
    m_strPath = path;
    m_pTimer->start(kShowMs);
}

void QSaveDoneHintDlg::SetIcon(QPixmap pixmap)
{
    if (m_pIcon)
        m_pIcon->setPixmap(pixmap);
}

void QSaveDoneHintDlg::RefreshWidgetInfo()
{
    if (m_pLink)
        m_pLink->setText(tr("View"));
}

void QSaveDoneHintDlg::OnTimerOut()
{
    m_pTimer->stop();
    accept();
}

void QSaveDoneHintDlg::OnLinkBtn()
{
    QKitSystem::OpenWithDesktop(parentWidget(), m_strPath);  // over the window, not the passing toast
}

void QSaveDoneHintDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Dark grey at alpha 204 of 255, so the fill is 80% opaque.
    painter.fillRect(rect(), QColor(51, 51, 51, 204));
}

void QSaveDoneHintDlg::changeEvent(QEvent* pEvent)
{
    QDialog::changeEvent(pEvent);
    if (pEvent->type() == QEvent::LanguageChange)
        RefreshWidgetInfo();
}
