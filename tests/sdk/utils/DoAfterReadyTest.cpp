/*
 * Exercises DoAfterReady with events and counters local to each test. A call with the ready
 * argument true runs the action inside the call and returns an unconnected subscription; with
 * false it leaves a handler on the event, which a later raise runs and removes. An optional last
 * argument decides whether a given raise counts. The returned subscription owns the wait, so it
 * has to be kept or released until the raise comes.
 */
#include "sdk/utils/DoAfterReady.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using CobaltUtils::DoAfterReady;
using Engine::Event;

TEST(DoAfterReady, RunsAtOnceWhenReadyAndOtherwiseOnceAtTheNextRaise) {
    Event<> initialized;
    std::vector<std::string> journal;
    EXPECT_FALSE(DoAfterReady(initialized, true, [&] { journal.push_back("now"); }).Connected());
    EXPECT_EQ(journal, std::vector<std::string>{"now"}) << "runs before the call returns";
    EXPECT_EQ(initialized.HandlerCount(), 0u);

    Engine::Subscription first = DoAfterReady(initialized, false, [&] { journal.push_back("first"); });
    EXPECT_TRUE(first.Connected());
    // Release lets the handler outlive this temporary subscription. Without it the wait would end
    // with the statement, as it does for the dropped one in the last test.
    DoAfterReady(initialized, false, [&] { journal.push_back("second"); }).Release();
    EXPECT_EQ(journal.size(), 1u);
    initialized.Raise();
    EXPECT_EQ(journal, (std::vector<std::string>{"now", "first", "second"})) << "in the order they were queued";
    EXPECT_EQ(initialized.HandlerCount(), 0u) << "each handler removed itself";
    EXPECT_FALSE(first.Connected());
    initialized.Raise();
    EXPECT_EQ(journal.size(), 3u);
}

TEST(DoAfterReady, OnlyARaiseThatMakesItReadyRunsTheAction) {
    // Connectivity style: the raise carries the new state, and false is ignored.
    Event<bool> statusChanged;
    int runs = 0;
    auto connected = DoAfterReady(
        statusChanged, false, [&] { ++runs; }, [](bool hasConnection) { return hasConnection; });
    statusChanged.Raise(false);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(statusChanged.HandlerCount(), 1u) << "still waiting";
    statusChanged.Raise(true);
    statusChanged.Raise(true);
    EXPECT_EQ(runs, 1);

    // Initialization style: the condition is a flag read when the event is raised.
    Event<> initialized;
    bool isInitialized = false;
    // The flag is false at the call, so the action is queued. The condition captures it by
    // reference and so sees the later change.
    auto whenInitialized = DoAfterReady(
        initialized, isInitialized, [&] { ++runs; }, [&] { return isInitialized; });
    initialized.Raise();
    EXPECT_EQ(runs, 1) << "raised while the flag is still false";
    isInitialized = true;
    initialized.Raise();
    EXPECT_EQ(runs, 2);
}

TEST(DoAfterReady, AnActionThatRaisesTheEventAgainRunsOnce) {
    Event<> activated;
    int runs = 0;
    auto whenActivated = DoAfterReady(activated, false, [&] {
        ++runs;
        // The handler has to be off the event before its action runs; otherwise this raise would
        // call the action again without end.
        activated.Raise();  // re-enters while the outer raise is still on
    });
    activated.Raise();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(activated.HandlerCount(), 0u);
}

TEST(DoAfterReady, ACancelledOrEmptyActionNeverRuns) {
    Event<> initialized;
    int runs = 0;
    Engine::Subscription cancelled = DoAfterReady(initialized, false, [&] { ++runs; });
    cancelled.Reset();
    {
        auto dropped = DoAfterReady(initialized, false, [&] { ++runs; });
    }
    // Calling an empty std::function throws, so an empty action must be neither queued nor run,
    // whatever the ready argument says.
    EXPECT_FALSE(DoAfterReady(initialized, false, std::function<void()>()).Connected());
    EXPECT_FALSE(DoAfterReady(initialized, true, std::function<void()>()).Connected());
    initialized.Raise();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(initialized.HandlerCount(), 0u);
}
