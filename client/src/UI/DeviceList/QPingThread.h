// One ping of one address on its own thread, for the force-IP dialog.
#ifndef QPINGTHREAD_H
#define QPINGTHREAD_H

#include <QString>
#include <QThread>

#include <atomic>

class QPingThread : public QThread {
    Q_OBJECT
public:
    enum class Result {
        Answered,   // an echo reply came back
        Silent,     // no reply, or no route to the address
        CannotRun,  // no usable ping here (missing, or not allowed its socket): nothing is known
    };

    QPingThread();

    // Written by the owner only while no ping runs.
    void SetIPAddress(QString strIP);
    Result GetPingResult();
    void ExitThread();

    // One echo request to the address. The text must be a valid unicast IPv4 address; anything
    // else is not handed to ping and is Silent. Blocks for up to a few seconds.
    static Result PingIPAddr(QString strIP);

signals:
    void SigEndThread();

protected:
    void run() override;

private:
    std::atomic<bool> m_bRunning{false};
    QString m_strIP;
    std::atomic<Result> m_result{Result::Silent};
};

#endif
