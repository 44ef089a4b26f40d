// Auto-reset (or manual-reset) event over a counting semaphore. A successful wait drains the
// semaphore, so any number of sets before a wait wake exactly one wait.
#ifndef CEVENTIMPL_H
#define CEVENTIMPL_H

#include <pthread.h>
#include <semaphore.h>

class CEventImpl {
public:
    explicit CEventImpl(bool manualReset);
    ~CEventImpl();
    CEventImpl(const CEventImpl&) = delete;
    CEventImpl& operator=(const CEventImpl&) = delete;

    void Set();
    void Reset();
    // 0 when signalled, 1 on failure.
    int WaitImpl();
    // 0 when signalled, 1 when the time ran out or the wait failed.
    int WaitImpl(long milliseconds);

private:
    void Drain();

    bool m_bManualReset;
    sem_t m_semaphore;
    pthread_mutex_t m_mutex;
    bool m_bMutexValid;
};

#endif
