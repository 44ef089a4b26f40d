// The IP configurator's window: the GigE camera table, the edit panel (configuration type,
// static address, user ID, Save), the detail panel, Modify IP and Refresh.
#pragma once

#include "QDevice.h"
#include "QMainWindowEx.h"

class QTableWidget;
class QTableWidgetItem;
class QLabel;
class QGroupBox;
class QHBoxLayout;
class QVBoxLayout;
class QGridLayout;
class QRadioButtonEx;
class QStaticLabel;
class QLineEditEx;
class QPushButtonEx;
class QPushButtonExColor;
class QSaveThread;
class QRefreshThread;
class QSetIpAddrDlg;
class QDeviceManager;

class MainWidget : public QMainWindowEx {
    Q_OBJECT
public:
    explicit MainWidget(QWidget* parent = nullptr);
    ~MainWidget() override;

    bool IsInitialised() const { return m_bInitialised; }
    // The longest user ID a camera holds (UTF-8 bytes), cut at a character boundary.
    static QString CutUserId(const QString& text);

public slots:
    void OnSelectStaticIp();
    void OnSelectDHCP();
    void OnSelectLLA();
    void OnBtnRefresh();
    void OnBtnSave();
    void OnItemClicked(QTableWidgetItem* pItem);
    void OnSelectItemChanged();
    void OnIpAddrChanged(QString text);
    void OnSubnetMaskChanged(QString text);
    void OnGatewayChanged(QString text);
    void OnEndSaveThread();
    void OnEndRefreshThread();
    void OnForceIpBtn();
    void OnSetIpDlgBtnOk();
    void OnShowMsg(QString strTitle, QString strContent);

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    bool InitWidget();
    bool CreatCtrls();
    bool InitSlots();
    bool InitLayout();
    void RetranslateUi();
    void ShowDetailNames();
    QDevice CurrentDevice();
    void StartSave(QDevice& listed, QDevice& edited);
    bool SaveRunning() const;

    void ShowDeviceInfo(QDevice* pDevice);
    void SelectRadioCtrl(QDevice* pDevice);
    void ShowDeviceUserId(QDevice* pDevice);
    void ShowDetailedInfo(QDevice* pDevice);
    void SetEnableCtrls(QDevice* pDevice);
    void ShowHostIp();
    void ShowNoDevices();
    void UpdateListShow();
    // The table's columns wide enough for their headers and cells.
    void FitColumns();
    void AddListRow(QDevice* pDevice);
    bool CheckIpAble(const QString& text);
    bool CheckGatewayAble(const QString& text);
    bool CheckSubnetMask(const QString& text);
    bool CheckIsNumber(const QString& text);
    void SetEditValid(QLineEditEx* pEdit, bool valid);
    // Why the gateway edit is red, in words; empty while it is not.
    QString GatewayReason() const;
    // The reason as the gateway edit's tip, and Save's while the static texts keep it off.
    void ShowGatewayReason();
    void UpdateSaveBtn();

    void EnabledIPAddr(bool enable);
    void EnabledSubMask(bool enable);
    void EnabledGateway(bool enable);
    void EnabledStaticIPCtrls(bool enable);
    void EnabledRadio(bool enable);
    void EnabledUserIDEdit(bool enable);
    void EnabledSaveBtn(bool enable);
    void EnabledRefreshBtn(bool enable);
    void EnabledEditIPBtn(bool enable);

    QTableWidget* m_pDeviceTable = nullptr;
    QLabel* m_pSeparator = nullptr;
    QGroupBox* m_pEditPanel = nullptr;
    QVBoxLayout* m_pEditLayout = nullptr;
    QRadioButtonEx* m_pStaticIpRadio = nullptr;
    QStaticLabel* m_pIpLabel = nullptr;
    QStaticLabel* m_pMaskLabel = nullptr;
    QStaticLabel* m_pGatewayLabel = nullptr;
    QLineEditEx* m_pIpEdit = nullptr;
    QLineEditEx* m_pMaskEdit = nullptr;
    QLineEditEx* m_pGatewayEdit = nullptr;
    QRadioButtonEx* m_pDhcpRadio = nullptr;
    QRadioButtonEx* m_pLlaRadio = nullptr;
    QStaticLabel* m_pUserIdLabel = nullptr;
    QLineEditEx* m_pUserIdEdit = nullptr;
    QPushButtonExColor* m_pSaveBtn = nullptr;
    QGroupBox* m_pDetailPanel = nullptr;
    QGridLayout* m_pDetailLayout = nullptr;
    QStaticLabel* m_pDetailNames[8] = {};
    QStaticLabel* m_pDetailValues[8] = {};
    QPushButtonEx* m_pModifyIpBtn = nullptr;
    QPushButtonEx* m_pRefreshBtn = nullptr;
    QWidget* m_pBottomWidget = nullptr;
    QVBoxLayout* m_pMainLayout = nullptr;
    QSaveThread* m_pSaveThread = nullptr;
    QRefreshThread* m_pRefreshThread = nullptr;
    QSetIpAddrDlg* m_pSetIpDlg = nullptr;
    QDeviceManager* m_pDevManager = nullptr;
    bool m_bIpValid = false;
    bool m_bMaskValid = true;
    bool m_bGatewayValid = true;
    bool m_bNoSaveRunning = true;
    bool m_bRefreshing = false;  // from the refresh's start to its end signal
    bool m_bInitialised = false;
};
