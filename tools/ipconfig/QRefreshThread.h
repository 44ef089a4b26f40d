// One enumeration of the GigE cameras on a worker thread.
#pragma once

#include <QThread>

#include <atomic>

class QDeviceManager;

class QRefreshThread : public QThread {
    Q_OBJECT
public:
    explicit QRefreshThread(QObject* parent = nullptr);
    void SetThreadInfo(QDeviceManager* pManager);
    void ExitThread();

signals:
    void SigEndThread();

protected:
    void run() override;

private:
    QDeviceManager* m_pManager = nullptr;  // the main window's
    std::atomic<bool> m_bRunning{false};
};
