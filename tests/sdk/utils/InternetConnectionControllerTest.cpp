/*
 * Checks the connection monitor on simulated time: a hand-moved wall clock drives the poll while a
 * runtime steps the frames. Tests fix a reachability, call Initialize, move time on and compare
 * the events and deferred actions with what they expect. The fixture's handlers write both events
 * into one journal, so their relative order is checked too. The monitor is used through static
 * members whose state belongs to the current runtime, and the last two tests cover a second
 * runtime and none at all.
 */
#include "sdk/utils/InternetConnectionController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/WallClock.h"
#include "engine/device/Application.h"
#include "sdk/routines/CoroutineController.h"

using CobaltUtils::InternetConnectionController;
using Engine::Application;
using Engine::NetworkReachability;

namespace {

class InternetConnectionControllerTest : public ::testing::Test {
protected:
    // Both handlers are in place before the test body runs, so what Initialize raises is recorded
    // as well.
    void SetUp() override {
        // This event is a single assigned handler, while StatusChanged takes subscribers. It
        // carries the connection state before the change, and the status event carries the state
        // after it: a first connection gives "source:0", "status:1", and a loss gives "source:1",
        // "status:0".
        InternetConnectionController::ConnectionSourceChanged = [this](bool was) {
            journal.push_back(std::string("source:") + (was ? "1" : "0"));
        };
        subscription = InternetConnectionController::StatusChanged.Subscribe(
            [this](bool now) { journal.push_back(std::string("status:") + (now ? "1" : "0")); });
    }
    // Member destruction would release the subscription only after the runtime, which is declared
    // later, is gone; dropping it here ends it while the runtime still exists.
    void TearDown() override { subscription = {}; }
    // Frames of 0.1 s, each 0.1 s of wall time later: the monitor polls on the wall clock.
    void RunSeconds(float seconds) {
        // Rounding instead of truncating keeps a frame from being lost when the float product
        // falls just under a whole number: 1.1 s is 11 frames.
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 10.0f)); ++i) {
            // The clock moves first so that the frame already sees the new time.
            wall.Advance(0.1);
            runtime.Frame(0.1f);
        }
    }

    std::vector<std::string> journal;
    Engine::Subscription subscription;
    Engine::ManualWallClock wall;
    Engine::Runtime runtime;
};

using Journal = std::vector<std::string>;

TEST_F(InternetConnectionControllerTest, OfflineStartRaisesNothingAndActionsWaitForTheConnection) {
    Application::SetReachability(NetworkReachability::NotReachable);
    Journal actions;
    InternetConnectionController::DoAfterConnectionAvailable([&] { actions.push_back("before start"); });
    InternetConnectionController::Initialize();
    EXPECT_FALSE(InternetConnectionController::HasConnection());
    EXPECT_TRUE(journal.empty());
    InternetConnectionController::DoAfterConnectionAvailable([&] { actions.push_back("while offline"); });
    RunSeconds(0.1f);  // the routine's first pass

    Application::SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    // This ends 0.6 s after the start. The first pass came at 0.1 s, so the next poll is due at
    // about 1.1 s, and the following wait, ending at 1.2 s, reaches it.
    RunSeconds(0.5f);
    EXPECT_TRUE(actions.empty()) << "noticed at the next poll, a second after the last";
    RunSeconds(0.6f);
    EXPECT_EQ(journal, (Journal{"source:0", "status:1"}));
    EXPECT_EQ(actions, (Journal{"before start", "while offline"})) << "in the order they were registered";

    InternetConnectionController::DoAfterConnectionAvailable([&] { actions.push_back("online"); });
    EXPECT_EQ(actions.back(), "online") << "runs before the call returns when connected";
    // Several more polls find the connection unchanged; an action left in the queue after its
    // first run would raise the count.
    RunSeconds(3.0f);
    EXPECT_EQ(actions.size(), 3u) << "each action runs once";
}

TEST_F(InternetConnectionControllerTest, SourceChangesAndLossFollowTheReading) {
    Application::SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    bool ranAtStart = false;
    InternetConnectionController::DoAfterConnectionAvailable([&] { ranAtStart = true; });
    InternetConnectionController::Initialize();
    EXPECT_EQ(journal, (Journal{"source:0", "status:1"}));
    EXPECT_TRUE(ranAtStart) << "a deferred action runs at the moment Initialize connects";

    journal.clear();
    Application::SetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    RunSeconds(1.1f);
    EXPECT_EQ(journal, Journal{"source:1"}) << "another route: still connected";

    journal.clear();
    Application::SetReachability(NetworkReachability::NotReachable);
    RunSeconds(1.1f);
    EXPECT_EQ(journal, (Journal{"source:1", "status:0"}));
    // The action waits through polls that still read no connection, and the first poll that reads
    // one runs it.
    int ran = 0;
    InternetConnectionController::DoAfterConnectionAvailable([&] { ++ran; });
    RunSeconds(2.0f);
    EXPECT_EQ(ran, 0);
    Application::SetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    RunSeconds(1.1f);
    EXPECT_EQ(ran, 1);
}

