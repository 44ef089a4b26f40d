// Stand-in for the add-camera dialog until the device list's folder is built.
#ifndef QADDCAMERAWIDGET_H
#define QADDCAMERAWIDGET_H

#include <QLineEdit>
#include "QDialogEx.h"

class QAddCameraWidget : public QDialogEx {
    Q_OBJECT
public:
    QAddCameraWidget(QWidget* parent, int nStyle);
    bool InitWidget();
    void Release();
    QString GetCameraIP();
    long GetCameraID() const { return m_lCameraID; }

private slots:
    void OnBtnOK();

private:
    QLineEdit* m_pEdit = nullptr;
    long m_lCameraID = -1;
};

#endif
