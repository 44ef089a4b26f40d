#include "U3vLog.h"

#include <cstdarg>
#include <cstdio>

namespace u3v {

void U3vLog(int level, const char* fmt, ...) {
    // Until the runtime's log writer is linked in, lines are formatted and dropped;
    // formatting still runs so format faults show in tests.
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    (void)level;
}

}  // namespace u3v
