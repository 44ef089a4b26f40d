// A callback and its user pointer, registered on one thread and taken on another: they change
// together under the slot's lock, so a caller never pairs one callback with another's user.
#pragma once
#include <mutex>
#include <utility>

namespace u3v {

template <class Fn>
class CallbackSlot {
public:
    void Set(Fn fn, void* user) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fn = fn;
        m_user = user;
    }
    // The callback (null when none is registered) and its user pointer.
    std::pair<Fn, void*> Get() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return {m_fn, m_user};
    }

private:
    mutable std::mutex m_mutex;
    Fn m_fn = nullptr;
    void* m_user = nullptr;
};

}  // namespace u3v
