// Stand-in for the about box until the device list's folder is built.
#ifndef QABOUTDLG_H
#define QABOUTDLG_H

#include "QDialogEx.h"

class QAboutDlg : public QDialogEx {
    Q_OBJECT
public:
    QAboutDlg(QWidget* parent, int nStyle);
};

#endif
