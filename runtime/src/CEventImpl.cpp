#include "CEventImpl.h"

#include <cerrno>
#include <ctime>

CEventImpl::CEventImpl(bool manualReset) : m_bManualReset(manualReset) {
    sem_init(&m_semaphore, 0, 0);
    m_bMutexValid = pthread_mutex_init(&m_mutex, nullptr) == 0;
}

CEventImpl::~CEventImpl() {
    if (m_bMutexValid) pthread_mutex_destroy(&m_mutex);
    sem_destroy(&m_semaphore);
}

void CEventImpl::Set() {
    pthread_mutex_lock(&m_mutex);
    sem_post(&m_semaphore);
    pthread_mutex_unlock(&m_mutex);
}

void CEventImpl::Reset() {
    pthread_mutex_lock(&m_mutex);
    while (sem_trywait(&m_semaphore) == 0) {
    }
    pthread_mutex_unlock(&m_mutex);
}

// Called after one count was taken: swallow the sets that piled up meanwhile so they wake no
// second wait; a manual-reset event stays signalled instead.
void CEventImpl::Drain() {
    pthread_mutex_lock(&m_mutex);
    while (sem_trywait(&m_semaphore) == 0) {
    }
    if (m_bManualReset) sem_post(&m_semaphore);
    pthread_mutex_unlock(&m_mutex);
}

int CEventImpl::WaitImpl() {
    // A signal delivered to the thread is not a set; keep waiting.
    int rc;
    while ((rc = sem_wait(&m_semaphore)) != 0 && errno == EINTR) {
    }
    if (rc != 0) return 1;
    Drain();
    return 0;
}

int CEventImpl::WaitImpl(long milliseconds) {
    // The deadline runs on the monotonic clock so that a change of the wall clock neither
    // cuts a wait short nor stretches it.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += (milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec > 999999999L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    int rc;
    while ((rc = sem_clockwait(&m_semaphore, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) {
    }
    if (rc != 0) return 1;
    Drain();
    return 0;
}
