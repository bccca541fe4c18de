// The hit-stop: game time nearly stands still for a stretch of real time, begun from a fixed
// step, and costs the same game time, with the fixed steps falling at the same real times, at
// any frame rate; it leaves the time scale and the clocks alone and composes with both.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/clock/GlobalClock.h"
#include "engine/clock/Timeline.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using namespace Engine;

namespace {
constexpr float StopSeconds = 0.07f;
constexpr float StopScale = 0.05f;

// Counts fixed steps, asks for a hit-stop in step `stopAt` (as a sword contact would), and
// advances a timeline of the "Root" clock as an animator does (the step times its scale).
class StepCounter : public FrameSystem {
public:
    explicit StepCounter(int stopAt) : _stopAt(stopAt) {}
    int Steps = 0;
    double ClockTime = 0.0;

    void FixedStep(float fixedDeltaTime) override {
        ++Steps;
        ClockTime += _timeline.DeltaTime(fixedDeltaTime);
        if (Steps == _stopAt) Time::HitStop(StopSeconds, StopScale);
    }

private:
    int _stopAt;
    Clock::Timeline _timeline;
};

struct Sample {
    double GameTime;
    int Steps;
};

// Game time and fixed steps at every 1/6 s of real time (a multiple of each frame step below)
// up to one second, with the stop asked for in step 25.
std::vector<Sample> RunOneSecond(int fps, float timeScale = 1.0f, float rootScale = 1.0f) {
    Runtime runtime;
    Time::SetTimeScale(timeScale);
    Clock::RootClock().SetLocalTimeScale(rootScale);
    StepCounter counter(25);
    runtime.AddSystem(counter);
    std::vector<Sample> samples;
    const int framesPerSample = fps / 6;
    for (int sample = 1; sample <= 6; ++sample) {
        runtime.RunFrames(framesPerSample, 1.0f / static_cast<float>(fps));
        samples.push_back({Time::GameTime(), counter.Steps});
    }
    EXPECT_NEAR(Time::RealTime(), 1.0, 1e-5);
    EXPECT_FLOAT_EQ(Time::TimeScale(), timeScale) << "the stop leaves the time scale alone";
    EXPECT_FLOAT_EQ(Clock::RootClock().LocalTimeScale(), rootScale) << "and the clocks";
    EXPECT_EQ(Time::HitStopLeft(), 0.0);
    // The clock advanced by the fixed steps that ran, each slowed by the clock's own scale.
    EXPECT_NEAR(counter.ClockTime, counter.Steps * (1.0 / 60.0) * rootScale, 1e-5);
    return samples;
}
}  // namespace

TEST(HitStop, CostsTheSameGameTimeAndStepsFallAtTheSameRealTimesAtAnyFrameRate) {
    const std::vector<Sample> reference = RunOneSecond(60);
    // Without the stop one second of real time is one of game time; the stop takes
    // 70 ms x (1 - 0.05) of it.
    EXPECT_NEAR(reference.back().GameTime, 1.0 - StopSeconds * (1.0 - StopScale), 1e-5);
    EXPECT_NEAR(reference[1].GameTime, 1.0 / 3.0, 1e-5) << "before the stop (step 25 ends at 0.417 s)";
    for (int fps : {30, 144}) {
        SCOPED_TRACE("fps " + std::to_string(fps));
        const std::vector<Sample> samples = RunOneSecond(fps);
        ASSERT_EQ(samples.size(), reference.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            EXPECT_NEAR(samples[i].GameTime, reference[i].GameTime, 1e-5) << "at " << (i + 1) << "/6 s";
            EXPECT_EQ(samples[i].Steps, reference[i].Steps) << "at " << (i + 1) << "/6 s";
        }
    }
}

TEST(HitStop, ComposesWithTheTimeScaleAndWithASlowedClock) {
    struct Case {
        float TimeScale;
        float RootScale;
    };
    for (const Case& c : {Case{1.0f, 1.0f}, Case{0.5f, 1.0f}, Case{1.0f, 0.15f}, Case{0.5f, 0.15f}}) {
        SCOPED_TRACE("time scale " + std::to_string(c.TimeScale) + ", Root " + std::to_string(c.RootScale));
        for (int fps : {30, 60, 144}) {
            SCOPED_TRACE("fps " + std::to_string(fps));
            const std::vector<Sample> samples = RunOneSecond(fps, c.TimeScale, c.RootScale);
            // The stop slows game time by its own factor on top of the time scale; a clock's
            // scale applies on top of both (checked inside RunOneSecond).
            EXPECT_NEAR(samples.back().GameTime, c.TimeScale * (1.0 - StopSeconds * (1.0 - StopScale)), 1e-5);
        }
    }
}

TEST(HitStop, AskedForOutsideAFixedStepItBeginsWithTheNextFrameAndAnOverlapEndsAtTheLaterEnd) {
    Runtime runtime;
    runtime.RunFrames(6, 1.0f / 60.0f);
    Time::HitStop(0.05f, 0.0f);
    Time::HitStop(0.02f, 0.5f);  // inside the first: the later end (0.05 s) and the lower scale (0)
    EXPECT_DOUBLE_EQ(Time::HitStopLeft(), 0.05f);
    const double before = Time::GameTime();
    runtime.RunFrames(3, 1.0f / 60.0f);  // 0.05 s of real time, all of it stopped
    EXPECT_NEAR(Time::GameTime(), before, 1e-6);
    runtime.RunFrames(1, 1.0f / 60.0f);
    EXPECT_NEAR(Time::GameTime(), before + 1.0 / 60.0, 1e-6);
    for (float bad : {-1.0f, 0.0f, std::nanf("")}) Time::HitStop(bad, 0.0f);
    Time::HitStop(0.05f, 1.0f);  // a scale of 1 stops nothing
    EXPECT_EQ(Time::HitStopLeft(), 0.0);
}
