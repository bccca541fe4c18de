// The window loop's pacing on a fake clock: the cadence holds at the target rate whatever the
// frames cost (a driver without vertical sync would otherwise draw as fast as it can), a stall
// does not bring a burst of frames, and paused time never reaches a frame.

#include "engine/render/FramePacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/render/FakePacingClock.h"

using Engine::FramePacer;
using Engine::RenderTesting::FakePacingClock;
using namespace std::chrono_literals;

TEST(FramePacer, FramesKeepTheTargetRateWhateverTheyCostAndHowLateSleepsWake) {
    struct Case {
        int Fps;
        double WorkSeconds;  // what each frame costs before the loop asks for the next
        std::chrono::microseconds Oversleep;
    };
    const Case cases[] = {
        {60, 0.0, 0us},  // nothing to do and no vertical sync: still 60 a second
        {60, 0.004, 300us}, {30, 0.020, 900us}, {144, 0.001, 50us}, {60, 0.016, 0us},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Fps) + " fps, " + std::to_string(c.WorkSeconds) + " s of work");
        FakePacingClock clock;
        clock.Oversleep = c.Oversleep;
        FramePacer pacer(clock);
        const double start = clock.Seconds();
        const double period = 1.0 / c.Fps;
        const int frames = 10 * c.Fps;
        double sum = 0.0;
        for (int i = 0; i < frames; ++i) {
            const double delta = pacer.WaitForNextFrame(c.Fps);
            sum += delta;
            ASSERT_NEAR(delta, period, 1e-3) << "frame " << i;
            clock.Advance(c.WorkSeconds);
        }
        const double elapsed = clock.Seconds() - c.WorkSeconds - start;
        EXPECT_NEAR(elapsed, 10.0, 2e-3) << "the cadence does not drift with late wake-ups";
        EXPECT_NEAR(sum, elapsed, 1e-6) << "the deltas add up to the time that passed";
    }
}

TEST(FramePacer, AStallStartsTheCadenceAfreshAndNoRateMeansNoWait) {
    FakePacingClock clock;
    FramePacer pacer(clock);
    const double period = 1.0 / 60;
    for (int i = 0; i < 5; ++i) pacer.WaitForNextFrame(60);
    clock.Advance(0.25);  // a stall of fifteen frames
    EXPECT_NEAR(pacer.WaitForNextFrame(60), 0.25, 1e-6) << "the late frame starts at once";
    std::vector<double> after;
    after.reserve(3);
    for (int i = 0; i < 3; ++i) after.push_back(pacer.WaitForNextFrame(60));
    for (double delta : after) EXPECT_NEAR(delta, period, 1e-6) << "no burst of frames to catch up";

    // Late by less than a frame: the next wait is shorter, so the average rate holds.
    clock.Advance(0.020);
    EXPECT_NEAR(pacer.WaitForNextFrame(60), 0.020, 1e-6) << "already due: no wait";
    EXPECT_NEAR(pacer.WaitForNextFrame(60), 2 * period - 0.020, 1e-6) << "back on the cadence";

    const int sleeps = clock.Sleeps;
    clock.Advance(0.003);
    EXPECT_NEAR(pacer.WaitForNextFrame(0), 0.003, 1e-6);
    EXPECT_NEAR(pacer.WaitForNextFrame(-1), 0.0, 1e-6);
    EXPECT_EQ(clock.Sleeps, sleeps) << "no target rate: no wait";
    EXPECT_NEAR(pacer.WaitForNextFrame(30), 1.0 / 30, 1e-6);
}

TEST(FramePacer, PausedTimeNeverReachesAFrame) {
    FakePacingClock clock;
    FramePacer pacer(clock);
    for (int i = 0; i < 3; ++i) pacer.WaitForNextFrame(60);
    clock.Advance(0.005);
    pacer.SetPaused(true);
    EXPECT_TRUE(pacer.Paused());
    const int sleeps = clock.Sleeps;
    EXPECT_EQ(pacer.WaitForNextFrame(60), 0.0) << "no frame time passes while paused";
    EXPECT_EQ(clock.Sleeps, sleeps) << "and nothing waits for one";
    clock.Advance(30.0);
    pacer.SetPaused(true);  // a repeated pause changes nothing
    clock.Advance(30.0);
    pacer.SetPaused(false);
    EXPECT_FALSE(pacer.Paused());
    EXPECT_NEAR(pacer.WaitForNextFrame(60), 1.0 / 60, 1e-6) << "the first frame after: one frame's time";
    EXPECT_NEAR(pacer.WaitForNextFrame(60), 1.0 / 60, 1e-6);
}
