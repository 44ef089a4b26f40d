// The IP configurator's list of GigE cameras: one entry per MAC address, in MAC order.
#pragma once

#include <QMutex>
#include <QVector>

#include "LmDeviceApi.h"
#include "QDevice.h"

class QDeviceManager {
public:
    QDeviceManager();

    // One GigE enumeration; the list is replaced only when the library answers.
    void EnumGigEDevices();
    // Entries from a library list, each with its status (which may ask the camera).
    void InitMyDeviceList(_LM_CC_DEVICE_INFO_LIST_* pList);
    void FilterDevice();
    // One entry per MAC address: the first keeps its place; an unreachable entry gives way to a
    // later reachable one of the same MAC.
    static QVector<QDevice> FilterDevices(const QVector<QDevice>& devices);
    static void QuickSort(QVector<QDevice>& devices, int low, int high);
    // True when a's MAC orders after b's.
    static bool CompareFunc(const QDevice& a, const QDevice& b);

    void GetAllDevices(QVector<QDevice>& devices) const;
    // Copies entry nIndex out and remembers it as the operated device.
    bool GetOneDevice(int nIndex, QDevice& device);
    // Index of the operated device's MAC in the list (the last match); 0 when none.
    int GetTheOperaDevice() const;
    // For tests and the refresh: installs a ready list.
    void SetDevices(const QVector<QDevice>& devices);

private:
    QVector<QDevice> MakeDevices(_LM_CC_DEVICE_INFO_LIST_* pList);

    // The list is read on the GUI thread while the refresh thread replaces it.
    mutable QMutex m_mutex;
    QVector<QDevice> m_vecDevices;
    QDevice m_OperaDevice;
    _LM_CC_DEVICE_INFO_LIST_ m_stDevList;
    QDevice m_BuildingDevice;  // host adapters read once, when the manager is made
};
