// Waiting in tests for what other threads do: a flag with a generous limit, and a watchdog for
// calls that must return (a deadlock cannot be recovered from inside the process).
#ifndef CAMCTRL_TESTS_WATCHDOG_H
#define CAMCTRL_TESTS_WATCHDOG_H

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace camctrltest {

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits for flag up to limit; false when it did not come.
inline bool WaitFor(const std::atomic<bool>& flag, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!flag.load() && std::chrono::steady_clock::now() < deadline) SleepMs(1);
    return flag.load();
}

// Says which call hung and ends the process when done does not come within a minute.
inline void Watchdog(const std::atomic<bool>& done, const char* what) {
    if (!WaitFor(done, std::chrono::seconds(60))) {
        std::fprintf(stderr, "deadlock: %s did not return within 60 s\n", what);
        std::abort();
    }
}

}  // namespace camctrltest

#endif
