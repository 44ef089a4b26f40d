#include "GevLog.h"

#include <cstdarg>

namespace lmgev {

// Until the runtime's log is linked in, lines are dropped here (the log is
// optional: a handle made without log drops them as well).
void GevWriteLog(int, const char*, int, const char*, ...) {}

}  // namespace lmgev
