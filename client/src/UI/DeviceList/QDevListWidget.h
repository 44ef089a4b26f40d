// The Device dock: GigE cameras under the host's network interfaces and USB3 cameras, kept up to
// date by the camera core's detection thread; reachability, refresh, auto-refresh, force IP.
#ifndef QDEVLISTWIDGET_H
#define QDEVLISTWIDGET_H

#include <QFont>
#include <QMap>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBoxEx;
class QDeviceDetectThread;
class QEvent;
class QHBoxLayout;
class QImageButton;
class QLabel;
class QMenu;
class QTimer;
class QTreeWidgetEx;
class QTreeWidgetItem;
class QVBoxLayout;

// Item kinds, stored as the width of the QSize under Qt::UserRole in column 0.
enum DEV_ITEM_TYPE {
    DEV_ITEM_GIGE_ROOT = 2,
    DEV_ITEM_NETWORK = 3,
    DEV_ITEM_USB_ROOT = 4,
    DEV_ITEM_GIGE_CAMERA = 5,
    DEV_ITEM_USB_CAMERA = 6,
};

// One host interface item: its IPv4 addresses (address -> mask, most significant byte first)
// and its hardware-address text, by which interfaces are told apart.
struct _Struct_Net_WORK {
    QMap<unsigned int, unsigned int> mapIPMask;
    QString strMac;
};
typedef _Struct_Net_WORK StructNetWork;

// The entry an interface item's tool tip is built from.
struct _Struct_IP_GROUP {
    unsigned int nIP = 0;
    unsigned int nMask = 0;
    QString strIP;
    QString strMask;
    QString strBroadcast;
};

class QDevListWidget : public QWidget {
    Q_OBJECT
public:
    // An item's information text as it stands (what "Copy Information" copies); its tool tip shows
    // the same text escaped, as camera strings may look like markup.
    static constexpr int kInfoRole = Qt::UserRole + 1;

    explicit QDevListWidget(QWidget* parent = nullptr);
    ~QDevListWidget() override;

    bool GetCurrentItemData(QVariant& data);
    bool OnCheckCameraReachable(long lCameraID);
    void OnCameraOpen(long lCameraID);
    void OnCameraClose(long lCameraID);
    void OnAddRemoteCamera(long lCameraID);
    void OnOptionsChanged();

    QTreeWidgetEx* Tree() const { return m_pTreeDevices; }
    QDeviceDetectThread* DetectThread() const { return m_pDetectThread; }

public slots:
    void OnDeleteCamera(long lCameraID);

signals:
    void SigOnOpenCamera(long lCamID);
    void SigClickedTreeItem(int nType, int nID);
    void SigAddRemoteCamera();
    void SigUpdatePreTitle();

protected:
    void changeEvent(QEvent* pEvent) override;

private slots:
    void OnNewCamera(long lCameraID, bool bIsReachable, bool bAdd = false);
    void OnUpdaterCamera(long lCameraID, bool bCanOpen);
    void OnUpdaterCameraName(QString strName, long lCamId);
    void OnDetectDevFinished();
    void OnCheckAutoScan(int state);
    void OnBtnRefresh();
    void UpdateDevices();
    void OnTreeItemClicked(QTreeWidgetItem* item, int column);
    void OnTreeItemDoubleClicked(QTreeWidgetItem* item, int column);
    void OnTreeSelectesChanged();
    void OnDevListCunstomContextMenuRequested(const QPoint& pos);
    void OnActionCopy();
    void OnActionDeleteCam();
    void OnNewGigeCamera(long lCameraID, QTreeWidgetItem* pParentItem, bool bReachable, bool bCanOpen);
    void OnNewU3VCamera(long lCameraID, QTreeWidgetItem* pParentItem);
    void OnUpdaterGigeCamera(long lCameraID, bool bReachable);
    void OnUpdaterUSBCamera(long lCameraID);
    void OnUpDateGigeItem(QTreeWidgetItem* pItem);
    void OnUpDateUSBItem(QTreeWidgetItem* pItem);
    bool IsIPReachable(StructNetWork& scNetWork, uint nIP);

private:
    bool IsNetWorkExited(QString strMac, QNetworkAddressEntry entry);
    QTreeWidgetItem* GetCameraItem(long lCameraID);
    // Runs the handler of each camera item's kind (GigE, USB3) on it, in the tree's order.
    void ForEachCameraItem(const std::function<void(QTreeWidgetItem*)>& onGigE,
                           const std::function<void(QTreeWidgetItem*)>& onUsb);
    QTreeWidgetItem* NetWorkItemOf(unsigned int nHostIP, StructNetWork** ppNetWork = nullptr);
    QTreeWidgetItem* AddNetWorkItem(const QString& strText, const QNetworkInterface& iface,
                                    const QNetworkAddressEntry& entry);
    void SetNetWorkToolTip(QTreeWidgetItem* pItem, const QString& strName, const QNetworkInterface& iface,
                           const QNetworkAddressEntry& entry);
    void RemoveItem(QTreeWidgetItem* pItem);
    void RefreshNetWorks();
    void StartDevDetectThread();
    void ForceDeviceIP(long lCameraID);
    void RefreshWidgetInfo();
    bool InitWidget();
    bool InitCtrl();
    bool InitLayout();
    bool InitSignals();
    void InitDeviceTree();
    void Release();

    long m_lOpenCameraID = -1;
    QDeviceDetectThread* m_pDetectThread = nullptr;
    QTimer* m_pTimerAutoRefresh = nullptr;
    QFont m_fontNormal;
    QFont m_fontBold;
    QTreeWidgetEx* m_pTreeDevices = nullptr;
    QLabel* m_pLabelBar = nullptr;
    QCheckBoxEx* m_pCheckAutoRefresh = nullptr;
    QImageButton* m_pBtnRefresh = nullptr;
    QHBoxLayout* m_pLayoutBar = nullptr;
    QVBoxLayout* m_pLayoutMain = nullptr;
    QWidget* m_pWidgetBar = nullptr;
    QTreeWidgetItem* m_pItemGigE = nullptr;
    QTreeWidgetItem* m_pItemUSB = nullptr;
    QMap<_Struct_Net_WORK*, QTreeWidgetItem*> m_mapNetWorks;
    QMenu* m_pMenu = nullptr;
    QAction* m_pActionCopy = nullptr;
    QAction* m_pActionDelete = nullptr;
    QAction* m_pActionAddRemote = nullptr;
    QImageButton* m_pBtnCopy = nullptr;
    QImageButton* m_pBtnDelete = nullptr;
    QImageButton* m_pBtnAdd = nullptr;
};

#endif
