/*
 * Checks that at most one panel is open and how one gives way to the next: the old panel closes at
 * once and the new one opens a fixed step of real time later. Tests drive the manager by type
 * name, run a chosen number of frames, then read the active view, the events and the log. Panels
 * don't report opened by themselves, so tests that need the report call OnOpened() by hand. The
 * callbacks carried by the parameters, the registration of views, the back key and the choice of
 * the current runtime are covered too.
 */
#include "sdk/navigation/PanelManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Time.h"
#include "engine/device/Application.h"
#include "sdk/navigation/Samples/SampleViews.h"
#include "tests/sdk/navigation/NavigationFixture.h"

using namespace CobaltNavigation;
using CobaltNavigation::Models::PanelParams;
using CobaltNavigation::Models::PanelView;
using Engine::LogSeverity;

namespace {

// A panel that reports itself closed from its own Close, as an animated panel would.
class SelfReportingPanel : public PanelView {
public:
    // Adds one close report to the one that closing through the manager already produces, so each
    // panels.Close() yields two.
    void Close() override {
        PanelView::Close();
        OnClosed();
    }
};

class PanelManagerTest : public ::testing::Test, public NavigationTests::NavigationScene {
protected:
    PanelView& loading = AddView<PanelView>(panels, "LoadingPanel");
    PanelView& inGame = AddView<PanelView>(panels, "InGamePanel");
    PanelView& gameOver = AddView<PanelView>(panels, "GameOverPanel");
};

// Reads the object's own active flag and ignores its parents.
bool Shows(const PanelView& view) { return view.GetGameObject().ActiveSelf(); }

}  // namespace

TEST_F(PanelManagerTest, ChangeOpensAtOnceWhenIdleAndOneFixedStepOfRealTimeAfterTheOldPanelClosed) {
    std::vector<std::string> events;
    auto closedSub = panels.Closed.Subscribe([&](const std::string& type) { events.push_back("closed " + type); });
    auto openingSub = panels.Opening.Subscribe([&](const std::string& type) { events.push_back("opening " + type); });

    panels.ChangePanel("LoadingPanel");
    EXPECT_EQ(panels.ActivePanelView(), &loading);
    EXPECT_TRUE(Shows(loading));

    // Game time stands still: the open waits for real time only. Frames of 5 ms: the fixed
    // step (1/60 s) has passed after the fourth.
    Engine::Time::SetTimeScale(0.0f);
    // Two steps: LoadingPanel is closed inside the call, while InGamePanel is only scheduled.
    panels.ChangePanel("InGamePanel");
    EXPECT_FALSE(Shows(loading));
    EXPECT_EQ(panels.ActiveView(), nullptr) << "no panel is open between the two steps";
    // The closed panel is kept as the previous one during the gap, when no view is active.
    EXPECT_EQ(panels.PreviousPanelView.Get(), &loading);
    runtime.RunFrames(3, 0.005f);
    EXPECT_EQ(panels.ActiveView(), nullptr);
    runtime.RunFrames(1, 0.005f);
    EXPECT_EQ(panels.ActivePanelView(), &inGame);
    EXPECT_TRUE(Shows(inGame));
    EXPECT_EQ(events, (std::vector<std::string>{"opening LoadingPanel", "closed LoadingPanel", "opening InGamePanel"}));

    // The panel that is open already: nothing happens, nothing is logged.
    log.Clear();
    panels.ChangePanel("InGamePanel");
    Frames(5);
    EXPECT_EQ(panels.ActivePanelView(), &inGame);
    EXPECT_TRUE(log.Entries().empty());
}

// ChangePanel doesn't cancel an open that is already scheduled. The late open of InGamePanel
// simply finds GameOverPanel there and is refused, and the logged message names the panel that is
// open, not the one that was asked for.
TEST_F(PanelManagerTest, SecondChangeBeforeTheDelayedOpenWinsAndTheDelayedOpenFailsNamingIt) {
    panels.ChangePanel("LoadingPanel");
    panels.ChangePanel("InGamePanel");  // LoadingPanel closes; InGamePanel is due one step later
    panels.ChangePanel("GameOverPanel");  // nothing is open: opens at once
    EXPECT_EQ(panels.ActivePanelView(), &gameOver);
    // Three frames of 1/60 s go safely past the one fixed step after which InGamePanel was due.
    Frames(3);
    EXPECT_EQ(panels.ActivePanelView(), &gameOver);
    EXPECT_FALSE(Shows(inGame));
    EXPECT_TRUE(
        Logged(LogSeverity::Error, "[PanelManager] : GameOverPanel is ALREADY opened. Close it or use ChangePanel"));
}

