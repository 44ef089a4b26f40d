/*
 * Works out the time between two timevals and reads free memory from the second line of
 * /proc/meminfo, converting kB to MiB.
 */
#include "KVSystemInfo.h"

#include <cstdio>

int timeval_subtract(timeval* pResult, const timeval* pStart, const timeval* pEnd) {
  if (!pResult || !pStart || !pEnd) return -1;
  if (pStart->tv_sec > pEnd->tv_sec ||
      (pStart->tv_sec == pEnd->tv_sec && pStart->tv_usec > pEnd->tv_usec))
    return -1;
  long sec = pEnd->tv_sec - pStart->tv_sec;
  long usec = pEnd->tv_usec - pStart->tv_usec;
  // Borrow a second when the microseconds go negative: start 1.900000, end 3.100000 gives sec 2
  // and usec -800000, then 1 and 200000.
  if (usec < 0) {
    sec -= 1;
    usec += 1000000;
  }
  pResult->tv_sec = sec;
  pResult->tv_usec = usec;
  return 0;
}

int ParseMemFreeMiB(const char* pSecondLine) {
  int nKiB = 0;
  // %d skips the spaces after "MemFree:"; integer division truncates, so 2048000 kB gives 2000 MiB
  // and anything under 1024 kB gives 0.
  if (!pSecondLine || std::sscanf(pSecondLine, "MemFree:%d kB", &nKiB) != 1 || nKiB < 0) return 0;
  return nKiB / 1024;
}

int GetCurrentMemory() {
  FILE* pFile = std::fopen("/proc/meminfo", "r");
  if (!pFile) return 0;
  char line[128];
  int nResult = 0;
  // The first fgets reads the first line and the second overwrites it, so line holds the second
  // line; a first line longer than 127 bytes would be read in pieces.
  if (std::fgets(line, sizeof line, pFile) && std::fgets(line, sizeof line, pFile))
    nResult = ParseMemFreeMiB(line);
  std::fclose(pFile);
  return nResult;
}
