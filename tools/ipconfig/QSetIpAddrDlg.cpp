/*
 * Lets the user edit a camera's IP address, subnet mask and default gateway, checking the texts as
 * they are typed. SetCurDevice loads a camera's record and the host range of the adapter whose
 * address matches the camera's export address. OK stays enabled only while all three texts pass. A
 * new address is pinged on the QPingThread, whose queued end signal brings OnPingThreadEnd back to
 * the dialog's thread to accept, ask or refuse. Accepting emits SigSetIpDlgOk, after which
 * GetModifiedDevice reads the edits; m_bPingWanted ties a running ping to a dialog still waiting
 * for it.
 */
#include "QSetIpAddrDlg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include "QIpAddressText.h"
#include "QKitStyle.h"
#include "QLineEditEx.h"
#include "QMessageBoxDlg.h"
#include "QIpPing.h"
#include "QPingThread.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"

#include <algorithm>

// m_bInitialised gates SetCurDevice, GetModifiedDevice, OnOkBtn and retranslation. The width is
// fitted to the texts once the layout exists.
QSetIpAddrDlg::QSetIpAddrDlg(QWidget* parent) : QMainWindowEx(parent, false) {
    QString title = tr("Modify IP Address");
    SetTitleText(title);
    setFixedWidth(300);
    resize(300, 370);
    m_bInitialised = CreatCtrls() && InitSlots() && InitLayout();
    if (m_bInitialised) {
        FitWidth();
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    }
}

void QSetIpAddrDlg::FitWidth() {
    // Fixed at 300, or at what the texts need when that is more.
    if (!layout()) return;
    // Layouts are brought up to date first, so the minimum width reflects the current texts and
    // style.
    QKitStyle::UpdateLayouts(this);
    setFixedWidth(std::max(300, layout()->totalMinimumSize().width()));
}

QSetIpAddrDlg::~QSetIpAddrDlg() {
    // The thread has no parent, so the dialog deletes it. It waits first for a running ping to
    // end, because a QThread must not be destroyed while it runs.
    if (m_pPingThread != nullptr) m_pPingThread->wait();
    delete m_pPingThread;
}

bool QSetIpAddrDlg::CreatCtrls() {
    m_pHintLabel = new QLabel(this);
    m_pHintLabel->setStyleSheet(QStringLiteral("color:#666666; font-size:14px; font-family:\"Segoe UI\";"));
    m_pValidRangeLabel = new QLabel(this);
    m_pValidRangeLabel->setStyleSheet(QStringLiteral("color:#333333; font-size:14px; font-family:\"Segoe UI\";"));
    m_pIpLabel = new QLabel(this);
    m_pMaskLabel = new QLabel(this);
    m_pGatewayLabel = new QLabel(this);
    m_pIpEdit = new QLineEditEx(this);
    m_pMaskEdit = new QLineEditEx(this);
    m_pGatewayEdit = new QLineEditEx(this);
    m_pIpEdit->setObjectName(QStringLiteral("ipEdit"));
    m_pMaskEdit->setObjectName(QStringLiteral("maskEdit"));
    m_pGatewayEdit->setObjectName(QStringLiteral("gatewayEdit"));
    m_pOkBtn = new QPushButtonExColor(this);
    m_pOkBtn->setObjectName(QStringLiteral("okButton"));
    m_pOkBtn->setFixedSize(90, 30);
    m_pOkBtn->setAutoDefault(false);
    m_pCancelBtn = new QPushButtonEx(this);
    m_pCancelBtn->setObjectName(QStringLiteral("cancelButton"));
    m_pCancelBtn->setFixedSize(90, 30);
    m_pCancelBtn->setAutoDefault(false);
    // No parent: the destructor owns and deletes it.
    m_pPingThread = new QPingThread();
    // Runs before any layout exists. The range label gets only its heading, since no adapters are
    // known yet, and FitWidth returns at once.
    RetranslateUi();
    return true;
}

