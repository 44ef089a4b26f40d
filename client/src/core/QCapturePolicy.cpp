/*
 * Decides frame by frame whether continuous capture saves the current frame and whether the run is
 * over, using settings read from the local configuration. Per run the caller resets once. Then,
 * for each frame, it asks Due, calls Saved after a successful write and asks Finished. The
 * counters and times persist between those calls.
 */
#include "QCapturePolicy.h"

#include "QLocalCfg.h"

qint64 QCapturePolicy::UnitMs(int unit)
{
    switch (unit) {
    case 1: return 1000;
    case 2: return 60000;
    case 3: return 3600000;
    default: return 0;
    }
}

QCapturePolicy::Settings QCapturePolicy::FromConfig()
{
    Settings s;
    QLocalCfg* cfg = QLocalCfg::Instance();
    // Without a configuration store the defaults stand: saving by frames, every frame, with no
    // stop.
    if (!cfg) return s;
    s.mode = cfg->GetImgSaveMode();
    s.spanFrames = cfg->GetImgSaveSpanFrames();
    s.stopAfterFrames = cfg->GetCheckImgSaveFixedFrames();
    s.stopFrames = cfg->GetImgSaveFixedFramesNum();
    s.spanMs = qint64(cfg->GetImgSaveSpanTime()) * UnitMs(cfg->GetImgSaveSpanTimeUnit());
    s.stopAfterTime = cfg->GetCheckImgSaveFixedTimes();
    s.stopMs = qint64(cfg->GetImgSaveFixedTimeNum()) * UnitMs(cfg->GetImgSaveFixedTimeUnit());
    return s;
}

void QCapturePolicy::Reset()
{
    m_nFrameCounter = 0;
    m_nImageCounter = 0;
    m_nSavedImages = 0;
    m_bFirstSave = true;
    m_nStartMs = 0;
    m_nReferenceMs = 0;
}

bool QCapturePolicy::Due(const Settings& s, qint64 nowMs)
{
    if (s.mode == 0) {
        // A span below 1 (no page offers one) saves every frame.
        const int span = s.spanFrames < 1 ? 1 : s.spanFrames;
        ++m_nFrameCounter;
        // With span 3 the counter reaches 3, 6 and 9 on the frames that are saved.
        return m_nFrameCounter % span == 0;
    }
    if (m_nFrameCounter == 0) {
        m_nStartMs = m_nReferenceMs = nowMs;
        ++m_nFrameCounter;
    }
    // Saved moves the reference by whole spans, not to the save time. After a stall, consecutive
    // frames are therefore saved until the reference catches up.
    return m_bFirstSave || nowMs >= m_nReferenceMs + s.spanMs;
}

void QCapturePolicy::Saved(const Settings& s)
{
    ++m_nSavedImages;
    if (s.mode == 0) return;
    m_bFirstSave = false;
    m_nReferenceMs += s.spanMs;
    ++m_nFrameCounter;
}

bool QCapturePolicy::Finished(const Settings& s, qint64 nowMs) const
{
    // Images actually written count, so a failed save is not taken for a captured image.
    if (s.mode == 0) return s.stopAfterFrames && m_nSavedImages >= s.stopFrames;
    // This gives half a span of slack: stopMs 10000 and spanMs 1000 end the run once more than
    // 10500 ms have passed since the first frame.
    return s.stopAfterTime && nowMs - m_nStartMs > s.stopMs + s.spanMs / 2;
}
