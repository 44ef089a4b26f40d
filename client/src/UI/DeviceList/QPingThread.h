// One ping of one address on its own thread, for the force-IP dialog.
#ifndef QPINGTHREAD_H
#define QPINGTHREAD_H

#include <QString>
#include <QThread>

#include <atomic>

class QPingThread : public QThread {
    Q_OBJECT
public:
    QPingThread();

    // Written by the owner only while no ping runs.
    void SetIPAddress(QString strIP);
    bool GetPingResult();
    void ExitThread();

    // True when the address answers one echo request. The text must be a valid unicast IPv4
    // address; anything else is not handed to ping and counts as no answer.
    static bool PingIPAddr(QString strIP);

signals:
    void SigEndThread();

protected:
    void run() override;

private:
    std::atomic<bool> m_bRunning{false};
    QString m_strIP;
    std::atomic<bool> m_bResult{false};
};

#endif
