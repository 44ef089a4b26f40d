// When continuous capture saves a frame and when it ends: every N-th frame, or the first frame
// and then one per time span (the second save two spans after the start), optionally stopping
// after a number of images or a span of time. Times are milliseconds of one clock.
#ifndef QCAPTUREPOLICY_H
#define QCAPTUREPOLICY_H

#include <QtGlobal>

class QCapturePolicy
{
public:
    struct Settings
    {
        int mode = 0;  // 0 by frames, 1 by time
        int spanFrames = 1;
        bool stopAfterFrames = false;
        int stopFrames = 1000;
        qint64 spanMs = 1000;
        bool stopAfterTime = false;
        qint64 stopMs = 0;
    };
    // 1 second, 2 minute, 3 hour; any other unit counts as 0 ms.
    static qint64 UnitMs(int unit);
    // The capture settings as the options store them.
    static Settings FromConfig();

    // A new capture run.
    void Reset();
    // Counts the frame; true when it is to be saved.
    bool Due(const Settings& settings, qint64 nowMs);
    // After a successful save of a due frame.
    void Saved(const Settings& settings);
    // The run is over after this frame.
    bool Finished(const Settings& settings, qint64 nowMs) const;
    // The running number of the next file name (1, 2, ...).
    int NextImageIndex() { return ++m_nImageCounter; }

private:
    int m_nFrameCounter = 0;
    int m_nImageCounter = 0;
    int m_nSavedImages = 0;
    bool m_bFirstSave = true;
    qint64 m_nStartMs = 0;
    qint64 m_nReferenceMs = 0;
};

#endif
