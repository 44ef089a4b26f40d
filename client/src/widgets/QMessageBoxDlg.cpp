/*
 * Message boxes in three forms on QDialogEx. The plain box has an icon, text, OK and an optional
 * Cancel. The constructor-with-text form fills itself at once. The details form has an error icon,
 * Show Details and Close, and a hidden details area. Each form builds its widgets into the content
 * via SetLayoutEx, is fixed at its least size (kept in m_least), and grows through FitMessageBox
 * once text arrives. The details form keeps its closed size and derives the open size by adding
 * 380 − 205 = 175 pixels. SetMsgText does nothing on the details form, and SetInfo does nothing on
 * the others.
 */
#include "QMessageBoxDlg.h"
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

namespace
{
const int kBoxWidth = 414;
const int kBoxHeight = 210;
// The firmware updater's box.
const int kDetailsBoxWidth = 420;
const int kDetailsBoxHeight = 205;
const int kDetailsBoxOpenHeight = 380;
// The IP configurator's box.
const int kToolBoxWidth = 400;
const int kToolBoxHeight = 200;
}

QMessageBoxDlg::QMessageBoxDlg(QWidget* parent) : QDialogEx(0, parent)
{
    // The box is sized only when every step succeeded; a failed connect leaves it at Qt's default
    // size.
    if (InitCtrls() && InitSignals() && InitLayout())
        setFixedSize(m_least = QSize(kBoxWidth, kBoxHeight));
    setFocus();
}

QMessageBoxDlg::QMessageBoxDlg(QWidget* parent, QString title, QString text, bool bShowCancel) : QDialogEx(0, parent)
{
    if (InitCtrls() && InitSignals() && InitLayout()) {
        setFixedSize(m_least = QSize(kToolBoxWidth, kToolBoxHeight));
        // Icon type 0 hides the icon; the box then grows to fit the text.
        SetMsgText(title, text, bShowCancel, 0);
    }
    setFocus();
}

QMessageBoxDlg::QMessageBoxDlg(QWidget* parent, int type) : QDialogEx(type, parent), m_bDetailsForm(true)
{
    if (InitDetailsForm()) {
        setFixedSize(m_least = QSize(kDetailsBoxWidth, kDetailsBoxHeight));
        m_closedSize = m_least;
        QString title = QStringLiteral("Lumo");
        SetTitleText(title);
        setWindowTitle(QStringLiteral("Lumo"));
    }
    // Window modality blocks only the parent's window and its ancestors, not the whole
    // application.
    setWindowModality(Qt::WindowModal);
}

bool QMessageBoxDlg::InitCtrls()
{
    m_pTopWidget = new QWidget;
    m_pTopWidget->setMinimumHeight(134);
    m_pIcon = new QLabel;
    m_pText = new QMessageTextLabel;
    m_pText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pText->setAlignment(Qt::AlignCenter);
    m_pText->setStyleSheet(QStringLiteral("QLabel{color:#666666;font-size:16px;font-family:Segoe UI;}"));
    m_pBtnWidget = QKitStyle::MakeButtonStrip();
    m_pBtnOK = new QPushButtonExColor(tr("OK"), nullptr);
    m_pBtnOK->setFixedSize(82, 27);
    // InsertParagraphSeparator is Enter/Return, so either key clicks OK.
    m_pBtnOK->setShortcut(QKeySequence(QKeySequence::InsertParagraphSeparator));
    m_pBtnCancel = new QPushButtonEx(tr("Cancel"), nullptr);
    m_pBtnCancel->setFixedSize(82, 27);
    return true;
}

bool QMessageBoxDlg::InitSignals()
{
    return connect(m_pBtnOK, SIGNAL(clicked()), this, SLOT(OnOkBtnClicked()))
        && connect(m_pBtnCancel, SIGNAL(clicked()), this, SLOT(OnCancelBtnClicked()));
}

bool QMessageBoxDlg::InitLayout()
{
    m_pTopLayout = new QHBoxLayout;
    m_pTopLayout->setContentsMargins(20, 20, 20, 20);
    m_pTopLayout->addWidget(m_pIcon);
    m_pTopLayout->addWidget(m_pText);
    m_pTopWidget->setLayout(m_pTopLayout);
    m_pBtnLayout = new QHBoxLayout;
    m_pBtnLayout->addStretch();
    m_pBtnLayout->addWidget(m_pBtnOK);
    m_pBtnLayout->addWidget(m_pBtnCancel);
    m_pBtnWidget->setLayout(m_pBtnLayout);
    m_pMainLayout = new QVBoxLayout;
    m_pMainLayout->setContentsMargins(0, 0, 0, 0);
    m_pMainLayout->setSpacing(0);
    m_pMainLayout->addWidget(m_pTopWidget);
    m_pMainLayout->addWidget(m_pBtnWidget);
    SetLayoutEx(m_pMainLayout);
    // Default and focus only take hold once the button is inside the dialog.
    m_pBtnOK->setDefault(true);
    m_pBtnOK->setFocus();
    return true;
}

