// The firmware updater's window: the cameras found, a package field with Open and Upgrade, and
// the progress of the running upgrade. Owns the device list and both workers.
#pragma once

#include <memory>

#include "QDevice.h"
#include "QMainWindowEx.h"

class QCloseEvent;
class QHBoxLayout;
class QLabel;
class QLineEditEx;
class QProgressBar;
class QPushButtonEx;
class QStaticLabel;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;
class QDeviceManager;
class QRefreshThread;
class QUpgradeThread;

class MainWidget : public QMainWindowEx {
    Q_OBJECT
public:
    explicit MainWidget(QWidget* parent = nullptr);
    ~MainWidget() override;

    bool IsUpgrading() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void OnBtnRefresh();
    void OnBtnOpen();
    void OnBtnUpgrade();
    void OnBtnSplit();
    void OnUpdateProgress(int nValue);
    void OnShowMsg(QString strTitle, QString strContent, QString strDetail);
    void OnEndUpgradeRhread();
    void OnEndRefreshThread();
    void OnItemClicked(QTableWidgetItem* pitem);
    void OnSelectItemChanged();
    void OnAddOneDeviceRow(QDevice* qDevice);
    void OnClearListWidget();

private:
    bool InitWidget();
    bool CreatCtrls();
    bool InitSlots();
    bool InitLayout();
    void InitTable();
    void AddListRow(const QDevice& device);
    void ChooseRow(int nRow);
    void EnableUpgradeCtrls(bool bEnable);

    QTableWidget* m_pTable = nullptr;
    QLabel* m_pSeparator = nullptr;
    QPushButtonEx* m_pBtnRefresh = nullptr;
    QHBoxLayout* m_pTopLayout = nullptr;
    QStaticLabel* m_pSpareLabel = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QStaticLabel* m_pOperationLabel = nullptr;
    QStaticLabel* m_pFileLabel = nullptr;
    QLineEditEx* m_pFileEdit = nullptr;
    QPushButtonEx* m_pBtnOpen = nullptr;
    QPushButtonEx* m_pBtnUpgrade = nullptr;
    QHBoxLayout* m_pFileLayout = nullptr;
    QPushButtonEx* m_pBtnSplit = nullptr;
    QVBoxLayout* m_pMainLayout = nullptr;

    std::unique_ptr<QDeviceManager> m_pManager;
    std::unique_ptr<QUpgradeThread> m_pUpgradeThread;
    std::unique_ptr<QRefreshThread> m_pRefreshThread;
    bool m_bClearBeforeNextRow = true;
    // From a refresh's start to its end: the rows and the list they stand for may differ, so no
    // row can be chosen for an upgrade.
    bool m_bRefreshing = false;
    QDevice m_selectedDevice;
};
