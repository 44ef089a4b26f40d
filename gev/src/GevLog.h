// The library's log sink. Lines go to the library's asynchronous log file
// once it exists; messages carry their own "\r\n".
#ifndef LM_GEV_LOG_H
#define LM_GEV_LOG_H

namespace lmgev {

enum GevLogLevel { kLogError = 1, kLogWarning = 2, kLogInfo = 3 };

void GevWriteLog(int level, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace lmgev

#define GEV_LOG(level, ...) ::lmgev::GevWriteLog((level), __FILE__, __LINE__, __VA_ARGS__)

#endif
