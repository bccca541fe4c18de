/*
 * Checks keyed coroutines from start to finish: a start registers a routine under a key, frames of
 * the current runtime step it, and its end or a stop frees the key. The small routines at the top
 * write to a shared journal, so the order and number of entries show which steps ran. Time moves
 * only when a test calls Frame or RunFrames, so a test must start or stop a routine and then
 * advance frames before it looks for the effect. A start callback receives true for a stopped
 * routine and false for one that ended or failed by itself. Log texts are compared as well, since
 * refused starts, unknown keys and failures show up there.
 */
#include "sdk/routines/CoroutineController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "sdk/routines/CoroutineWorker.h"

using namespace CobaltCoroutine;
using Engine::LogSeverity;
using Engine::Routine;
using Engine::Wait;

namespace {
// One frame at 60 frames a second; the waits in the tests are counted in these steps, so 0.5 s is
// about 30 frames.
constexpr float Dt = 1.0f / 60.0f;

struct Counter {
    // Endless on purpose: it ends only by being stopped or destroyed. With name "a" it writes a0,
    // a1 and so on, one entry per wait, so the last number tells how many waits have passed. The
    // journal is held by reference and must outlive the routine, while the name is taken by value
    // and so lives in the coroutine's own frame.
    Routine Tick(std::vector<std::string>& journal, std::string name, float seconds) {
        for (int i = 0;; ++i) {
            journal.push_back(name + std::to_string(i));
            co_yield Wait::Seconds(seconds);
        }
    }
    Routine Once(std::vector<std::string>& journal) {
        journal.push_back("once");
        co_return;
    }
    // An overload of Once: a different routine.
    Routine Once(std::vector<std::string>& journal, std::string name) {
        journal.push_back(name);
        co_return;
    }
};

// Waits one frame before it throws, so the failure arises while an outer routine is already
// waiting on this one and not during the outer routine's own step.
Routine Fails(std::string message) {
    co_yield Wait::NextFrame();
    throw std::runtime_error(message);
}

class CoroutineControllerTest : public ::testing::Test {
protected:
    // The flag is static and shared by the whole process, so TearDown sets it back to false for
    // whichever test runs next.
    void SetUp() override { CobaltLog::CobLog::IsDebugModeOn = true; }
    void TearDown() override { CobaltLog::CobLog::IsDebugModeOn = false; }
    // Members are destroyed in reverse order of declaration. Routines still held by the runtime
    // keep a reference to the journal, so it has to stay declared before the runtime.
    std::vector<std::string> journal;  // outlives the runtime
    Engine::Runtime runtime;
    Engine::LogCapture log;
    Counter counter;
};
}  // namespace

TEST_F(CoroutineControllerTest, WrappedRoutineTakesItsFirstStepOneFrameAfterTheStart) {
    // The flag starts as true, so the later check for false also proves that the callback wrote to
    // it.
    bool finished = false, stoppedFlag = true;
    CoroutineController::StartCoroutine(counter.Once(journal), "k", false, [&](bool s) {
        finished = true;
        stoppedFlag = s;
    });
    // The start itself only registers the key; the body has not run yet, which is why the journal
    // is empty while the key already counts as running.
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("k"));
    EXPECT_EQ(CoroutineWorker::Instance().ActiveCoroutines, std::vector<std::string>{"k"});
    runtime.Frame(Dt);
    EXPECT_EQ(journal, std::vector<std::string>{"once"});
    EXPECT_TRUE(finished);
    EXPECT_FALSE(stoppedFlag);
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("k"));
    EXPECT_TRUE(CoroutineWorker::Instance().ActiveCoroutines.empty());
}

