// The Modify-IP dialog: a new address (and, for a static camera, mask and gateway) for the selected
// camera, checked as typed and pinged once before it is handed to the main window.
#pragma once

#include <QVector>

#include "QDevice.h"
#include "QMainWindowEx.h"

class QLabel;
class QLineEditEx;
class QPushButtonEx;
class QPushButtonExColor;
class QHBoxLayout;
class QVBoxLayout;
class QPingThread;

class QSetIpAddrDlg : public QMainWindowEx {
    Q_OBJECT
public:
    explicit QSetIpAddrDlg(QWidget* parent = nullptr);
    ~QSetIpAddrDlg() override;

    void SetCurDevice(QDevice& device);
    void GetModifiedDevice(QDevice& device) const;
    bool IsInitialised() const { return m_bInitialised; }

    // The valid-range label's text: one paragraph per host adapter, the range of host addresses
    // for the adapter that found the camera, empty ones for the others.
    static QString ValidAreaText(const QVector<_NETWORK_INFO>& adapters, quint32 netExport);

signals:
    void SigSetIpDlgOk();

public slots:
    void OnIpAddrChanged(QString text);
    void OnSubnetMaskChanged(QString text);
    void OnGatewayChanged(QString text);
    void OnOkBtn();
    void OnCancelBtn();
    void OnPingThreadEnd();

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

private:
    bool CreatCtrls();
    bool InitSlots();
    bool InitLayout();
    void RetranslateUi();
    // The width given, made at least what the texts need.
    void FitWidth();
    void ShowValidArea(const QVector<_NETWORK_INFO>& adapters, quint32 netExport);
    void SetEnabledCtrls(const QDevice& device);
    void UpdateOkBtn();
    // While a ping runs the texts stay as they were pinged.
    void SetEditsReadOnly(bool readOnly);
    void Accept();

    QLabel* m_pHintLabel = nullptr;
    QLabel* m_pValidRangeLabel = nullptr;
    QLabel* m_pIpLabel = nullptr;
    QLineEditEx* m_pIpEdit = nullptr;
    QString m_strIp;
    QLabel* m_pMaskLabel = nullptr;
    QLineEditEx* m_pMaskEdit = nullptr;
    QString m_strMask;
    QLabel* m_pGatewayLabel = nullptr;
    QLineEditEx* m_pGatewayEdit = nullptr;
    QString m_strGateway;
    QVBoxLayout* m_pMainLayout = nullptr;
    QHBoxLayout* m_pEditRow = nullptr;
    QVBoxLayout* m_pLabelColumn = nullptr;
    QVBoxLayout* m_pEditColumn = nullptr;
    QHBoxLayout* m_pButtonRow = nullptr;
    QPushButtonExColor* m_pOkBtn = nullptr;
    QPushButtonEx* m_pCancelBtn = nullptr;
    QPingThread* m_pPingThread = nullptr;
    bool m_bIpValid = true;
    bool m_bMaskValid = true;
    bool m_bGatewayValid = true;
    // A ping was started by OK and its answer is still wanted; Cancel and closing drop it.
    bool m_bPingWanted = false;
    bool m_bInitialised = false;
    QVector<_NETWORK_INFO> m_vecAdapters;
    quint32 m_nNetExport = 0;
};
