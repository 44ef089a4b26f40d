// A wait of at least the given milliseconds, used by the camera's worker threads.
#ifndef SLEEPEX_H
#define SLEEPEX_H

void SleepEx(int nMilliseconds);

#endif