TEST_F(CoroutineControllerTest, SecondUnkeyedStartOfTheSameKindIsRefusedWithTheExactError) {
    CoroutineController::StartCoroutine(counter.Tick(journal, "a", 1.0f));
    bool secondFinished = false;
    // No key is given, so both starts fall under the key made from the Tick definition. The
    // different name argument does not separate them, and without an override the second start is
    // refused and its callback is not called.
    CoroutineController::StartCoroutine(counter.Tick(journal, "b", 1.0f), false, [&](bool) { secondFinished = true; });
    // This third routine is built only to obtain the key and is not started, so it leaves no entry
    // in the journal.
    const std::string key = CoroutineController::GenerateKey(counter.Tick(journal, "x", 1.0f));
    // The bare name on every compiler (g++'s own spelling is the whole signature).
    EXPECT_EQ(key.rfind("Tick at ", 0), 0u) << key;
    EXPECT_NE(key.find("CoroutineControllerTest.cpp:"), std::string::npos)
        << "the key names where the routine is defined";
    EXPECT_EQ(
        log.Texts(LogSeverity::Error),
        std::vector<std::string>{"[CoroutineController] : Coroutine ALREADY exists! Key: " + key +
                                 "\nHint: You "
                                 "can override it or if you want multiple instances then give this coroutine a key!"});
    // Three frames are about 0.05 s, far less than the 1 s wait, so the first routine has written
    // a0 but not a1.
    runtime.RunFrames(3);
    EXPECT_EQ(journal, std::vector<std::string>{"a0"});
    EXPECT_FALSE(secondFinished);
}

TEST_F(CoroutineControllerTest, KeysTellRoutineDefinitionsApartButNotCallsOfOne) {
    auto first = [](std::vector<std::string>& j) -> Routine {
        j.push_back("first");
        co_return;
    };
    auto second = [](std::vector<std::string>& j) -> Routine {
        j.push_back("second");
        co_return;
    };
    // Takes the routine by const reference and only reads its key, so the routines passed in are
    // dropped unstarted.
    auto key = [](const Routine& routine) { return CoroutineController::GenerateKey(routine); };
    EXPECT_EQ(key(counter.Tick(journal, "a", 1.0f)), key(counter.Tick(journal, "b", 2.0f)))
        << "one method, any arguments";
    EXPECT_EQ(key(first(journal)), key(first(journal))) << "one lambda, called twice";
    EXPECT_NE(key(counter.Once(journal)), key(counter.Once(journal, "x"))) << "overloads";
    EXPECT_NE(key(first(journal)), key(second(journal))) << "two lambdas of one function";
    EXPECT_NE(key(counter.Once(journal)), key(counter.Tick(journal, "a", 1.0f)));
    // A default-made routine has no definition to name, so its key is the empty string.
    EXPECT_EQ(key(Routine()), "");

    // Unkeyed starts of the overloads and of both lambdas all run side by side.
    CoroutineController::StartCoroutine(counter.Once(journal));
    CoroutineController::StartCoroutine(counter.Once(journal, "overload"));
    CoroutineController::StartCoroutine(first(journal));
    CoroutineController::StartCoroutine(second(journal));
    // Four distinct keys give four entries; had two definitions shared a key, one start would have
    // been refused and the count would be lower.
    EXPECT_EQ(CoroutineController::Coroutines().size(), 4u);
    // All four finish in this one frame, and the journal shows that they step in the order in
    // which they were started.
    runtime.Frame(Dt);
    EXPECT_EQ(journal, (std::vector<std::string>{"once", "overload", "first", "second"}));
    EXPECT_TRUE(log.Texts(LogSeverity::Error).empty());
}

TEST_F(CoroutineControllerTest, OverrideStopsTheFirstWhoseCallbackComesWhenItsWaitEnds) {
    std::vector<bool> firstCalls;
    CoroutineController::StartCoroutine(counter.Tick(journal, "a", 0.5f), "k", false,
                                        [&](bool stopped) { firstCalls.push_back(stopped); });
    runtime.Frame(Dt);  // a0, now waiting 0.5 s
    // The override takes the key over at once, but the first routine is still inside its 0.5 s
    // wait and cannot report until that wait is over.
    CoroutineController::StartCoroutine(counter.Tick(journal, "b", 10.0f), "k", true);
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("k"));
    // Ten frames are about 0.17 s, still inside the wait of 0.5 s.
    runtime.RunFrames(10);
    EXPECT_TRUE(firstCalls.empty()) << "the stopped routine reports at its next resumption";
    // Now 35 frames, about 0.58 s, have passed since a0, so the wait is over. The stopped routine
    // reports true and takes no further step, which is why a1 is missing; b1 is missing because
    // its wait lasts 10 s.
    runtime.RunFrames(25);
    EXPECT_EQ(firstCalls, std::vector<bool>{true});
    EXPECT_EQ(journal, (std::vector<std::string>{"a0", "b0"}));
    EXPECT_TRUE(log.Texts(LogSeverity::Error).empty()) << "an override is not an error";
}