// Fails if any connection cannot be made. The ping end is queued, so OnPingThreadEnd runs on the
// dialog's thread, not the worker's.
bool QSetIpAddrDlg::InitSlots() {
    return connect(m_pIpEdit, &QLineEdit::textChanged, this, &QSetIpAddrDlg::OnIpAddrChanged) &&
           connect(m_pMaskEdit, &QLineEdit::textChanged, this, &QSetIpAddrDlg::OnSubnetMaskChanged) &&
           connect(m_pGatewayEdit, &QLineEdit::textChanged, this, &QSetIpAddrDlg::OnGatewayChanged) &&
           connect(m_pOkBtn, &QPushButton::clicked, this, &QSetIpAddrDlg::OnOkBtn) &&
           connect(m_pCancelBtn, &QPushButton::clicked, this, &QSetIpAddrDlg::OnCancelBtn) &&
           connect(m_pPingThread, &QPingThread::SigEndThread, this, &QSetIpAddrDlg::OnPingThreadEnd,
                   Qt::QueuedConnection);
}

// Labels and edits sit in two columns with stretches of 1 and 2 on either side; the buttons are
// spaced 1:2:1.
bool QSetIpAddrDlg::InitLayout() {
    m_pLabelColumn = new QVBoxLayout;
    m_pEditColumn = new QVBoxLayout;
    for (QLabel* label : {m_pIpLabel, m_pMaskLabel, m_pGatewayLabel}) m_pLabelColumn->addWidget(label);
    for (QLineEditEx* edit : {m_pIpEdit, m_pMaskEdit, m_pGatewayEdit}) m_pEditColumn->addWidget(edit);
    m_pEditRow = new QHBoxLayout;
    m_pEditRow->addStretch(1);
    m_pEditRow->addLayout(m_pLabelColumn);
    m_pEditRow->addLayout(m_pEditColumn);
    m_pEditRow->addStretch(2);
    m_pButtonRow = new QHBoxLayout;
    m_pButtonRow->addStretch(1);
    m_pButtonRow->addWidget(m_pOkBtn);
    m_pButtonRow->addStretch(2);
    m_pButtonRow->addWidget(m_pCancelBtn);
    m_pButtonRow->addStretch(1);
    m_pMainLayout = new QVBoxLayout;
    m_pMainLayout->addStretch(1);
    m_pMainLayout->addWidget(m_pHintLabel);
    m_pMainLayout->addWidget(m_pValidRangeLabel);
    m_pMainLayout->addStretch(3);
    m_pMainLayout->addLayout(m_pEditRow);
    m_pMainLayout->addStretch(1);
    m_pMainLayout->addLayout(m_pButtonRow);
    SetLayoutEx(m_pMainLayout);
    return true;
}

void QSetIpAddrDlg::RetranslateUi() {
    QString title = tr("Modify IP Address");
    SetTitleText(title);
    m_pHintLabel->setText(tr("<p style='margin:10px; margin-left: 35px'>If the camera IP is not static IP "
                             "address,</p><p style='margin:10px'> the subnet mask and default gateway "
                             "cannot</p><p style='margin:10px'>be modified.</p>"));
    m_pIpLabel->setText(tr("IP Address:"));
    m_pMaskLabel->setText(tr("Subnet Mask:"));
    m_pGatewayLabel->setText(tr("Default Gateway:"));
    m_pOkBtn->setText(tr("OK"));
    m_pCancelBtn->setText(tr("Cancel"));
    // Rebuilt from the stored adapters, so a language change keeps the range shown.
    ShowValidArea(m_vecAdapters, m_nNetExport);
}

// One paragraph per adapter. Only the adapter whose address equals netExport shows its host range
// as first~last; the others leave an empty paragraph, and no adapters give just the heading.
QString QSetIpAddrDlg::ValidAreaText(const QVector<_NETWORK_INFO>& adapters, quint32 netExport) {
    const QString open = QStringLiteral("<p style='margin:10px'>");
    QString text = open + tr("Valid Range:") + QStringLiteral("</p>");
    for (const _NETWORK_INFO& adapter : adapters) {
        text += open;
        quint32 first = 0;
        quint32 last = 0;
        if (adapter.nIP == netExport && QIpAddressText::HostRange(adapter.nIP, adapter.nNetMask, first, last))
            text += QIpAddressText::FromValue(first) + QLatin1Char('~') + QIpAddressText::FromValue(last);
        text += QStringLiteral("</p>");
    }
    return text;
}

void QSetIpAddrDlg::ShowValidArea(const QVector<_NETWORK_INFO>& adapters, quint32 netExport) {
    m_pValidRangeLabel->setText(ValidAreaText(adapters, netExport));
    FitWidth();
}

