/*
 * Builds a fixed-size, frameless, always-on-top notice: a row with an icon and text, a strip with
 * "Show Details" and "Close" buttons, and a details text area below them. The constructor runs
 * InitCtrl, InitLayout and InitSignals in that order, because the layout needs the controls and
 * the signals need the buttons; if any step fails, everything is freed and std::bad_alloc is
 * thrown. SetInfo fills the texts, fits the box to the message and stores that size as the closed
 * size. OpenSize derives the size with details shown from it, and OnBtnDetails switches between
 * the two sizes.
 */
#include "QShowMessageDlg.h"
#include "QKitStyle.h"
#include "QMessageTextLabel.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QTextEdit>
#include <QVBoxLayout>
#include <new>

using QKitStyle::DeleteAndClear;

namespace
{
// Base size of the box. kOpenHeight is its height with details shown, so opening the details adds
// 130 px to any fitted height.
const int kWidth = 414;
const int kHeight = 210;
const int kOpenHeight = 340;
}

QShowMessageDlg::QShowMessageDlg(QWidget* parent, int type) : QDialogEx(type, parent)
{
    if (!(InitCtrl() && InitLayout() && InitSignals())) {
        Release();
        throw std::bad_alloc();
    }
    setFixedSize(kWidth, kHeight);
    m_pDetails->setEnabled(false);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The dialog is modal only to its parent's window hierarchy, not to the whole application.
    setWindowModality(Qt::WindowModal);
}

QShowMessageDlg::~QShowMessageDlg()
{
    Release();
}

bool QShowMessageDlg::InitCtrl()
{
    m_pTopWidget = new QWidget;
    m_pTopWidget->setMinimumHeight(176);
    m_pIcon = new QLabel;
    m_pText = new QMessageTextLabel;
    m_pText->setAlignment(Qt::AlignCenter);
    m_pText->setStyleSheet(QStringLiteral("QLabel{color:#333333;font-size:14px;font-family:Segoe UI;}"));
    m_pBtnWidget = QKitStyle::MakeButtonStrip();
    m_pBtnDetails = new QPushButtonExColor(tr("Show Details"), nullptr);
    m_pBtnDetails->setFixedSize(101, 30);
    m_pBtnClose = new QPushButtonEx(tr("Close"), nullptr);
    m_pBtnClose->setFixedSize(101, 30);
    m_pDetails = QKitStyle::MakeDetailsArea();
    return true;
}

bool QShowMessageDlg::InitLayout()
{
    m_pMsgRow = new QHBoxLayout;
    m_pMsgRow->addSpacing(40);
    m_pMsgRow->addWidget(m_pIcon);
    m_pMsgRow->addSpacing(22);
    m_pMsgRow->addWidget(m_pText);
    m_pMsgRow->addStretch();
    // The text keeps a margin from the right border as the icon does from the left; a long
    // message wraps short of it.
    m_pMsgRow->addSpacing(30);
    m_pBtnLayout = new QHBoxLayout;
    m_pBtnLayout->addStretch();
    m_pBtnLayout->addWidget(m_pBtnDetails);
    m_pBtnLayout->addSpacing(10);
    m_pBtnLayout->addWidget(m_pBtnClose);
    m_pBtnWidget->setLayout(m_pBtnLayout);
    m_pTopLayout = new QVBoxLayout;
    m_pTopLayout->setContentsMargins(0, 0, 0, 0);
    m_pTopLayout->addLayout(m_pMsgRow);
    m_pTopLayout->addWidget(m_pBtnWidget);
    m_pTopWidget->setLayout(m_pTopLayout);
    m_pMainLayout = new QVBoxLayout;
    m_pMainLayout->setContentsMargins(0, 0, 0, 0);
    m_pMainLayout->setSpacing(0);
    m_pMainLayout->addWidget(m_pTopWidget);
    m_pMainLayout->addWidget(m_pDetails);
    SetLayoutEx(m_pMainLayout);
    QString title = QStringLiteral("Lumo");
    SetTitleText(title);
    return true;
}

bool QShowMessageDlg::InitSignals()
{
    return connect(m_pBtnDetails, SIGNAL(clicked()), this, SLOT(OnBtnDetails()))
        && connect(m_pBtnClose, SIGNAL(clicked()), this, SLOT(OnBtnClose()));
}

void QShowMessageDlg::Release()
{
    // Leaves before the widgets and layouts that hold them.
    DeleteAndClear(m_pIcon);
    DeleteAndClear(m_pText);
    DeleteAndClear(m_pBtnDetails);
    DeleteAndClear(m_pBtnClose);
    DeleteAndClear(m_pMsgRow);
    DeleteAndClear(m_pBtnLayout);
    DeleteAndClear(m_pBtnWidget);
    DeleteAndClear(m_pTopLayout);
    DeleteAndClear(m_pTopWidget);
    DeleteAndClear(m_pDetails);
    DeleteAndClear(m_pMainLayout);
}

void QShowMessageDlg::SetInfo(QString message, QString details, QString title, int iconType)
{
    if (!m_pText || !m_pDetails)
        return;
    m_pText->setText(message);
    m_pDetails->setPlainText(details);
    setWindowTitle(title);
    // With no details there is nothing to open, so the details button is hidden and Close becomes
    // a blue "OK". A warning (icon type 2) gets the padded " OK " text.
    if (details.isEmpty()) {
        m_pBtnDetails->hide();
        m_pBtnClose->setStyleSheet(QPushButtonEx::BlueStyle(QStringLiteral("QPushButtonEx")));
        m_pBtnClose->setText(iconType == 2 ? tr(" OK ") : tr("OK"));
    }
    m_pIcon->setPixmap(QPixmap(QKitStyle::MessageIcon(iconType)));
    m_pBtnClose->setFocus();
    // Close already has focus, and this shortcut lets Enter activate it, so the notice can be
    // dismissed from the keyboard.
    m_pBtnClose->setShortcut(QKeySequence(QKeySequence::InsertParagraphSeparator));
    // The whole message shows: the box grows from its usual size as far as the text needs.
    const bool bOpen = !m_bDetailsHidden;
    m_pDetails->setVisible(false);
    m_closedSize = QKitStyle::FitMessageBox(this, m_pText, QSize(kWidth, kHeight));
    if (bOpen)
        QKitStyle::SetDetailsShown(this, m_pDetails, m_pBtnDetails, true, tr("Hide Details"), OpenSize());
}

QSize QShowMessageDlg::OpenSize() const
{
    // Example: a fitted closed size of 414x250 gives an open size of 414x380.
    return QSize(m_closedSize.width(), m_closedSize.height() + kOpenHeight - kHeight);
}

void QShowMessageDlg::OnBtnDetails()
{
    if (!m_pDetails || !m_pBtnDetails)
        return;
    // The flag is flipped first, so it holds the new state when choosing between hiding and
    // showing.
    m_bDetailsHidden = !m_bDetailsHidden;
    if (m_bDetailsHidden)
        QKitStyle::SetDetailsShown(this, m_pDetails, m_pBtnDetails, false, tr("Show Details"), m_closedSize);
    else
        QKitStyle::SetDetailsShown(this, m_pDetails, m_pBtnDetails, true, tr("Hide Details"), OpenSize());
}

void QShowMessageDlg::OnBtnClose()
{
    accept();
}