TEST_F(CoroutineControllerTest, StartedAndStoppedInOneFrameNeverStepsAndReportsNextFrame) {
    std::vector<bool> calls;
    std::vector<bool> finishedEvents;
    auto finished = CoroutineController::CoroutineFinished().Subscribe(
        [&](const std::shared_ptr<CobCoroutine>&, bool stopped) { finishedEvents.push_back(stopped); });
    CoroutineController::StartCoroutine(counter.Tick(journal, "a", 1.0f), "k", false,
                                        [&](bool stopped) { calls.push_back(stopped); });
    // The stop comes before any frame, so the body has not begun. The key and the registry event
    // are dealt with inside this call, while the start callback waits for the next frame.
    CoroutineController::StopCoroutine("k");
    EXPECT_FALSE(CoroutineController::Coroutines().contains("k"));
    EXPECT_EQ(finishedEvents, std::vector<bool>{true}) << "the registry event is raised by the stop itself";
    EXPECT_TRUE(calls.empty());
    runtime.Frame(Dt);
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_TRUE(journal.empty());
    // The late callback must not raise the registry event a second time.
    EXPECT_EQ(finishedEvents.size(), 1u);
}

TEST_F(CoroutineControllerTest, KeyedDelayedActionStoppedBeforeItsTimeNeverRuns) {
    bool ran = false;
    CoroutineController::DoAfterGivenTime(
        10.0f, [&] { ran = true; }, "delay");
    // Nine seconds of frames leave the 10 s delay one second short when the stop arrives.
    runtime.RunFrames(9 * 60);
    CoroutineController::StopCoroutine("delay");
    EXPECT_FALSE(CoroutineController::Coroutines().contains("delay"));
    // This brings the total to 12 s, well past the due time, so an action that was still pending
    // would have run by now.
    runtime.RunFrames(3 * 60);
    EXPECT_FALSE(ran);
}

TEST_F(CoroutineControllerTest, UnkeyedDelayedActionsCannotBeStoppedAndFollowTheirClock) {
    bool realRan = false, gameRan = false;
    CoroutineController::DoAfterGivenTime(1.0f, [&] { realRan = true; });
    // The last arguments put this action on game time; the one above keeps the default and follows
    // real time.
    CoroutineController::DoAfterGivenTime(
        1.0f, [&] { gameRan = true; }, std::nullopt, false, false);
    // The key of a default-made routine is empty. Stopping it finds nothing, which shows that the
    // unkeyed delayed actions are not registered under the empty key either.
    CoroutineController::StopCoroutine(CoroutineController::GenerateKey(Routine()));
    CoroutineController::StopCoroutine("anything");
    EXPECT_EQ(log.Texts(LogSeverity::Error),
              (std::vector<std::string>{"[CoroutineController] : Coroutine does NOT exist! Key: ",
                                        "[CoroutineController] : Coroutine does NOT exist! Key: anything"}));
    Engine::Time::SetTimeScale(0.5f);
    // At half speed 61 frames are just over 1 s of real time but only about 0.51 s of game time,
    // so just the real-time action is due. Another 61 frames bring game time to about 1.02 s.
    runtime.RunFrames(61);
    EXPECT_TRUE(realRan);
    EXPECT_FALSE(gameRan);
    runtime.RunFrames(61);
    EXPECT_TRUE(gameRan);
}

