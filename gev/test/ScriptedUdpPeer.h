// A UDP peer on 127.0.0.1 for unit tests: every datagram it receives is
// recorded and handed to a script that returns the datagrams to send back.
// It only ever answers the sender; it never broadcasts.
#ifndef LM_GEV_TEST_SCRIPTED_UDP_PEER_H
#define LM_GEV_TEST_SCRIPTED_UDP_PEER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Binds a UDP socket on the loopback address and starts a thread that receives each datagram. For
// every datagram the thread records it, passes it to the script, and sends each reply back to the
// address it came from. m_mutex guards the recorded list and the script, which are shared between
// that thread and the caller.
class ScriptedUdpPeer {
public:
    using Script = std::function<std::vector<Bytes>(const Bytes& datagram)>;

    // sin_port is left zeroed, so the kernel picks a free port; getsockname reads that port back.
    // The thread starts last, so Run only ever sees a bound m_fd.
    explicit ScriptedUdpPeer(Script script = nullptr) : m_script(std::move(script)) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0)
            throw std::runtime_error("peer socket");
        socklen_t len = sizeof(a);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    // Run polls with a 10 ms timeout, so it notices m_stop within about that time. The join comes
    // before close so the thread never uses a closed descriptor.
    ~ScriptedUdpPeer() {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }

    uint16_t Port() const { return m_port; }
    void SetScript(Script s) {
        std::lock_guard<std::mutex> l(m_mutex);
        m_script = std::move(s);
    }
    // Returns a copy, so the caller can read it while the thread keeps appending.
    std::vector<Bytes> Received() {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_received;
    }
    size_t ReceivedCount() {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_received.size();
    }

private:
    void Run() {
        // 65536 bytes is enough for any UDP payload, so no datagram is cut short.
        uint8_t buf[65536];
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            sockaddr_in from{};
            socklen_t len = sizeof(from);
            ssize_t n = ::recvfrom(m_fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) continue;
            std::vector<Bytes> replies;
            {
                std::lock_guard<std::mutex> l(m_mutex);
                m_received.emplace_back(buf, buf + n);
                // The script runs under m_mutex, so SetScript cannot swap it mid-call. A script
                // must not call Received, ReceivedCount or SetScript, because the mutex is not
                // recursive and the call would deadlock. Replies are sent only after the lock is
                // released.
                if (m_script) replies = m_script(m_received.back());
            }
            for (const Bytes& r : replies)
                ::sendto(m_fd, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }

    int m_fd = -1;
    uint16_t m_port = 0;
    Script m_script;
    std::mutex m_mutex;
    std::vector<Bytes> m_received;
    // Atomic because the destructor writes it on another thread while Run reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

#endif
