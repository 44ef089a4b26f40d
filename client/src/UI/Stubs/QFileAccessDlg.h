// Stand-in for the camera file-access dialog until the device list's folder is built.
#ifndef QFILEACCESSDLG_H
#define QFILEACCESSDLG_H

#include "QDialogEx.h"

class QFileAccessDlg : public QDialogEx {
    Q_OBJECT
public:
    QFileAccessDlg(QWidget* parent, int nStyle);
    void SetCurCameraID(long lCameraID) { m_lCameraID = lCameraID; }

private:
    long m_lCameraID = -1;
};

#endif
