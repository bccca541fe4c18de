/*
 * Checks when the scheduler resumes a coroutine, and what ends one. The small routines write into
 * a journal, a counter or a time that the test owns; a test starts them through
 * Runtime::Routines(), runs frames by hand and compares the record with the order it expects.
 * Start runs a routine up to its first yield before it returns, so that first step is on record
 * before a frame has run. The routines keep references to those records across their waits, so the
 * records must outlive the frames that resume them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/WallClock.h"

using namespace Engine;

namespace {
// The float nearest 1/60 lies a little above it, so sixty frames add up to just over one second.
// The excess, about 5e-8, stays well within the 1e-6 the timing tests allow.
constexpr float Dt = 1.0f / 60.0f;

Routine Steps(std::vector<std::string>& journal) {
    journal.push_back("step0");
    co_yield Wait::NextFrame();
    journal.push_back("step1");
    co_yield Wait::EndOfFrame();
    journal.push_back("step2");
}

Routine Inner(std::vector<std::string>& journal) {
    journal.push_back("inner");
    co_yield Wait::NextFrame();
    journal.push_back("inner-done");
}

// The yield hands Inner to the scheduler and suspends Outer until Inner has ended, so "outer-done"
// can't come before "inner-done".
Routine Outer(std::vector<std::string>& journal) {
    journal.push_back("outer");
    co_yield Inner(journal);
    journal.push_back("outer-done");
}

// wokeAt is written only after the wait. Callers set it to -1 first, so a negative value means the
// routine is still asleep.
Routine Sleep(float seconds, bool real, double& wokeAt) {
    co_yield real ? Wait::RealSeconds(seconds) : Wait::Seconds(seconds);
    wokeAt = real ? Time::RealTime() : Time::GameTime();
}

Routine SleepOnWall(float seconds, double& wokeAt) {
    co_yield Wait::WallSeconds(seconds);
    wokeAt = WallClock::Now();
}

// Yields once before it throws, so the failure arises in a later Frame and not inside Start.
Routine Throws() {
    co_yield Wait::NextFrame();
    throw std::runtime_error("boom");
}

// Waits on `inner`; catches its failure when `catches`, and notes what happened.
Routine Waits(Routine inner, bool catches, std::vector<std::string>& journal, std::string name) {
    // inner and name are taken by value and so live in the coroutine's own frame across the waits.
    // The journal is a reference and stays the caller's.
    if (catches) {
        try {
            co_yield std::move(inner);
        } catch (const std::exception& e) {
            journal.push_back(name + " caught " + e.what());
        }
    } else {
        co_yield std::move(inner);
    }
    // Reached when inner ended normally or its failure was caught above. An uncaught failure
    // leaves the routine at the yield, and neither of the two lines below is written.
    journal.push_back(name + " went on");
    co_yield Wait::NextFrame();
    journal.push_back(name + " done");
}

// self is a reference, so each pass reads the handle as it is at that moment; during the first
// pass the caller has not yet assigned it.
Routine StopsItself(RoutineScheduler& scheduler, RoutineHandle& self, int& steps) {
    for (;;) {
        ++steps;
        scheduler.Stop(self);
        co_yield Wait::NextFrame();
    }
}
}  // namespace

TEST(RoutineScheduler, RunsToFirstYieldAtOnceThenFrameByFrame) {
    Runtime runtime;
    std::vector<std::string> journal;
    auto handle = runtime.Routines().Start(Steps(journal));
    EXPECT_EQ(journal, std::vector<std::string>{"step0"});
    runtime.Frame(Dt);
    EXPECT_EQ(journal, (std::vector<std::string>{"step0", "step1", "step2"}))
        << "end-of-frame resumes in the same frame";
    EXPECT_FALSE(runtime.Routines().IsRunning(handle));
}

TEST(RoutineScheduler, NestedRoutineRunsToItsEndBeforeTheParentResumes) {
    Runtime runtime;
    std::vector<std::string> journal;
    runtime.Routines().Start(Outer(journal));
    EXPECT_EQ(journal, (std::vector<std::string>{"outer", "inner"}));
    runtime.Frame(Dt);
    EXPECT_EQ(journal, (std::vector<std::string>{"outer", "inner", "inner-done", "outer-done"}));
}

TEST(RoutineScheduler, TimedWaitsFollowGameOrRealTime) {
    Runtime runtime;
    double gameWoke = -1, realWoke = -1;
    runtime.Routines().Start(Sleep(1.0f, false, gameWoke));
    runtime.Routines().Start(Sleep(1.0f, true, realWoke));
    // At half speed the first 60 frames are 1 s of real time but 0.5 s of game time, so only the
    // real wait is over. Another 60 frames bring game time to 1 s.
    Time::SetTimeScale(0.5f);
    runtime.RunFrames(60, Dt);
    EXPECT_NEAR(realWoke, 1.0, 1e-6);
    EXPECT_LT(gameWoke, 0.0);
    runtime.RunFrames(60, Dt);
    EXPECT_NEAR(gameWoke, 1.0, 1e-6);
}

TEST(RoutineScheduler, ZeroWaitStillResumesNextFrame) {
    Runtime runtime;
    double woke = -1;
    runtime.Routines().Start(Sleep(0.0f, false, woke));
    EXPECT_LT(woke, 0.0);
    runtime.Frame(Dt);
    EXPECT_GE(woke, 0.0);
}

TEST(RoutineScheduler, PredicateIsTestedOncePerFrameFromTheNextFrame) {
    Runtime runtime;
    int tests = 0;
    bool done = false;
    auto routine = [](int& t, bool& d) -> Routine {
        // Counts its own calls and turns true on the third: none inside Start, two after two
        // frames, and the third frame ends the wait.
        co_yield Wait::Until([&t] { return ++t >= 3; });
        d = true;
    };
    runtime.Routines().Start(routine(tests, done));
    EXPECT_EQ(tests, 0);
    runtime.RunFrames(2, Dt);
    EXPECT_EQ(tests, 2);
    EXPECT_FALSE(done);
    runtime.Frame(Dt);
    EXPECT_TRUE(done);
}

TEST(RoutineScheduler, StopFromInsideAndFailuresEndTheRoutine) {
    Runtime runtime;
    LogCapture log;
    int steps = 0;
    RoutineHandle self;
    self = runtime.Routines().Start(StopsItself(runtime.Routines(), self, steps));
    // The first step ran inside Start, before `self` was assigned; stop it now instead.
    runtime.Routines().Stop(self);
    runtime.RunFrames(2, Dt);
    EXPECT_EQ(steps, 1);

    auto failing = runtime.Routines().Start(Throws());
    runtime.Frame(Dt);
    EXPECT_FALSE(runtime.Routines().IsRunning(failing));
    // Asserted, not just expected, because the next line reads entry 0.
    ASSERT_EQ(log.Count(LogSeverity::Exception), 1u);
    EXPECT_NE(log.Texts(LogSeverity::Exception)[0].find("boom"), std::string::npos);
    EXPECT_EQ(runtime.Routines().RunningCount(), 0u);
}

TEST(RoutineScheduler, AStaleHandleLeavesTheRoutineThatReusedItsSlotAlone) {
    Runtime runtime;
    RoutineScheduler& routines = runtime.Routines();
    EXPECT_TRUE(RoutineHandle{}.IsNone());
    EXPECT_FALSE(routines.IsRunning(RoutineHandle{}));
    std::vector<std::string> journal;
    auto forever = [](std::vector<std::string>& j) -> Routine {
        for (;;) {
            j.push_back("tick");
            co_yield Wait::NextFrame();
        }
    };
    // Runs one tick inside Start. The second routine does the same, and the frame at the end adds
    // one more, which makes the three entries expected below.
    const RoutineHandle first = routines.Start(forever(journal));
    routines.Stop(first);
    const RoutineHandle second = routines.Start(forever(journal));
    EXPECT_EQ(second.Index, first.Index) << "the freed slot is reused";
    EXPECT_NE(second, first);
    EXPECT_FALSE(routines.IsRunning(first));
    // Stopping through the old handle must do nothing: it has the same index as the live routine
    // but does not compare equal to its handle.
    routines.Stop(first);
    EXPECT_TRUE(routines.IsRunning(second));
    runtime.Frame(Dt);
    EXPECT_EQ(journal.size(), 3u) << "one tick of the first, two of the second";
    EXPECT_EQ(routines.RunningCount(), 1u);
}

TEST(RoutineScheduler, ARoutineMayStartManyOthersDuringItsStep) {
    Runtime runtime;
    std::vector<std::string> journal;
    auto spawner = [](RoutineScheduler& scheduler, std::vector<std::string>& j) -> Routine {
        co_yield Wait::NextFrame();
        for (int i = 0; i < 64; ++i) scheduler.Start(Steps(j));  // grows the task list under this step
        j.push_back("spawner-done");
    };
    runtime.Routines().Start(spawner(runtime.Routines(), journal));
    runtime.Frame(Dt);
    EXPECT_EQ(journal.back(), "spawner-done");
    // The 64 routines ran "step0" inside their Start calls and now wait for the next frame. Had
    // this frame resumed them as well, they would have finished at its end and the count would be
    // 0.
    EXPECT_EQ(runtime.Routines().RunningCount(), 64u);
    runtime.Frame(Dt);
    EXPECT_EQ(runtime.Routines().RunningCount(), 0u);
}

TEST(RoutineScheduler, ANestedFailureIsRethrownInTheParentAtItsYield) {
    Runtime runtime;
    LogCapture log;
    std::vector<std::string> journal;
    // outer catches what middle lets through.
    runtime.Routines().Start(Waits(Waits(Throws(), false, journal, "middle"), true, journal, "outer"));
    runtime.Frame(Dt);
    // Throws fails in this frame, middle lets the exception through without writing a line, and
    // outer catches it and runs on to its next yield.
    EXPECT_EQ(journal, (std::vector<std::string>{"outer caught boom", "outer went on"}))
        << "middle fails at its yield and takes no further step; outer resumes in the same frame";
    EXPECT_EQ(runtime.Routines().RunningCount(), 1u);
    runtime.Frame(Dt);
    EXPECT_EQ(journal.back(), "outer done");
    EXPECT_EQ(runtime.Routines().RunningCount(), 0u);
    EXPECT_EQ(log.Count(LogSeverity::Exception), 0u) << "a caught failure is no error";
}

TEST(RoutineScheduler, ANestedFailureNobodyCatchesEndsTheTaskOnce) {
    Runtime runtime;
    LogCapture log;
    std::vector<std::string> journal;
    auto handle = runtime.Routines().Start(Waits(Waits(Throws(), false, journal, "middle"), false, journal, "outer"));
    runtime.Frame(Dt);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(runtime.Routines().IsRunning(handle));
    // The exception passes through two waiting routines yet is logged once, when it leaves the
    // outermost.
    ASSERT_EQ(log.Count(LogSeverity::Exception), 1u);
    const std::string text = log.Texts(LogSeverity::Exception)[0];
    // g++ names the whole signature, clang the bare function name: both name it.
    EXPECT_NE(text.find("Waits"), std::string::npos) << "names the outermost routine: " << text;
    EXPECT_NE(text.find("boom"), std::string::npos) << text;
}

TEST(RoutineScheduler, KindAndDefinitionIdentifyTheRoutineDefinition) {
    std::vector<std::string> journal;
    auto first = []() -> Routine { co_return; };
    auto second = []() -> Routine { co_return; };
    Routine a = Steps(journal), b = Steps(journal), c = Inner(journal);
    EXPECT_EQ(a.Kind(), b.Kind());
    EXPECT_NE(a.Kind(), c.Kind());
    EXPECT_EQ(a.Definition().line(), b.Definition().line());
    EXPECT_NE(a.Definition().line(), c.Definition().line());
    // Compares the column as well as the line, so that two lambdas written on one line would still
    // count as different.
    auto where = [](const Routine& r) { return std::pair(r.Definition().line(), r.Definition().column()); };
    EXPECT_EQ(where(first()), where(first()));
    EXPECT_NE(where(first()), where(second())) << "two lambdas of one function";
    EXPECT_TRUE(Routine().Kind().empty());
    EXPECT_EQ(Routine().Definition().line(), 0u);
}

// Waits on the outside world follow the wall clock, whatever the frames simulate: many frames
// in an instant wake nothing; the wall clock passing the due time wakes it in the next frame.
TEST(RoutineScheduler, WallSecondsFollowTheWallClockNotTheFrames) {
    // Takes the place of the wall clock: WallClock::Now(), which the routine reads on waking,
    // follows it and moves only through Advance.
    ManualWallClock wall;
    Runtime runtime;
    double wokeAt = -1.0;
    const double startedAt = wall.Now();
    const RoutineHandle handle = runtime.Routines().Start(SleepOnWall(10.0f, wokeAt));
    runtime.RunFrames(6000, 0.1f);  // ten minutes of simulated time in one instant
    EXPECT_TRUE(runtime.Routines().IsRunning(handle));
    // 9.9 s of the 10 s have passed, so the next frame must leave the routine asleep. The further
    // 0.1 s below makes the wait due.
    wall.Advance(9.9);
    runtime.Frame(0.0f);  // a frame with no simulated time at all
    EXPECT_TRUE(runtime.Routines().IsRunning(handle));
    wall.Advance(0.1);
    runtime.Frame(0.0f);
    EXPECT_FALSE(runtime.Routines().IsRunning(handle));
    // The difference is checked because the manual clock need not start at zero.
    EXPECT_DOUBLE_EQ(wokeAt - startedAt, 10.0);
}
