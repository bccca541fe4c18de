// Class-level events, values and callbacks kept per runtime: each runtime sees only its own
// handlers and values, a new one starts from the defaults, and with no runtime (or nothing made
// yet) what only looks finds nothing while what makes state needs a runtime.

#include "engine/core/RuntimeFacade.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/core/Runtime.h"

namespace {

// The per-runtime state behind the facades below. Its member initialisers are also the values a
// read returns while a runtime has no such state yet, so 3 and "start" are repeated in the checks.
struct ProbeState {
    // Appears in the message printed when no runtime exists; the death test matches this wording,
    // so change both together.
    static constexpr std::string_view StateName = "the probe's state";
    Engine::Event<int> Fired;
    int Count = 3;
    std::string Label = "start";
    std::function<void(int)> Callback;
};
struct Probe {
    static constexpr Engine::RuntimeEvent<&ProbeState::Fired> Fired{};
    static constexpr Engine::RuntimeValue<&ProbeState::Count> Count{};
    static constexpr Engine::RuntimeValue<&ProbeState::Label> Label{};
    static constexpr Engine::RuntimeCallback<&ProbeState::Callback> Callback{};
};

// A plain function has an address, so Subscribe and Unsubscribe can be given the same handler.
void NoHandler(int) {}

// Every use of the facades: whether it makes (or changes) the state, and for those, the part of
// the call the stop message names.
struct Use {
    const char* Name;
    std::function<void()> Run;
    // True when the current runtime must hold a ProbeState after Run, false when it must still
    // have none.
    bool Makes;
    // Put into the expected message pattern. Left empty, it accepts any call name.
    const char* Named = "";
};
const std::vector<Use>& Uses() {
    // The list is built once, but the lambdas capture nothing and look up the current runtime when
    // run, so it serves both tests. The checks inside them expect untouched defaults, which is why
    // each use needs a runtime without earlier writes, or no runtime at all.
    static const std::vector<Use> uses = {
        {"Raise", [] { Probe::Fired.Raise(1); }, false},
        {"call operator", [] { Probe::Fired(1); }, false},
        {"Unsubscribe", [] { EXPECT_FALSE(Probe::Fired.Unsubscribe(&NoHandler)); }, false},
        {"HandlerCount", [] { EXPECT_EQ(Probe::Fired.HandlerCount(), 0u); }, false},
        {"HasHandlers", [] { EXPECT_FALSE(Probe::Fired.HasHandlers()); }, false},
        {"Clear", [] { Probe::Fired.Clear(); }, false},
        {"event Find", [] { EXPECT_EQ(Probe::Fired.Find(), nullptr); }, false},
        {"FindState", [] { EXPECT_EQ(Engine::FindState<ProbeState>(), nullptr); }, false},
        {"value read", [] { EXPECT_EQ(Probe::Count.Value(), 3); }, false},
        {"value conversion", [] { EXPECT_EQ(static_cast<const std::string&>(Probe::Label), "start"); }, false},
        {"callback test", [] { EXPECT_FALSE(Probe::Callback); }, false},
        {"callback call", [] { Probe::Callback(1); }, false},
        {"Subscribe", [] { Engine::Subscription kept = Probe::Fired.Subscribe(&NoHandler); }, true, "Subscribe"},
        {"event Get", [] { static_cast<void>(Probe::Fired.Get()); }, true},
        {"value write", [] { Probe::Count = 4; }, true, "operator="},
        {"value Get", [] { Probe::Label.Get() += "ed"; }, true},
        {"callback write", [] { Probe::Callback = [](int) {}; }, true, "operator="},
        {"CurrentState", [] { static_cast<void>(Engine::CurrentState<ProbeState>()); }, true},
    };
    return uses;
}

TEST(RuntimeFacade, OnlyWhatMakesOrChangesStateMakesItAndEachRuntimeStartsWithout) {
    for (const Use& use : Uses()) {
        SCOPED_TRACE(use.Name);
        // A new runtime for each use; state left by an earlier use would hide whether this one
        // creates any.
        Engine::Runtime runtime;
        use.Run();
        // Asks the runtime's services directly, since Find looks without creating.
        EXPECT_EQ(runtime.Context().Services.Find<ProbeState>() != nullptr, use.Makes);
        // Being newer, this becomes the current runtime, so the reads below go to it and not to
        // the one just used.
        Engine::Runtime fresh;
        EXPECT_EQ(Engine::FindState<ProbeState>(), nullptr) << "a new runtime starts without the state";
        EXPECT_EQ(Probe::Count, 3);
        EXPECT_EQ(static_cast<const std::string&>(Probe::Label), "start");
    }
}

TEST(RuntimeFacadeDeathTest, WithNoRuntimeWhatLooksFindsNothingAndWhatMakesStopsAndSaysWhy) {
    // This style runs the test binary again for each death check instead of continuing in a plain
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A runtime left alive by another test would let the creating uses succeed, so nothing below
    // would mean anything.
    ASSERT_FALSE(Engine::Runtime::HasCurrent());
    for (const Use& use : Uses()) {
        SCOPED_TRACE(use.Name);
        if (!use.Makes) {
            // Uses that only look run in this process: they must return normally and must not
            // bring a runtime into being.
            use.Run();
            EXPECT_FALSE(Engine::Runtime::HasCurrent());
            continue;
        }
        // [^\n]* lets the text around the call name vary but keeps the match on one line. For
        // "value write", the part between "but" and "needs one" must contain "operator=".
        EXPECT_DEATH(use.Run(), std::string("No engine Runtime exists, but [^\n]*") + use.Named +
                                    "[^\n]* needs one: the probe's state belongs to a runtime; construct an "
                                    "Engine::Runtime first");
    }
}

TEST(RuntimeFacade, ValuesAndCallbacksReadWhatThisRuntimeWrote) {
    Engine::Runtime runtime;
    std::vector<int> called;
    Probe::Count = 5;
    // Get returns a reference to the stored string, so appending turns "start" into "started" in
    // place.
    Probe::Label.Get() += "ed";
    Probe::Callback = [&](int value) { called.push_back(value); };
    EXPECT_EQ(Probe::Count, 5);
    EXPECT_EQ(static_cast<const std::string&>(Probe::Label), "started");
    ASSERT_TRUE(Probe::Callback);
    Probe::Callback(2);
    EXPECT_EQ(called, std::vector<int>{2});
    // Assigning nullptr empties the callback, so it tests false and a call does nothing.
    Probe::Callback = nullptr;
    EXPECT_FALSE(Probe::Callback);
    Probe::Callback(3);  // unset: nobody is called
    EXPECT_EQ(called, std::vector<int>{2});
}

TEST(RuntimeFacade, EachRuntimeHasItsOwnHandlersAndValuesAndANewOneStartsFromTheDefaults) {
    // Declared outside the block because it is checked after the first runtime and its handler
    // have gone.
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
            // Goes to the second runtime, which has no handlers, so 2 must not appear in heard.
            Probe::Fired.Raise(2);
            Probe::Count = 9;
        }
        // The second runtime has ended, so the first is current again, with its handler and its 7
        // intact.
        Probe::Fired.Raise(3);
        EXPECT_EQ(Probe::Count, 7);
        EXPECT_EQ(Probe::Fired.HandlerCount(), 1u);
    }
    // 1 was raised before anyone subscribed and 2 in the other runtime, which leaves only 3.
    EXPECT_EQ(heard, std::vector<int>{3}) << "the second runtime's raise reached only its own handlers";

    Engine::Runtime fresh;
    EXPECT_FALSE(Probe::Fired.HasHandlers()) << "a handler of a runtime that went does not carry over";
    EXPECT_EQ(Probe::Count, 3);
}

TEST(RuntimeFacade, ASubscriptionThatOutlivesItsRuntimeDoesNothingWhenDropped) {
    // Declared outside the block so that it outlives the runtime it was made in.
    Engine::Subscription left;
    {
        Engine::Runtime runtime;
        left = Probe::Fired.Subscribe([](int) {});
        EXPECT_TRUE(left.Connected());
    }
    EXPECT_FALSE(left.Connected());
    // Resetting a subscription whose event has gone must be harmless, as must its destructor
    // afterwards.
    left.Reset();
}

}  // namespace
