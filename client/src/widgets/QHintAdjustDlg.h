/*
 * Declares the hint dialog whose two buttons end it and report the chosen answer through a signal.
 */
#pragma once
#include "QDialogEx.h"

class QLabel;
class QHBoxLayout;
class QVBoxLayout;
class QPushButtonEx;
class QPushButtonExColor;

// Modeless hint with the answers "To Adjust" and "Ignore", reported by SigBtnAccepted.
class QHintAdjustDlg : public QDialogEx
{
    Q_OBJECT
public:
    QHintAdjustDlg(QWidget* parent, QString title, QString text);
    ~QHintAdjustDlg() override;

    void SetMsgText(QString title, QString text);
    void RefreshWidgetInfo();

signals:
    // True when To Adjust was pressed, false for Ignore; sent just before the dialog accepts.
    void SigBtnAccepted(bool bAdjust);

public slots:
    void OnAdjustBtnClicked();
    void OnCancelBtnClicked();

protected:
    void changeEvent(QEvent* pEvent) override;

private:
    bool InitCtrls();
    bool InitSignals();
    bool InitLayout();
    void Release();

    // Points at the QMessageTextLabel created in InitCtrls.
    QLabel* m_pText = nullptr;
    QPushButtonExColor* m_pBtnAdjust = nullptr;
    QPushButtonEx* m_pBtnIgnore = nullptr;
    QHBoxLayout* m_pBtnRow = nullptr;
    QVBoxLayout* m_pMainLayout = nullptr;
};
