/*
 * Asks for a new IP address for a device. The constructor builds nothing, so InitWidget must run
 * before the dialog is shown. OK checks the text and, for a changed address, locks the edit and
 * starts a ping thread. The thread's end signal arrives queued in OnPingThreadEnd, which refuses
 * the address, asks the user, or accepts it. m_bPinging ties a ping's start to its end; reject
 * clears it so a late result does nothing.
 */
#include "QForceIPWidget.h"
#include "QKitStyle.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "QCamera.h"
#include "QCameraContainer.h"
#include "QFunction.h"
#include "QMessageBoxDlg.h"
#include "QPingThread.h"
#include "QPushButtonExColor.h"

namespace {
const char* const kLabelStyle = "QLabel{color:#333333;font-size:13px;font-family:\"Segoe UI\";}";
}

QForceIPWidget::QForceIPWidget(QWidget* parent, int nStyle) : QDialogEx(nStyle, parent) {}

// The disconnect comes first, so a ping that ends from here on no longer reaches this dialog.
QForceIPWidget::~QForceIPWidget() {
    if (!m_pPingThread) return;
    disconnect(m_pPingThread, nullptr, this, nullptr);
    // A ping still running outlives the dialog and deletes itself when it ends.
    if (m_pPingThread->isRunning()) {
        connect(m_pPingThread, &QThread::finished, m_pPingThread, &QObject::deleteLater);
        // The second check catches a thread that finished before the deleteLater connection
        // existed, which would otherwise never be freed.
        if (!m_pPingThread->isRunning()) m_pPingThread->deleteLater();
    } else {
        delete m_pPingThread;
    }
    m_pPingThread = nullptr;
}

bool QForceIPWidget::InitWidget() { return InitCtrls() && InitSignals() && InitLayout(); }

bool QForceIPWidget::InitCtrls() {
    m_pLabelIntro = new QLabel(tr("Editing IP address to make device reachable."), this);
    m_pLabelIP = new QLabel(tr("IP address:"), this);
    m_pEditIP = new QLineEdit(this);
    // The thread has no parent; the destructor frees it.
    m_pPingThread = new QPingThread();
    m_pLabelIntro->setStyleSheet(kLabelStyle);
    m_pLabelIP->setStyleSheet(kLabelStyle);
    m_pLabelIP->setFixedWidth(80);
    m_pEditIP->setFixedSize(150, 30);
    QFont font("Segoe UI");
    font.setPixelSize(13);
    m_pEditIP->setFont(font);
    return true;
}

bool QForceIPWidget::InitSignals() {
    QPushButtonExColor* ok = GetOKBtn();
    if (!ok || !m_pPingThread) return false;
    // Queued, so the end is handled on this object's thread even though the signal comes from the
    // ping thread.
    return connect(ok, SIGNAL(clicked()), this, SLOT(OnBtnOK())) &&
           connect(m_pPingThread, SIGNAL(SigEndThread()), this, SLOT(OnPingThreadEnd()), Qt::QueuedConnection);
}

bool QForceIPWidget::InitLayout() {
    m_pLayout = new QGridLayout;
    m_pLayout->addWidget(m_pLabelIntro, 0, 0, 1, 4);
    m_pLayout->addWidget(m_pLabelIP, 1, 0);
    m_pLayout->addWidget(m_pEditIP, 1, 1);
    m_pLayout->setSpacing(10);
    SetLayoutEx(m_pLayout);
    QString title = tr("Edit IP Address");
    SetTitleText(title);
    // The dialog has a fixed size of 374 by 206 pixels.
    setFixedSize(374, 206);
    return true;
}

void QForceIPWidget::Release() {
    QKitStyle::DeleteAndClear(m_pLayout);
    QKitStyle::DeleteAndClear(m_pLabelIntro);
    QKitStyle::DeleteAndClear(m_pLabelIP);
    QKitStyle::DeleteAndClear(m_pEditIP);
}

// The address is recorded only when the edit exists. It is the baseline that IsIPAddrChanged
// compares against.
void QForceIPWidget::SetCurDeviceIP(unsigned int nIP) {
    if (!m_pEditIP) return;
    m_pEditIP->setText(QFunction::GetIP(nIP));
    m_nCurIP = nIP;
}

