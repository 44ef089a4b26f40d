/*
 * A dialog whose combo box lists the entries of the camera's "FileSelector" feature. It also has
 * Upload and Download buttons. SetCurCameraID must be called to fill the box. Picking an entry
 * writes it to the camera and then refills the box through the feature gateway, so the box shows
 * what the camera holds afterward.
 */
#include "QFileAccessDlg.h"
#include "QKitStyle.h"

#include <QGridLayout>
#include <QLabel>

#include "QCameraRef.h"
#include "QClassfiedFeatureManager.h"
#include "QPropertyComboBox.h"
#include "QPushButtonExColor.h"

namespace {
const char* const kFileSelector = "FileSelector";
}

// Everything is built here, so the dialog only needs SetCurCameraID before use.
QFileAccessDlg::QFileAccessDlg(QWidget* parent, int nStyle) : QDialogEx(nStyle, parent) { InitWidget(); }

bool QFileAccessDlg::InitWidget() {
    m_pLabelFile = new QLabel(tr("Camera file:"), this);
    m_pCommbFile = new QPropertyComboBox(this);
    m_pBtnDownload = new QPushButtonExColor(tr("Download"), this);
    m_pBtnUpload = new QPushButtonExColor(tr("Upload"), this);
    m_pLabelFile->setStyleSheet("QLabel{color:#666666;font-size:13px;font-family:\"Segoe UI\";}");
    m_pCommbFile->SetNodeName(kFileSelector);
    m_pCommbFile->setFixedHeight(25);
    m_pBtnDownload->setFixedSize(80, 25);
    m_pBtnUpload->setFixedSize(80, 25);
    // When a connection fails, setup stops here and no layout is installed.
    if (!InitSignals()) return false;
    m_pLayout = new QGridLayout;
    m_pLayout->setContentsMargins(10, 10, 10, 10);
    m_pLayout->setSpacing(20);
    m_pLayout->addWidget(m_pLabelFile, 0, 0);
    m_pLayout->addWidget(m_pCommbFile, 1, 0, 1, 5);
    m_pLayout->addWidget(m_pBtnUpload, 2, 1, 1, 2);
    m_pLayout->addWidget(m_pBtnDownload, 2, 3, 1, 2);
    SetLayoutEx(m_pLayout);
    // The dialog is kept at least 300 by 150 pixels.
    QKitStyle::FixSizeAtLeast(this, QSize(300, 150));
    QString title = tr("Camera File Access");
    SetTitleText(title);
    return true;
}

bool QFileAccessDlg::InitSignals() {
    return connect(m_pCommbFile, SIGNAL(SigPropertyChanged(QString, int, QPropertyComboBox*)), this,
                   SLOT(OnCommbUserSet(QString, int, QPropertyComboBox*))) &&
           connect(m_pBtnUpload, SIGNAL(clicked()), this, SLOT(OnUpLoadBtn())) &&
           connect(m_pBtnDownload, SIGNAL(clicked()), this, SLOT(OnDownLoadBtn()));
}

// The ID is stored first because the refill reads it.
void QFileAccessDlg::SetCurCameraID(long lCameraID) {
    m_lCameraID = lCameraID;
    UpdateUserSetCommb();
}

// The entries of the camera's file selector the gateway offers, with the current one chosen.
void QFileAccessDlg::UpdateUserSetCommb() {
    if (!m_pCommbFile) return;
    // The flag is raised around the clear and refill and lowered only afterward, so the refill's
    // own changes are not taken as the user's pick.
    m_pCommbFile->SetNoSigChangedFlage(true);
    m_pCommbFile->clear();
    if (QClassfiedFeatureManager* gateway = QClassfiedFeatureManager::Instance()) {
        // The gateway is pointed at this camera before the node is read, so the entries are this
        // camera's.
        gateway->OnSetCameraID(m_lCameraID);
        gateway->UpdateEnumerationNode(m_pCommbFile, kFileSelector);
    }
    m_pCommbFile->SetNoSigChangedFlage(false);
}

// The chosen index is written as the entry value. If the camera is gone, nothing is written and
// the box is not refilled.
void QFileAccessDlg::OnCommbUserSet(QString, int nSelect, QPropertyComboBox*) {
    {
        QCameraRef camera(m_lCameraID);
        if (!camera) return;
        camera->SetEnumerationNodePropertyValue(kFileSelector, nSelect);
    }
    // The refill shows the entry the camera took, not only the one picked.
    UpdateUserSetCommb();
}

void QFileAccessDlg::OnUpLoadBtn() {}

void QFileAccessDlg::OnDownLoadBtn() {}
