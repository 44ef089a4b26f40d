/*
 * Enumerates GigE cameras once through a device manager on a worker thread, then emits
 * SigEndThread; without a manager, or while already running, it returns silently.
 */
#include "QRefreshThread.h"

#include "QDeviceManager.h"

QRefreshThread::QRefreshThread(QObject* parent) : QThread(parent) {}

void QRefreshThread::SetThreadInfo(QDeviceManager* pManager) { m_pManager = pManager; }

void QRefreshThread::ExitThread() {
    m_bRunning = false;
    emit SigEndThread();
}

void QRefreshThread::run() {
    if (m_pManager == nullptr || m_bRunning.exchange(true)) return;
    m_pManager->EnumGigEDevices();
    ExitThread();
}