bool QMessageBoxDlg::InitDetailsForm()
{
    m_pTopWidget = new QWidget;
    m_pIcon = new QLabel;
    // The details form always shows the error icon.
    m_pIcon->setPixmap(QPixmap(QKitStyle::MessageIcon(1)));
    m_pText = new QMessageTextLabel;
    m_pText->setAlignment(Qt::AlignCenter);
    m_pText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_pText->setStyleSheet(QStringLiteral("QLabel{color:#333333;font-size:14px;font-family:Segoe UI;}"));
    m_pBtnWidget = QKitStyle::MakeButtonStrip();
    m_pBtnDetails = new QPushButtonExColor(tr("Show Details"), nullptr);
    m_pBtnDetails->setFixedSize(100, 30);
    m_pBtnCancel = new QPushButtonEx(tr("Close"), nullptr);
    m_pBtnCancel->setFixedSize(100, 30);
    m_pDetails = QKitStyle::MakeDetailsArea();
    // Disabled, the area takes no clicks or typing.
    m_pDetails->setEnabled(false);

    m_pTopLayout = new QHBoxLayout;
    m_pTopLayout->setContentsMargins(20, 10, 20, 10);
    m_pTopLayout->addWidget(m_pIcon);
    m_pTopLayout->addSpacing(20);
    m_pTopLayout->addWidget(m_pText);
    m_pTopWidget->setLayout(m_pTopLayout);
    m_pBtnLayout = new QHBoxLayout;
    m_pBtnLayout->addStretch();
    m_pBtnLayout->addWidget(m_pBtnDetails);
    m_pBtnLayout->addSpacing(10);
    m_pBtnLayout->addWidget(m_pBtnCancel);
    m_pBtnWidget->setLayout(m_pBtnLayout);
    m_pMainLayout = new QVBoxLayout;
    m_pMainLayout->setContentsMargins(0, 0, 0, 0);
    m_pMainLayout->setSpacing(0);
    m_pMainLayout->addWidget(m_pTopWidget);
    m_pMainLayout->addWidget(m_pBtnWidget);
    m_pMainLayout->addWidget(m_pDetails);
    SetLayoutEx(m_pMainLayout);
    // "Close" accepts the box.
    return connect(m_pBtnDetails, SIGNAL(clicked()), this, SLOT(OnBtnDetails()))
        && connect(m_pBtnCancel, SIGNAL(clicked()), this, SLOT(OnOkBtnClicked()));
}

void QMessageBoxDlg::SetMsgText(QString title, QString text, bool showCancel, int iconType)
{
    // On the details form this does nothing; SetInfo fills that form.
    if (m_bDetailsForm)
        return;
    ShowMsgText(title, text, showCancel, iconType);
    // The whole message shows: the box grows from its usual size as far as the text needs.
    if (m_pText)
        QKitStyle::FitMessageBox(this, m_pText, m_least);
}

void QMessageBoxDlg::ShowMsgText(QString title, QString text, bool showCancel, int iconType)
{
    SetTitleText(title);
    if (!m_pText)
        return;
    m_pText->setText(text);
    if (!m_pBtnCancel)
        return;
    m_pBtnCancel->setVisible(showCancel);
    if (!showCancel && !m_pBtnOK)
        return;
    if (!m_pBtnOK || !m_pIcon)
        return;
    // Type 2 shows the warning icon with " OK ", a separate source string from "OK", so it has its
    // own translation.
    if (iconType == 2) {
        m_pBtnOK->setText(tr(" OK "));
        m_pIcon->show();
        m_pIcon->setPixmap(QPixmap(QKitStyle::MessageIcon(2)));
        return;
    }
    m_pBtnOK->setText(tr("OK"));
    // Type 0 hides the icon. Types other than 0, 1 and 2 leave the icon as it was and only reset
    // the OK text.
    if (iconType == 0) {
        m_pIcon->hide();
        m_pIcon->setPixmap(QPixmap(QKitStyle::MessageIcon(0)));
    } else if (iconType == 1) {
        m_pIcon->show();
        m_pIcon->setPixmap(QPixmap(QKitStyle::MessageIcon(1)));
    }
}

void QMessageBoxDlg::SetInfo(QString message, QString details, QString title)
{
    if (!m_bDetailsForm || !m_pText || !m_pDetails)
        return;
    m_pText->setText(message);
    m_pDetails->setPlainText(details);
    setWindowTitle(title);
    // With no details the button is hidden, so the area cannot be opened.
    m_pBtnDetails->setVisible(!details.isEmpty());
    // The open state is taken before the area is hidden, so the closed size is measured without
    // the area. A box that was open reopens at the new open size.
    const bool bOpen = !m_bDetailsHidden;
    m_pDetails->setVisible(false);
    m_closedSize = QKitStyle::FitMessageBox(this, m_pText, m_least);
    if (bOpen)
        QKitStyle::SetDetailsShown(this, m_pDetails, m_pBtnDetails, true, tr("Hide Details"), OpenSize());
}

// Example: closed 420×205 gives 420×380; if the text grew the box to 600×260, it gives 600×435.
QSize QMessageBoxDlg::OpenSize() const
{
    return QSize(m_closedSize.width(), m_closedSize.height() + kDetailsBoxOpenHeight - kDetailsBoxHeight);
}

void QMessageBoxDlg::OnOkBtnClicked()
{
    accept();
}

void QMessageBoxDlg::OnCancelBtnClicked()
{
    reject();
}

void QMessageBoxDlg::OnBtnDetails()
{
    if (!m_pDetails || !m_pBtnDetails)
        return;
    // The flag flips first, so it names the state being entered: hidden shows "Show Details" at
    // the closed size, and open shows "Hide Details" at OpenSize.
    m_bDetailsHidden = !m_bDetailsHidden;
    if (m_bDetailsHidden)
        QKitStyle::SetDetailsShown(this, m_pDetails, m_pBtnDetails, false, tr("Show Details"), m_closedSize);
    else
        QKitStyle::SetDetailsShown(this, m_pDetails, m_pBtnDetails, true, tr("Hide Details"), OpenSize());
}
