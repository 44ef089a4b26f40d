// One worker thread of a camera handle (the receive or the display thread). It runs its body
// while the run flag is set and is joined by whoever ends it, never by itself: a close can come
// from an image callback on the receive thread, and a close or destroy from another thread must
// be able to join it without holding the handle's lock (Retire), since a callback on it may be
// waiting for that lock.
#ifndef CWORKERTHREAD_H
#define CWORKERTHREAD_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class CWorkerThread {
public:
    CWorkerThread() = default;
    ~CWorkerThread() { Stop(); }
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Runs body on a new thread unless one exists; 0x80000006 when none can be started.
    uint32_t Start(std::function<void()> body);
    // The body's loop condition.
    bool Running() const { return m_bRun.load(); }
    // Clears the run flag and joins. Called on the thread itself it does nothing: the thread
    // goes on and is joined by a later stop from elsewhere.
    void Stop();
    // Clears the run flag and hands the thread over, to be joined outside any lock; an empty
    // thread when none exists or when called on the thread itself.
    std::thread Retire();
    // Whether a thread was started and not yet joined or handed over.
    bool Exists() const { return m_thread.joinable(); }
    // Whether the calling thread is this worker (also while a retired one finishes).
    bool IsCurrent() const { return m_id.load() == std::this_thread::get_id(); }

private:
    std::atomic<bool> m_bRun{false};
    std::atomic<std::thread::id> m_id{};
    std::thread m_thread;
};

#endif