// Open reports every refusal through a null result and a log entry and leaves the active panel as
// it was; only the lookup by type throws.
TEST_F(PanelManagerTest, OpenRefusesWhilePanelIsOpenAndUnknownTypes) {
    ASSERT_EQ(panels.Open("LoadingPanel"), &loading);
    EXPECT_EQ(panels.Open("InGamePanel"), nullptr);
    EXPECT_TRUE(
        Logged(LogSeverity::Error, "[PanelManager] : LoadingPanel is ALREADY opened. Close it or use ChangePanel"));
    EXPECT_EQ(panels.ActivePanelView(), &loading);
    EXPECT_FALSE(Shows(inGame));

    panels.Close();
    EXPECT_EQ(panels.Open("ShopPanel"), nullptr);
    EXPECT_TRUE(Logged(LogSeverity::Error, "[ContentManagerBase] : Content Definition could NOT be found!"));
    EXPECT_EQ(panels.ActiveView(), nullptr);
    // A typed empty pointer selects the overload that takes parameters; a null there is refused
    // like an unknown type.
    EXPECT_EQ(panels.Open(std::shared_ptr<PanelParams>()), nullptr);
    EXPECT_TRUE(Logged(LogSeverity::Error, "[ContentManagerBase] : Content Params could NOT be found!"));

    try {
        (void)panels.GetPanelView("ShopPanel");
        // Reached only if nothing was thrown; without it the test would pass silently in that
        // case.
        ADD_FAILURE() << "an unregistered type is an argument error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Content type ShopPanel is not defined as a panel!");
    }
    EXPECT_EQ(panels.GetPanelView("GameOverPanel"), &gameOver);
}

TEST_F(PanelManagerTest, PanelReportingItsOwnCloseIsClosedOnceButItsCallbackRunsOnEachReport) {
    auto& selfReporting = AddView<SelfReportingPanel>(panels, "ResultPanel");
    int callbacks = 0;
    int closedEvents = 0;
    auto p = std::make_shared<PanelParams>("ResultPanel");
    // A close reported without a stated success arrives as false.
    p->CloseCallback = [&](bool success) {
        EXPECT_FALSE(success);
        ++callbacks;
    };
    auto sub = panels.Closed.Subscribe([&](const std::string&) { ++closedEvents; });
    ASSERT_EQ(panels.Open(p), &selfReporting);
    EXPECT_EQ(selfReporting.Params(), p) << "the parameters are shared, not copied";
    panels.Close();
    // One call for the panel's own report and one for the manager's close: the callback stays set
    // after it has run. The Closed event counts once, because the manager stops listening after
    // the first report.
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(closedEvents, 1);
    EXPECT_EQ(panels.ActiveView(), nullptr);
    EXPECT_FALSE(Shows(selfReporting));
    EXPECT_FALSE(Logged(LogSeverity::Error, "[ContentManagerBase] : ActiveView is NULL!"))
        << "the second report does not reach the manager";
}

TEST_F(PanelManagerTest, OpenedReachesTheManagerOnlyWhenThePanelReportsIt) {
    std::vector<std::string> opened;
    auto sub = panels.Opened.Subscribe([&](const std::string& type) { opened.push_back(type); });
    bool openCallback = false;
    // Opened and closed a few times without reporting opened, as the game's panels are.
    for (int i = 0; i < 3; ++i) {
        // Each round leaves an opening that was never reported. If the manager kept listening for
        // those, the single report below would be recorded several times.
        panels.Open("InGamePanel");
        panels.Close();
    }
    auto p = std::make_shared<PanelParams>("InGamePanel");
    p->OpenCallback = [&] { openCallback = true; };
    panels.Open(p);
    EXPECT_TRUE(opened.empty());
    inGame.OnOpened();
    inGame.OnOpened();  // the manager listens to the first report only
    EXPECT_EQ(opened, std::vector<std::string>{"InGamePanel"});
    EXPECT_TRUE(openCallback);
    EXPECT_TRUE(Logged(LogSeverity::Info, "[ContentManagerBase] : Content Opened: InGamePanel"));
}

