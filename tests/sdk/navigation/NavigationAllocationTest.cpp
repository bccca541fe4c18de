// Screens that are open, animating or waiting cost no heap allocation per frame once warm.

#include <gtest/gtest.h>

#include "sdk/navigation/Samples/SampleViews.h"
#include "tests/helpers/SanitizerAllocations.h"
#include "tests/sdk/navigation/NavigationFixture.h"

using namespace CobaltNavigation;

namespace {
class NavigationAllocationTest : public ::testing::Test, public NavigationTests::NavigationScene {};
}  // namespace

TEST_F(NavigationAllocationTest, WarmFramesWithPanelPopupOverlayAndWaitingRequestsAllocateNothing) {
#if PARRY_COUNTS_ALLOCATIONS
    ASSERT_TRUE(TestHelpers::CanCountAllocations());
    AddView<Samples::MyPanel>(panels, "InGamePanel");
    AddView<Samples::MyPanel>(panels, "ShopPanel");
    AddView<Samples::MyPopup>(popups, "A");
    AddView<Samples::MyPopup>(popups, "B");
    AddView<Samples::MyOverlay>(overlays, "LoadingOverlay");
    popups.PanelBlackList().Set("ShopPanel", PopupManager::ListContainer({"A"}));
    panels.ChangePanel("InGamePanel");
    popups.Register("A");
    overlays.Open("LoadingOverlay");
    Frames(60);  // everything has opened
    ASSERT_NE(popups.ActiveView(), nullptr);
    ASSERT_NE(overlays.ActiveView(), nullptr);

    // Open screens, then an opening animation, then a request held by the gate (the line's
    // routine tests it every frame).
    EXPECT_EQ(TestHelpers::AllocationsIn([&] { Frames(30); }), 0) << "open screens";
    popups.CloseNow();
    popups.ShouldOpenPopup = false;
    popups.Register("B");
    Frames(5);  // the close's delayed serve and the new request's routine start
    EXPECT_EQ(TestHelpers::AllocationsIn([&] { Frames(30); }), 0) << "a request waiting at the closed gate";
    EXPECT_EQ(popups.ActiveView(), nullptr);
    popups.ShouldOpenPopup = true;
    Frames(3);
    ASSERT_NE(popups.ActiveView(), nullptr);
    EXPECT_EQ(TestHelpers::AllocationsIn([&] { Frames(10); }), 0) << "a popup scaling in";
#else
    GTEST_SKIP() << "allocations are counted in the sanitizer build";
#endif
}

TEST_F(NavigationAllocationTest, WarmPanelChangesAllocateNothing) {
#if PARRY_COUNTS_ALLOCATIONS
    ASSERT_TRUE(TestHelpers::CanCountAllocations());
    // The game's loop: loading, in-level, result, loading again.
    for (const char* type : {"LoadingPanel", "InGamePanel", "GameOverPanel"}) AddView<Samples::MyPanel>(panels, type);
    const auto cycle = [&] {
        for (const char* type : {"InGamePanel", "GameOverPanel", "LoadingPanel"}) {
            panels.ChangePanel(type);
            Frames(2);
        }
    };
    panels.ChangePanel("LoadingPanel");
    for (int i = 0; i < 3; ++i) cycle();  // warm: parameters, routine frames, handler lists
    ASSERT_TRUE(panels.CompareActiveContentType("LoadingPanel"));
    EXPECT_EQ(TestHelpers::AllocationsIn(cycle), 0);
    EXPECT_TRUE(panels.CompareActiveContentType("LoadingPanel"));
#else
    GTEST_SKIP() << "allocations are counted in the sanitizer build";
#endif
}
