/*
 * Checks where the dim background sits as popups and overlays come and go. The fixture builds a
 * small UI tree and hands its popup root, overlay root and dim to a BlackenManager. The tests then
 * open and close screens through the popup and overlay managers and read the dim's parent, sibling
 * index and active state. An open overlay takes the dim before a popup does, and a listed HUD node
 * moves under the dim while its overlay shows.
 */
#include "sdk/navigation/BlackenManager.h"

#include <gtest/gtest.h>

#include <string>

#include "sdk/navigation/Samples/SampleViews.h"
#include "tests/sdk/navigation/NavigationFixture.h"

using namespace CobaltNavigation;
using CobaltNavigation::Models::OverlayParams;
using CobaltNavigation::Samples::MyOverlay;
using CobaltNavigation::Samples::MyPopup;

namespace {

class BlackenManagerTest : public ::testing::Test, public NavigationTests::NavigationScene {
protected:
    BlackenManagerTest() {
        background.SetActive(false);
        Engine::GameObject& holder = runtime.GetScene().CreateObject("Dimming", &root.GetTransform());
        holder.SetActive(false);  // its fields are set before it is created
        auto& blacken = holder.AddComponent<BlackenManager>();
        blacken.PopupRoot = &popupRoot;
        blacken.OverlayRoot = &overlayRoot;
        blacken.BackgroundObject = &background;
        blacken.NonBlockedObjects.push_back({&retryButton, nullptr, {"NoInternetOverlay"}});
        holder.SetActive(true);
        AddView<MyPopup>(popups, "A");
        AddView<MyPopup>(popups, "B");
        AddView<MyOverlay>(overlays, "NoInternetOverlay");
        Frames(1);
    }
    Engine::Transform* DimParent() const { return background.GetTransform().Parent(); }
    bool DimIsFirstChildOf(Engine::GameObject& parent) const {
        return background.ActiveSelf() && DimParent() == &parent.GetTransform() &&
               background.GetTransform().SiblingIndex() == 0;
    }

    // Initializers run in this order and before the constructor body: Retry needs the Hud it hangs
    // under, and the body uses both roots, Retry and the dim.
    Engine::GameObject& popupRoot = runtime.GetScene().CreateObject("Popups", &root.GetTransform());
    Engine::GameObject& overlayRoot = runtime.GetScene().CreateObject("Overlays", &root.GetTransform());
    Engine::GameObject& hud = runtime.GetScene().CreateObject("Hud", &root.GetTransform());
    Engine::GameObject& retryButton = runtime.GetScene().CreateObject("Retry", &hud.GetTransform());
    Engine::GameObject& background = runtime.GetScene().CreateObject("Dim", &root.GetTransform());
};

}  // namespace

TEST_F(BlackenManagerTest, DimFollowsPopupsAndOverlaysAndHidesOnlyOnceAllPopupsClosed) {
    // With a child already under Popups, sibling index 0 proves that the dim was put ahead of it,
    // not just added to an empty parent.
    runtime.GetScene().CreateObject("Popup content", &popupRoot.GetTransform());
    popups.Register("A");
    Frames(1);
    EXPECT_TRUE(DimIsFirstChildOf(popupRoot)) << "behind the popups";

    // The last argument turns the animation off, so the overlay opens and closes within the call
    // and the dim can be checked without running a frame.
    overlays.Open(std::make_shared<OverlayParams>("NoInternetOverlay", false, true, false));
    EXPECT_TRUE(DimIsFirstChildOf(overlayRoot));
    popups.Register("B");  // opens later; an overlay keeps the dim
    overlays.Close();
    EXPECT_TRUE(DimIsFirstChildOf(popupRoot)) << "back behind the popup";

    popups.CloseNow();
    EXPECT_TRUE(background.ActiveSelf()) << "stays between one popup and the next";
    Frames(2);
    ASSERT_EQ(popups.ActiveView()->ContentType, "B");
    EXPECT_TRUE(DimIsFirstChildOf(popupRoot));
    popups.CloseNow();
    // The line is empty now, yet the dim outlasts the last popup: it is still there after one
    // frame and gone after two more.
    Frames(1);
    EXPECT_TRUE(background.ActiveSelf()) << "until AllPopupsClosed";
    Frames(2);
    EXPECT_FALSE(background.ActiveSelf());

    // An overlay that shows when the line runs empty keeps the dim.
    popups.Register("A");
    Frames(1);
    overlays.Open(std::make_shared<OverlayParams>("NoInternetOverlay", false, true, false));
    popups.CloseNow();
    // The same three frames that hid the dim above now leave it under the overlay root.
    Frames(3);
    EXPECT_TRUE(DimIsFirstChildOf(overlayRoot));
    overlays.Close();
    // No popup is left to take the dim back, so it hides within Close itself.
    EXPECT_FALSE(background.ActiveSelf());
}

TEST_F(BlackenManagerTest, ListedNodeIsLiftedAboveTheDimWhileItsOverlayShows) {
    runtime.GetScene().CreateObject("Score", &hud.GetTransform());  // Retry is second at first
    retryButton.GetTransform().SetPosition({3.0f, 4.0f, 0.0f});
    overlays.Open(std::make_shared<OverlayParams>("NoInternetOverlay", false, true, false));
    EXPECT_EQ(retryButton.GetTransform().Parent(), &background.GetTransform());
    EXPECT_EQ(retryButton.GetTransform().Position(), Engine::Vector3(3.0f, 4.0f, 0.0f)) << "keeps its world position";
    popups.Register("A");
    Frames(1);
    EXPECT_EQ(retryButton.GetTransform().Parent(), &background.GetTransform())
        << "while an overlay shows, only its own entries count";
    overlays.Close();
    // Close puts the node back in the same call, even though popup A is still open.
    EXPECT_EQ(retryButton.GetTransform().Parent(), &hud.GetTransform());
    EXPECT_EQ(retryButton.GetTransform().SiblingIndex(), 0u) << "returns as the first child";
    EXPECT_EQ(retryButton.GetTransform().Position(), Engine::Vector3(3.0f, 4.0f, 0.0f));
}
