/*
 * Drives an asynchronous popup through the two ends of its preparation: the wait time runs out, or
 * the content is ready in time. Each test registers the popup with a wait of 5 s and steps frames
 * while it watches two views that take turns on screen. The loading overlay shows first, with the
 * popup active in its manager but hidden, and the popup appears only after the overlay has closed.
 */
#include "sdk/navigation/Models/AsyncPopupView.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Time.h"
#include "sdk/navigation/Samples/SampleViews.h"
#include "tests/sdk/navigation/NavigationFixture.h"

using namespace CobaltNavigation;
using CobaltNavigation::Models::AsyncPopupParams;
using CobaltNavigation::Models::OverlayView;
using CobaltNavigation::Samples::MyAsyncPopup;
using Engine::LogSeverity;

namespace {

class AsyncPopupViewTest : public ::testing::Test, public NavigationTests::NavigationScene {
protected:
    // The views declared below already exist here, since member initializers run before the
    // constructor body, so this frame runs with both in the scene.
    AsyncPopupViewTest() { Frames(1); }
    [[nodiscard]] bool Shows(const Engine::Component& view) const { return view.GetGameObject().ActiveSelf(); }
    MyAsyncPopup& shop = AddView<MyAsyncPopup>(popups, "ShopPopup");
    OverlayView& loading = AddView<OverlayView>(overlays, "LoadingOverlay");
};

}  // namespace

TEST_F(AsyncPopupViewTest, PreparationBeyondTheWaitTimeClosesThePopupAndItsLoadingOverlay) {
    popups.Register(std::make_shared<AsyncPopupParams>("ShopPopup", /*waitTimeInSeconds*/ 5));
    Frames(1);
    const double openedAt = Engine::Time::RealTime();
    ASSERT_EQ(popups.ActiveView(), &shop);
    EXPECT_FALSE(Shows(shop)) << "hidden while its content is prepared";
    EXPECT_EQ(overlays.ActiveView(), &loading);
    EXPECT_TRUE(Shows(loading));

    ASSERT_TRUE(RunUntil(
        [&] {
            return log.Contains(LogSeverity::Info, "[AsyncPopupView] : Waiting timer has finished. Closing popup!");
        },
        6.0f));
    // Tested every 0.1 s of real time.
    EXPECT_NEAR(Engine::Time::RealTime() - openedAt, 5.0, 0.1 + 1.0 / 60.0);
    EXPECT_EQ(overlays.ActiveView(), nullptr);
    EXPECT_FALSE(Shows(loading));
    ASSERT_TRUE(RunUntil([&] { return popups.ActiveView() == nullptr; }, 0.5f)) << "closes after its closing animation";
    EXPECT_FALSE(Shows(shop));
}

TEST_F(AsyncPopupViewTest, PreparedContentShowsOnceTheLoadingOverlayHasClosed) {
    std::string opened;
    auto sub = popups.Opened.Subscribe([&](const std::string& type) { opened = type; });
    popups.Register(std::make_shared<AsyncPopupParams>("ShopPopup", 5));
    // Thirty frames are 0.5 s, well inside the wait of 5 s, so the preparation is still running.
    Frames(30);
    shop.CloseButtonClicked();  // nothing: the popup has not appeared
    EXPECT_EQ(popups.ActiveView(), &shop);
    shop.ContentReady = true;
    ASSERT_TRUE(RunUntil([&] { return Shows(shop); }, 0.5f));
    EXPECT_EQ(overlays.ActiveView(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return opened == "ShopPopup"; }, 0.5f));
    // At 1/60 s a frame this is 10 s, twice the wait time.
    Frames(600);  // past the wait time: the timer was stopped with the preparation
    EXPECT_EQ(popups.ActiveView(), &shop);
    EXPECT_FALSE(log.Contains(LogSeverity::Info, "[AsyncPopupView] : Waiting timer has finished. Closing popup!"));
}
