/*
 * Starts, stops and hands over one worker thread; the run flag and the running thread's id are
 * atomics, so Running and IsCurrent can be called from any thread.
 */
#include "CWorkerThread.h"

#include "LmResultCodes.h"

uint32_t CWorkerThread::Start(std::function<void()> body) {
    // A second Start while a thread exists returns success without running the new body.
    if (m_thread.joinable()) return LM_OK;
    m_bRun.store(true);
    try {
        m_thread = std::thread([this, body = std::move(body)] {
            m_id.store(std::this_thread::get_id());
            body();
            m_id.store(std::thread::id());
        });
    } catch (...) {
        m_bRun.store(false);
        return LM_E_RESOURCE;
    }
    return LM_OK;
}

void CWorkerThread::Stop() {
    if (IsCurrent()) return;
    m_bRun.store(false);
    if (m_thread.joinable()) m_thread.join();
}

std::thread CWorkerThread::Retire() {
    if (IsCurrent() || !m_thread.joinable()) return std::thread();
    m_bRun.store(false);
    return std::move(m_thread);
}