unsigned int QForceIPWidget::GetEditIP() {
    QFunction* function = QFunction::Instance();
    // Only an address a camera can take; anything else is 0, never a part read as 0.
    if (!m_pEditIP || !function || !function->CheckIPAddress(m_pEditIP->text())) return 0;
    return function->GetIP(m_pEditIP->text());
}

bool QForceIPWidget::IsIPAddrChanged(unsigned int nIP) { return nIP != m_nCurIP; }

// Each camera the registry hands out is released before its result is used. A null entry ends the
// scan early with false.
bool QForceIPWidget::IsOtherDeviceUsed(unsigned int nIP) {
    QCameraContainer* registry = QCameraContainer::Instance();
    if (!registry) return false;
    for (int i = 0; i < registry->GetTotalCameraNum(); ++i) {
        QCamera* camera = registry->GetCameraByIndex(i);
        if (!camera) break;
        const bool used = camera->GetIP() == nIP;
        camera->ReleaseRef();
        if (used) return true;
    }
    return false;
}

// Nothing happens while a ping is in flight. An invalid text gets a message; an unchanged address,
// or a thread still running, is ignored without one.
void QForceIPWidget::OnBtnOK() {
    QFunction* function = QFunction::Instance();
    if (!m_pEditIP || !function || m_bPinging) return;
    const QString text = m_pEditIP->text();
    const unsigned int ip = function->GetIP(text);
    if (!function->CheckIPAddress(text)) {
        QFunction::ShowMessage(this, tr("Please make sure the IP address is valid."), "", "", 1);
        return;
    }
    // Re-entering the same address starts no ping and closes nothing.
    if (!IsIPAddrChanged(ip) || !m_pPingThread || m_pPingThread->isRunning()) return;
    m_pPingThread->SetIPAddress(text);
    if (QPushButtonExColor* ok = GetOKBtn()) ok->setEnabled(false);
    // The address accepted at the end must be the one that was pinged.
    m_pEditIP->setReadOnly(true);
    m_bPinging = true;
    m_pPingThread->start(QThread::InheritPriority);
}

void QForceIPWidget::OnPingThreadEnd() {
    if (QPushButtonExColor* ok = GetOKBtn()) ok->setEnabled(true);
    if (m_pEditIP) m_pEditIP->setReadOnly(false);
    // The end signal is the run's last step, so this returns at once and OK may start the next ping.
    if (m_pPingThread) m_pPingThread->wait();
    // Set by OK and cleared by reject, so after a cancel the controls are unlocked but no result
    // is acted on.
    if (!m_bPinging) return;  // cancelled while the ping ran
    m_bPinging = false;
    QFunction* function = QFunction::Instance();
    if (!function || !m_pEditIP || !m_pPingThread) return;
    const unsigned int ip = function->GetIP(m_pEditIP->text());
    const QPingThread::Result result = m_pPingThread->GetPingResult();
    // An address that answered, or that a known camera already has, is refused and the dialog
    // stays open for another try.
    if (result == QPingThread::Result::Answered || IsOtherDeviceUsed(ip)) {
        QFunction::ShowMessage(this, tr("The IP address is used by other device."), "", "", 1);
        return;
    }
    // When ping could not run, the dialog is accepted only if the user agrees. Any other result
    // reaches accept.
    if (result == QPingThread::Result::CannotRun && !UseUncheckedAddress()) return;
    accept();
}

// A return of 1 from the box means the user took the address anyway.
bool QForceIPWidget::UseUncheckedAddress() {
    QMessageBoxDlg box(this);
    box.SetMsgText(tr("Hint"),
                   tr("Could not check whether the IP address is free:\nping cannot run here. Use it anyway?"),
                   true, 2);
    // A dialog cancelled while the question was up takes no address.
    return box.exec(false) == 1 && isVisible();
}

// Clearing the flag first makes a ping that finishes after the cancel take no address.
void QForceIPWidget::reject() {
    m_bPinging = false;
    QDialogEx::reject();
}
