// The SDK's static facades reach the current runtime's state: a second runtime sees its own,
// the services go with their runtime, and with no runtime the events have no handlers and
// anything else stops with a message.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Runtime.h"
#include "sdk/gm/CobGm.h"
#include "sdk/gm/CobGmConfig.h"
#include "sdk/gm/CobGmControllerBase.h"
#include "sdk/gm/CobGmIDFAController.h"
#include "sdk/gm/CobGmPlayerProgress.h"
#include "sdk/gm/CobGmReporting.h"
#include "sdk/gm/TrackerRequest.h"
#include "tests/sdk/gm/GmFixture.h"

using namespace CobaltGM;

namespace {

// Each test makes its runtimes in its own body, so they are gone before TearDown closes the store
// and deletes its folder.
class SdkRuntimeStateTest : public TestHelpers::GmFixture {
protected:
    void SetUp() override { OpenPreferences("parry-sdk-state"); }
    void TearDown() override { ClosePreferences(); }
};

TEST_F(SdkRuntimeStateTest, EachRuntimeSeesItsOwnStateAndTheServicesGoWithTheirRuntime) {
    // Weak pointers watch the services without owning them; a shared pointer here would keep them
    // alive and the expired checks at the end would fail.
    std::weak_ptr<CobGmPlayerProgress> progress;
    std::weak_ptr<CobGmReporting> reporting;
    {
        Engine::Runtime first;
        // Values unlike the defaults, so that a read through the second runtime shows whether it
        // reached the first one's state.
        CobGm::CobGmTrackerUrl = "https://first.invalid/tracker";
        CobGmConfig::SimulatePlatform = 2;
        int pauses = 0;
        auto paused = CobGmControllerBase::PauseStateChanged.Subscribe([&](bool) { ++pauses; });
        CobGm gm(GameSettings{});
        progress = CobGm::PlayerProgress.Get();
        reporting = CobGm::Reporting.Get();
        {
            Engine::Runtime second;  // the current one while it lives
            EXPECT_EQ(CobGm::CobGmTrackerUrl.Get(), "https://tracker.parry.invalid/tracker");
            EXPECT_EQ(CobGmConfig::SimulatePlatform.Get(), 0);
            EXPECT_FALSE(CobGm::PlayerProgress);
            EXPECT_EQ(CobGmIDFAController::IDFAAuthorizationStatus(), IDFAAuthorizationStatus::NotNecessary);
            // The raise goes to the current runtime's handler list, which is empty here, so the
            // count stays 0. The same call after this block reaches the first runtime's handler
            // and makes it 1.
            CobGmControllerBase::PauseStateChanged.Raise(true);
            EXPECT_EQ(pauses, 0) << "a handler of the first runtime";
            CobGm::CobGmTrackerUrl = "https://second.invalid/tracker";
            EXPECT_EQ(TrackerRequest::UrlOf("initialize"), "https://second.invalid/tracker/initialize");
        }
        // The same call as in the block gives the first address again: the write made under the
        // second runtime did not touch it.
        EXPECT_EQ(TrackerRequest::UrlOf("initialize"), "https://first.invalid/tracker/initialize");
        EXPECT_EQ(CobGmConfig::SimulatePlatform.Get(), 2);
        CobGmControllerBase::PauseStateChanged.Raise(true);
        EXPECT_EQ(pauses, 1);
        EXPECT_FALSE(progress.expired());
        EXPECT_FALSE(reporting.expired());
    }
    EXPECT_TRUE(progress.expired()) << "the services go with their runtime";
    EXPECT_TRUE(reporting.expired());
    // A runtime made after the others have ended starts from the defaults, not from what the first
    // one was set to.
    Engine::Runtime next;
    EXPECT_FALSE(CobGm::IsInitialized());
    EXPECT_FALSE(CobGm::PlayerProgress);
    EXPECT_FALSE(CobGmControllerBase::IsInitialized());
    EXPECT_EQ(CobGm::CobGmTrackerUrl.Get(), "https://tracker.parry.invalid/tracker");
}

// A named function, because Unsubscribe is given a handler's address to look for.
void NoHandler(IDFAAuthorizationStatus) {}

TEST(SdkRuntimeStateDeathTest, WithNoRuntimeEventsHaveNoHandlersAndAnythingElseStopsAndSaysWhy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A runtime left alive would answer the calls below, and none of the expected deaths would
    // come.
    ASSERT_FALSE(Engine::Runtime::HasCurrent());
    // A teardown path after the last runtime: nothing to find, nothing made.
    EXPECT_FALSE(CobGmIDFAController::AuthorizationStatusChanged.Unsubscribe(&NoHandler));
    EXPECT_EQ(CobGmControllerBase::PauseStateChanged.HandlerCount(), 0u);
    EXPECT_FALSE(CobGm::StatusChanged.HasHandlers());
    CobGmControllerBase::PauseStateChanged.Raise(true);
    CobGmConfig::AdvertisingIdReceived.Clear();
    // None of the calls above may have made a runtime as a side effect.
    EXPECT_FALSE(Engine::Runtime::HasCurrent());

    // Each death statement runs in a child process whose error output is matched against the
    // pattern, so the test itself carries on to the next one.
    EXPECT_DEATH((void)CobGm::IsInitialized(),
                 "the SDK's CobGm state belongs to a runtime; construct an Engine::Runtime");
    EXPECT_DEATH((void)CobGmControllerBase::PauseStateChanged.Subscribe([](bool) {}),
                 "the SDK's CobGmControllerBase state belongs");
    EXPECT_DEATH((void)CobGmIDFAController::IDFAAuthorizationStatus(), "the SDK's CobGmIDFAController state belongs");
    EXPECT_DEATH(CobGmConfig::SimulatePlatform = 1, "the SDK's CobGmConfig state belongs");
}

}  // namespace
