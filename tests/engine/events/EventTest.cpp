#include "engine/events/Event.h"

#include <gtest/gtest.h>

#include "tests/helpers/SanitizerAllocations.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Engine::Event;
using Engine::Subscription;

namespace {
// Writes its name and the raised value into a shared journal, so that a single vector shows the
// order of calls across several listeners.
struct Listener {
    std::vector<std::string>* Journal;
    std::string Name;
    void On(int v) { Journal->push_back(Name + std::to_string(v)); }
};
// A plain function can capture nothing, so FreeHandler reaches the journal through this pointer.
// It points at a local of the test, which has to set it before raising.
std::vector<std::string>* g_journal = nullptr;
void FreeHandler(int v) { g_journal->push_back("free" + std::to_string(v)); }
}  // namespace

TEST(Event, SubscriptionOrderDuplicatesAndRemovalOfTheLast) {
    std::vector<std::string> journal;
    g_journal = &journal;
    Listener a{&journal, "a"}, b{&journal, "b"};
    Event<int> event;
    // Removed by identity below, so no holder is kept.
    event.Subscribe(&a, &Listener::On).Release();
    // Subscribing the same handler twice is allowed and gives two entries: a is called both first
    // and last.
    event.Subscribe(&FreeHandler).Release();
    event.Subscribe(&b, &Listener::On).Release();
    event.Subscribe(&a, &Listener::On).Release();
    event.Raise(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"a1", "free1", "b1", "a1"}));
    journal.clear();
    // Removal by identity takes the last match. From a, free, b, a the final a goes, then free,
    // which leaves a, b; had the first a been taken, the second raise would give b2 before a2.
    EXPECT_TRUE(event.Unsubscribe(&a, &Listener::On));
    EXPECT_TRUE(event.Unsubscribe(&FreeHandler));
    EXPECT_FALSE(event.Unsubscribe(&FreeHandler));
    event.Raise(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"a2", "b2"}));
}

TEST(Event, RaiseUsesTheSnapshotTakenWhenItBegan) {
    Event<> event;
    std::vector<std::string> journal;
    // Declared before the first handler, whose lambda captures both by reference and changes them
    // while the event is raised.
    Subscription second, late;
    bool added = false;
    Subscription first = event.Subscribe([&] {
        journal.push_back("first");
        if (!added) {
            added = true;
            late = event.Subscribe([&] { journal.push_back("late"); });  // waits for the next raise
        }
        second.Reset();  // still runs in this raise
    });
    second = event.Subscribe([&] { journal.push_back("second"); });
    event.Raise();
    // The first raise began with {first, second}: second still runs although it was removed, and
    // late does not although it was added. The next raise begins with {first, late}.
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "second"}));
    journal.clear();
    event.Raise();
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "late"}));
    EXPECT_EQ(event.HandlerCount(), 2u);
}

TEST(Event, ReentrantRaiseSeesHandlersAddedBeforeIt) {
    Event<int> event;
    std::vector<std::string> journal;
    Subscription added;
    Subscription outer = event.Subscribe([&](int depth) {
        journal.push_back("outer" + std::to_string(depth));
        // The depth stops the recursion: the handler raises again with 1 only when it was called
        // with 0.
        if (depth == 0) {
            added = event.Subscribe([&](int d) { journal.push_back("added" + std::to_string(d)); });
            event.Raise(1);
        }
    });
    event.Raise(0);
    // The inner raise begins after the subscription and so sees both handlers. The outer one began
    // with a single handler, which is why there is no "added0".
    EXPECT_EQ(journal, (std::vector<std::string>{"outer0", "outer1", "added1"}));
}

TEST(Event, AHandlerRemovedInAnOuterRaiseIsSkippedByTheInnerOne) {
    Event<int> event;
    std::vector<std::string> journal;
    Subscription second;
    Subscription first = event.Subscribe([&](int depth) {
        journal.push_back("first" + std::to_string(depth));
        if (depth == 0) {
            second.Reset();
            event.Raise(1);  // begins after the removal
        }
    });
    second = event.Subscribe([&](int depth) { journal.push_back("second" + std::to_string(depth)); });
    event.Raise(0);
    // The outer raise began with {first, second} and the inner one with {first}. The inner raise
    // ends after "first1", then the outer one goes on to "second0", although that handler is
    // already unsubscribed.
    EXPECT_EQ(journal, (std::vector<std::string>{"first0", "first1", "second0"}));
    EXPECT_EQ(event.HandlerCount(), 1u);
}

