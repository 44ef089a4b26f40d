/*
 * Keeps the updater's device list behind one mutex. The refresh thread clears it and appends
 * entries one by one, or a whole library list replaces it, while the window copies single entries
 * or the whole list out. Filtering and sorting hand the work to QDevice helpers.
 */
#include "QDeviceManager.h"

#include <QMutexLocker>

void QDeviceManager::ClearDeviceList() {
    QMutexLocker lock(&m_mutex);
    m_vecDevices.clear();
}

void QDeviceManager::InitMyDeviceListEx(QDevice* pDevice) {
    if (pDevice == nullptr) return;
    QMutexLocker lock(&m_mutex);
    m_vecDevices.append(*pDevice);
}

// Copies the entry at nIndex and records it as the operated device; an index outside 0..size-1
// leaves both untouched and returns false.
bool QDeviceManager::GetOneDevice(int nIndex, QDevice& device) {
    QMutexLocker lock(&m_mutex);
    if (nIndex < 0 || nIndex >= m_vecDevices.size()) return false;
    device = m_vecDevices.at(nIndex);
    m_operatedDevice = device;
    return true;
}

void QDeviceManager::GetAllDevices(QVector<QDevice>& devices) const {
    QMutexLocker lock(&m_mutex);
    devices = m_vecDevices;
}

void QDeviceManager::InitMyDeviceList(_LM_CC_DEVICE_INFO_LIST_* pList) {
    if (pList == nullptr) return;
    QVector<QDevice> devices;
    // A device count above LM_CC_MAX_DEVICE_NUM is capped at that number before the records are
    // read.
    const uint32_t count = qMin<uint32_t>(pList->nDeviceNum, LM_CC_MAX_DEVICE_NUM);
    for (uint32_t i = 0; i < count; ++i) {
        QDevice device;
        device.InitDeviceInfo(pList->pDeviceInfo[i]);
        devices.append(device);
    }
    // The new list is built without the lock and swapped in under it, so a reader sees either the
    // old list or the new one, never a partial one.
    QMutexLocker lock(&m_mutex);
    m_vecDevices = devices;
}

void QDeviceManager::FilterDevice() {
    QMutexLocker lock(&m_mutex);
    m_vecDevices = QDevice::KeepOnePer(m_vecDevices, &QDevice::m_strSerialNumber);
}

bool QDeviceManager::CompareFunc(QDevice& a, QDevice& b) { return QDevice::MacSortsAfter(a, b); }

void QDeviceManager::QuickSort(QVector<QDevice>& list, int nLow, int nHigh) {
    QDevice::SortByMac(list, nLow, nHigh);
}
