/*
 * Keeps only the open camera's ID, or -1 once closed, and updating the items does nothing.
 */
#include "QEmbededdedImgInfoWidget.h"

QEmbededdedImgInfoWidget::QEmbededdedImgInfoWidget(QWidget* parent) : QWidget(parent) {}
void QEmbededdedImgInfoWidget::OnCameraOpen(long lCameraID) { m_lCameraID = lCameraID; }
void QEmbededdedImgInfoWidget::OnCameraClose(long) { m_lCameraID = -1; }
void QEmbededdedImgInfoWidget::OnUpdateAllItems() {}
