/*
 * Checks how overlays open, stack and close, with and without animation. Two overlays are
 * registered with the manager, and its Opened and Closed events are written into one list, so the
 * tests can compare order and count as well as state. Time moves only when a test runs frames,
 * which lets durations be measured in game time to within one frame. The close button is wired to
 * one overlay only, and pressing it goes through the manager.
 */
#include "sdk/navigation/OverlayManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "sdk/navigation/Samples/SampleViews.h"
#include "tests/sdk/navigation/NavigationFixture.h"

using namespace CobaltNavigation;
using CobaltNavigation::Models::OverlayParams;
using CobaltNavigation::Models::OverlayView;
using Engine::LogSeverity;

namespace {

// The scene base is built first, so the member initialisers below can already use root, runtime
// and overlays.
class OverlayManagerTest : public ::testing::Test, public NavigationTests::NavigationScene {
protected:
    OverlayManagerTest() {
        // Wired in the constructor body, before any test opens the overlay, so the view can hide
        // and show the button from its first opening on.
        loading.CloseButton.Button = &button;
        openedSub = overlays.Opened.Subscribe([this](const std::string& t) { events.push_back("opened " + t); });
        closedSub = overlays.Closed.Subscribe([this](const std::string& t) { events.push_back("closed " + t); });
    }
    Engine::GameObject& buttonObject = runtime.GetScene().CreateObject("Close", &root.GetTransform());
    Engine::UI::Button& button = buttonObject.AddComponent<Engine::UI::Button>();
    OverlayView& loading = AddView<OverlayView>(overlays, "LoadingOverlay");
    Samples::MyOverlay& noInternet = AddView<Samples::MyOverlay>(overlays, "NoInternetOverlay");
    std::vector<std::string> events;
    // Declared after `events`, so the subscriptions are destroyed before the list their handlers
    // write to.
    Engine::Subscription openedSub;
    Engine::Subscription closedSub;
};

}  // namespace

TEST_F(OverlayManagerTest, OverlaysOpenAndCloseAtOnceWithoutAnimationAndAfterTheirTweensWithIt) {
    struct Case {
        bool animated;
        double openSeconds;
        double closeSeconds;
    };
    // Both rounds use the same view, so the animated one also shows that an overlay can be opened
    // again after a close.
    for (const Case c : {Case{false, 0.0, 0.0}, Case{true, 0.3, 0.2}}) {
        SCOPED_TRACE(c.animated ? "animated" : "not animated");
        events.clear();
        double start = Engine::Time::GameTime();
        // The parameter form is used because opening by type name gives no way to choose the
        // animation.
        ASSERT_EQ(overlays.Open(std::make_shared<OverlayParams>("LoadingOverlay", false, true, c.animated)), &loading);
        EXPECT_TRUE(loading.GetGameObject().ActiveSelf());
        EXPECT_EQ(buttonObject.ActiveSelf(), !c.animated) << "the close button shows once opened";
        ASSERT_TRUE(RunUntil([&] { return !events.empty(); }, 1.0f));
        // One frame of tolerance, since a tween can end only on a frame: 0.3 s is 18 frames at 60
        // fps.
        EXPECT_NEAR(Engine::Time::GameTime() - start, c.openSeconds, 1.0 / 60.0);
        EXPECT_TRUE(buttonObject.ActiveSelf());
        EXPECT_FLOAT_EQ(loading.GetGameObject().GetTransform().LocalScale().x, 1.0f);

        start = Engine::Time::GameTime();
        button.Press();  // the close button closes through the overlay manager
        EXPECT_FALSE(buttonObject.ActiveSelf());
        ASSERT_TRUE(RunUntil([&] { return events.size() == 2; }, 1.0f));
        EXPECT_NEAR(Engine::Time::GameTime() - start, c.closeSeconds, 1.0 / 60.0);
        EXPECT_FALSE(loading.GetGameObject().ActiveSelf());
        EXPECT_EQ(events, (std::vector<std::string>{"opened LoadingOverlay", "closed LoadingOverlay"}));
        EXPECT_EQ(overlays.ActiveView(), nullptr);
        EXPECT_EQ(overlays.PreviousOverlayView.Get(), &loading);
    }
}

TEST_F(OverlayManagerTest, OpenByTypeRefusesWhileActiveButOpenWithParametersStacksOverIt) {
    ASSERT_EQ(overlays.Open("LoadingOverlay"), &loading);
    EXPECT_EQ(overlays.Open("LoadingOverlay"), nullptr);
    EXPECT_TRUE(Logged(LogSeverity::Error,
                       "[ContentManagerBase] : Can NOT open LoadingOverlay overlay because LoadingOverlay is ALREADY "
                       "active!"));
    // Opening with parameters skips the check for an active overlay, so the new one becomes the
    // active view while LoadingOverlay stays on screen beneath it.
    EXPECT_EQ(overlays.Open(std::make_shared<OverlayParams>("NoInternetOverlay")), &noInternet);
    EXPECT_EQ(overlays.ActiveOverlayView(), &noInternet);
    EXPECT_TRUE(loading.GetGameObject().ActiveSelf()) << "the other overlay stays on screen";
    EXPECT_EQ(overlays.GetOverlayView("NoInternetOverlay"), &noInternet);
}

TEST_F(OverlayManagerTest, CloseButtonClosesOnlyWhileItsObjectIsActive) {
    overlays.CloseButtonClicked();
    EXPECT_TRUE(Logged(LogSeverity::Error, "[ContentManagerBase] : ActivePopupView is NULL!"));
    // Opened without animation so that the button is visible straight away and the test needs no
    // frames.
    overlays.Open(std::make_shared<OverlayParams>("LoadingOverlay", false, true, false));
    ASSERT_TRUE(buttonObject.ActiveSelf());
    buttonObject.SetActive(false);
    // With its button hidden the click is ignored; this keeps an overlay from being closed before
    // it has finished opening.
    overlays.CloseButtonClicked();
    EXPECT_EQ(overlays.ActiveView(), &loading);
    buttonObject.SetActive(true);
    overlays.CloseButtonClicked();
    EXPECT_EQ(overlays.ActiveView(), nullptr);
}

TEST_F(OverlayManagerTest, AnOverlayClosedWhileItOpensNeverReportsOpenedNorShowsItsCloseButton) {
    ASSERT_EQ(overlays.Open("LoadingOverlay"), &loading);
    // The scale starts at 0.3, so a larger value proves that the opening tween is running when
    // Close() interrupts it.
    Frames(6);  // a third of the 0.3 s opening
    EXPECT_GT(loading.GetGameObject().GetTransform().LocalScale().x, 0.3f);
    overlays.Close();
    Frames(60);  // well past where the opening would have ended
    EXPECT_EQ(events, (std::vector<std::string>{"closed LoadingOverlay"}));
    EXPECT_FALSE(loading.GetGameObject().ActiveSelf());
    EXPECT_FALSE(buttonObject.ActiveSelf());
    // The closing tween ends at 0.3. An opening tween still alive would have pulled the scale on
    // to 1.
    EXPECT_FLOAT_EQ(loading.GetGameObject().GetTransform().LocalScale().x, 0.3f) << "closed, not opened";
}