TEST_F(CoroutineControllerTest, StopByRoutineIgnoresTheRoutineWhenAKeyIsGiven) {
    CoroutineController::StartCoroutine(counter.Tick(journal, "a", 1.0f), "k");
    // The routine passed here is Once, while Tick is the one running under "k". The stop still
    // works, so the key decides and the routine's own definition is not consulted.
    EnumeratorExtensions::StopCoroutine(counter.Once(journal), "k");
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("k"));
}

TEST_F(CoroutineControllerTest, NoneRoutinesShareTheEmptyKey) {
    bool firstDone = false;
    CoroutineController::StartCoroutine(Routine(), false, [&](bool) { firstDone = true; });
    CoroutineController::StartCoroutine(Routine());
    // An assertion that ends the test on failure, because the next check reads the first entry of
    // the list.
    ASSERT_EQ(log.Count(LogSeverity::Error), 1u);
    // The line break right after "Key: " is part of the match and proves that the key in the
    // message is empty.
    EXPECT_EQ(log.Texts(LogSeverity::Error)[0].rfind("[CoroutineController] : Coroutine ALREADY exists! Key: \n", 0),
              0u);
    runtime.Frame(Dt);
    EXPECT_TRUE(firstDone) << "a none routine ends at its first resumption";
    EXPECT_TRUE(CoroutineController::Coroutines().empty());
}

TEST_F(CoroutineControllerTest, ConditionAndFixedStepActions) {
    bool flag = false, conditionRan = false, fixedRan = false;
    CoroutineController::DoAfterCondition([&] { return flag; }, [&] { conditionRan = true; }, "cond");
    CoroutineController::DoAfterFixedStep([&] { fixedRan = true; });
    // The flag is still false, so the condition keeps its action waiting and its key registered,
    // while the fixed-step action gets its turn within these three frames.
    runtime.RunFrames(3);
    EXPECT_FALSE(conditionRan);
    EXPECT_TRUE(fixedRan);
    flag = true;
    runtime.RunFrames(3);
    EXPECT_TRUE(conditionRan);
    EXPECT_FALSE(CoroutineController::Coroutines().contains("cond"));
}

TEST_F(CoroutineControllerTest, AFailingRoutineReleasesItsKey) {
    auto failing = []() -> Routine {
        co_yield Wait::NextFrame();
        throw std::runtime_error("broken");
    };
    bool finished = false;
    // The callback serves as the end signal for failures too, so code that waits for it is not
    // left hanging when a routine throws.
    CoroutineController::StartCoroutine(failing(), "k", false, [&](bool) { finished = true; });
    runtime.RunFrames(3);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(CoroutineController::Coroutines().contains("k"));
    EXPECT_EQ(log.Count(LogSeverity::Exception), 1u);
}