// The first view registered for a type keeps it, and later registrations are refused with an
// error. Lookup by class is a separate index that is filled when the manager starts.
TEST_F(PanelManagerTest, DefinitionsAreOnePerTypeAndFoundByViewClass) {
    auto& sample = AddView<Samples::MyPanel>(panels, "MainMenuPanel");
    panels.AddDefinition("MainMenuPanel", &inGame);
    EXPECT_TRUE(Logged(LogSeverity::Error, "[ContentManagerBase] : MainMenuPanel alreadys EXISTS in definitions!"));
    EXPECT_EQ(panels.GetPanelView("MainMenuPanel"), &sample);
    // The unknown variation is created and takes the view, but Definitions() reads the Default
    // variation, so the type remains unknown there.
    panels.AddDefinition("ShopPanel", &inGame, "Winter");
    EXPECT_TRUE(Logged(LogSeverity::Warning, "[ContentManagerBase] : Variation Winter does not exist. Adding new."));
    EXPECT_FALSE(panels.Definitions().ContainsKey("ShopPanel")) << "only the Default variation is used";

    Frames(1);  // the manager starts: views are known by class from now on
    EXPECT_EQ(panels.GetDefinition<Samples::MyPanel>(), &sample);
    EXPECT_THROW((void)panels.GetDefinition<SelfReportingPanel>(), std::out_of_range);

    // With Default itself removed there is nothing left to fall back to, so Definitions() both
    // logs and throws.
    panels.Variations.Remove("Default");
    EXPECT_THROW((void)panels.Definitions(), std::out_of_range);
    EXPECT_TRUE(Logged(LogSeverity::Error,
                       "[ContentManagerBase] : Variation Default definitions does not exist. Fallback to Default."));
}

TEST_F(PanelManagerTest, GetParametersCopiesTheDerivedClass) {
    struct ResultParams : PanelParams {
        ResultParams() : PanelParams("GameOverPanel") {}
        int Score = 0;
        // The copy is made through the virtual call because only the derived class knows its own
        // fields. A parameter class that adds fields has to override this, or they are missing
        // from the copy.
        std::shared_ptr<PanelParams> CreateShallowCopy() const override {
            return std::make_shared<ResultParams>(*this);
        }
    };
    auto p = std::make_shared<ResultParams>();
    p->Score = 120;
    panels.Open(p);
    // GetParameters() returns the base type; the cast succeeds only if the copy really is a
    // ResultParams.
    auto copy = std::dynamic_pointer_cast<ResultParams>(gameOver.GetParameters());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, p);
    EXPECT_EQ(copy->Score, 120);
}

TEST_F(PanelManagerTest, EscapeGoesToTheMainMenuAndTwoPressesWithinOneSecondQuit) {
    AddView<Samples::MyPanel>(panels, "MainMenuPanel");
    panels.ChangePanel("InGamePanel");
    // This press only leads to the main menu and doesn't count as the first of the two. If it did,
    // the press two frames later would already quit and the first case below would fail.
    Nav::HandleEscapeButton();
    Frames(2);
    ASSERT_TRUE(panels.CompareActiveContentType("MainMenuPanel"));

    struct Case {
        float secondsBefore;
        bool quits;
    };
    // The first press records the time; one exactly 1 s later records it again; one 0.5 s
    // after that quits. (Frames of 1/16 s add up exactly.)
    Nav::HandleEscapeButton();
    for (const Case c : {Case{1.0f, false}, Case{0.5f, true}}) {
        // The two waits are 1.0 * 16 = 16 frames and 0.5 * 16 = 8 frames. The limit is exclusive:
        // a gap of exactly 1 s does not quit.
        runtime.RunFrames(static_cast<int>(c.secondsBefore * 16.0f), 0.0625f);
        Nav::HandleEscapeButton();
        EXPECT_EQ(Engine::Application::IsQuitRequested(), c.quits) << c.secondsBefore << " s later";
    }
}