TEST(Event, HandlersMaySubscribeManyOthersWhileTheRaiseGoesOn) {
    std::vector<std::string> journal;
    Listener after{&journal, "after"};
    Event<int> event;
    // Adds 64 handlers within one call, enough to make a growing list reallocate while the raise
    // is still walking through it. A raise that kept a pointer or iterator into the old storage
    // would break here.
    struct Grower {
        Event<int>* Target;
        Listener* Extra;
        std::vector<Subscription> Added;
        void On(int) {
            for (int i = 0; i < 64; ++i)
                Added.push_back(Target->Subscribe(Extra, &Listener::On));  // moves the handler list
        }
    } grower{&event, &after, {}};
    Subscription growing = event.Subscribe(&grower, &Grower::On);
    Subscription listening = event.Subscribe(&after, &Listener::On);
    event.Raise(1);
    EXPECT_EQ(journal, std::vector<std::string>{"after1"}) << "the ones added during the raise wait for the next";
    // The two handlers subscribed at the start and the 64 added during the raise.
    EXPECT_EQ(event.HandlerCount(), 66u);
}

// ---- The subscription object ----

TEST(Subscription, DroppedResetOrReplacedItUnsubscribesAndReleasedItDoesNot) {
    Event<> event;
    int calls = 0;
    {
        Subscription dropped = event.Subscribe([&] { ++calls; });
        EXPECT_TRUE(dropped.Connected());
    }
    event.Raise();
    EXPECT_EQ(calls, 0) << "dropped";

    Subscription held = event.Subscribe([&] { ++calls; });
    held.Reset();
    EXPECT_FALSE(held.Connected());
    held.Reset();  // a second reset does nothing
    event.Raise();
    EXPECT_EQ(calls, 0) << "reset";

    held = event.Subscribe([&] { calls += 1; });
    // The new subscription exists before the assignment removes the old one. The raise then adds
    // 10; it would add 11 if the first handler had survived.
    held = event.Subscribe([&] { calls += 10; });  // drops the first
    event.Raise();
    EXPECT_EQ(calls, 10) << "replaced";
    held.Reset();

    // Nothing holds this handler any more, so it lives as long as the event does. It is the only
    // one left and takes the count from 10 to 110.
    event.Subscribe([&] { calls += 100; }).Release();
    event.Raise();
    EXPECT_EQ(calls, 110) << "released: the handler stays";
    EXPECT_EQ(event.HandlerCount(), 1u);
}

TEST(Subscription, AMovedSubscriptionIsStillOneSubscription) {
    Event<> event;
    int calls = 0;
    Subscription original = event.Subscribe([&] { ++calls; });
    Subscription moved(std::move(original));
    EXPECT_FALSE(original.Connected()) << "a moved-from subscription is empty";  // NOLINT(bugprone-use-after-move)
    original.Reset();  // and resetting it leaves the handler alone
    std::vector<Subscription> holders;
    holders.push_back(std::move(moved));
    for (int i = 0; i < 16; ++i) holders.push_back(event.Subscribe([] {}));  // the vector moves its elements
    EXPECT_TRUE(holders.front().Connected());
    event.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(event.HandlerCount(), 17u);
    holders.erase(holders.begin());
    event.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(event.HandlerCount(), 16u);
}

// Ids are unique: a subscription removes only its own entry, whatever removed its handler first.
TEST(Subscription, ItNeverRemovesAnotherSubscriptionOfTheSameHandler) {
    std::vector<std::string> journal;
    Listener listener{&journal, "l"};
    Event<int> event;
    Subscription firstOne = event.Subscribe(&listener, &Listener::On);
    Subscription secondOne = event.Subscribe(&listener, &Listener::On);
    EXPECT_TRUE(event.Unsubscribe(&listener, &Listener::On));  // removes the last: secondOne's
    EXPECT_TRUE(firstOne.Connected());
    EXPECT_FALSE(secondOne.Connected());
    // Its entry is already gone. The remaining entry has the same object and method, so a removal
    // by handler instead of by id would take firstOne's.
    secondOne.Reset();
    event.Raise(1);
    EXPECT_EQ(journal, std::vector<std::string>{"l1"});

    // Clear drops the handlers but not the objects that hold the subscriptions; those merely
    // report that they are no longer connected.
    event.Clear();
    EXPECT_FALSE(firstOne.Connected());
    Subscription after = event.Subscribe(&listener, &Listener::On);
    firstOne.Reset();  // cleared before: it must not take the new one with it
    event.Raise(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"l1", "l2"}));
}

