/*
 * Turns the lower of the configured and camera frame rates into an interval of 1000 ms per frame,
 * nudged by a bias kept across calls.
 */
#include "QDisplayIntervalControl.h"

int QDisplayIntervalControl::Next(int configuredRate, float frameRate, float displayRate, int triggerMode)
{
    int target = configuredRate;
    if (!(frameRate > float(configuredRate))) target = int(frameRate);
    const int shown = int(displayRate);
    int base = 30;
    if (target <= 0) {
        if (shown >= 2) --m_nBias;
    } else {
        base = 1000 / target;
        if (shown >= target) {
            if (shown - target >= 2) --m_nBias;
        } else if (target - shown >= 2) {
            ++m_nBias;
        }
    }
    // From bias 0, rates 25 and 30 with 20 shown give 40 - 1 = 39 ms.
    long long interval = static_cast<long long>(base) - m_nBias;
    if (interval < 1) interval = 1;
    if (interval > 1000) interval = 1000;
    if (triggerMode == 1 && interval > 30) interval = 30;
    return int(interval);
}
