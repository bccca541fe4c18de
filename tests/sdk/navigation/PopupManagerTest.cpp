/*
 * Checks the line of waiting popup requests and the conditions under which its front one may open.
 * Register only adds a request; a routine serves the line at the end of a frame, one popup at a
 * time, once the gate is open, the active panel admits the type and its animations have finished.
 * Closing a popup triggers the next serve one fixed step later. Open bypasses the line. Tests
 * count frames exactly, so a change in when the routine runs shows up here first. Restoring,
 * animations, the back key, destruction and equality of requests are covered as well.
 */
#include "sdk/navigation/PopupManager.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "sdk/navigation/Models/AsyncPopupView.h"
#include "sdk/navigation/Samples/SampleViews.h"
#include "tests/sdk/navigation/NavigationFixture.h"

using namespace CobaltNavigation;
using CobaltNavigation::Models::NavigationType;
using CobaltNavigation::Models::PanelView;
using CobaltNavigation::Models::PopupParams;
using CobaltNavigation::Samples::MyPopup;
using Engine::LogSeverity;

namespace {

// A popup that records what it was restored with.
class RestorablePopup : public MyPopup {
public:
    std::any RestoredWith;

protected:
    // Stores the value first and then hands it on, so the normal restore still takes place.
    void Restore(const std::any& info) override {
        RestoredWith = info;
        MyPopup::Restore(info);
    }
};

// A panel whose opening animations the test finishes by hand.
class AnimatedPanel : public PanelView, public Models::IPanelAnimationsHandler {
public:
    bool Finished = false;
    [[nodiscard]] bool IsAnimationsFinished() const override { return Finished; }
    // The flag is set before the event is raised, so that a listener which asks
    // IsAnimationsFinished() from its handler gets true.
    void Finish() {
        Finished = true;
        AllAnimationsFinished.Raise(false);
    }
};

class PopupManagerTest : public ::testing::Test, public NavigationTests::NavigationScene {
protected:
    PopupManagerTest() {
        // The order of 10 is what the sorting order of opened popups is computed from: 10 + 5 =
        // 15.
        root.AddComponent<Engine::UI::Canvas>().SetSortingOrder(10);
        for (const char* type : {"P", "A", "B", "C", "X", "Y"}) AddView<MyPopup>(popups, type);
        // Listens to Opening rather than Opened, so a popup counts from the start of its
        // animation.
        opening = popups.Opening.Subscribe([this](const std::string& type) { opened.push_back(type); });
        allClosed = popups.AllPopupsClosed.Subscribe([this] { ++allPopupsClosed; });
        Frames(1);  // the managers start
    }
    // Gives the active popup's type, or an empty string when none is active.
    [[nodiscard]] std::string Active() const {
        const Models::ContentBase* view = popups.ActiveView();
        return view ? view->ContentType : "";
    }
    // The types still waiting, front of the line first; the active popup is not among them.
    [[nodiscard]] std::vector<std::string> Line() const {
        std::vector<std::string> types;
        for (const auto& info : popups.WaitingLine()) types.push_back(info.Params->ContentType);
        return types;
    }
    // Closes the active popup at once and runs frames until the next one opens (or `limit`).
    int FramesToNextAfterClosing(int limit = 20) {
        popups.CloseNow();
        // Counted after the close, so only a popup that opens during the following frames is
        // noticed. The result is 1 for the first frame, or -1 if the limit passes without one.
        const size_t before = opened.size();
        for (int frame = 1; frame <= limit; ++frame) {
            Frames(1);
            if (opened.size() > before) return frame;
        }
        return -1;
    }

    std::vector<std::string> opened;
    int allPopupsClosed = 0;
    Engine::Subscription opening;
    Engine::Subscription allClosed;
};

}  // namespace

