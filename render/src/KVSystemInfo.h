// Small system helpers with no caller in the render path.
#pragma once
#include <sys/time.h>

// end - start with the microseconds borrowed from the seconds; -1 and nothing
// written when start is later than end.
int timeval_subtract(timeval* pResult, const timeval* pStart, const timeval* pEnd);
// Free memory in MiB from the text of /proc/meminfo ("MemFree:" on its second line), 0 on failure.
int ParseMemFreeMiB(const char* pSecondLine);
// Free memory in MiB, 0 on failure.
int GetCurrentMemory();
