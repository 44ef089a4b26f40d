/*
 * Drives the asynchronous log through its C entry points from a temporary working directory and
 * checks the files it leaves under LmSdkLog. The fixture counts its own CreateAsyncLog references
 * and gives each back, so the process-wide log is gone before the next test. Because a writer
 * thread writes the queued lines, tests wait with WaitUntil for text to appear before reading.
 * They cover the line format, cutting and control characters, concurrent writers, rotation at
 * kRotateAbove, link and FIFO refusal, level filtering, reference counting, draining on shutdown
 * and a disk that fills mid-line.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CLmAsyncLog.h"
#include "LmRuntime.h"
#include "LmRuntimeVariant.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kCurrent = fs::path("LmSdkLog") / LmVariant::kLogCurrentName;
const fs::path kPrevious = fs::path("LmSdkLog") / LmVariant::kLogPreviousName;
// The file name is padded to 20 columns by %20s and the line number to at least four digits by
// %04d.
const std::regex kHeader(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \| .{20}-L\d{4,}: )");

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits after each CRLF and keeps it with its line: "a\r\nb" gives "a\r\n" and "b".
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start + 2));
    if (start < text.size()) lines.push_back(text.substr(start));  // unterminated tail
    return lines;
}

std::vector<std::string> Lines(const fs::path& path) { return LinesOf(ReadFile(path)); }

long long SizeOf(const fs::path& path) {
    std::error_code ec;
    uintmax_t size = fs::file_size(path, ec);
    // -1 while the file is missing, so a wait for a size of at least 0 waits for the file to
    // exist.
    return ec ? -1 : static_cast<long long>(size);
}

bool FileContains(const fs::path& path, const std::string& needle) {
    return ReadFile(path).find(needle) != std::string::npos;
}

// Formats a line exactly as LmWriteLog would, without any log running.
std::string Formatted(const char* source, int line, const char* format, ...) {
    char text[CLmAsyncLog::kLineSize];
    va_list args;
    va_start(args, format);
    CLmAsyncLog::FormatLine(text, source, line, format, args);
    va_end(args);
    return text;
}

class AsyncLog : public ::testing::Test {
protected:
    // Gives back every reference this test still holds so the shared log is destroyed between
    // tests.
    void TearDown() override {
        while (m_refs > 0) Destroy();
    }
    void Create() {
        ASSERT_EQ(CreateAsyncLog(nullptr), LM_OK);
        ++m_refs;
        // Opens the threshold to LM_TRACE_DEBUG, which the INFO and ERROR lines here pass.
        LmLog_SetLevel(LM_TRACE_DEBUG);
    }
    void Destroy() {
        DestroyAsyncLog();
        --m_refs;
    }
    TestTempDir m_dir;  // the log folder is relative to the working directory
    int m_refs = 0;
};

TEST_F(AsyncLog, LineHeaderCarriesTimeFileNameAndLineNumber) {
    Create();
    LM_LOG(LM_TRACE_INFO, "first %d\r\n", 1);
    LmWriteLog(LM_TRACE_ERROR, "../../src/CHandleManager/CInterfaceManager", 4797, "second %s\r\n", "x");
    LmWriteLog(LM_TRACE_ERROR, "NoFolder.cpp", 7, "third\r\n");
    ASSERT_TRUE(WaitUntil([] { return FileContains(kCurrent, "third"); }));
    std::vector<std::string> lines = Lines(kCurrent);
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_search(line, kHeader)) << line;
    EXPECT_NE(lines[0].find("|     AsyncLogTest.cpp-L"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("] |    CInterfaceManager-L4797: second x\r\n"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("] |         NoFolder.cpp-L0007: third\r\n"), std::string::npos) << lines[2];
}

TEST_F(AsyncLog, EachLibraryWritesItsOwnFileName) {
    Create();
    LM_LOG(LM_TRACE_INFO, "hello\r\n");
    ASSERT_TRUE(WaitUntil([] { return FileContains(kCurrent, "hello"); }));
#if defined(LM_RT_GEV)
    EXPECT_STREQ(LmVariant::kLogCurrentName, "GigE_00.log");
#elif defined(LM_RT_U3V)
    EXPECT_STREQ(LmVariant::kLogCurrentName, "USB3_00.log");
#else
    EXPECT_STREQ(LmVariant::kLogCurrentName, "CamCtrl_00.log");
#endif
}

TEST_F(AsyncLog, OverlongMessageIsCutToOneTerminatedLine) {
    std::string big(2000, 'a');
    std::string line = Formatted("f.cpp", 1, "%s%s\r\n", big.c_str(), big.c_str());
    // Two 2000-character copies overflow the line: it is cut to kLineSize - 3 characters and CRLF
    // is appended, kLineSize - 1 in all.
    EXPECT_EQ(line.size(), CLmAsyncLog::kLineSize - 1);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");

    // On a cut line every control character is blanked, so the 600 newlines leave only the
    // appended CRLF.
    line = Formatted("f.cpp", 1, "%s", std::string(600, '\n').c_str());
    EXPECT_EQ(line.size(), CLmAsyncLog::kLineSize - 1);
    EXPECT_EQ(line.find_first_of("\r\n"), line.size() - 2) << "a cut line ends exactly once";

    std::string hugeName(600, 'n');
    // %20s sets only a minimum width, so a long source name crowds out the message; the line must
    // still end in CRLF.
    line = Formatted(hugeName.c_str(), 1, "x\r\n");
    EXPECT_LE(line.size(), CLmAsyncLog::kLineSize - 1);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");

    Create();
    // Through the running log the cut line must still be a single line.
    LM_LOG(LM_TRACE_INFO, "%s\r\n", big.c_str());
    LM_LOG(LM_TRACE_INFO, "after\r\n");
    ASSERT_TRUE(WaitUntil([] { return FileContains(kCurrent, "after"); }));
    std::vector<std::string> lines = Lines(kCurrent);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), CLmAsyncLog::kLineSize - 1);
    EXPECT_TRUE(std::regex_search(lines[1], kHeader)) << "the next line must start on its own";
}

TEST_F(AsyncLog, LineBreaksInsideAMessageCannotForgeLines) {
    // Only line ends at the very end survive; the CRLF inside the argument becomes two spaces, so
    // the forged header stays inside the same line.
    std::string line = Formatted("f.cpp", 1, "name=%s\r\n", "cam\r\n[2000-01-01 00:00:00] | forged");
    EXPECT_EQ(line.find("\r\n"), line.size() - 2) << line;
    EXPECT_NE(line.find("forged"), std::string::npos);
}

TEST_F(AsyncLog, ConcurrentWritersNeverTearOrInterleaveLines) {
    Create();
    // Eight threads of 150 lines each; every body is 300 copies of the thread's own letter, so any
    // mixing shows.
    constexpr int kThreads = 8;
    constexpr int kLinesEach = 150;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            std::string body(300, static_cast<char>('A' + t));
            for (int i = 0; i < kLinesEach; ++i) {
                LM_LOG(LM_TRACE_INFO, "T%d #%04d %s\r\n", t, i, body.c_str());
                // Pauses every eighth line give the writer time to drain the queue.
                if (i % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    for (auto& w : writers) w.join();
    // A full queue drops lines, so the closing marker is repeated until it gets through.
    ASSERT_TRUE(WaitUntil([] {
        LM_LOG(LM_TRACE_INFO, "END\r\n");
        return FileContains(kCurrent, "END");
    }));

    // A whole line from header to CRLF, capturing the thread number, the sequence and a body of
    // one letter.
    const std::regex full(R"(^\[[^\]]+\] \| .{20}-L\d{4,}: T(\d) #(\d{4}) ([A-Z])+\r\n$)");
    std::map<int, int> lastSeq;
    std::set<std::string> seen;
    size_t count = 0;
    for (const std::string& line : Lines(kCurrent)) {
        if (line.find("END") != std::string::npos) continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, full)) << "torn line: " << line;
        int t = std::stoi(m[1]);
        int seq = std::stoi(m[2]);
        EXPECT_NE(line.find(" " + std::string(300, static_cast<char>('A' + t)) + "\r\n"), std::string::npos)
            << "line mixed with another thread's: " << line;
        EXPECT_TRUE(seen.insert(line).second) << "duplicated line";
        auto it = lastSeq.find(t);
        // Within one thread lines may be dropped but never reordered.
        if (it != lastSeq.end()) {
            EXPECT_GT(seq, it->second) << "lines of one thread out of order";
        }
        lastSeq[t] = seq;
        ++count;
    }
    EXPECT_GT(count, 0u);
    // Fewer than all 1200 lines may arrive, since dropped lines are allowed.
    EXPECT_LE(count, static_cast<size_t>(kThreads * kLinesEach));
}

TEST_F(AsyncLog, RotatesToThe01FileOnlyPastTheSizeLimit) {
    fs::create_directory("LmSdkLog");
    std::string line = Formatted(__FILE__, 1, "fill\r\n");  // same length as the line logged below
    // Exactly at the limit after the line: no rotation.
    { std::ofstream(kCurrent, std::ios::binary); }
    // Pre-sized so the one line below ends exactly at kRotateAbove; rotation needs the file to
    // exceed it.
    ASSERT_EQ(truncate(kCurrent.c_str(), CLmAsyncLog::kRotateAbove - static_cast<off_t>(line.size())), 0);
    { std::ofstream(kPrevious, std::ios::binary) << "older backup"; }
    Create();
    LmWriteLog(LM_TRACE_INFO, __FILE__, 1, "fill\r\n");
    ASSERT_TRUE(WaitUntil([] { return SizeOf(kCurrent) == CLmAsyncLog::kRotateAbove; }));
    // No rotation happened, so the older backup is untouched.
    EXPECT_EQ(ReadFile(kPrevious), "older backup");

    // One byte more: the file moves to _01 (replacing the older one), a new _00 begins.
    LmWriteLog(LM_TRACE_INFO, __FILE__, 1, "over\r\n");
    // The 12-byte backup is replaced by the full file, which is how the rotation shows.
    ASSERT_TRUE(WaitUntil([] { return SizeOf(kPrevious) > 1000; }));
    // Then waits for the freshly created _00.
    ASSERT_TRUE(WaitUntil([] { return SizeOf(kCurrent) >= 0; }));
    // The "over" line has the same length as "fill", so the backup holds the limit plus one line.
    EXPECT_EQ(fs::file_size(kPrevious), CLmAsyncLog::kRotateAbove + line.size());
    std::string tail = ReadFile(kPrevious).substr(CLmAsyncLog::kRotateAbove - line.size());
    EXPECT_NE(tail.find("fill\r\n"), std::string::npos);
    EXPECT_EQ(tail.substr(tail.size() - 6), "over\r\n");
    // The new file was created truncated.
    EXPECT_EQ(fs::file_size(kCurrent), 0u);

    LM_LOG(LM_TRACE_INFO, "next\r\n");
    ASSERT_TRUE(WaitUntil([] { return FileContains(kCurrent, "next"); }));
    EXPECT_EQ(Lines(kCurrent).size(), 1u);
}

TEST_F(AsyncLog, RotationRemovesAPlantedLinkInsteadOfWritingThroughIt) {
    fs::create_directory("LmSdkLog");
    { std::ofstream("victim", std::ios::binary) << "precious"; }
    // The _01 name is a link to a file outside the log folder.
    fs::create_symlink(fs::absolute("victim"), kPrevious);
    { std::ofstream(kCurrent, std::ios::binary); }
    // Already at the limit, so the first line logged triggers rotation.
    ASSERT_EQ(truncate(kCurrent.c_str(), CLmAsyncLog::kRotateAbove), 0);
    Create();
    LM_LOG(LM_TRACE_INFO, "rotate\r\n");
    // Rotation removes the link itself and renames the log onto its name, so _01 becomes a regular
    // file and the target keeps its contents.
    ASSERT_TRUE(WaitUntil([] { return fs::is_regular_file(fs::symlink_status(kPrevious)); }));
    EXPECT_EQ(ReadFile("victim"), "precious");
}

TEST_F(AsyncLog, RefusesToFollowALinkOrOpenAFifoInPlaceOfTheLogFile) {
    fs::create_directory("LmSdkLog");
    { std::ofstream("victim", std::ios::binary) << "precious"; }
    // With a link in place of _00 the open refuses to follow it, and creation reports
    // LM_E_RESOURCE.
    fs::create_symlink(fs::absolute("victim"), kCurrent);
    EXPECT_EQ(CreateAsyncLog(nullptr), LM_E_RESOURCE);
    DestroyAsyncLog();  // removes the half-made log
    // The log is gone, so this line is dropped rather than written through the link.
    LM_LOG(LM_TRACE_ERROR, "dropped\r\n");
    EXPECT_EQ(ReadFile("victim"), "precious");

    fs::remove(kCurrent);
    // A FIFO with no reader fails a non-blocking write-only open at once, and any special file
    // that does open is refused by the regular-file check.
    ASSERT_EQ(mkfifo(kCurrent.c_str(), 0600), 0);
    EXPECT_EQ(CreateAsyncLog(nullptr), LM_E_RESOURCE) << "a FIFO must be refused, not block";
    DestroyAsyncLog();
}

TEST_F(AsyncLog, RestartAppendsToTheExistingFile) {
    fs::create_directory("LmSdkLog");
    { std::ofstream(kCurrent, std::ios::binary) << "from an earlier run\r\n"; }
    // Startup opens _00 without truncating, so new lines follow the earlier run's.
    Create();
    LM_LOG(LM_TRACE_INFO, "new run\r\n");
    ASSERT_TRUE(WaitUntil([] { return FileContains(kCurrent, "new run"); }));
    // The earlier content must still be at the very start.
    EXPECT_EQ(ReadFile(kCurrent).rfind("from an earlier run\r\n", 0), 0u);
}

TEST_F(AsyncLog, LevelThresholdFiltersLinesAtWriteTime) {
    Create();
    LmLog_SetLevel(LM_TRACE_ERROR);
    // 9 is above LM_TRACE_DEBUG, so SetLevel rejects it and the ERROR threshold stays.
    LmLog_SetLevel(static_cast<_TRACE_LEVEL_>(9));  // ignored
    LM_LOG(LM_TRACE_INFO, "info\r\n");
    LM_LOG(LM_TRACE_ERROR, "error\r\n");
    ASSERT_TRUE(WaitUntil([] { return FileContains(kCurrent, "error"); }));
    // The INFO line was queued, but the writer skipped it at the ERROR threshold.
    EXPECT_FALSE(FileContains(kCurrent, "info"));
}

TEST_F(AsyncLog, ReferenceCountKeepsLogUntilLastDestroy) {
    Create();
    Create();
    // One reference remains, so the log keeps writing.
    Destroy();
    LM_LOG(LM_TRACE_INFO, "still running\r\n");
    ASSERT_TRUE(WaitUntil([] { return FileContains(kCurrent, "still running"); }));
    Destroy();
    // The last reference is gone, so LmWriteLog finds no log and drops this line.
    LM_LOG(LM_TRACE_INFO, "no log\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(FileContains(kCurrent, "no log"));
    EXPECT_EQ(DestroyAsyncLog(), LM_OK);  // nothing to destroy: harmless
    // A null source path returns before any lock or formatting.
    LmWriteLog(LM_TRACE_INFO, nullptr, 1, "null source\r\n");
}

TEST_F(AsyncLog, LinesQueuedWhenTheLastReferenceGoesAreWritten) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Each round starts without a _00 file so its 20 lines can be counted exactly.
        fs::remove(kCurrent);
        Create();
        for (int i = 0; i < 20; ++i) LM_LOG(LM_TRACE_INFO, "round %d line %02d\r\n", round, i);
        Destroy();  // at once: most of the lines are still queued
        // Destroy returns only after the writer has drained the queue, so the file is complete
        // here without any wait.
        std::vector<std::string> lines = Lines(kCurrent);
        ASSERT_EQ(lines.size(), 20u);
        for (int i = 0; i < 20; ++i) {
            char tail[32];
            snprintf(tail, sizeof tail, "line %02d\r\n", i);
            EXPECT_NE(lines[i].find(tail), std::string::npos) << lines[i];
        }
    }
}

// Runs body in a child process with its own mount namespace and a 64 KiB file system mounted on
// a fresh folder that is its working directory; what the child prints to out comes back here.
// Empty when the child could not set that up (the test then skips).
std::string InSmallFileSystem(const std::function<void(FILE* out)>& body, bool* skipped) {
    int fds[2];
    *skipped = true;
    if (pipe(fds) != 0) return "";
    TestTempDir dir;  // the mount point, in the parent's view an empty folder
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        FILE* out = fdopen(fds[1], "w");
        // Making / private keeps the tmpfs out of the parent's view; exit code 77 means this setup
        // failed, which the parent turns into a skip.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("lmtest", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0 || chdir(dir.path().c_str()) != 0)
            _exit(77);
        body(out);
        fclose(out);
        _exit(0);
    }
    // The parent must close its write end, or read would never see end of file after the child
    // exits.
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    *skipped = WIFEXITED(status) && WEXITSTATUS(status) == 77;
    EXPECT_TRUE(*skipped || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "child status " << status;
    return text;
}

// A disk that fills in the middle of a line: the part written is taken back, and once there is
// room again the next line starts on its own.
TEST(AsyncLogFullDisk, ALineTheDiskCannotHoldLeavesNoTornLine) {
    bool skipped = false;
    std::string log = InSmallFileSystem(
        [](FILE* out) {
            { std::ofstream("filler", std::ios::binary) << std::string(16384, 'f'); }
            if (CreateAsyncLog(nullptr) != LM_OK) return;
            LmLog_SetLevel(LM_TRACE_DEBUG);
            const std::string body(150, 'x');
            // Paced line by line. While whole free blocks are left every line lands (however slow
            // the machine); once none are, the first line that leaves the file as it was found
            // the disk full.
            auto noFreeBlocks = [] {
                struct statvfs fs {};
                return statvfs(".", &fs) == 0 && fs.f_bavail == 0;
            };
            bool full = false;
            for (int i = 0; i < 1000 && !full; ++i) {
                const long long before = SizeOf(kCurrent);
                LM_LOG(LM_TRACE_INFO, "line %04d %s\r\n", i, body.c_str());
                // The wait is cut to 2 once no free blocks remain, so a line that will not land
                // does not hold the test for the full 30.
                full = !WaitUntil([&] { return SizeOf(kCurrent) != before; }, noFreeBlocks() ? 2 : 30);
            }
            // Removing the filler frees 16 KiB for the closing line.
            fs::remove("filler");
            LM_LOG(LM_TRACE_INFO, "room again\r\n");
            WaitUntil([] { return FileContains(kCurrent, "room again"); });
            DestroyAsyncLog();
            // If the disk never filled, this text fails the whole-line match below and so fails
            // the test.
            fputs(full ? "" : "the disk never filled\r\n", out);
            fputs(ReadFile(kCurrent).c_str(), out);
        },
        &skipped);
    if (skipped) GTEST_SKIP() << "no private mount namespace with a small tmpfs here (needs root)";
    // Every line must be one whole numbered line or the closing line; a torn one fails here.
    const std::regex whole(R"(^\[[^\]]+\] \| .{20}-L\d{4,}: (line \d{4} x{150}|room again)\r\n$)");
    std::vector<std::string> lines = LinesOf(log);
    // More than 100 lines shows the log wrote freely before the disk filled.
    ASSERT_GT(lines.size(), 100u) << log.substr(0, 200);
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, whole)) << "torn line: " << line;
    EXPECT_NE(lines.back().find("room again"), std::string::npos);
}

TEST(AsyncLogFile, FileNameIsTheTextAfterTheLastSlash) {
    EXPECT_STREQ(CLmAsyncLog::GetFileName("../../src/a/B.cpp"), "B.cpp");
    EXPECT_STREQ(CLmAsyncLog::GetFileName("plain"), "plain");
    // A trailing slash leaves an empty name.
    EXPECT_STREQ(CLmAsyncLog::GetFileName("dir/"), "");
}

TEST(AsyncLogFile, NamesThatCouldLeaveTheFolderAreRefused) {
    TestTempDir dir;
    CLmAsyncLog log;
    // A slash or a dot name is refused before anything is opened, and the mode must be 0 or 1.
    EXPECT_EQ(log.CreateLogFile("../escape.log", 1), LM_E_LOG_INPUT);
    EXPECT_EQ(log.CreateLogFile("..", 1), LM_E_LOG_INPUT);
    EXPECT_EQ(log.CreateLogFile("ok.log", 2), LM_E_LOG_INPUT);
    // A plain 300-character name passes the name check but not the path-buffer length check.
    EXPECT_EQ(log.CreateLogFile(std::string(300, 'x').c_str(), 1), LM_E_LOG_NAME_LENGTH);
    EXPECT_FALSE(fs::exists("escape.log"));
    EXPECT_EQ(log.CreateLogFile("ok.log", 1), LM_OK);
    // Created under LmSdkLog in the working directory.
    EXPECT_TRUE(fs::exists("LmSdkLog/ok.log"));
    // With no current file in any log folder, backup reports LM_E_LOG_INPUT.
    EXPECT_EQ(log.BackUpLogFile("missing.log", "other.log"), LM_E_LOG_INPUT);
}

}  // namespace
