// Asynchronous log file of one library: callers format and queue lines, a writer thread
// appends them to "LmSdkLog/<stem>_00.log" and rotates the file past 0x4FFFFF bytes.
#ifndef CLMASYNCLOG_H
#define CLMASYNCLOG_H

#include <atomic>
#include <cstdarg>
#include <cstdint>

#include "CBufCtrl.h"
#include "LmRuntime.h"

class CLmAsyncLog {
public:
    static constexpr uint32_t kQueueLines = 30;
    static constexpr uint32_t kLineSize = 512;
    static constexpr uint32_t kLevelSize = 4;
    static constexpr long kRotateAbove = 0x4FFFFF;
    static constexpr int kNameMax = 256;

    CLmAsyncLog();
    ~CLmAsyncLog();
    CLmAsyncLog(const CLmAsyncLog&) = delete;
    CLmAsyncLog& operator=(const CLmAsyncLog&) = delete;

    uint32_t Init(void* reserved);
    uint32_t DeInit();
    uint32_t SetLevel(_TRACE_LEVEL_ level);
    uint32_t AddtoList(_TRACE_LEVEL_ level, const char* line, uint32_t length);
    // mode 1 appends, 0 truncates
    uint32_t CreateLogFile(const char* name, int mode);
    uint32_t BackUpLogFile(const char* currentName, const char* previousName);

    static void* WriteLogThread(void* log);
    static const char* GetFileName(const char* path);
    // Formats the header and the message into line[kLineSize]; never longer, always terminated.
    static void FormatLine(char* line, const char* sourcePath, int lineNumber, const char* format, va_list args);

private:
    void ResetMember();
    void Release();
    void WriteLogThreadProc();
    void CloseFile();

    int m_fd;  // the open log file or -1
    CBufCtrl* m_pQueue;
    std::atomic<int32_t> m_bRunning;
    void* m_pThread;
    std::atomic<int32_t> m_nLevel;
};

#endif
