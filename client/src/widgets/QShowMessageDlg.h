#pragma once
#include "QDialogEx.h"

#include <QSize>

class QLabel;
class QTextEdit;
class QWidget;
class QHBoxLayout;
class QVBoxLayout;
class QPushButtonEx;
class QPushButtonExColor;

// Notice with an icon, a text and details the user can open ("Show Details"); run by
// QFunction::ShowMessage. Icon types: 0 information, 1 error, 2 warning.
class QShowMessageDlg : public QDialogEx
{
    Q_OBJECT
public:
    QShowMessageDlg(QWidget* parent, int type);
    ~QShowMessageDlg() override;

    void SetInfo(QString message, QString details, QString title, int iconType);

public slots:
    void OnBtnDetails();
    void OnBtnClose();

private:
    bool InitCtrl();
    bool InitLayout();
    bool InitSignals();
    void Release();
    // The box with its details shown: as wide as it is closed and the details area taller.
    QSize OpenSize() const;

    bool m_bDetailsHidden = true;
    QSize m_closedSize{414, 210};
    QWidget* m_pTopWidget = nullptr;
    QLabel* m_pIcon = nullptr;
    QLabel* m_pText = nullptr;
    QWidget* m_pBtnWidget = nullptr;
    QPushButtonExColor* m_pBtnDetails = nullptr;
    QPushButtonEx* m_pBtnClose = nullptr;
    QTextEdit* m_pDetails = nullptr;
    QHBoxLayout* m_pMsgRow = nullptr;
    QHBoxLayout* m_pBtnLayout = nullptr;
    QVBoxLayout* m_pTopLayout = nullptr;
    QVBoxLayout* m_pMainLayout = nullptr;
};
