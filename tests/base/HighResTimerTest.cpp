/*
 * Checks that elapsed time never runs backwards and stands still after a stop, and that the
 * profiler reports in a fixed format.
 */
#include "base/HighResTimer.h"

#include "base/SectionProfiler.h"

#include <gtest/gtest.h>

TEST(HighResTimerTest, StopFreezesTheElapsedTime) {
    HighResTimer timer;
    EXPECT_EQ(timer.GetElapsedMs(), 0.0);
    timer.Start();
    const double first = timer.GetElapsedMs();
    const double second = timer.GetElapsedMs();
    // Two readings may fall on the same clock tick, so equal values have to pass.
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second, first);
    timer.Stop();
    const double frozen = timer.GetElapsedMs();
    EXPECT_GE(frozen, second);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(timer.GetElapsedMs(), frozen);
}

TEST(HighResTimerTest, ProfilerStartStopReport) {
    SectionProfiler profiler;
    EXPECT_FALSE(profiler.IsActive());
    EXPECT_EQ(profiler.Report(), "Total Time: 0.00\n");
    profiler.Start();
    EXPECT_TRUE(profiler.IsActive());
    profiler.Stop();
    EXPECT_FALSE(profiler.IsActive());
    // The measured time differs between runs, so only the form of the report is matched.
    EXPECT_TRUE(testing::internal::RE::PartialMatch(profiler.Report(), "^Total Time: [0-9]+\\.[0-9][0-9]\n$"))
        << profiler.Report();
    EXPECT_GT(CalibrateCpuClock(), 0);
}
