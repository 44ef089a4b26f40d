// One ping of an address on a worker thread, for the Modify-IP dialog.
#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

class QPingThread : public QThread {
    Q_OBJECT
public:
    explicit QPingThread(QObject* parent = nullptr);
    ~QPingThread() override;

    void SetIPAddress(const QString& address);
    QString GetIPAddress() const;
    bool GetPingResult() const;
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
    bool m_bPingResult = false;
};