void QSetIpAddrDlg::SetCurDevice(QDevice& device) {
    if (!m_bInitialised) return;
    // A new camera cancels any ping still wanted and unlocks the edits.
    m_bPingWanted = false;
    SetEditsReadOnly(false);
    m_strIp = device.m_strIPAddress;
    m_strMask = device.m_strSubnetMask;
    m_strGateway = device.m_strGateway;
    m_pIpEdit->setText(m_strIp);
    m_pMaskEdit->setText(m_strMask);
    m_pGatewayEdit->setText(m_strGateway);
    // The flags follow the texts even when a text did not change.
    OnIpAddrChanged(m_pIpEdit->text());
    OnSubnetMaskChanged(m_pMaskEdit->text());
    OnGatewayChanged(m_pGatewayEdit->text());
    device.GetNetWorkVector(m_vecAdapters);
    m_nNetExport = device.GetNetExport();
    ShowValidArea(m_vecAdapters, m_nNetExport);
    // Mask and gateway are enabled only for a static camera, and the gateway rule depends on that
    // enabled state.
    SetEnabledCtrls(device);
    OnGatewayChanged(m_pGatewayEdit->text());  // whether the gateway is the user's changed with the camera
}

// Only the three addresses are written; the caller's type and user name stay as they are.
void QSetIpAddrDlg::GetModifiedDevice(QDevice& device) const {
    if (!m_bInitialised) return;
    device.m_strIPAddress = m_pIpEdit->text();
    device.m_strSubnetMask = m_pMaskEdit->text();
    device.m_strGateway = m_pGatewayEdit->text();
}

void QSetIpAddrDlg::SetEnabledCtrls(const QDevice& device) {
    m_pIpLabel->setEnabled(true);
    m_pIpEdit->setEnabled(true);
    const bool isStatic = device.m_strIPConfig == QDevice::StaticIpText();
    for (QWidget* w : std::initializer_list<QWidget*>{m_pMaskLabel, m_pMaskEdit, m_pGatewayLabel, m_pGatewayEdit})
        w->setEnabled(isStatic);
}

void QSetIpAddrDlg::UpdateOkBtn() {
    // While a ping runs OK stays off; its end decides.
    const bool pinging = m_pPingThread->isRunning() && m_bPingWanted;
    m_pOkBtn->setEnabled(m_bIpValid && m_bMaskValid && m_bGatewayValid && !pinging);
}

void QSetIpAddrDlg::OnIpAddrChanged(QString text) {
    // Each change also rechecks the gateway, which ends in UpdateOkBtn.
    m_bIpValid = QIpAddressText::CheckIpAble(text);
    OnGatewayChanged(m_pGatewayEdit->text());  // a gateway fits the address's subnet or not
}

void QSetIpAddrDlg::OnSubnetMaskChanged(QString text) {
    m_bMaskValid = QIpAddressText::CheckSubnetMask(text);
    OnGatewayChanged(m_pGatewayEdit->text());
}

void QSetIpAddrDlg::OnGatewayChanged(QString text) {
    // A gateway the user gives (a static camera's) is none or another host of the address's subnet.
    const bool userGateway = m_pGatewayEdit->isEnabled() && m_bIpValid && m_bMaskValid;
    m_bGatewayValid = userGateway ? QIpAddressText::CheckGatewayFor(text, m_pIpEdit->text(), m_pMaskEdit->text())
                                  : QIpAddressText::CheckGatewayAble(text);
    UpdateOkBtn();
}

void QSetIpAddrDlg::SetEditsReadOnly(bool readOnly) {
    for (QLineEditEx* edit : {m_pIpEdit, m_pMaskEdit, m_pGatewayEdit}) edit->setReadOnly(readOnly);
}

