/*
 * Feeds a hand-made set of frame times, given in seconds, to the statistics and checks the
 * millisecond figures they report, before the first frame and after a hundred.
 */
#include "app/FrameStats.h"

#include <gtest/gtest.h>

using App::FrameStats;

TEST(FrameStats, PercentilesComeFromTheFramesAndTheSlowestIsExact) {
    FrameStats stats;
    EXPECT_EQ(stats.Line(), "frame_stats frames=0 mean_ms=0.000 p50_ms=0.000 p99_ms=0.000 max_ms=0.000");
    // 98 frames of 1 ms, one of 20 ms, one of 3 s (past the last bucket).
    for (int i = 0; i < 98; ++i) stats.Record(0.001);
    stats.Record(0.020);
    stats.Record(3.0);
    EXPECT_EQ(stats.Frames(), 100u);
    EXPECT_NEAR(stats.PercentileMs(0.5), 1.0, FrameStats::BucketMs + 1e-9);
    // Sorted, the 99th of 100 frames is the 20 ms one, so the 3 s frame must not show.
    EXPECT_NEAR(stats.PercentileMs(0.99), 20.0, FrameStats::BucketMs + 1e-9);
    EXPECT_DOUBLE_EQ(stats.PercentileMs(1.0), 3000.0) << "the slowest frame, not the last bucket's edge";
    EXPECT_DOUBLE_EQ(stats.MaxMs(), 3000.0);
    EXPECT_NEAR(stats.MeanMs(), (98.0 + 20.0 + 3000.0) / 100.0, 1e-9);
}
