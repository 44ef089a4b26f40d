// The display-control step: the interval follows the camera's rate and the display rate reached.
#include <gtest/gtest.h>

#include "QDisplayIntervalControl.h"

namespace {

TEST(DisplayInterval, CameraSlowerThanConfiguredRateSetsItsOwnInterval)
{
    QDisplayIntervalControl control;
    // At a camera rate of 25 the interval is 1000 / 25 = 40 ms, and the bias starts at 0 while the
    // display keeps up.
    EXPECT_EQ(control.Next(30, 25.0f, 25.0f, 0), 40);
    EXPECT_EQ(control.Bias(), 0);
    // With the display at 20 fps against the camera's 25, each call takes one more millisecond
    // off.
    EXPECT_EQ(control.Next(30, 25.0f, 20.0f, 0), 39) << "display behind: one ms less each second";
    EXPECT_EQ(control.Next(30, 25.0f, 20.0f, 0), 38);
    for (int i = 0; i < 100; ++i) control.Next(30, 25.0f, 20.0f, 0);
    EXPECT_EQ(control.Next(30, 25.0f, 20.0f, 0), 1) << "never below 1 ms";
}

TEST(DisplayInterval, DisplayAheadOfConfiguredRateWaitsLonger)
{
    QDisplayIntervalControl control;
    // The configured 60 gives 1000 / 60 ≈ 16.7, rounded to 17; a display at 70 fps then adds one
    // millisecond per call.
    EXPECT_EQ(control.Next(60, 100.0f, 70.0f, 0), 17);
    EXPECT_EQ(control.Next(60, 100.0f, 70.0f, 0), 18);
    for (int i = 0; i < 2000; ++i) control.Next(60, 100.0f, 70.0f, 0);
    EXPECT_EQ(control.Next(60, 100.0f, 70.0f, 0), 1000) << "never above 1000 ms";
}

TEST(DisplayInterval, NoFramesAndTriggerMode)
{
    QDisplayIntervalControl idle;
    // At a camera rate of 0 the first argument comes back unchanged, on every call.
    EXPECT_EQ(idle.Next(30, 0.0f, 0.0f, 0), 30);
    EXPECT_EQ(idle.Next(30, 0.0f, 0.0f, 0), 30);
    QDisplayIntervalControl triggered;
    EXPECT_EQ(triggered.Next(30, 2.0f, 2.0f, 1), 30) << "base 500 ms capped at 30 in trigger mode 1";
    EXPECT_EQ(triggered.Next(30, 2.0f, 2.0f, 0), 500);
}

}  // namespace
