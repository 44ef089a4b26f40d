// Runs a test inside a fresh temporary working directory, removed afterwards.
#ifndef LM_TEST_TEMP_DIR_H
#define LM_TEST_TEMP_DIR_H

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

// mkdtemp fills in the XXXXXX in place, so it needs the string's writable data(). Failure aborts
// because no test can run without the directory. The destructor restores the previous working
// directory before removing the directory, and ignores any removal errors.
class TestTempDir {
public:
    TestTempDir() {
        m_previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "lmrt-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        m_path = pattern;
        std::filesystem::current_path(m_path);
    }
    ~TestTempDir() {
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

// A missing or unreadable file yields an empty string.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Polls until the condition holds or about the given seconds have passed.
inline bool WaitUntil(const std::function<bool()>& condition, int seconds = 5) {
    // There are 200 polls of 5 ms per second, so the default of 5 gives 1000 polls. The final
    // check after the loop catches a condition that became true during the last sleep.
    for (int i = 0; i < seconds * 200; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

#endif
