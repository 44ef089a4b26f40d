/*
 * A dialog that asks for a camera's IP address. A camera the registry already knows is reused;
 * otherwise the central window's AddCamera makes one. The constructor only sets modality, so
 * InitWidget must be called before the dialog is shown. InitWidget builds the row, wires OK and
 * pre-fills the last address from the local configuration. OnBtnOK stores the resulting id for
 * GetCameraID and accepts only when that id is positive. The destructor saves whatever address is
 * in the edit, whether or not the dialog was accepted.
 */
#include "QAddCameraWidget.h"
#include "QKitStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "QCamera.h"
#include "QCameraContainer.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "QPushButtonExColor.h"

namespace {
const char* const kLabelStyle = "QLabel{color:#333333;font-size:13px;font-family:\"Segoe UI\";}";
}

// m_pCentralWindow is a QPointer, so it reads as null once the parent is destroyed, and OnBtnOK
// then gives up instead of calling into it.
QAddCameraWidget::QAddCameraWidget(QWidget* parent, int nStyle) : QDialogEx(nStyle, parent), m_pCentralWindow(parent) {
    setWindowModality(Qt::WindowModal);
}

QAddCameraWidget::~QAddCameraWidget() {
    QLocalCfg* cfg = QLocalCfg::Instance();
    // Saved on every close, including cancel, so the next dialog starts with the last typed
    // address.
    if (cfg && m_pEditIP) cfg->SetRemoteCamIP(m_pEditIP->text());
}

bool QAddCameraWidget::InitWidget() {
    m_pLabel = new QLabel(tr("Camera IP Address:"), this);
    m_pEditIP = new QLineEdit(this);
    m_pLabel->setStyleSheet(kLabelStyle);
    QKitStyle::FixWidthAtLeast(m_pLabel, 120);
    m_pEditIP->setFixedHeight(26);
    QPushButtonExColor* ok = GetOKBtn();
    // A missing OK button or a failed connection fails the build, because without this slot OK
    // could not add a camera.
    if (!ok || !connect(ok, SIGNAL(clicked()), this, SLOT(OnBtnOK()))) return false;
    m_pLayout = new QHBoxLayout;
    m_pLayout->setSpacing(20);
    m_pLayout->addWidget(m_pLabel);
    m_pLayout->addWidget(m_pEditIP);
    m_pLayout->addStretch();
    SetLayoutEx(m_pLayout);
    // Filled after the layout is set, from the address saved by an earlier dialog.
    if (QLocalCfg* cfg = QLocalCfg::Instance()) m_pEditIP->setText(cfg->GetRemoteCamIP());
    QString title = tr("Add Remote Camera");
    SetTitleText(title);
    QKitStyle::FixSizeAtLeast(this, QSize(372, 169));
    return true;
}

void QAddCameraWidget::Release() {
    // Only the widgets this class made are deleted; the layout was handed to the dialog base by
    // SetLayoutEx.
    QKitStyle::DeleteAndClear(m_pEditIP);
    QKitStyle::DeleteAndClear(m_pLabel);
    // The OK button belongs to the dialog base, which still refers to it.
}

QString QAddCameraWidget::GetCameraIP() { return m_pEditIP ? m_pEditIP->text() : QString(); }

void QAddCameraWidget::RefreshWidgetInfo() {
    if (m_pLabel) m_pLabel->setText(tr("Camera IP Address:"));
    QString title = tr("Add Remote Camera");
    SetTitleText(title);
}

void QAddCameraWidget::changeEvent(QEvent* pEvent) {
    QDialogEx::changeEvent(pEvent);
    if (pEvent && pEvent->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}

void QAddCameraWidget::OnBtnOK() {
    QFunction* function = QFunction::Instance();
    if (!m_pEditIP || !function) return;
    const QString text = m_pEditIP->text();
    // An invalid address is refused with a message, and the dialog stays open for correction.
    if (!function->CheckIPAddress(text)) {
        QFunction::ShowMessage(this, tr("Please make sure the IP address is valid."), "", "", 1);
        return;
    }
    QCameraContainer* registry = QCameraContainer::Instance();
    if (!registry) return;
    long id = -1;
    // A camera already in the registry is matched by its numeric address. The returned reference
    // is released as soon as its id is read.
    if (QCamera* known = registry->GetCameraByIP(function->GetIP(text))) {
        id = known->GetCameraID();
        known->ReleaseRef();
    } else {
        if (!m_pCentralWindow) return;
        // The central window's AddCamera: the new id, -1 when the device does not answer, 0 when
        // no camera object could be made.
        if (!QMetaObject::invokeMethod(m_pCentralWindow, "AddCamera", Qt::DirectConnection, Q_RETURN_ARG(long, id),
                                       Q_ARG(QString, text)))
            return;
    }
    // The id is stored even on failure, so GetCameraID then reports -1 or 0.
    m_lCameraID = id;
    // Ids start at 1: 0 means nothing was added, which is a failure like a silent device.
    if (id <= 0) {
        QFunction::ShowMessage(
            this, tr("Failed to add the camera. Please make sure the\ncamera has been connected to the network."), "", "", 1);
        return;
    }
    accept();
}