TEST(Subscription, AnEventThatDiesFirstLeavesItsSubscriptionsHarmless) {
    // Both live outside the block so that they outlast the event. One is filled by moving from a
    // named subscription, the other straight from Subscribe's result.
    Subscription moved;
    Subscription assigned;
    std::vector<std::string> journal;
    Listener listener{&journal, "l"};
    {
        Event<int> event;
        Subscription kept = event.Subscribe(&listener, &Listener::On);
        moved = std::move(kept);
        assigned = event.Subscribe([&](int) { journal.push_back("lambda"); });
        EXPECT_TRUE(moved.Connected());
    }
    EXPECT_FALSE(moved.Connected());
    EXPECT_FALSE(assigned.Connected());
    // With its event gone, a subscription has nothing to remove, and a reset must not touch the
    // dead event.
    moved.Reset();
    // Replacing a subscription to a dead event with one to a live event.
    Event<int> live;
    assigned = live.Subscribe(&listener, &Listener::On);
    live.Raise(3);
    EXPECT_EQ(journal, std::vector<std::string>{"l3"});
}

TEST(Subscription, AHandlerDroppedDuringARaiseStillRunsInIt) {
    Event<> event;
    std::vector<std::string> journal;
    auto captured = std::make_shared<std::string>("captured");
    // Optionals let a handler destroy the Subscription object itself, not just reset it.
    std::optional<Subscription> later;
    std::optional<Subscription> self;
    Subscription first = event.Subscribe([&] {
        journal.push_back("first");
        later.reset();  // its holder is destroyed
    });
    // The shared pointer is captured by value, so the string lives exactly as long as a handler
    // that holds it. Reading it during the raise shows that the dropped handler's captures still
    // exist.
    later = event.Subscribe([&journal, captured] { journal.push_back("later:" + *captured); });
    // Drops its own subscription, then goes on using its captures: they must still exist.
    self = event.Subscribe([&journal, &self, captured] {
        self.reset();
        journal.push_back("self:" + *captured);
    });
    captured.reset();  // the handlers hold the only references now
    event.Raise();
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "later:captured", "self:captured"}));
    journal.clear();
    event.Raise();
    EXPECT_EQ(journal, std::vector<std::string>{"first"});
    // Both removed handlers ran for the last time in the first raise; only first is left.
    EXPECT_EQ(event.HandlerCount(), 1u);
}

// A handler may own the subscription to its own event (a one-shot handler): removing it
// destroys the handler, and with it the subscription, while the event is still working.
TEST(Subscription, AHandlerThatOwnsItsOwnSubscriptionCanBeRemovedAndCleared) {
    Event<> event;
    int calls = 0;
    // Builds a ring of ownership: the event holds the handler, the handler holds the cell, and the
    // cell holds the handler's subscription. Only removing the handler opens it.
    auto cell = std::make_shared<Subscription>();
    *cell = event.Subscribe([&calls, cell] {
        ++calls;
        cell->Reset();  // destroyed only when the raise returns
    });
    std::weak_ptr<Subscription> watch = cell;
    // The handler is now the sole owner of the cell, so the weak pointer expires exactly when the
    // handler is destroyed.
    cell.reset();
    Subscription other = event.Subscribe([&calls] { calls += 10; });
    event.Raise();
    // 1 from the one-shot handler and 10 from the other. The second raise adds only 10, giving 21.
    EXPECT_EQ(calls, 11);
    EXPECT_TRUE(watch.expired()) << "the handler, and the subscription it owned, are gone";
    event.Raise();
    EXPECT_EQ(calls, 21);

    auto owned = std::make_shared<Subscription>();
    *owned = event.Subscribe([owned] {});
    std::weak_ptr<Subscription> ownedWatch = owned;
    owned.reset();
    // The same ring, opened by Clear: destroying the handler destroys its subscription, which then
    // tries to unsubscribe from an event that is in the middle of clearing.
    event.Clear();
    EXPECT_TRUE(ownedWatch.expired());
    EXPECT_EQ(event.HandlerCount(), 0u);
}

// ---- Arguments ----

namespace {
struct Counted {
    static inline int Copies = 0;
    Counted() = default;
    Counted(const Counted&) { ++Copies; }
    Counted& operator=(const Counted&) {
        ++Copies;
        return *this;
    }
};
struct CountedListener {
    int Calls = 0;
    void ByReference(const Counted&) { ++Calls; }
    void ByValue(Counted) { ++Calls; }  // NOLINT(performance-unnecessary-value-param): the copy is counted
};
int g_functionCalls = 0;
void FunctionByReference(const Counted&) { ++g_functionCalls; }
}  // namespace

