/*
 * Asks for a camera IP address and turns it into a camera ID. InitWidget must run first: it
 * creates the line edit and routes the OK button to OnBtnOK. An invalid address shows a message
 * and keeps the dialog open. An address already in the camera container reuses that camera's ID.
 * Any other address is passed to the parent's AddCamera. GetCameraID then returns the chosen ID.
 */
#include "QAddCameraWidget.h"

#include <QPushButton>

#include "QPushButtonExColor.h"
#include <QVBoxLayout>

#include "QCamera.h"
#include "QCameraContainer.h"
#include "QFunction.h"

QAddCameraWidget::QAddCameraWidget(QWidget* parent, int nStyle) : QDialogEx(nStyle, parent) {}

bool QAddCameraWidget::InitWidget() {
    QString title = "Add Remote Camera";
    SetTitleText(title);
    m_pEdit = new QLineEdit(this);
    auto* layout = new QVBoxLayout;
    layout->addWidget(m_pEdit);
    SetLayoutEx(layout);
    if (QPushButtonExColor* ok = GetOKBtn()) {
        // Drops this dialog's existing connections from the OK button so OnBtnOK is the only slot
        // of this dialog it triggers.
        disconnect(ok, nullptr, this, nullptr);
        connect(ok, &QPushButtonExColor::clicked, this, &QAddCameraWidget::OnBtnOK);
    }
    return true;
}

void QAddCameraWidget::Release() {
    delete m_pEdit;
    m_pEdit = nullptr;
}

// Empty before InitWidget or after Release.
QString QAddCameraWidget::GetCameraIP() { return m_pEdit ? m_pEdit->text() : QString(); }

void QAddCameraWidget::OnBtnOK() {
    const QString ip = GetCameraIP();
    QFunction* function = QFunction::Instance();
    if (!function || !function->CheckIPAddress(ip)) {
        QFunction::ShowMessage(this, tr("Please make sure the IP address is valid."), "", "Lumo", 1);
        return;
    }
    QCameraContainer* registry = QCameraContainer::Instance();
    if (registry) {
        if (QCamera* camera = registry->GetCameraByIP(function->GetIP(ip))) {
            m_lCameraID = camera->GetCameraID();
            // The lookup returned a held reference, so it is released once the ID is copied.
            camera->ReleaseRef();
            accept();
            return;
        }
    }
    // The central window's AddCamera is reached through its meta-object, so this stand-in needs no link to it.
    long id = 0;
    // With no parent, or if the call fails, id stays 0 and that becomes the dialog's result.
    if (parentWidget())
        QMetaObject::invokeMethod(parentWidget(), "AddCamera", Qt::DirectConnection, Q_RETURN_ARG(long, id), Q_ARG(QString, ip));
    m_lCameraID = id;
    accept();
}
