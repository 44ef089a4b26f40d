// Stand-in for the device list until its own folder is built: one tree of the cameras the
// registry holds, kept up to date by the camera core's detection thread.
#ifndef QDEVLISTWIDGET_H
#define QDEVLISTWIDGET_H

#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QVariant>
#include <QWidget>

class QDeviceDetectThread;

class QDevListWidget : public QWidget {
    Q_OBJECT
public:
    explicit QDevListWidget(QWidget* parent = nullptr);
    ~QDevListWidget() override;

    bool GetCurrentItemData(QVariant& data);
    bool OnCheckCameraReachable(long lCameraID);
    void OnCameraOpen(long lCameraID);
    void OnCameraClose(long lCameraID);
    void OnDeleteCamera(long lCameraID);
    void OnAddRemoteCamera(long lCameraID);
    void OnOptionsChanged();

    QTreeWidget* Tree() const { return m_pTree; }

signals:
    void SigOnOpenCamera(long lCameraID);
    void SigClickedTreeItem(int nType, int nID);
    void SigAddRemoteCamera();
    void SigUpdatePreTitle();

private slots:
    void OnDetectFinished();
    void OnCurrentItemChanged();
    void OnItemClicked(QTreeWidgetItem* item, int column);
    void OnItemDoubleClicked(QTreeWidgetItem* item, int column);
    void StartDetection();

private:
    QTreeWidgetItem* ItemOf(long lCameraID) const;
    void AddCameraItem(long lCameraID);

    QTreeWidget* m_pTree = nullptr;
    QTreeWidgetItem* m_pGigERoot = nullptr;
    QTreeWidgetItem* m_pUsbRoot = nullptr;
    QDeviceDetectThread* m_pDetect = nullptr;
    QTimer m_timer;
    long m_lOpenCameraID = -1;
};

#endif
