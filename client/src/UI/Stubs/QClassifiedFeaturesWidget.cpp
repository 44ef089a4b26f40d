/*
 * An empty 600×400 dialog that records the current camera, forwards it to the shared feature
 * manager, and emits SigClosedWidget after closing.
 */
#include "QClassifiedFeaturesWidget.h"

#include "QClassfiedFeatureManager.h"

QClassifiedFeaturesWidget::QClassifiedFeaturesWidget(QWidget* parent, Qt::WindowFlags f) : QDialog(parent, f) {
    setWindowTitle("Features");
    resize(600, 400);
}

bool QClassifiedFeaturesWidget::InitWidget() { return true; }

void QClassifiedFeaturesWidget::SetCurCamera(long lCameraID) {
    m_lCameraID = lCameraID;
    if (QClassfiedFeatureManager* gateway = QClassfiedFeatureManager::Instance()) gateway->OnSetCameraID(lCameraID);
}

void QClassifiedFeaturesWidget::UpdateCurrentPage() {}

void QClassifiedFeaturesWidget::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    emit SigClosedWidget();
}

// Emits after the base class has set the result and hidden the dialog.
void QClassifiedFeaturesWidget::done(int r) {
    QDialog::done(r);
    emit SigClosedWidget();
}
