// Class-level events and values kept per runtime: each runtime sees only its own handlers and
// values, a new one starts from the defaults, and a raise where nothing subscribed is harmless.

#include "game/base/RuntimeState.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Runtime.h"

namespace {

struct ProbeState {
    Engine::Event<int> Fired;
    int Count = 3;
};
struct Probe {
    static constexpr Game::RuntimeEvent<&ProbeState::Fired> Fired{};
    static constexpr Game::RuntimeValue<&ProbeState::Count> Count{};
};

TEST(RuntimeState, EachRuntimeHasItsOwnHandlersAndValuesAndANewOneStartsFromTheDefaults) {
    std::vector<int> heard;
    {
        Engine::Runtime first;
        EXPECT_FALSE(Probe::Fired.HasHandlers());
        Probe::Fired.Raise(1);  // nobody listens yet: nothing is made, nothing happens
        EXPECT_EQ(first.Context().Services.Find<ProbeState>(), nullptr);
        EXPECT_EQ(Probe::Count, 3) << "the default, read without making the state";

        auto listening = Probe::Fired.Subscribe([&](int value) { heard.push_back(value); });
        Probe::Count = 7;
        {
            Engine::Runtime second;  // the most recent runtime is current
            EXPECT_FALSE(Probe::Fired.HasHandlers());
            EXPECT_EQ(Probe::Count, 3);
            Probe::Fired.Raise(2);
            Probe::Count = 9;
        }
        Probe::Fired.Raise(3);
        EXPECT_EQ(Probe::Count, 7);
        EXPECT_EQ(Probe::Fired.HandlerCount(), 1u);
    }
    EXPECT_EQ(heard, std::vector<int>{3}) << "the second runtime's raise reached only its own handlers";

    Engine::Runtime fresh;
    EXPECT_FALSE(Probe::Fired.HasHandlers()) << "a handler of a runtime that went does not carry over";
    EXPECT_EQ(Probe::Count, 3);
}

TEST(RuntimeState, ASubscriptionThatOutlivesItsRuntimeDoesNothingWhenDropped) {
    Engine::Subscription left;
    {
        Engine::Runtime runtime;
        left = Probe::Fired.Subscribe([](int) {});
        EXPECT_TRUE(left.Connected());
    }
    EXPECT_FALSE(left.Connected());
    left.Reset();
}

}  // namespace
