/*
 * Counts frame waits in and out under the gate's mutex. The last wait to leave notifies a closer
 * blocked in Close, and Open lets new waits in again after Close.
 */
#include "CFrameWaitGate.h"

namespace u3v {

bool CFrameWaitGate::Enter() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return false;
    ++m_inside;
    return true;
}

void CFrameWaitGate::Leave() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (--m_inside == 0)
        m_left.notify_all();
}

void CFrameWaitGate::Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = false;
}

}  // namespace u3v
