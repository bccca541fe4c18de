/*
 * Checks how time scales combine: a global clock multiplies its own scale with those of its
 * parents up to "Root", and a timeline multiplies its local scale with that of the global clock it
 * names. The clocks belong to a runtime, and lookups go to the newest one alive, so several tests
 * open a second runtime in an inner scope and check that the first one's clocks return when it
 * ends. Bad scales and missing clocks must leave a usable value and a warning, which the tests
 * read through a log capture that has to be alive before the call.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/clock/GlobalClock.h"
#include "engine/clock/Timeline.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

using namespace Engine::Clock;
using Engine::LogCapture;
using Engine::LogSeverity;

namespace {
// One fixture under two alias names, so the clock and timeline tests are reported as separate
// suites.
class ClockTest : public ::testing::Test {
protected:
    Engine::Runtime runtime;  // owns the clocks
};
using GlobalClockTest = ClockTest;
using TimelineTest = ClockTest;
}  // namespace

TEST_F(GlobalClockTest, ScalesMultiplyDownTheChainAndEachRuntimeHasItsOwnClocks) {
    ASSERT_EQ(FindGlobalClock("Root"), &RootClock());
    GlobalClock& world = AddGlobalClock("World");
    GlobalClock& enemies = AddGlobalClock("Enemies", "World");
    EXPECT_EQ(&AddGlobalClock("Enemies"), &enemies);  // adding again returns the same clock
    EXPECT_EQ(enemies.Parent(), &world);

    RootClock().SetLocalTimeScale(0.5f);
    world.SetLocalTimeScale(0.5f);
    enemies.SetLocalTimeScale(2.0f);
    // 0.5 (Root) x 0.5 (World) x 2.0 (Enemies) = 0.5; World itself is at 0.5 x 0.5 = 0.25.
    EXPECT_FLOAT_EQ(enemies.TimeScale(), 0.5f);
    EXPECT_FLOAT_EQ(world.TimeScale(), 0.25f);
    EXPECT_FLOAT_EQ(RootClock().TimeScale(), 0.5f);

    {
        Engine::Runtime other;  // the newest runtime is current: only its "Root", at normal speed
        EXPECT_EQ(FindGlobalClock("World"), nullptr);
        EXPECT_EQ(FindGlobalClock("Enemies"), nullptr);
        EXPECT_FLOAT_EQ(RootClock().TimeScale(), 1.0f);
        // Reaches the outer registry through its own context, since RootClock() now answers for
        // `other`.
        EXPECT_NE(&RootClock(), &runtime.Context().Services.Get<ClockRegistry>().Root());
    }
    EXPECT_EQ(FindGlobalClock("Enemies"), &enemies);
    EXPECT_FLOAT_EQ(enemies.TimeScale(), 0.5f);
}

TEST_F(GlobalClockTest, MissingParentFallsBackToRootWithWarning) {
    LogCapture log;
    // The clock is still created and usable; only its parent is replaced.
    GlobalClock& orphan = AddGlobalClock("Orphan", "Nowhere");
    EXPECT_EQ(orphan.Parent(), &RootClock());
    EXPECT_TRUE(log.Contains(LogSeverity::Warning,
                             "Global clock 'Orphan': parent clock 'Nowhere' does not exist; it runs under \"Root\". "
                             "Add the parent clock first."));
}

TEST_F(GlobalClockTest, RefusesNegativeAndNonFiniteScales) {
    const float refused[] = {-0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    RootClock().SetLocalTimeScale(0.25f);
    Timeline timeline;
    timeline.SetLocalTimeScale(0.5f);
    // Both scales were set to other values than 1 beforehand, so a refused value that reset the
    // scale to 1 would show. The two warnings are one from the clock and one from the timeline.
    for (float scale : refused) {
        LogCapture log;
        RootClock().SetLocalTimeScale(scale);
        timeline.SetLocalTimeScale(scale);
        EXPECT_FLOAT_EQ(RootClock().LocalTimeScale(), 0.25f) << scale;
        EXPECT_FLOAT_EQ(timeline.LocalTimeScale(), 0.5f) << scale;
        EXPECT_EQ(log.Count(LogSeverity::Warning), 2u) << scale;
    }
    RootClock().SetLocalTimeScale(0.0f);  // frozen is allowed
    EXPECT_FLOAT_EQ(timeline.DeltaTime(0.016f), 0.0f);
}

TEST_F(TimelineTest, DeltaTimeFollowsLocalAndRootScalesAndRecoversAtOne) {
    Timeline fighter;  // under "Root"
    EXPECT_FLOAT_EQ(fighter.DeltaTime(0.02f), 0.02f);

    // Slow motion as a duel applies it: the world slowed, the attacker's own clock slowed further.
    RootClock().SetLocalTimeScale(0.1f);
    fighter.SetLocalTimeScale(0.5f);
    // 0.1 x 0.5 = 0.05, and a step of 0.02 s becomes 0.001 s.
    EXPECT_FLOAT_EQ(fighter.TimeScale(), 0.05f);
    EXPECT_FLOAT_EQ(fighter.DeltaTime(0.02f), 0.001f);

    RootClock().SetLocalTimeScale(1.0f);
    fighter.SetLocalTimeScale(1.0f);
    EXPECT_FLOAT_EQ(fighter.DeltaTime(0.02f), 0.02f);
}

TEST_F(TimelineTest, FollowsItsNamedClockOfTheCurrentRuntimeAndWarnsOnceWhileMissing) {
    LogCapture log;
    Timeline timeline("Enemies");
    timeline.SetLocalTimeScale(0.5f);
    // Read twice on purpose: each read meets the missing clock, but only the first may warn.
    // Without a clock the local 0.5 stands alone.
    EXPECT_FLOAT_EQ(timeline.TimeScale(), 0.5f);
    EXPECT_FLOAT_EQ(timeline.TimeScale(), 0.5f);
    EXPECT_EQ(log.Count(LogSeverity::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogSeverity::Warning,
                             "Timeline: global clock 'Enemies' does not exist; the timeline runs on its local time "
                             "scale only. Add the clock with AddGlobalClock or use \"Root\"."));

    AddGlobalClock("Enemies").SetLocalTimeScale(0.5f);  // added later: picked up
    EXPECT_FLOAT_EQ(timeline.TimeScale(), 0.25f);
    EXPECT_EQ(timeline.ParentClock(), FindGlobalClock("Enemies"));

    {
        // Another runtime's clocks: the cached clock is not used while they are current, and the
        // one found there is not used once that runtime is gone.
        Engine::Runtime other;
        EXPECT_EQ(timeline.ParentClock(), nullptr);
        EXPECT_FLOAT_EQ(timeline.TimeScale(), 0.5f);
        AddGlobalClock("Enemies").SetLocalTimeScale(0.2f);
        // Local 0.5 x 0.2 from the clock of `other`. After the scope the result must be 0.5 x 0.5
        // = 0.25 again, from the first runtime's clock.
        EXPECT_FLOAT_EQ(timeline.TimeScale(), 0.1f);
    }
    EXPECT_FLOAT_EQ(timeline.TimeScale(), 0.25f);

    timeline.SetGlobalClockName("Root");
    RootClock().SetLocalTimeScale(0.5f);
    // Local 0.5 x Root 0.5 = 0.25. A timeline still following "Enemies" would give 0.125, as that
    // clock is itself slowed by Root.
    EXPECT_FLOAT_EQ(timeline.TimeScale(), 0.25f);
}
