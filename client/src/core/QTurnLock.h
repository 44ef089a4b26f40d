// A mutex lock that a busy worker lets in. While one waits for the mutex the waiter count is
// raised, and the worker that takes the same mutex again for every item holds back until it is
// down: a stop or a snapshot from the GUI thread gets its turn after the current item.
#ifndef QTURNLOCK_H
#define QTURNLOCK_H

#include <QMutex>

#include <atomic>

class QTurnLock
{
public:
    QTurnLock(QMutex& mutex, std::atomic<int>& waiters) : m_mutex(mutex)
    {
        ++waiters;
        m_mutex.lock();
        --waiters;
    }
    ~QTurnLock()
    {
        m_mutex.unlock();
        if (void (*pTurnEnded)(QMutex&) = s_pTurnEnded.load()) pTurnEnded(m_mutex);
    }
    QTurnLock(const QTurnLock&) = delete;
    QTurnLock& operator=(const QTurnLock&) = delete;

    // Test seam: run on the releasing thread as soon as a turn has ended, where the worker may
    // take the mutex next, so that a test can play the worker at exactly that point.
    static inline std::atomic<void (*)(QMutex&)> s_pTurnEnded{nullptr};

private:
    QMutex& m_mutex;
};

#endif
