/*
 * Keeps the configurator's GigE camera list. EnumGigEDevices asks the library for GigE devices,
 * turns each listed info into a QDevice, keeps one per MAC, sorts by MAC and installs the result
 * with one locked assignment. Readers copy the whole list or one entry out under the same mutex.
 * GetOneDevice records the chosen entry so GetTheOperaDevice can find its MAC again after the list
 * is replaced.
 */
#include "QDeviceManager.h"

#include <QMutexLocker>

#include <cstring>

QDeviceManager::QDeviceManager() { std::memset(&m_stDevList, 0, sizeof m_stDevList); }

void QDeviceManager::EnumGigEDevices() {
    // Without GigE among the transport layers nothing is enumerated and the current list stays.
    if ((LM_CC_EnumerateTls() & LM_CC_GIGE_DEVICE) == 0) return;
    std::memset(&m_stDevList, 0, sizeof m_stDevList);
    // A non-zero return keeps the previous device list; only the raw library list has been
    // cleared.
    if (LM_CC_EnumDevices(LM_CC_GIGE_DEVICE, &m_stDevList) != 0) return;
    // Built aside and swapped in once: the GUI thread never sees a half-made list.
    QVector<QDevice> devices = FilterDevices(MakeDevices(&m_stDevList));
    QuickSort(devices, 0, devices.size() - 1);
    SetDevices(devices);
}

void QDeviceManager::InitMyDeviceList(_LM_CC_DEVICE_INFO_LIST_* pList) {
    if (pList == nullptr) return;
    SetDevices(MakeDevices(pList));
}

QVector<QDevice> QDeviceManager::MakeDevices(_LM_CC_DEVICE_INFO_LIST_* pList) {
    QVector<QDevice> devices;
    // The count is capped at LM_CC_MAX_DEVICE_NUM, and null slots are skipped rather than ending
    // the loop.
    const unsigned count = qMin<unsigned>(pList->nDeviceNum, LM_CC_MAX_DEVICE_NUM);
    for (unsigned i = 0; i < count; ++i) {
        if (pList->pDeviceInfo[i] == nullptr) continue;
        // One building object is refilled for each entry and copied into the vector by append.
        m_BuildingDevice.InitDeviceInfo(pList->pDeviceInfo[i]);
        devices.append(m_BuildingDevice);
    }
    return devices;
}

void QDeviceManager::FilterDevice() {
    QVector<QDevice> devices;
    GetAllDevices(devices);
    SetDevices(FilterDevices(devices));
}

QVector<QDevice> QDeviceManager::FilterDevices(const QVector<QDevice>& devices) {
    return QDevice::KeepOnePer(devices, &QDevice::m_strMacAddress);
}

bool QDeviceManager::CompareFunc(const QDevice& a, const QDevice& b) { return QDevice::MacSortsAfter(a, b); }

void QDeviceManager::QuickSort(QVector<QDevice>& devices, int low, int high) {
    QDevice::SortByMac(devices, low, high);
}

void QDeviceManager::GetAllDevices(QVector<QDevice>& devices) const {
    QMutexLocker lock(&m_mutex);
    devices = m_vecDevices;
}

bool QDeviceManager::GetOneDevice(int nIndex, QDevice& device) {
    QMutexLocker lock(&m_mutex);
    if (nIndex < 0 || nIndex >= m_vecDevices.size()) return false;
    device = m_vecDevices.at(nIndex);
    m_OperaDevice = device;
    return true;
}

int QDeviceManager::GetTheOperaDevice() const {
    QMutexLocker lock(&m_mutex);
    int index = 0;
    for (int i = 0; i < m_vecDevices.size(); ++i)
        if (m_vecDevices.at(i).m_strMacAddress == m_OperaDevice.m_strMacAddress) index = i;
    return index;
}

void QDeviceManager::SetDevices(const QVector<QDevice>& devices) {
    QMutexLocker lock(&m_mutex);
    m_vecDevices = devices;
}