// Unchanged texts, compared as addresses, do nothing and keep the dialog open. An address that is
// no host of its subnet is refused with a message. Only a new address is pinged; changes to the
// mask or gateway alone are accepted at once.
void QSetIpAddrDlg::OnOkBtn() {
    if (!m_bInitialised || !m_pOkBtn->isEnabled()) return;
    const QString ip = m_pIpEdit->text();
    const bool ipUnchanged = QIpAddressText::SameAddress(ip, m_strIp);
    if (ipUnchanged && QIpAddressText::SameAddress(m_pMaskEdit->text(), m_strMask) &&
        QIpAddressText::SameAddress(m_pGatewayEdit->text(), m_strGateway))
        return;
    quint32 address = 0;
    quint32 mask = 0;
    if (!QIpAddressText::ToValue(ip, address) || !QIpAddressText::ToValue(m_pMaskEdit->text(), mask) ||
        !QIpAddressText::IsHostAddress(address, mask)) {
        QMessageBoxDlg box(this, tr("Message"), tr("The IP address is not a host address of its subnet."), false);
        box.exec(false);
        return;
    }
    if (ipUnchanged) {
        Accept();
        return;
    }
    m_bPingWanted = true;
    m_pOkBtn->setEnabled(false);
    SetEditsReadOnly(true);  // what is handed over at the end is what was pinged
    m_pPingThread->SetIPAddress(ip);
    m_pPingThread->start();  // a ping still running from before is answered first, then this one
}

// The signal goes out before close, so its receiver can still read the edits through
// GetModifiedDevice.
void QSetIpAddrDlg::Accept() {
    m_bPingWanted = false;
    emit SigSetIpDlgOk();
    close();
}

void QSetIpAddrDlg::OnCancelBtn() {
    m_bPingWanted = false;
    close();
}

void QSetIpAddrDlg::hideEvent(QHideEvent* pEvent) {
    // Closed in any way: a ping that ends later must start nothing.
    m_bPingWanted = false;
    // The edits are unlocked, so the dialog is editable when it opens again.
    SetEditsReadOnly(false);
    QMainWindowEx::hideEvent(pEvent);
}

void QSetIpAddrDlg::OnPingThreadEnd() {
    // Closed, or the answer is no longer wanted: now that the thread is done, only OK's state is
    // updated.
    if (!m_bPingWanted) {
        UpdateOkBtn();
        return;
    }
    const QString ip = m_pIpEdit->text();
    // What is handed over is what the edits hold now, judged again here: a text that is no address
    // (whose ping reads as silent) is refused, whatever was to keep it out of the edits meanwhile.
    OnIpAddrChanged(ip);
    OnSubnetMaskChanged(m_pMaskEdit->text());
    if (!(m_bIpValid && m_bMaskValid && m_bGatewayValid)) {
        m_bPingWanted = false;
        SetEditsReadOnly(false);
        UpdateOkBtn();
        return;
    }
    if (m_pPingThread->GetPingedAddress() != ip) {
        // The answer is for an earlier address: ask again for this one.
        m_pPingThread->SetIPAddress(ip);
        m_pPingThread->start();
        return;
    }
    // Silent accepts at once, CannotRun asks the user, and any other outcome counts as the address
    // being in use.
    const QIpPing::Result result = m_pPingThread->GetPingOutcome();
    m_bPingWanted = false;
    SetEditsReadOnly(false);
    if (result == QIpPing::Silent) {
        // OK was switched off when the ping started, so it is switched back on before accepting.
        m_pOkBtn->setEnabled(true);
        Accept();
        return;
    }
    if (result == QIpPing::CannotRun) {
        QMessageBoxDlg box(this, tr("Message"),
                           tr("Whether another device answers at the IP address could not be checked: ping is "
                              "missing or not allowed to run. Use the IP address anyway?"),
                           true);
        if (box.exec(false) == QDialog::Accepted) {
            m_pOkBtn->setEnabled(true);
            Accept();
            return;
        }
        UpdateOkBtn();
        return;
    }
    QMessageBoxDlg box(this, tr("Message"), tr("The IP address has been used by other devices."), false);
    box.exec(false);
    UpdateOkBtn();
}

void QSetIpAddrDlg::keyPressEvent(QKeyEvent* pEvent) {
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
        OnOkBtn();  // honours OK's state: nothing while a text is invalid or a ping runs
        return;
    }
    if (pEvent->key() == Qt::Key_Escape) {
        OnCancelBtn();
        return;
    }
    QMainWindowEx::keyPressEvent(pEvent);
}

void QSetIpAddrDlg::changeEvent(QEvent* pEvent) {
    // Retranslation waits for initialisation, since before it the controls may not all exist.
    if (pEvent->type() == QEvent::LanguageChange && m_bInitialised) RetranslateUi();
    QMainWindowEx::changeEvent(pEvent);
}
