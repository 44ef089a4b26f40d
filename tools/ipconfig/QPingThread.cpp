/*
 * Pings one stored address off the GUI thread. SetIPAddress stores the target, and run pings it,
 * stores the address and outcome together under the mutex, then emits SigEndThread. The getters
 * read those values under the same mutex.
 */
#include "QPingThread.h"

#include <QMutexLocker>

#include "QIpPing.h"

QPingThread::QPingThread(QObject* parent) : QThread(parent) {}

// Waiting in the destructor keeps the object alive until run has returned.
QPingThread::~QPingThread() { wait(); }

void QPingThread::SetIPAddress(const QString& address) {
    QMutexLocker lock(&m_mutex);
    m_strIPAddress = address;
}

QString QPingThread::GetIPAddress() const {
    QMutexLocker lock(&m_mutex);
    return m_strIPAddress;
}

bool QPingThread::GetPingResult() const { return GetPingOutcome() == QIpPing::Answered; }

QIpPing::Result QPingThread::GetPingOutcome() const {
    QMutexLocker lock(&m_mutex);
    return m_ePingResult;
}

QString QPingThread::GetPingedAddress() const {
    QMutexLocker lock(&m_mutex);
    return m_strPinged;
}

void QPingThread::ExitThread() {
    m_bRunning = false;
    emit SigEndThread();
}

bool QPingThread::PingIPAddr(const QString& address) { return QIpPing::PingIPAddr(address); }

void QPingThread::run() {
    // The exchange makes a run that starts while another is marked running return at once, without
    // pinging or signalling.
    if (m_bRunning.exchange(true)) return;
    const QString address = GetIPAddress();
    const QIpPing::Result result = QIpPing::Ping(address);
    {
        QMutexLocker lock(&m_mutex);
        // Storing the pinged address with the result lets a reader tell which target the outcome
        // belongs to if SetIPAddress changed it meanwhile.
        m_strPinged = address;
        m_ePingResult = result;
    }
    ExitThread();
}