TEST_F(InternetConnectionControllerTest, ASecondInitializeStartsNoSecondPoll) {
    Application::SetReachability(NetworkReachability::NotReachable);
    InternetConnectionController::Initialize();
    const size_t routines = CobaltCoroutine::CoroutineController::Coroutines().size();
    EXPECT_EQ(routines, 1u);
    Application::SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    InternetConnectionController::Initialize();
    EXPECT_EQ(CobaltCoroutine::CoroutineController::Coroutines().size(), routines);
    EXPECT_FALSE(InternetConnectionController::HasConnection()) << "the second call takes no reading either";
}

TEST_F(InternetConnectionControllerTest, SimulatedFramesAloneDoNotPoll) {
    Application::SetReachability(NetworkReachability::NotReachable);
    InternetConnectionController::Initialize();
    // Uses up the routine's first pass, so that a later reading has to come from a timed poll.
    RunSeconds(0.1f);
    Application::SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    runtime.RunFrames(600, 0.1f);  // a minute of simulated frames within one instant of the wall clock
    EXPECT_FALSE(InternetConnectionController::HasConnection()) << "the poll waits for the wall clock";
    RunSeconds(1.1f);
    EXPECT_TRUE(InternetConnectionController::HasConnection());
}

TEST_F(InternetConnectionControllerTest, ReadsTheInterfacesOnlyOnItsPoll) {
    // No fixed reading: the desktop's interfaces are read, at the start and then once per poll,
    // and everything in between (HasConnection, LastReachability) is the kept reading.
    const uint64_t before = Application::ReachabilityReads();
    InternetConnectionController::Initialize();
    for (int frame = 0; frame < 30; ++frame) {  // 3 s of 0.1 s frames
        wall.Advance(0.1);
        runtime.Frame(0.1f);
        static_cast<void>(InternetConnectionController::HasConnection());
        static_cast<void>(InternetConnectionController::LastReachability());
    }
    // Initialize takes one reading and the first pass at 0.1 s another; polls a second apart add
    // those near 1.1 s and 2.1 s, which makes four, and the upper bound leaves room for one more.
    const uint64_t reads = Application::ReachabilityReads() - before;
    EXPECT_GE(reads, 2u) << "at the start and on the poll's first pass";
    EXPECT_LE(reads, 5u) << "at most once a second after the first pass, never every frame";
}

}  // namespace

namespace {

TEST_F(InternetConnectionControllerTest, EachRuntimeKeepsItsOwnWatch) {
    Application::SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    InternetConnectionController::Initialize();
    ASSERT_TRUE(InternetConnectionController::HasConnection());
    journal.clear();
    {
        // While it lives, the static members answer for this runtime; its end at the closing brace
        // makes the first one current again.
        Engine::Runtime other;  // the newest runtime is current
        EXPECT_FALSE(InternetConnectionController::HasConnection()) << "not started in this runtime";
        EXPECT_EQ(InternetConnectionController::LastReachability(), NetworkReachability::NotReachable);
        EXPECT_FALSE(InternetConnectionController::StatusChanged.HasHandlers());
        EXPECT_FALSE(InternetConnectionController::ConnectionSourceChanged);
        bool ran = false;
        InternetConnectionController::DoAfterConnectionAvailable([&] { ran = true; });
        EXPECT_FALSE(ran) << "waits for this runtime's reading";
        InternetConnectionController::Initialize();
        EXPECT_TRUE(ran);
        EXPECT_TRUE(journal.empty()) << "the first runtime's handlers hear nothing of this one";
    }
    EXPECT_TRUE(InternetConnectionController::HasConnection()) << "the first runtime's watch is as it was";
    EXPECT_TRUE(InternetConnectionController::StatusChanged.HasHandlers());
}

// Plain TEST, without the fixture, so no runtime exists and each query has to give its default
// instead of failing.
TEST(InternetConnectionControllerWithoutRuntime, ReadsAsNeverStarted) {
    EXPECT_FALSE(InternetConnectionController::HasConnection());
    EXPECT_EQ(InternetConnectionController::LastReachability(), NetworkReachability::NotReachable);
    EXPECT_FALSE(InternetConnectionController::StatusChanged.HasHandlers());
    EXPECT_FALSE(InternetConnectionController::ConnectionSourceChanged);
    EXPECT_FALSE(InternetConnectionController::StatusChanged.Unsubscribe(Engine::SubscriptionId{1}));
}

}  // namespace
