// The updater's device list. The refresh thread rebuilds it while the window reads single
// entries, so every access takes the list's lock.
#pragma once

#include <QMutex>
#include <QVector>

#include "QDevice.h"

class QDeviceManager {
public:
    QDeviceManager() = default;

    void ClearDeviceList();
    void InitMyDeviceListEx(QDevice* pDevice);
    bool GetOneDevice(int nIndex, QDevice& device);
    void GetAllDevices(QVector<QDevice>& devices) const;
    // One entry per record of a library list, then filtered and sorted by the caller if wanted.
    void InitMyDeviceList(_LM_CC_DEVICE_INFO_LIST_* pList);
    // One entry per serial number; a reachable entry replaces an unreachable one in its place.
    void FilterDevice();
    // True when a sorts after b (MAC addresses as hexadecimal numbers).
    static bool CompareFunc(QDevice& a, QDevice& b);
    static void QuickSort(QVector<QDevice>& list, int nLow, int nHigh);

private:
    mutable QMutex m_mutex;
    QVector<QDevice> m_vecDevices;
    QDevice m_operatedDevice;
};
