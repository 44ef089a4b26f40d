#include "SleepEx.h"

#include <chrono>
#include <thread>

// Sleeps rather than spins: the wait is at least the given time and is not cut short.
void SleepEx(int nMilliseconds) {
    if (nMilliseconds <= 0) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMilliseconds);
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now())
        std::this_thread::sleep_for(end - now);
}