// The failure climbs from the inner routine to the parent and on to the grandparent, each time
// rethrown at the yield that was waiting. Neither catches it, so the wrapped routine ends, frees
// its key and reports false, because it failed and was not stopped.
TEST_F(CoroutineControllerTest, AFailureInsideANestedRoutineEndsTheWrappedRoutine) {
    auto parent = [](std::vector<std::string>& j) -> Routine {
        j.push_back("parent");
        co_yield Fails("nested broke");
        j.push_back("parent went on");  // never: the failure is rethrown at the yield
    };
    // The inner routine is taken by value and moved on at the yield, so the outer coroutine's
    // frame owns it until it is handed over.
    auto grandparent = [](Routine inner, std::vector<std::string>& j) -> Routine {
        co_yield std::move(inner);
        j.push_back("grandparent went on");
    };
    std::vector<bool> callbacks;
    std::vector<bool> finishedEvents;
    auto finished = CoroutineController::CoroutineFinished().Subscribe(
        [&](const std::shared_ptr<CobCoroutine>&, bool stopped) { finishedEvents.push_back(stopped); });
    // Picked up from the started event; the shared pointer keeps the object alive after the
    // registry has dropped the key, so its failure can still be read at the end.
    std::shared_ptr<CobCoroutine> handle;
    auto started =
        CoroutineController::CoroutineStarted().Subscribe([&](const std::shared_ptr<CobCoroutine>& h) { handle = h; });
    CoroutineController::StartCoroutine(grandparent(parent(journal), journal), "k", false,
                                        [&](bool stopped) { callbacks.push_back(stopped); });
    runtime.RunFrames(4);
    EXPECT_EQ(journal, std::vector<std::string>{"parent"});
    EXPECT_EQ(callbacks, std::vector<bool>{false});
    EXPECT_EQ(finishedEvents, std::vector<bool>{false});
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("k"));
    EXPECT_FALSE(CoroutineController::Coroutines().contains("k"));
    EXPECT_TRUE(CoroutineWorker::Instance().ActiveCoroutines.empty());
    ASSERT_TRUE(handle);
    EXPECT_EQ(Engine::DescribeFailure(handle->Failure()), "nested broke");
    // One log entry, although the exception passed through three routines on its way out.
    ASSERT_EQ(log.Count(LogSeverity::Exception), 1u);
    EXPECT_NE(log.Texts(LogSeverity::Exception)[0].find("\"k\" failed and was ended: nested broke"), std::string::npos);

    // The key is free again.
    CoroutineController::StartCoroutine(counter.Once(journal), "k");
    runtime.Frame(Dt);
    EXPECT_EQ(journal.back(), "once");
}

TEST_F(CoroutineControllerTest, TheWrappedRoutineMayCatchTheFailureOfARoutineItWaitedOn) {
    auto catcher = [](std::vector<std::string>& j) -> Routine {
        try {
            co_yield Fails("nested broke");
        } catch (const std::runtime_error& e) {
            j.push_back(std::string("caught ") + e.what());
        }
        // The yield stands after the handler because C++ does not allow a coroutine to suspend
        // inside a catch block.
        co_yield Wait::NextFrame();
        j.push_back("went on");
    };
    std::vector<bool> callbacks;
    std::shared_ptr<CobCoroutine> handle;
    auto started =
        CoroutineController::CoroutineStarted().Subscribe([&](const std::shared_ptr<CobCoroutine>& h) { handle = h; });
    CoroutineController::StartCoroutine(catcher(journal), "k", false,
                                        [&](bool stopped) { callbacks.push_back(stopped); });
    runtime.Frame(Dt);  // the wrapped routine starts and the nested one waits a frame
    runtime.Frame(Dt);  // the nested one throws; the wrapped routine catches it and waits a frame
    EXPECT_EQ(journal, std::vector<std::string>{"caught nested broke"});
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("k"));
    runtime.Frame(Dt);
    EXPECT_EQ(journal, (std::vector<std::string>{"caught nested broke", "went on"}));
    EXPECT_EQ(callbacks, std::vector<bool>{false});
    ASSERT_TRUE(handle);
    EXPECT_FALSE(handle->Failure()) << "a caught failure does not fail the routine";
    EXPECT_EQ(log.Count(LogSeverity::Exception), 0u);
}

TEST_F(CoroutineControllerTest, StoppedWhileWaitingOnARoutineThatThenFails) {
    auto parent = [](std::vector<std::string>& j) -> Routine {
        try {
            co_yield Fails("nested broke");
        } catch (...) {
            j.push_back("caught");  // never: a stopped routine takes no further step
        }
    };
    std::vector<bool> callbacks;
    CoroutineController::StartCoroutine(parent(journal), "k", false,
                                        [&](bool stopped) { callbacks.push_back(stopped); });
    // After this frame the parent is suspended on the nested routine, which has itself not thrown
    // yet; the stop therefore lands between the two.
    runtime.Frame(Dt);
    CoroutineController::StopCoroutine("k");
    // The nested routine throws now. The parent is not resumed to catch it, so the callback gets
    // true and the exception goes to the log with a text of its own.
    runtime.Frame(Dt);
    EXPECT_EQ(callbacks, std::vector<bool>{true});
    EXPECT_TRUE(journal.empty());
    ASSERT_EQ(log.Count(LogSeverity::Exception), 1u) << "the failure is reported, not swallowed";
    EXPECT_NE(log.Texts(LogSeverity::Exception)[0].find("was stopped; the routine it waited on failed: nested broke"),
              std::string::npos);
}