// A plain TEST, because a scene fixture would create a runtime before the body and the case with
// none alive could not be checked.
TEST(Nav, EachRuntimeFindsTheManagersOfItsOwnSceneAndNoRuntimeHasNone) {
    EXPECT_EQ(Nav::Panel(), nullptr) << "no runtime alive";
    Nav::HandleEscapeButton();  // nothing to close or quit
    NavigationTests::NavigationScene first;
    EXPECT_EQ(Nav::Panel(), &first.panels);
    {
        // When this scope ends, the first runtime must become current again; the lookups after the
        // block depend on it.
        NavigationTests::NavigationScene second;  // the newest runtime is current
        EXPECT_EQ(Nav::Panel(), &second.panels);
        EXPECT_EQ(Nav::Popup(), &second.popups);
        EXPECT_EQ(Nav::Overlay(), &second.overlays);
    }
    EXPECT_EQ(Nav::Panel(), &first.panels);
    EXPECT_EQ(Nav::Overlay(), &first.overlays);
}

TEST_F(PanelManagerTest, ACallbackClearedReplacedOrReopenedWithoutWhileItRunsStaysAsItWasSet) {
    // What a panel's close callback does to its panel while it runs, and what the panel's next
    // close report then calls: "old" (the callback itself), "new" (one set meanwhile) or nothing.
    struct Case {
        const char* Name;
        // Run from inside the close callback, and only on its first call.
        std::function<void(PanelView&)> During;
        std::vector<std::string> Expected;
    };
    std::vector<std::string> calls;
    const std::vector<Case> cases = {
        {"left alone", [](PanelView&) {}, {"old", "old"}},
        {"cleared", [](PanelView& view) { view.CloseCallback = nullptr; }, {"old"}},
        {"replaced by an empty one",
         [](PanelView& view) { view.CloseCallback = std::function<void(bool)>(); },
         {"old"}},
        {"replaced",
         [&](PanelView& view) { view.CloseCallback = [&](bool) { calls.push_back("new"); }; },
         {"old", "new"}},
        {"reopened without a callback",
         [&](PanelView&) { ASSERT_NE(panels.Open(std::make_shared<PanelParams>("ResultPanel")), nullptr); },
         {"old"}},
        {"reopened with a callback",
         [&](PanelView&) {
             // Opening from within a close callback is allowed because the manager has already let
             // go of the old panel by then.
             auto again = std::make_shared<PanelParams>("ResultPanel");
             again->CloseCallback = [&](bool) { calls.push_back("new"); };
             ASSERT_NE(panels.Open(again), nullptr);
         },
         {"old", "new"}},
    };
    auto& result = AddView<PanelView>(panels, "ResultPanel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        calls.clear();
        bool first = true;
        // Fresh parameters each round: opening replaces the view's callback, so nothing left by
        // the previous case is called.
        auto p = std::make_shared<PanelParams>("ResultPanel");
        p->CloseCallback = [&](bool) {
            calls.push_back("old");
            // The exchange clears the flag before the action runs, so a second report records
            // "old" without repeating the action.
            if (std::exchange(first, false)) c.During(result);
        };
        ASSERT_EQ(panels.Open(p), &result);
        panels.Close();
        // The next report: the reopened panel's close through the manager, else the view's own.
        if (panels.ActiveView())
            panels.Close();
        else
            result.OnClosed();
        // For "cleared" the list is just "old": the running callback must not be put back once it
        // returns. For "replaced" it is "old", "new", since the one set meanwhile has to survive.
        EXPECT_EQ(calls, c.Expected);
        EXPECT_EQ(panels.ActiveView(), nullptr);
    }

    // The open callback follows the same rule.
    int opens = 0;
    auto p = std::make_shared<PanelParams>("ResultPanel");
    p->OpenCallback = [&] {
        ++opens;
        // The callback clears itself while running; it has to finish normally and stay cleared, so
        // the second report adds nothing.
        result.OpenCallback = nullptr;
    };
    ASSERT_EQ(panels.Open(p), &result);
    result.OnOpened();
    result.OnOpened();
    EXPECT_EQ(opens, 1);
    panels.Close();
}
