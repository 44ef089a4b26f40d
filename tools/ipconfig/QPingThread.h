// One ping of an address on a worker thread, for the Modify-IP dialog.
#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

#include "QIpPing.h"

class QPingThread : public QThread {
    Q_OBJECT
public:
    explicit QPingThread(QObject* parent = nullptr);
    ~QPingThread() override;

    void SetIPAddress(const QString& address);
    QString GetIPAddress() const;
    bool GetPingResult() const;
    // The whole outcome: answered, silent, or no usable ping.
    QIpPing::Result GetPingOutcome() const;
    // The address the last finished ping went to (the next one may have been set meanwhile).
    QString GetPingedAddress() const;
    void ExitThread();
    static bool PingIPAddr(const QString& address);

signals:
    void SigEndThread();

protected:
    void run() override;

private:
    std::atomic<bool> m_bRunning{false};
    mutable QMutex m_mutex;
    QString m_strIPAddress;
    QString m_strPinged;
    QIpPing::Result m_ePingResult = QIpPing::Silent;
};
