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

// Question or notice with an icon, a text, OK and an optional Cancel (icon types: 0 information,
// 1 error, 2 warning). The tools use two further forms of the same box (see the constructors).
class QMessageBoxDlg : public QDialogEx
{
    Q_OBJECT
public:
    // The client's box; filled by SetMsgText.
    explicit QMessageBoxDlg(QWidget* parent);
    // The firmware updater's box: error icon, message, "Show Details"/"Hide Details" and "Close";
    // filled by SetInfo. The int is the bottom-edge type.
    QMessageBoxDlg(QWidget* parent, int type);
    // The IP configurator's box: title and text shown at once, OK and, when bShowCancel, Cancel.
    QMessageBoxDlg(QWidget* parent, QString title, QString text, bool bShowCancel);

    void SetMsgText(QString title, QString text, bool showCancel, int iconType);
    // Firmware updater's form only: message, details (empty hides the details button), window title.
    void SetInfo(QString message, QString details, QString title);

public slots:
    void OnOkBtnClicked();
    void OnCancelBtnClicked();
    void OnBtnDetails();

private:
    bool InitCtrls();
    bool InitSignals();
    bool InitLayout();
    bool InitDetailsForm();
    void ShowMsgText(QString title, QString text, bool showCancel, int iconType);
    // The details form with its details shown: as wide as it is closed and the details area taller.
    QSize OpenSize() const;

    QSize m_least;       // the box's usual size, which a longer text grows
    QSize m_closedSize;  // the details form's size with its details hidden
    QWidget* m_pTopWidget = nullptr;
    QLabel* m_pIcon = nullptr;
    QLabel* m_pText = nullptr;
    QWidget* m_pBtnWidget = nullptr;
    QPushButtonExColor* m_pBtnOK = nullptr;
    QPushButtonEx* m_pBtnCancel = nullptr;
    QHBoxLayout* m_pTopLayout = nullptr;
    QHBoxLayout* m_pBtnLayout = nullptr;
    QVBoxLayout* m_pMainLayout = nullptr;

    // firmware updater's form
    bool m_bDetailsForm = false;
    bool m_bDetailsHidden = true;
    QTextEdit* m_pDetails = nullptr;
    QPushButtonExColor* m_pBtnDetails = nullptr;
};
