// Transport handles whose devices were closed under a camera handle's mutex, destroyed once that
// mutex is let go. Destroying one joins the transport's heartbeat (USB3) or keep-alive (GigE)
// thread, and the exception callback running there may be waiting for the camera handle's mutex.
#ifndef CRETIREDTRANSPORTS_H
#define CRETIREDTRANSPORTS_H

#include <cstdint>
#include <utility>
#include <vector>

class CRetiredTransports {
public:
    using Destroy = uint32_t (*)(void*);

    CRetiredTransports() = default;
    ~CRetiredTransports() { DestroyAll(); }
    CRetiredTransports(const CRetiredTransports&) = delete;
    CRetiredTransports& operator=(const CRetiredTransports&) = delete;
    CRetiredTransports(CRetiredTransports&& other) noexcept : m_handles(std::move(other.m_handles)) {
        other.m_handles.clear();
    }
    CRetiredTransports& operator=(CRetiredTransports&& other) noexcept;

    // Destroyed later; at once when it cannot be listed.
    void Add(void* handle, Destroy destroy);
    void DestroyAll();

private:
    std::vector<std::pair<void*, Destroy>> m_handles;
};

#endif
