/*
 * Fixed-size hint dialog built in three steps, controls, connections and layout, each only after
 * the one before succeeds; then the message is set and the box grows to fit it. Both buttons close
 * the dialog through accept, so the answer is told only by SigBtnAccepted. Release, run by the
 * destructor, frees the controls and layouts, and a language change reads the button texts again.
 */
#include "QHintAdjustDlg.h"
#include "QKitStyle.h"
#include "QMessageTextLabel.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using QKitStyle::DeleteAndClear;

QHintAdjustDlg::QHintAdjustDlg(QWidget* parent, QString title, QString text) : QDialogEx(0, parent)
{
    setObjectName(QStringLiteral("QHintAdjustDlg"));
    setFixedSize(400, 200);
    // If any step fails the text is never set, leaving an empty box of the fixed size.
    if (InitCtrls() && InitSignals() && InitLayout()) {
        SetMsgText(title, text);
        setFocus();
    }
}

QHintAdjustDlg::~QHintAdjustDlg()
{
    Release();
}

bool QHintAdjustDlg::InitCtrls()
{
    m_pText = new QMessageTextLabel;
    m_pText->setStyleSheet(QStringLiteral("QLabel{color:#333333;font-size:13px;font-family:Segoe UI;}"));
    m_pBtnAdjust = new QPushButtonExColor(nullptr);
    m_pBtnAdjust->setFixedSize(90, 30);
    m_pBtnAdjust->setText(tr("To Adjust"));
    m_pBtnIgnore = new QPushButtonEx(nullptr);
    m_pBtnIgnore->setFixedSize(90, 30);
    m_pBtnIgnore->setText(tr("Ignore"));
    return true;
}

bool QHintAdjustDlg::InitSignals()
{
    return connect(m_pBtnAdjust, SIGNAL(clicked()), this, SLOT(OnAdjustBtnClicked()))
        && connect(m_pBtnIgnore, SIGNAL(clicked()), this, SLOT(OnCancelBtnClicked()));
}

bool QHintAdjustDlg::InitLayout()
{
    m_pBtnRow = new QHBoxLayout;
    m_pBtnRow->addStretch();
    m_pBtnRow->addWidget(m_pBtnIgnore);
    m_pBtnRow->addWidget(m_pBtnAdjust);
    m_pMainLayout = new QVBoxLayout;
    m_pMainLayout->addWidget(m_pText);
    m_pMainLayout->addLayout(m_pBtnRow);
    SetLayoutEx(m_pMainLayout);
    return true;
}

void QHintAdjustDlg::Release()
{
    DeleteAndClear(m_pText);
    DeleteAndClear(m_pBtnAdjust);
    DeleteAndClear(m_pBtnIgnore);
    DeleteAndClear(m_pBtnRow);
    DeleteAndClear(m_pMainLayout);
}

void QHintAdjustDlg::SetMsgText(QString title, QString text)
{
    SetTitleText(title);
    // The title is set even when the label is missing.
    if (!m_pText)
        return;
    m_pText->setText(text);
    // The whole hint shows: the box grows from its usual size as far as the text needs.
    QKitStyle::FitMessageBox(this, m_pText, QSize(400, 200));
}

void QHintAdjustDlg::RefreshWidgetInfo()
{
    if (m_pBtnAdjust && m_pBtnIgnore) {
        m_pBtnAdjust->setText(tr("To Adjust"));
        m_pBtnIgnore->setText(tr("Ignore"));
    }
}

void QHintAdjustDlg::OnAdjustBtnClicked()
{
    emit SigBtnAccepted(true);
    // Accepting for both answers makes exec's result the same either way; listeners must read the
    // bool of SigBtnAccepted.
    accept();
}

void QHintAdjustDlg::OnCancelBtnClicked()
{
    emit SigBtnAccepted(false);
    accept();
}

void QHintAdjustDlg::changeEvent(QEvent* pEvent)
{
    QWidget::changeEvent(pEvent);
    // Only language changes matter here; the button texts are looked up again through tr.
    if (pEvent->type() == QEvent::LanguageChange)
        RefreshWidgetInfo();
}
