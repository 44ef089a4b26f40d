#include "CLmAsyncLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>

#include "CLMMutex.h"
#include "LmRuntimeVariant.h"

namespace {

// The log lives only in these folders under the working directory, tried in this order.
constexpr const char* kLogFolders[] = {"LmSdkLog", "D://LmSdkLog"};
constexpr unsigned kWriterIdleMicroseconds = 5000;

// Process-wide state of this library's log, guarded by g_logMutex.
CLMMutex g_logMutex;
CLmAsyncLog* g_pLog = nullptr;
int32_t g_nLogRefs = 0;

// Owns one file descriptor.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() {
        if (m_fd >= 0) close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return m_fd; }
    int release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// A log file name is a plain name inside the log folder; nothing may lead out of it.
bool IsPlainName(const char* name) {
    return name[0] != '\0' && strchr(name, '/') == nullptr && strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

bool FitsPathBuffer(const char* name) {
    size_t longestPrefix = strlen("D://LmSdkLog//");
    return strlen(name) + longestPrefix + 1 <= CLmAsyncLog::kNameMax;
}

// Opens a log file inside one folder without following a link planted in its place, and only
// when it is a regular file (a FIFO or device there must neither block nor receive the log).
int OpenInFolder(const char* folder, const char* name, int mode) {
    mkdir(folder, 0775);
    UniqueFd dir(open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return -1;
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (mode == 0 ? O_TRUNC : 0);
    UniqueFd file(openat(dir.get(), name, flags, 0666));
    if (file.get() < 0) return -1;
    struct stat st{};
    if (fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    fcntl(file.get(), F_SETFL, O_WRONLY | O_APPEND);
    return file.release();
}

bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Control characters inside a line (message or source name) would forge or split lines; only
// a line end at the very end survives, and only when asked to keep it.
void NeutraliseControls(char* line, bool keepLineEnd) {
    size_t end = strlen(line);
    if (keepLineEnd)
        while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == '\n')) --end;
    for (size_t i = 0; i < end; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) line[i] = ' ';
    }
}

}  // namespace

CLmAsyncLog::CLmAsyncLog() { ResetMember(); }

CLmAsyncLog::~CLmAsyncLog() { Release(); }

void CLmAsyncLog::ResetMember() {
    m_fd = -1;
    m_pQueue = nullptr;
    m_bRunning.store(0);
    m_pThread = nullptr;
    m_nLevel.store(0);
}

const char* CLmAsyncLog::GetFileName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void CLmAsyncLog::FormatLine(char* line, const char* sourcePath, int lineNumber, const char* format, va_list args) {
    time_t now = time(nullptr);
    struct tm local{};
    localtime_r(&now, &local);
    int header = snprintf(line, kLineSize, "[%04d-%02d-%02d %02d:%02d:%02d] | %20s-L%04d: ", local.tm_year + 1900,
                          local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                          GetFileName(sourcePath), lineNumber);
    bool cut = header < 0 || header >= static_cast<int>(kLineSize);
    if (header < 0) {
        line[0] = '\0';
        header = 0;
    }
    if (!cut) {
        int message = vsnprintf(line + header, kLineSize - header, format ? format : "", args);
        cut = message < 0 || header + message >= static_cast<int>(kLineSize);
        if (message < 0) line[header] = '\0';
    }
    if (cut) {
        // A shortened line still ends its line, so the next one never runs into it.
        size_t len = strnlen(line, kLineSize - 1);
        if (len > kLineSize - 3) len = kLineSize - 3;
        line[len] = '\0';
        NeutraliseControls(line, false);
        memcpy(line + len, "\r\n", 3);
    } else {
        NeutraliseControls(line, true);
    }
}

