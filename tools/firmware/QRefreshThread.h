// One enumeration pass over GigE and USB3 on a worker thread, reported row by row.
#pragma once

#include <QThread>
#include <QVector>

#include <atomic>

#include "LmDeviceApi.h"

class QDevice;
class QDeviceManager;

class QRefreshThread : public QThread {
    Q_OBJECT
public:
    QRefreshThread();
    ~QRefreshThread() override;

    void SetThreadInfo(QDeviceManager* pManager);
    void ExitThread();

signals:
    void SigClearList();
    void SigAddOneRow(QDevice* qDecice);
    void SigEndThread();

protected:
    void run() override;

private:
    QDeviceManager* m_pManager = nullptr;
    std::atomic<bool> m_bBusy{false};
    _LM_CC_DEVICE_INFO_LIST_ m_stDevList;
    // Every device a pass hands out lives until this object goes: the window reads it later.
    QVector<QDevice*> m_vecCreated;
};