TEST_F(CoroutineControllerTest, LoggerLevelFiltersDebugAndInfo) {
    CoroutineController::StartCoroutine(counter.Tick(journal, "a", 1.0f), "k");
    // The override flag avoids the error for an existing key, and the stop below finds its key, so
    // neither error message arises here.
    CoroutineController::StartCoroutine(counter.Tick(journal, "b", 1.0f), "k", true);
    CoroutineController::StopCoroutine("k");
    EXPECT_TRUE(log.Entries().empty()) << "only the two error messages pass the Warning threshold";
}

TEST_F(CoroutineControllerTest, EachRuntimeRunsItsOwnRoutinesAndARuntimeThatGoesFreesTheirKeys) {
    bool otherFinished = false;
    {
        Engine::Runtime other;  // the newest runtime is current: the routine runs on its worker
        CoroutineController::StartCoroutine(counter.Tick(journal, "other", 1.0f), "k", false,
                                            [&](bool) { otherFinished = true; });
        EXPECT_EQ(&CoroutineWorker::Instance().GetRuntime(), &other);
        // Advances only the older runtime, although the newer one is current: being current
        // decides where a start goes, not which routines a frame steps.
        runtime.RunFrames(3);
        EXPECT_TRUE(journal.empty()) << "the older runtime's frames do not step the newer runtime's routines";
        other.Frame(Dt);
        EXPECT_EQ(journal, std::vector<std::string>{"other0"});
    }
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("k")) << "its routine went with its runtime";
    EXPECT_FALSE(otherFinished) << "nothing of the runtime that went is called";

    // The inner runtime has gone out of scope, so the outer one is current again and takes this
    // start.
    CoroutineController::StartCoroutine(counter.Tick(journal, "again", 1.0f), "k");
    EXPECT_EQ(&CoroutineWorker::Instance().GetRuntime(), &runtime);
    runtime.Frame(Dt);
    EXPECT_EQ(journal, (std::vector<std::string>{"other0", "again0"}));
    EXPECT_EQ(log.Count(LogSeverity::Error), 0u) << "the key was free again";
}

TEST_F(CoroutineControllerTest, KeysAreUniqueWithinARuntimeNotAcrossRuntimes) {
    CoroutineController::StartCoroutine(counter.Tick(journal, "first", 1.0f), "k");
    {
        Engine::Runtime other;
        EXPECT_FALSE(CoroutineController::IsCoroutineRunning("k")) << "the older runtime's routine is not this one's";
        CoroutineController::StartCoroutine(counter.Tick(journal, "other", 1.0f), "k");
        // Only the inner runtime is stepped here, so its entry comes first in the journal although
        // the outer routine was started earlier.
        other.Frame(Dt);
        EXPECT_TRUE(CoroutineController::IsCoroutineRunning("k"));
    }
    runtime.Frame(Dt);
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("k")) << "the other runtime took only its own routine";
    EXPECT_EQ(journal, (std::vector<std::string>{"other0", "first0"}));
    EXPECT_EQ(log.Count(LogSeverity::Error), 0u) << "no clash of keys";
}

// Uses no fixture, because the fixture would create a runtime. Without one the query answers
// false, and the stop logs the same error as for an unknown key instead of throwing.
TEST(CoroutineControllerWithoutRuntime, NothingRunsAndStoppingLogsTheMissingKey) {
    Engine::LogCapture log;
    CobaltLog::CobLog::IsDebugModeOn = true;
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("k"));
    CoroutineController::StopCoroutine("k");
    CobaltLog::CobLog::IsDebugModeOn = false;
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "[CoroutineController] : Coroutine does NOT exist! Key: k"));
}