uint32_t CLmAsyncLog::Init(void*) {
    uint32_t rc = CreateLogFile(LmVariant::kLogCurrentName, 1);
    if (rc != LM_OK) {
        printf("Failed create log file (%s)!\r\n", LmVariant::kLogCurrentName);
        return rc;
    }
    if (!m_pQueue) m_pQueue = new (std::nothrow) CBufCtrl;
    if (!m_pQueue || m_pQueue->Init(kQueueLines, kLineSize, kLevelSize) != LM_OK) {
        Release();
        return LM_E_RESOURCE;
    }
    if (m_bRunning.load()) return LM_OK;
    m_bRunning.store(1);
    if (!m_pThread) {
        m_pThread = LM_CreateThread(nullptr, &CLmAsyncLog::WriteLogThread, this);
        if (!m_pThread) {
            Release();
            return LM_E_RESOURCE;
        }
    }
    return LM_OK;
}

uint32_t CLmAsyncLog::DeInit() {
    Release();
    return LM_OK;
}

void CLmAsyncLog::CloseFile() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

// Stops and joins the writer, which first writes the lines still queued (at most the queue's
// 30): the lines just before a shutdown are the ones that explain it.
void CLmAsyncLog::Release() {
    m_bRunning.store(0);
    if (m_pThread) {
        LM_WaitForThreadEnd(m_pThread);
        LM_DestroyThread(m_pThread);
        m_pThread = nullptr;
    }
    delete m_pQueue;
    m_pQueue = nullptr;
    CloseFile();
}

uint32_t CLmAsyncLog::SetLevel(_TRACE_LEVEL_ level) {
    if (static_cast<unsigned>(level) > LM_TRACE_DEBUG) return LM_E_PARAMETER;
    m_nLevel.store(level);
    return LM_OK;
}

uint32_t CLmAsyncLog::AddtoList(_TRACE_LEVEL_ level, const char* line, uint32_t length) {
    if (!m_pQueue || !m_bRunning.load()) return LM_E_CALLORDER;
    if (!line || length >= kLineSize) return LM_E_PARAMETER;
    DATA_NODE* node = m_pQueue->GetSpareNode();
    if (!node) return LM_E_RESOURCE;
    memset(node->pMainBuf, 0, node->nMainSize);
    memcpy(node->pMainBuf, line, length);
    // The length marks the node as filled: without it a ring that only commits filled nodes
    // would refuse every line.
    node->nMainLen = length;
    int32_t storedLevel = level;
    memcpy(node->pSideBuf, &storedLevel, sizeof storedLevel);
    node->nSideLen = sizeof storedLevel;
    m_pQueue->CommitWrite();
    return LM_OK;
}

uint32_t CLmAsyncLog::CreateLogFile(const char* name, int mode) {
    if ((mode != 0 && mode != 1) || !name || !IsPlainName(name)) {
        printf("Invaile input value!\r\n");
        return LM_E_LOG_INPUT;
    }
    if (!FitsPathBuffer(name)) return LM_E_LOG_NAME_LENGTH;
    CloseFile();
    for (const char* folder : kLogFolders) {
        m_fd = OpenInFolder(folder, name, mode);
        if (m_fd >= 0) return LM_OK;
    }
    return LM_E_RESOURCE;
}

