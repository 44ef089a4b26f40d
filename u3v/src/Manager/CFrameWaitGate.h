// Keeps count of the frame waits inside a handle, which run without the handle mutex, so
// that stop, disconnect and destroy can wake them and let them leave before they change
// or free what the waits use.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace u3v {

class CFrameWaitGate {
public:
    // Called with the handle mutex held, so a closer (which holds it too) cannot slip in
    // between the caller's handle check and this. False while closed: the wait is refused.
    bool Enter();
    void Leave();

    // Refuses new waits and calls wake() until every wait inside has left; wake() makes
    // the waits return (raise their quit flag, signal their event). Open() lets waits in again.
    template <class Wake>
    void Close(Wake&& wake) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_closed = true;
        while (m_inside != 0) {
            lock.unlock();
            wake();  // again each round: an auto-reset event wakes one wait per signal
            lock.lock();
            m_left.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_inside == 0; });
        }
    }
    void Open();

    // Waits inside now.
    uint32_t Inside() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_inside;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_left;
    uint32_t m_inside = 0;
    bool m_closed = false;
};

}  // namespace u3v
