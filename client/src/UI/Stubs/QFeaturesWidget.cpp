/*
 * Remembers which camera is open, or -1 after close, and takes every other feature call without
 * acting on it.
 */
#include "QFeaturesWidget.h"

QFeaturesWidget::QFeaturesWidget(QWidget* parent) : QWidget(parent) {}
void QFeaturesWidget::OnCameraOpen(long lCameraID) { m_lCameraID = lCameraID; }
void QFeaturesWidget::OnCameraClose(long) { m_lCameraID = -1; }
void QFeaturesWidget::OnCameraStartShot() {}
void QFeaturesWidget::OnCameraStopShot() {}
// The update type and the name are both ignored.
void QFeaturesWidget::UpdateFeatures(_FEATURES_UPDATE_TYPE_, QString) {}
void QFeaturesWidget::LoadCamFeatures() {}
void QFeaturesWidget::SaveCamFeatures() {}
void QFeaturesWidget::OnOptionsChanged() {}