TEST_F(PopupManagerTest, QueueAndStackRequestsOpenInLineOrderOneFixedStepAfterEachClose) {
    ASSERT_NE(popups.Open("P"), nullptr);
    popups.Register("A", NavigationType::Queue);
    popups.Register("B", NavigationType::Queue);
    // A Stack request goes to the front and Queue requests to the back, which gives C, A, B
    // although C came last.
    popups.Register("C", NavigationType::Stack);
    Frames(3);
    EXPECT_EQ(Line(), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(Active(), "P") << "nothing opens over an active popup";

    // At 60 fps the fixed step (1/60 s) of real time has passed after one frame; the next
    // request then opens at the end of the frame after.
    for (const char* next : {"C", "A", "B"}) {
        EXPECT_EQ(FramesToNextAfterClosing(), 2) << next;
        EXPECT_EQ(Active(), next);
    }
    EXPECT_TRUE(popups.IsQueueStackEmpty());
    // The line is empty but B is still open, and that is not yet "all closed". The event comes
    // from the serve that follows B's close and finds nothing.
    EXPECT_EQ(allPopupsClosed, 0);
    popups.CloseNow();
    Frames(3);
    EXPECT_EQ(allPopupsClosed, 1) << "raised once the line is found empty";
}

TEST_F(PopupManagerTest, FirstRequestOpensAtTheEndOfTheNextFrameTheSecondWaitsForItsClose) {
    popups.Register("A", NavigationType::Queue);
    popups.Register("B", NavigationType::Queue);
    EXPECT_EQ(Active(), "") << "requests are served by the routine, never inside Register";
    Frames(1);
    EXPECT_EQ(Active(), "A");
    // The view and the manager hold the same parameter object, so a change made through one is
    // seen through the other.
    EXPECT_EQ(popups.ActivePopupView()->Params(), popups.ActiveParams());
    EXPECT_EQ(std::static_pointer_cast<PopupParams>(popups.ActiveParams())->SortingOrder, 15)
        << "the manager's canvas order + 5";
    EXPECT_EQ(Line(), std::vector<std::string>{"B"});
    // Many frames pass without B opening: time alone never moves the line on, only a close does.
    Frames(30);
    EXPECT_EQ(Active(), "A");
    EXPECT_EQ(FramesToNextAfterClosing(), 2);
    EXPECT_EQ(Active(), "B");
}

TEST_F(PopupManagerTest, ClosedGateHoldsEveryRequestAndPutsNewOnesInFront) {
    popups.ShouldOpenPopup = false;
    popups.Register("A", NavigationType::Queue);
    // Forcing skips the panel filter but not this gate, so B waits like A. It goes ahead of A
    // although both are Queue requests, because it was added while the gate was closed.
    popups.Register(std::make_shared<PopupParams>("B", NavigationType::Queue, /*forceShow*/ true));
    Frames(10);
    EXPECT_EQ(Active(), "");
    EXPECT_EQ(Line(), (std::vector<std::string>{"B", "A"})) << "held requests go to the front";

    // The waiting routine tests the gate at the end of every frame; the test that sees it open
    // lets the front request open at the end of the next frame.
    popups.ShouldOpenPopup = true;
    Frames(1);
    EXPECT_EQ(Active(), "");
    Frames(1);
    EXPECT_EQ(Active(), "B");
}

// A panel with an entry in the filter admits just the types listed there, unless a request is
// forced.
TEST_F(PopupManagerTest, PanelFilterHoldsRequestsUntilAPanelThatAdmitsThemHasOpened) {
    AddView<PanelView>(panels, "ShopPanel");
    AddView<PanelView>(panels, "InGamePanel");
    popups.PanelBlackList().Set("ShopPanel", PopupManager::ListContainer({"X"}));
    panels.Open("ShopPanel");

    struct Case {
        const char* type;
        bool forceShow;
        bool opensOnShop;
    };
    // The unforced Y comes last on purpose: it stays in the line, and the steps after the loop
    // need it there.
    for (const Case c : {Case{"X", false, true}, Case{"Y", true, true}, Case{"Y", false, false}}) {
        SCOPED_TRACE(std::string(c.type) + (c.forceShow ? " forced" : ""));
        popups.Register(std::make_shared<PopupParams>(c.type, NavigationType::Queue, c.forceShow));
        Frames(5);
        EXPECT_EQ(Active(), c.opensOnShop ? c.type : "");
        if (c.opensOnShop) {
            popups.CloseNow();
            Frames(3);
        }
    }
    EXPECT_EQ(Line(), std::vector<std::string>{"Y"});

    // A panel that admits Y opens; the manager hears of it only once the panel reports it.
    panels.ChangePanel("InGamePanel");
    // By now InGamePanel, which has no entry in the filter, is open, yet Y still waits: the
    // opening of a panel is not enough without its report.
    Frames(10);
    EXPECT_EQ(Active(), "");
    panels.ActivePanelView()->OnOpened();
    Frames(1);
    EXPECT_EQ(Active(), "Y");
}

TEST_F(PopupManagerTest, ActivePanelAnimationsHoldThePopupUntilTheyFinish) {
    auto& panel = AddView<AnimatedPanel>(panels, "MainMenuPanel");
    panels.Open("MainMenuPanel");
    popups.Register("A", NavigationType::Queue);
    Frames(10);
    EXPECT_EQ(Active(), "");
    // Raising the event is enough to release the popup; the panel never calls OnOpened() here.
    panel.Finish();
    Frames(1);
    EXPECT_EQ(Active(), "A");
}

TEST_F(PopupManagerTest, NoDuplicateTypesAreDiscardedWhileWaitingOrActive) {
    popups.NoDuplicateList().List = {"A"};
    popups.Register("A", NavigationType::Queue);
    // Refused at Register, so it never enters the line and the first request keeps its place.
    popups.Register("A", NavigationType::Queue);
    EXPECT_TRUE(Logged(LogSeverity::Error, "[PopupManager] : Same content with type A exists in queue. Discarding..."));
    EXPECT_EQ(Line(), std::vector<std::string>{"A"});
    Frames(1);
    ASSERT_EQ(Active(), "A");
    // Cleared so that the count below covers only the request made while A is active.
    log.Clear();
    popups.Register("A", NavigationType::Queue);
    EXPECT_EQ(log.Count(LogSeverity::Error), 1u) << "the active popup counts too";

    popups.Register("B", NavigationType::Queue);
    popups.Register("B", NavigationType::Queue);
    EXPECT_EQ(Line(), (std::vector<std::string>{"B", "B"})) << "other types may wait several times";
    EXPECT_TRUE(popups.ExistsInQueue("B"));
    // Drops what is waiting; the line is emptied while A is still open.
    popups.EmptyQueue();
    EXPECT_FALSE(popups.ExistsInQueue("B"));
}

TEST_F(PopupManagerTest, RestoreReopensWithTheLastParametersAndRefusesPopupsNeverOpened) {
    auto& restorable = AddView<RestorablePopup>(popups, "R");
    // There are no earlier parameters to reopen with, so the call returns false and adds nothing
    // to the line.
    EXPECT_FALSE(popups.Restore("R", 7));
    EXPECT_TRUE(Logged(LogSeverity::Error,
                       "[PopupManager] : ATTEMPTED TO RESTORE A POPUP NEVER OPENED BEFORE! THIS IS NOT ALLOWED!"));
    EXPECT_TRUE(popups.IsQueueStackEmpty());

    auto first = std::make_shared<PopupParams>("R");
    popups.Register(first);
    Frames(1);
    ASSERT_EQ(Active(), "R");
    popups.CloseNow();
    Frames(3);
    // A restore goes through the line like any request, hence the frame before the popup is active
    // again.
    ASSERT_TRUE(popups.Restore("R", 7));
    Frames(1);
    EXPECT_EQ(Active(), "R");
    // The very same parameter object is used again, not a copy; the restore value travels beside
    // it.
    EXPECT_EQ(popups.ActiveParams(), first);
    EXPECT_EQ(restorable.Params(), first);
    ASSERT_TRUE(restorable.RestoredWith.has_value());
    // any_cast needs the exact stored type; the literal 7 is passed as an int.
    EXPECT_EQ(std::any_cast<int>(restorable.RestoredWith), 7);
}

TEST_F(PopupManagerTest, PopupsScaleInThenReportOpenedAndScaleOutThenReportClosed) {
    std::vector<std::string> events;
    auto openedSub = popups.Opened.Subscribe([&](const std::string& t) { events.push_back("opened " + t); });
    auto closedSub = popups.Closed.Subscribe([&](const std::string& t) { events.push_back("closed " + t); });
    Engine::GameObject& buttonObject = runtime.GetScene().CreateObject("Close", &root.GetTransform());
    auto& button = buttonObject.AddComponent<Engine::UI::Button>();
    auto& view = AddView<MyPopup>(popups, "Shop");
    view.CloseButton.Button = &button;

    const double openedAt = Engine::Time::GameTime();
    ASSERT_EQ(popups.Open("Shop"), &view);
    // The start value is applied inside Open, before a frame has run, so the popup doesn't flash
    // at full size.
    EXPECT_FLOAT_EQ(view.GetGameObject().GetTransform().LocalScale().x, 0.3f);
    EXPECT_FALSE(buttonObject.ActiveSelf()) << "hidden while opening";
    // The press does reach the handler, which ignores it because the button's object is inactive.
    button.Press();
    EXPECT_EQ(Active(), "Shop") << "a hidden close button closes nothing";
    EXPECT_TRUE(RunUntil([&] { return !events.empty(); }, 1.0f));
    EXPECT_NEAR(Engine::Time::GameTime() - openedAt, 0.3, 1.0 / 60.0) << "0.3 s of game time";
    EXPECT_FLOAT_EQ(view.GetGameObject().GetTransform().LocalScale().x, 1.0f);
    EXPECT_TRUE(buttonObject.ActiveSelf());

    button.Press();
    // The view object must stay active until the closing tween ends, or the animation could not be
    // seen.
    EXPECT_TRUE(view.GetGameObject().ActiveSelf()) << "closing animates first";
    EXPECT_FALSE(buttonObject.ActiveSelf());
    EXPECT_TRUE(RunUntil([&] { return events.size() == 2; }, 1.0f));
    EXPECT_FALSE(view.GetGameObject().ActiveSelf());
    EXPECT_EQ(events, (std::vector<std::string>{"opened Shop", "closed Shop"}));
}

TEST_F(PopupManagerTest, CloseOfAnotherTypeAndCloseButtonWithoutPopupAreLogged) {
    popups.CloseButtonClicked();
    EXPECT_TRUE(Logged(LogSeverity::Error, "[PopupManager] : ActivePopupView is NULL!"));
    popups.Open("A");
    popups.Close("B");
    popups.CloseNow("B");
    // One warning from Close and one from CloseNow: both compare the given type with the active
    // popup before doing anything.
    EXPECT_EQ(log.Texts(LogSeverity::Warning).size(), 2u);
    EXPECT_TRUE(Logged(LogSeverity::Warning, "[PopupManager] : Popup is NOT active: B"));
    EXPECT_EQ(Active(), "A");
    popups.CloseNow("A");
    EXPECT_TRUE(Logged(LogSeverity::Warning, "[PopupManager] [Close]: Closing active view Now!"));
    EXPECT_EQ(Active(), "");
}

TEST_F(PopupManagerTest, EscapeClosesAPopupWithACloseButtonAndStillGoesToTheMainMenu) {
    AddView<PanelView>(panels, "MainMenuPanel");
    AddView<PanelView>(panels, "InGamePanel");
    Engine::GameObject& buttonObject = runtime.GetScene().CreateObject("Close", &root.GetTransform());
    auto& view = AddView<MyPopup>(popups, "Settings");
    view.CloseButton.Button = &buttonObject.AddComponent<Engine::UI::Button>();
    panels.Open("InGamePanel");
    popups.Open("A");  // no close button: the back key leaves it
    Nav::HandleEscapeButton();
    EXPECT_EQ(Active(), "A");
    popups.CloseNow();
    popups.Open("Settings");
    Nav::HandleEscapeButton();
    // The wait also gives the panel change the frames it needs, since the new panel opens one
    // fixed step after the old one has closed.
    EXPECT_TRUE(RunUntil([&] { return Active().empty(); }, 1.0f)) << "closed with its animation";
    EXPECT_TRUE(panels.CompareActiveContentType("MainMenuPanel"));
}

TEST_F(PopupManagerTest, ManagersDestroyedBeforeTheirDelayedStepsAreLeftAlone) {
    AddView<PanelView>(panels, "InGamePanel");
    AddView<PanelView>(panels, "ShopPanel");
    panels.ChangePanel("InGamePanel");
    panels.ChangePanel("ShopPanel");  // opens one fixed step later
    popups.Open("A");
    popups.CloseNow();  // the next serve comes one fixed step later
    // Three pieces of work are now pending: the open of ShopPanel, the serve after A's close and
    // the routine for B. Each has to notice that its manager is gone.
    popups.Register("B");
    // Destroyed immediately, so the fixture's references `panels` and `popups` must not be used
    // after this point; the checks go through Nav instead.
    Engine::GameObject::DestroyImmediate(&panels);
    Engine::GameObject::DestroyImmediate(&popups);
    Frames(5);  // the delayed steps find no manager (a use after free fails this test's build)
    EXPECT_EQ(Nav::Panel(), nullptr);
    EXPECT_EQ(Nav::Popup(), nullptr);
}

TEST_F(PopupManagerTest, ACloseCallbackCleanedWhileItRunsStaysClean) {
    auto& view = AddView<MyPopup>(popups, "Offer");
    int calls = 0;
    auto p = std::make_shared<PopupParams>("Offer");
    p->CloseCallback = [&](bool) {
        ++calls;
        // Clears the function object that is being executed. The call must run on to its end, and
        // the callback must not be restored afterwards.
        view.CleanCloseCallback();
    };
    popups.Register(p);
    ASSERT_TRUE(RunUntil([&] { return Active() == "Offer"; }, 1.0f));
    popups.CloseNow();
    EXPECT_EQ(calls, 1);
    // Bypasses the manager, which has no active popup any more, so that only the view's own
    // callback could react.
    view.ClosePopupNow();  // the view reports closed once more
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(view.CloseCallback);
}

TEST_F(PopupManagerTest, RequestsAreEqualByContentTypeWhateverTheirClassesTheObjectFormAlsoByClass) {
    const PopupParams plain("Shop");
    const Models::AsyncPopupParams async("Shop", 5);
    const PopupParams other("Bank");
    // Holds references, so the rows can mix both classes without slicing them. The temporary in
    // the last row lives as long as the array, because brace initialisation of an aggregate
    // extends its lifetime.
    struct Case {
        const PopupParams& A;
        const PopupParams& B;
        bool Typed, Object;
    };
    const Case cases[] = {
        {plain, plain, true, true},
        {plain, async, true, false},
        {async, plain, true, false},
        {plain, other, false, false},
        {async, Models::AsyncPopupParams("Shop"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.A.ToString() + " " + c.A.ContentType + " / " + c.B.ToString() + " " + c.B.ContentType);
        EXPECT_EQ(c.A.Equals(c.B), c.Typed);
        EXPECT_EQ(c.A == c.B, c.Typed);
        // The typed comparison looks at the content type alone; the object form also asks for the
        // same class, so plain and async "Shop" are equal in one and different in the other.
        EXPECT_EQ(c.A.EqualsObject(c.B), c.Object);
        if (c.Typed) {
            // Requests that compare equal must hash equal, even across classes, or a hashed lookup
            // would miss them. Unequal ones may share a hash, so that is not checked.
            EXPECT_EQ(c.A.Hash(), c.B.Hash());
        }
    }
    const Models::ContentParams panelKind("Shop");
    EXPECT_FALSE(plain.EqualsObject(panelKind)) << "another kind of parameters";
}

TEST_F(PopupManagerTest, APopupClosedWhileItOpensNeverReportsOpenedNorShowsItsCloseButton) {
    Engine::GameObject& buttonObject = runtime.GetScene().CreateObject("Close", &root.GetTransform());
    auto& button = buttonObject.AddComponent<Engine::UI::Button>();
    auto& view = AddView<MyPopup>(popups, "Shop");
    view.CloseButton.Button = &button;
    int viewOpened = 0;
    // Subscribed on the view itself; this local hides the fixture's list of the same name.
    auto opened = view.Opened.Subscribe([&] { ++viewOpened; });
    // The same view is used for both ways of closing, so the second round also shows that a
    // stopped opening leaves nothing behind that spoils the next one.
    for (const bool now : {false, true}) {
        SCOPED_TRACE(now ? "closed at once" : "closed with its animation");
        viewOpened = 0;
        int closed = 0;
        // Subscribed anew in each round, because the counter it refers to lives only that long.
        auto closedSub = popups.Closed.Subscribe([&](const std::string&) { ++closed; });
        ASSERT_EQ(popups.Open("Shop"), &view);
        Frames(6);  // a third of the 0.3 s opening
        const float midOpening = view.GetGameObject().GetTransform().LocalScale().x;
        EXPECT_GT(midOpening, 0.3f);
        if (now)
            popups.CloseNow();
        else
            popups.Close();
        Frames(60);  // well past where the opening would have ended
        EXPECT_EQ(viewOpened, 0) << "the opening was stopped";
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(view.GetGameObject().ActiveSelf());
        EXPECT_FALSE(buttonObject.ActiveSelf());
        // Only the animated close has a final scale to check; closing at once makes no promise
        // about it here.
        if (!now) {
            EXPECT_FLOAT_EQ(view.GetGameObject().GetTransform().LocalScale().x, 0.3f) << "closed, not opened";
        }
        EXPECT_EQ(popups.ActiveView(), nullptr);
    }
}
