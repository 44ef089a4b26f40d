#include "CProcessExit.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "CCamCtrlGuard.h"

namespace {

// Never destroyed: the exit handler and late destroys may use them after static destructors.
std::mutex& LiveMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}
std::vector<void*>& Live() {
    static std::vector<void*>* live = new std::vector<void*>;
    return *live;
}
std::atomic<bool> g_exiting{false};
std::once_flag g_registered;

}  // namespace

void CProcessExit::Track(void* handle) {
    // No exception leaves the library: a handle that cannot be listed is only left out at exit.
    try {
        std::call_once(g_registered, [] { std::atexit(&CProcessExit::OnExit); });
        std::lock_guard<std::mutex> lock(LiveMutex());
        Live().push_back(handle);
    } catch (...) {
    }
}

void CProcessExit::Untrack(void* handle) {
    std::lock_guard<std::mutex> lock(LiveMutex());
    std::vector<void*>& live = Live();
    live.erase(std::remove(live.begin(), live.end(), handle), live.end());
}

bool CProcessExit::Exiting() { return g_exiting.load(); }

void CProcessExit::OnExit() {
    g_exiting.store(true);
    std::vector<void*> live;
    {
        std::lock_guard<std::mutex> lock(LiveMutex());
        live = Live();
    }
    // Newest first, as a program would release them. A handle whose own thread is exiting (an
    // image callback that called exit) cannot be destroyed from under it: it is closed instead.
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        if (static_cast<uint32_t>(CCamCtrlGuard::TakeOver(*it, CCamCtrlGuard::TakeOverOp::Destroy)) ==
            LM_E_CALLORDER)
            CCamCtrlGuard::TakeOver(*it, CCamCtrlGuard::TakeOverOp::Close);
    }
}
