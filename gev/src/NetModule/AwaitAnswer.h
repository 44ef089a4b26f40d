// The one wait for a datagram that a reader takes among others it passes over.
#ifndef LM_GEV_AWAITANSWER_H
#define LM_GEV_AWAITANSWER_H

#include <chrono>
#include <cstdint>

#include "CNetUdp.h"

namespace lmgev {

// Waits up to timeoutUs for the datagram accept(length) takes; read(budgetUs) reads the next one
// within the budget (its length, 0 for an empty one, or CNetUdp::kReadSilent / kReadFailed).
// Every other datagram (empty, short, broken, from elsewhere, for another command) is passed
// over and neither ends, shortens nor lengthens the wait. A thread that runs late (a busy
// machine) finds the time up with datagrams still queued that came in time, the answer perhaps
// behind a flood of others: those are read without waiting until none is left. No more can have
// come in time than the socket held when the time was up, so a sender that never lets the queue
// empty holds the wait for at most that many reads. Its length, or the read's code.
template <typename Read, typename Accept>
int32_t AwaitAnswer(uint32_t timeoutUs, Read read, Accept accept) {
    using Clock = std::chrono::steady_clock;
    // More datagrams than the library's receive buffers hold (10 MiB asked for, twice that
    // granted: about 25000 empty datagrams).
    constexpr int kMaxLateReads = 32768;
    const Clock::time_point deadline = Clock::now() + std::chrono::microseconds(timeoutUs);
    int lateReads = 0;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            if (lateReads++ == kMaxLateReads) return CNetUdp::kReadSilent;
            left = 0;
        }
        const int32_t r = read(static_cast<uint32_t>(left));
        if (r < 0) return r;
        if (accept(r)) return r;
    }
}

// Reads for AwaitAnswer from the socket in use, with the sender of each datagram.
inline auto FromSocketInUse(CNetUdp* net, uint8_t* buffer, int32_t size, uint32_t* srcIp, uint16_t* srcPort) {
    return [=](uint32_t budgetUs) { return net->UDP_ReadnWithin(buffer, size, srcIp, srcPort, budgetUs); };
}

}  // namespace lmgev

#endif