TEST(Event, ARaiseCopiesNoArgument) {
    Event<Counted> event;
    CountedListener listener;
    int lambdaCalls = 0;
    std::vector<Subscription> held;
    held.push_back(event.Subscribe(&listener, &CountedListener::ByReference));
    held.push_back(event.Subscribe(&FunctionByReference));
    held.push_back(event.Subscribe([&](const Counted&) { ++lambdaCalls; }));
    held.push_back(event.Subscribe(std::function<void(const Counted&)>([&](const Counted&) { ++lambdaCalls; })));
    const Counted value;
    Counted::Copies = 0;
    event.Raise(value);
    event.Raise(Counted());
    event(value);
    EXPECT_EQ(Counted::Copies, 0);
    EXPECT_EQ(listener.Calls, 3);
    EXPECT_EQ(g_functionCalls, 3);
    EXPECT_EQ(lambdaCalls, 6);

    // A handler that takes its parameter by value makes its own copy, and only that.
    held.push_back(event.Subscribe(&listener, &CountedListener::ByValue));
    held.push_back(event.Subscribe([&](Counted) { ++lambdaCalls; }));  // NOLINT(performance-unnecessary-value-param)
    Counted::Copies = 0;
    event.Raise(value);
    EXPECT_EQ(Counted::Copies, 2);
}

// ---- Allocation ----

#if PARRY_COUNTS_ALLOCATIONS
TEST(Event, ARaiseAllocatesNothing) {
    ASSERT_TRUE(TestHelpers::CanCountAllocations());
    const std::string probe(100, 'x');

    Event<std::string> event;
    size_t total = 0;
    struct Sizes {
        size_t* Total;
        void On(const std::string& s) { *Total += s.size(); }
    } sizes{&total};
    std::vector<Subscription> held;
    for (int i = 0; i < 10; ++i) {
        held.push_back(event.Subscribe(&sizes, &Sizes::On));
        held.push_back(event.Subscribe([&total](const std::string& s) { total += s.size(); }));
    }
    // One handler drops another's subscription and re-raises: the inner raise skips the dropped
    // handler, and the removal is compacted after the outer raise.
    int depth = 0;
    Subscription spare;
    held.push_back(event.Subscribe([&](const std::string& s) {
        if (depth++ == 0) {
            spare.Reset();
            event.Raise(s);
        }
    }));
    spare = event.Subscribe(&sizes, &Sizes::On);
    event.Raise(probe);  // warm
    spare = event.Subscribe(&sizes, &Sizes::On);
    depth = 0;
    EXPECT_EQ(TestHelpers::AllocationsIn([&] {
                  event.Raise(probe);
                  event.Raise(probe);
              }),
              0);
    EXPECT_FALSE(spare.Connected());
    EXPECT_EQ(event.HandlerCount(), 21u);
    EXPECT_GT(total, 0u);
}
#endif

// The process-wide figure a long run watches for leaked subscriptions: it follows every way a
// handler comes and goes, the removals during a raise only once the raise has compacted them.
TEST(Event, HeldHandlersCountsEveryHandlerUntilItIsReallyGone) {
    using Engine::Detail::EventBase;
    const size_t before = EventBase::HeldHandlers();
    std::vector<std::string> journal;
    Listener a{&journal, "a"};
    {
        Event<int> event;
        Subscription kept = event.Subscribe([](int) {});
        event.Subscribe(&a, &Listener::On).Release();
        event.Subscribe(&FreeHandler).Release();
        EXPECT_EQ(EventBase::HeldHandlers(), before + 3);
        EXPECT_TRUE(event.Unsubscribe(&FreeHandler));
        EXPECT_EQ(EventBase::HeldHandlers(), before + 2);

        // Removed during a raise: still held until the outermost raise returns.
        size_t duringRaise = 0;
        Subscription selfRemoving;
        selfRemoving = event.Subscribe([&](int) {
            selfRemoving.Reset();
            duringRaise = EventBase::HeldHandlers();
        });
        event.Raise(1);
        EXPECT_EQ(duringRaise, before + 3);
        EXPECT_EQ(EventBase::HeldHandlers(), before + 2);

        kept.Reset();
        EXPECT_EQ(EventBase::HeldHandlers(), before + 1);
        event.Subscribe([](int) {}).Release();
    }
    // The event took its remaining handlers along.
    EXPECT_EQ(EventBase::HeldHandlers(), before);
}
