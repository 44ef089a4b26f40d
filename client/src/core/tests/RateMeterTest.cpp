// The acquisition and display rates: frames counted over the time measured for the same interval.
#include <gtest/gtest.h>

#include <cmath>

#include "QRateMeter.h"

namespace {

// Looks at every event of a steady stream (and, when asked, at a second look between two
// events, as a thread that also wakes without a frame would), for the given seconds.
float SteadyRate(double fps, double seconds, bool extraLooks, double jitterMs = 0)
{
    QRateMeter meter;
    const double period = 1000.0 / fps;
    long long count = 0;
    for (double t = 0; t < seconds * 1000.0; t += period) {
        // Alternating early and late arrivals around the nominal time.
        const double at = t + ((count & 1) ? jitterMs : -jitterMs);
        meter.Look(++count, at);
        if (extraLooks) meter.Look(count, at + period / 2);
    }
    return meter.Rate();
}

TEST(RateMeter, SteadyStreamsReadTheirOwnRate)
{
    struct Case {
        double fps;
        bool extraLooks;
        double jitterMs;
    };
    const Case cases[] = {{25, false, 0}, {25, true, 0}, {25, false, 3}, {30, false, 0},  {30, true, 2},
                          {7.5, false, 0}, {100, true, 0}, {190, false, 0}, {1, false, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(SteadyRate(c.fps, 6.0, c.extraLooks, c.jitterMs), c.fps, 0.2)
            << c.fps << " fps, extra looks " << c.extraLooks << ", jitter " << c.jitterMs;
}

TEST(RateMeter, NoRateBeforeASecondAndZeroOnceEventsStop)
{
    QRateMeter meter;
    EXPECT_FALSE(meter.Look(0, 0));
    EXPECT_FALSE(meter.Look(10, 999));
    EXPECT_EQ(meter.Rate(), 0.0f) << "no rate before a whole second";
    EXPECT_TRUE(meter.Look(20, 1000));
    EXPECT_FLOAT_EQ(meter.Rate(), 20.0f);
    EXPECT_FALSE(meter.Look(20, 1500));
    EXPECT_FALSE(meter.Look(20, 1999)) << "no event for less than a second";
    EXPECT_TRUE(meter.Look(20, 2000));
    EXPECT_FLOAT_EQ(meter.Rate(), 0.0f) << "a stream that stopped reads 0";
}

TEST(RateMeter, AClearedCountStartsANewInterval)
{
    QRateMeter meter;
    meter.Look(0, 0);
    meter.Look(500, 1000);
    EXPECT_FLOAT_EQ(meter.Rate(), 500.0f);
    EXPECT_FALSE(meter.Look(3, 1100)) << "the count was cleared: never a negative rate";
    EXPECT_TRUE(meter.Look(13, 2100));
    EXPECT_FLOAT_EQ(meter.Rate(), 10.0f);
    meter.Reset();
    EXPECT_EQ(meter.Rate(), 0.0f);
}

}  // namespace
