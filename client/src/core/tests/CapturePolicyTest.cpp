// When continuous capture saves and when it ends, on a clock the test drives.
#include <gtest/gtest.h>

#include <vector>

#include "QCapturePolicy.h"

namespace {

// Frames arriving at the given times (ms); the times at which frames were saved, and the time
// at which the run ended (-1 when it did not).
struct CaptureRun {
    // Times at which Due said yes; Drive calls Saved for each one, as though every write
    // succeeded.
    std::vector<qint64> saved;
    qint64 endedAt = -1;
};

// Each frame time is first offered to Due, then checked with Finished, and the loop stops at the
// first time Finished holds, so no later frame is offered. Because Finished comes after Saved, the
// last counted image ends the run on its own frame.
CaptureRun Drive(QCapturePolicy& policy, const QCapturePolicy::Settings& s, const std::vector<qint64>& times)
{
    CaptureRun run;
    for (qint64 t : times) {
        if (policy.Due(s, t)) {
            run.saved.push_back(t);
            policy.Saved(s);
        }
        if (policy.Finished(s, t)) {
            run.endedAt = t;
            break;
        }
    }
    return run;
}

// Includes `until` itself: EveryMs(250, 20000) yields 0, 250, …, 20000, which is 81 times.
std::vector<qint64> EveryMs(qint64 step, qint64 until)
{
    std::vector<qint64> times;
    for (qint64 t = 0; t <= until; t += step) times.push_back(t);
    return times;
}

TEST(CapturePolicy, EveryThirdFrameStopsAfterTwoImages)
{
    QCapturePolicy policy;
    QCapturePolicy::Settings s;
    s.mode = 0;
    s.spanFrames = 3;
    s.stopAfterFrames = true;
    s.stopFrames = 2;
    // Frames 3 and 6 are due; the second Saved reaches stopFrames 2, so Finished is true at 6 and
    // frames 7 to 9 are never offered.
    const CaptureRun run = Drive(policy, s, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(run.saved, (std::vector<qint64>{3, 6}));
    EXPECT_EQ(run.endedAt, 6);
}

TEST(CapturePolicy, AFailedSaveIsNotCountedAsACapturedImage)
{
    QCapturePolicy policy;
    QCapturePolicy::Settings s;
    s.mode = 0;
    s.spanFrames = 1;
    s.stopAfterFrames = true;
    s.stopFrames = 2;
    // Due alone counts nothing toward stopFrames; only Saved does, so three due frames are needed
    // for two images here.
    EXPECT_TRUE(policy.Due(s, 1));  // this save fails: Saved is not called
    EXPECT_FALSE(policy.Finished(s, 1));
    EXPECT_TRUE(policy.Due(s, 2));
    policy.Saved(s);
    EXPECT_FALSE(policy.Finished(s, 2)) << "one image written, not two";
    EXPECT_TRUE(policy.Due(s, 3));
    policy.Saved(s);
    EXPECT_TRUE(policy.Finished(s, 3));
}

TEST(CapturePolicy, TimeSpanSavesFirstFrameThenTwoSpansLaterAndStopsAfterHalfASpanMore)
{
    QCapturePolicy policy;
    QCapturePolicy::Settings s;
    s.mode = 1;
    s.spanMs = 2000;
    s.stopAfterTime = true;
    s.stopMs = 10000;
    const CaptureRun run = Drive(policy, s, EveryMs(250, 20000));
    EXPECT_EQ(run.saved, (std::vector<qint64>{0, 4000, 6000, 8000, 10000}));
    EXPECT_EQ(run.endedAt, 11250) << "the first frame after 11 s";
}

TEST(CapturePolicy, ZeroSpanSavesEveryFrameAndResetStartsAfresh)
{
    QCapturePolicy policy;
    QCapturePolicy::Settings s;
    s.mode = 1;
    s.spanMs = QCapturePolicy::UnitMs(0) * 5;
    EXPECT_EQ(Drive(policy, s, {0, 1, 2, 3}).saved.size(), 4u);

    s.spanMs = 1000;
    // After Reset, 50000 is treated as a first frame and saved, while 50100 falls inside the 1000
    // ms span.
    policy.Reset();
    EXPECT_EQ(Drive(policy, s, {50000, 50100}).saved, (std::vector<qint64>{50000}));
    // NextImageIndex starts at 1 even though Saved was already called once, so saving does not
    // advance it.
    EXPECT_EQ(policy.NextImageIndex(), 1);
    EXPECT_EQ(policy.NextImageIndex(), 2);
    policy.Reset();
    EXPECT_EQ(policy.NextImageIndex(), 1) << "file numbers start again at 1";
}

TEST(CapturePolicy, SpanBelowOneSavesEveryFrame)
{
    QCapturePolicy policy;
    QCapturePolicy::Settings s;
    s.mode = 0;
    // A span of 0 frames behaves like a span of 1.
    s.spanFrames = 0;
    EXPECT_EQ(Drive(policy, s, {1, 2, 3}).saved.size(), 3u);
}

TEST(CapturePolicy, Units)
{
    EXPECT_EQ(QCapturePolicy::UnitMs(1), 1000);
    EXPECT_EQ(QCapturePolicy::UnitMs(2), 60000);
    EXPECT_EQ(QCapturePolicy::UnitMs(3), 3600000);
    // A unit code outside 1 to 3 gives 0 ms.
    EXPECT_EQ(QCapturePolicy::UnitMs(4), 0);
}

}  // namespace
