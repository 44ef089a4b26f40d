// Any source path and message give one line of at most 511 bytes, terminated, holding no
// control character that could split or forge a line.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CLmAsyncLog.h"

namespace {
void Format(char* line, const char* source, int number, const char* format, ...) {
    va_list args;
    va_start(args, format);
    CLmAsyncLog::FormatLine(line, source, number, format, args);
    va_end(args);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    int number = static_cast<int>(data[0] | (data[1] << 8) | (data[2] << 16));
    size_t split = data[3] % (size - 3);
    std::string source(reinterpret_cast<const char*>(data + 4), split > size - 4 ? size - 4 : split);
    std::string message(reinterpret_cast<const char*>(data + 4 + source.size()), size - 4 - source.size());
    source = source.c_str();  // up to the first zero, as a C caller would pass it
    message = message.c_str();

    char line[CLmAsyncLog::kLineSize + 16];
    memset(line, 0x7E, sizeof line);
    Format(line, source.c_str(), number, "%s", message.c_str());
    for (size_t i = CLmAsyncLog::kLineSize; i < sizeof line; ++i)
        if (line[i] != 0x7E) abort();  // wrote past the line buffer
    size_t len = strnlen(line, CLmAsyncLog::kLineSize);
    if (len >= CLmAsyncLog::kLineSize) abort();  // not terminated
    size_t end = len;
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == '\n')) --end;
    for (size_t i = 0; i < end; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) abort();
    }
    return 0;
}