uint32_t CLmAsyncLog::BackUpLogFile(const char* currentName, const char* previousName) {
    if (!currentName || !previousName || !IsPlainName(currentName) || !IsPlainName(previousName) ||
        !FitsPathBuffer(currentName) || !FitsPathBuffer(previousName)) {
        printf("Invaile input value!\r\n");
        return LM_E_LOG_INPUT;
    }
    for (const char* folder : kLogFolders) {
        UniqueFd dir(open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st{};
        if (dir.get() < 0 || fstatat(dir.get(), currentName, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;

        char currentPath[kNameMax];
        char previousPath[kNameMax];
        snprintf(currentPath, sizeof currentPath, "%s//%s", folder, currentName);
        snprintf(previousPath, sizeof previousPath, "%s//%s", folder, previousName);
        if (fstatat(dir.get(), previousName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (unlinkat(dir.get(), previousName, 0) == 0)
                printf("succeed to delete the log file(%s)!\r\n", previousPath);
            else
                printf("fail to delete the log file(%s)!\r\n", previousPath);
        }
        if (renameat(dir.get(), currentName, dir.get(), previousName) == 0) {
            printf("Success change the filename form (%s) to (%s)!\r\n", currentPath, previousPath);
            return LM_OK;
        }
        // Reopening the current name truncated would destroy the log just kept; report instead.
        printf("Failed change the filename form (%s) to (%s)!\r\n", currentPath, previousPath);
        return LM_E_LOG_INPUT;
    }
    printf("Failed find log file!\r\n");
    return LM_E_LOG_INPUT;
}

void* CLmAsyncLog::WriteLogThread(void* log) {
    static_cast<CLmAsyncLog*>(log)->WriteLogThreadProc();
    return nullptr;
}

void CLmAsyncLog::WriteLogThreadProc() {
    for (;;) {
        // The flag is read before the queue: every line queued before the stop is still seen.
        const bool running = m_bRunning.load() != 0;
        DATA_NODE* node = m_pQueue->GetDataNode();
        if (!node) {
            if (!running) return;
            usleep(kWriterIdleMicroseconds);
            continue;
        }
        int32_t level = 0;
        memcpy(&level, node->pSideBuf, sizeof level);
        if (level <= m_nLevel.load() && m_fd >= 0) {
            const char* line = reinterpret_cast<const char*>(node->pMainBuf);
            // One write per line on an append-only descriptor: a line is never split or mixed.
            // A write that fails part-way (a full disk) is taken back to where the line began,
            // so the next line does not run on from a torn one.
            const off_t lineStart = lseek(m_fd, 0, SEEK_END);
            if (!WriteAll(m_fd, line, strnlen(line, node->nMainSize)) && lineStart >= 0)
                (void)!ftruncate(m_fd, lineStart);
            off_t position = lseek(m_fd, 0, SEEK_END);
            if (position > kRotateAbove) {
                CloseFile();
                if (BackUpLogFile(LmVariant::kLogCurrentName, LmVariant::kLogPreviousName) != LM_OK)
                    printf("Failed renmame logfile name (%s) to (%s)!\r\n", LmVariant::kLogCurrentName,
                           LmVariant::kLogPreviousName);
                else if (CreateLogFile(LmVariant::kLogCurrentName, 0) != LM_OK)
                    printf("Failed create log file (%s)!\r\n", LmVariant::kLogCurrentName);
            }
        }
        m_pQueue->CommitRead();
    }
}

extern "C" {

unsigned int CreateAsyncLog(void* reserved) {
    std::lock_guard<CLMMutex> lock(g_logMutex);
    if (!g_pLog) {
        g_pLog = new (std::nothrow) CLmAsyncLog;
        if (!g_pLog) return LM_E_RESOURCE;
        if (g_pLog->Init(reserved) != LM_OK) return LM_E_RESOURCE;  // the caller's DestroyAsyncLog removes it
    }
    ++g_nLogRefs;
    return LM_OK;
}

unsigned int DestroyAsyncLog(void) {
    std::lock_guard<CLMMutex> lock(g_logMutex);
    if (g_nLogRefs > 0) --g_nLogRefs;
    if (g_nLogRefs == 0 && g_pLog) {
        g_pLog->DeInit();
        delete g_pLog;
        g_pLog = nullptr;
    }
    return LM_OK;
}

unsigned int LmLog_SetLevel(_TRACE_LEVEL_ level) {
    std::lock_guard<CLMMutex> lock(g_logMutex);
    if (g_pLog) g_pLog->SetLevel(level);
    return LM_OK;
}

void LmWriteLog(_TRACE_LEVEL_ level, const char* sourcePath, int line, const char* format, ...) {
    if (!sourcePath) return;
    std::lock_guard<CLMMutex> lock(g_logMutex);
    if (!g_pLog) return;  // the line would be dropped anyway
    char text[CLmAsyncLog::kLineSize];
    va_list args;
    va_start(args, format);
    CLmAsyncLog::FormatLine(text, sourcePath, line, format, args);
    va_end(args);
    g_pLog->AddtoList(level, text, static_cast<uint32_t>(strlen(text)));
}

}  // extern "C"
