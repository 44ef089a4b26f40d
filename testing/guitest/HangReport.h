// Tells what each thread of a test program is doing once a test has run longer than it should,
// and again at the same interval while it runs on: a test stuck in a system call the kernel does
// not finish, or in a wait of its own, then says where before CTest's time-out ends it.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

class HangReport : public ::testing::EmptyTestEventListener {
public:
    explicit HangReport(std::chrono::seconds after) : after_(after), thread_([this] { Run(); }) {}
    ~HangReport() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void OnTestStart(const ::testing::TestInfo& info) override {
        std::lock_guard<std::mutex> lock(mutex_);
        test_ = std::string(info.test_suite_name()) + "." + info.name();
        started_ = Clock::now();
        due_ = started_ + after_;
        ++generation_;
        wake_.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        test_.clear();
        ++generation_;
        wake_.notify_all();
    }

private:
    using Clock = std::chrono::steady_clock;

    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            if (test_.empty()) {
                wake_.wait(lock);
                continue;
            }
            const unsigned seen = generation_;
            if (wake_.wait_until(lock, due_, [&] { return stop_ || generation_ != seen; })) continue;
            const std::string test = test_;
            const long seconds = long(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started_).count());
            due_ += after_;
            lock.unlock();
            Print(test, seconds);
            lock.lock();
        }
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
        return text;
    }

    // Each other thread's name, its system call (its number, or "running") and where the kernel
    // holds it: the wait channel, and the kernel's stack where it may be read (as root).
    static void Print(const std::string& test, long seconds) {
        std::string out = "\n*** " + test + " has run " + std::to_string(seconds) + " s; its threads:\n";
        const std::string self = std::to_string(long(syscall(SYS_gettid)));
        if (DIR* tasks = opendir("/proc/self/task")) {
            while (dirent* entry = readdir(tasks)) {
                if (entry->d_name[0] == '.' || entry->d_name == self) continue;
                const std::string at = std::string("/proc/self/task/") + entry->d_name + "/";
                const std::string call = Read(at + "syscall");
                out += "  " + std::string(entry->d_name) + " " + Read(at + "comm") + ": system call " +
                       call.substr(0, call.find(' ')) + ", waiting in " + Read(at + "wchan") + "\n";
                const std::string stack = Read(at + "stack");
                for (std::size_t from = 0; from < stack.size();) {
                    std::size_t end = stack.find('\n', from);
                    if (end == std::string::npos) end = stack.size();
                    out += "    " + stack.substr(from, end - from) + "\n";
                    from = end + 1;
                }
            }
            closedir(tasks);
        }
        std::fputs(out.c_str(), stderr);
        std::fflush(stderr);
    }

    const std::chrono::seconds after_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string test_;
    Clock::time_point started_;
    Clock::time_point due_;
    unsigned generation_ = 0;
    bool stop_ = false;
    std::thread thread_;
};
