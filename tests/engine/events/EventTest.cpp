#include "engine/events/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Engine::Event;

namespace {
struct Listener {
    std::vector<std::string>* Journal;
    std::string Name;
    void On(int v) { Journal->push_back(Name + std::to_string(v)); }
};
std::vector<std::string>* g_journal = nullptr;
void FreeHandler(int v) { g_journal->push_back("free" + std::to_string(v)); }
}  // namespace

TEST(Event, SubscriptionOrderDuplicatesAndRemovalOfTheLast) {
    std::vector<std::string> journal;
    g_journal = &journal;
    Listener a{&journal, "a"}, b{&journal, "b"};
    Event<int> event;
    event.Subscribe(&a, &Listener::On);
    event.Subscribe(&FreeHandler);
    event.Subscribe(&b, &Listener::On);
    event.Subscribe(&a, &Listener::On);
    event.Raise(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"a1", "free1", "b1", "a1"}));
    journal.clear();
    EXPECT_TRUE(event.Unsubscribe(&a, &Listener::On));
    EXPECT_TRUE(event.Unsubscribe(&FreeHandler));
    EXPECT_FALSE(event.Unsubscribe(&FreeHandler));
    event.Raise(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"a2", "b2"}));
}

TEST(Event, RaiseUsesTheSnapshotTakenWhenItBegan) {
    Event<> event;
    std::vector<std::string> journal;
    Engine::SubscriptionId second = 0;
    bool added = false;
    event.Subscribe([&] {
        journal.push_back("first");
        if (!added) {
            added = true;
            event.Subscribe([&] { journal.push_back("late"); });  // waits for the next raise
        }
        event.Unsubscribe(second);  // still runs in this raise
    });
    second = event.Subscribe([&] { journal.push_back("second"); });
    event.Raise();
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "second"}));
    journal.clear();
    event.Raise();
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "late"}));
    EXPECT_EQ(event.HandlerCount(), 2u);
}

TEST(Event, ReentrantRaiseSeesHandlersAddedBeforeIt) {
    Event<int> event;
    std::vector<std::string> journal;
    event.Subscribe([&](int depth) {
        journal.push_back("outer" + std::to_string(depth));
        if (depth == 0) {
            event.Subscribe([&](int d) { journal.push_back("added" + std::to_string(d)); });
            event.Raise(1);
        }
    });
    event.Raise(0);
    EXPECT_EQ(journal, (std::vector<std::string>{"outer0", "outer1", "added1"}));
}

TEST(Event, HandlersMaySubscribeManyOthersWhileTheRaiseGoesOn) {
    std::vector<std::string> journal;
    Listener after{&journal, "after"};
    Event<int> event;
    struct Grower {
        Event<int>* Target;
        Listener* Extra;
        void On(int) {
            for (int i = 0; i < 64; ++i) Target->Subscribe(Extra, &Listener::On);  // moves the handler list
        }
    } grower{&event, &after};
    event.Subscribe(&grower, &Grower::On);
    event.Subscribe(&after, &Listener::On);
    event.Raise(1);
    EXPECT_EQ(journal, std::vector<std::string>{"after1"}) << "the ones added during the raise wait for the next";
    EXPECT_EQ(event.HandlerCount(), 66u);
}
