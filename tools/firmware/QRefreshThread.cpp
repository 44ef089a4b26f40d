/*
 * Enumerates cameras on a worker thread. run clears the shared list, then for each record creates
 * a QDevice, adds a copy to the manager and signals the pointer to the window, ending with
 * SigEndThread. SetThreadInfo must be called before start, or run returns without any signal.
 */
#include "QRefreshThread.h"

#include <cstring>

#include "QDevice.h"
#include "QDeviceManager.h"

QRefreshThread::QRefreshThread() {
    // Rows cross to the window's thread as pointers.
    qRegisterMetaType<QDevice*>("QDevice*");
    memset(&m_stDevList, 0, sizeof(m_stDevList));
}

// wait comes first so that run has finished before the devices it handed out are deleted.
QRefreshThread::~QRefreshThread() {
    wait();
    m_pManager = nullptr;
    qDeleteAll(m_vecCreated);
}

void QRefreshThread::SetThreadInfo(QDeviceManager* pManager) { m_pManager = pManager; }

void QRefreshThread::ExitThread() { m_bBusy = false; }

void QRefreshThread::run() {
    // exchange makes an overlapping run return at once; ExitThread clears the flag at the end of a
    // pass.
    if (m_pManager == nullptr || m_bBusy.exchange(true)) return;
    memset(&m_stDevList, 0, sizeof(m_stDevList));
    if ((LM_CC_EnumerateTls() & LM_CC_GIGE_DEVICE) != 0 &&
        LM_CC_EnumDevices(LM_CC_GIGE_DEVICE | LM_CC_USB3_DEVICE, &m_stDevList) == 0) {
        const uint32_t n = qMin<uint32_t>(m_stDevList.nDeviceNum, LM_CC_MAX_DEVICE_NUM);
        m_pManager->ClearDeviceList();
        // With no devices, SigClearList tells the window to empty its rows, since no SigAddOneRow
        // will arrive to replace them.
        if (n == 0) emit SigClearList();
        for (uint32_t i = 0; i < n; ++i) {
            QDevice* device = new QDevice();
            m_vecCreated.append(device);
            device->InitDeviceInfo(m_stDevList.pDeviceInfo[i]);
            m_pManager->InitMyDeviceListEx(device);
            emit SigAddOneRow(device);
        }
    }
    ExitThread();
    emit SigEndThread();
}
