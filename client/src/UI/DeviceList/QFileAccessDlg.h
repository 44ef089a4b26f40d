// "Camera File Access": picks the current camera's file through its "FileSelector" feature.
#ifndef QFILEACCESSDLG_H
#define QFILEACCESSDLG_H

#include "QDialogEx.h"

class QGridLayout;
class QLabel;
class QPropertyComboBox;
class QPushButtonExColor;

// Usable once SetCurCameraID has given it a camera, since only that fills the file box.
class QFileAccessDlg : public QDialogEx {
    Q_OBJECT
public:
    // nStyle goes to the QDialogEx base.
    QFileAccessDlg(QWidget* parent, int nStyle);

    void SetCurCameraID(long lCameraID);
    void Release() {}

    QPropertyComboBox* FileBox() const { return m_pCommbFile; }

private slots:
    // Only nSelect is used; the node name and the sending box are ignored.
    void OnCommbUserSet(QString strNode, int nSelect, QPropertyComboBox* pCommbox);
    void OnUpLoadBtn();
    void OnDownLoadBtn();

private:
    bool InitWidget();
    bool InitSignals();
    void UpdateUserSetCommb();

    // -1 until SetCurCameraID sets it.
    long m_lCameraID = -1;
    QLabel* m_pLabelFile = nullptr;
    QPropertyComboBox* m_pCommbFile = nullptr;
    QPushButtonExColor* m_pBtnDownload = nullptr;
    QPushButtonExColor* m_pBtnUpload = nullptr;
    QGridLayout* m_pLayout = nullptr;
};

#endif
