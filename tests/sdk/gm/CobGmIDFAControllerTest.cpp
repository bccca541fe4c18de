// Tracking authorization: completion where it is not needed, the request switches read from
// remote settings, the once-per-install flag, and the iOS answer.

#include "sdk/gm/CobGmIDFAController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/device/Application.h"
#include "engine/prefs/Preferences.h"
#include "sdk/gm/CobGm.h"
#include "sdk/gm/CobGmRemoteSettings.h"
#include "tests/tools/tracker/TrackerProcess.h"

using namespace CobaltGM;
using Engine::LogSeverity;
using Engine::Preferences;

namespace {

// Drives the tracking-authorization controller through its static calls, first where no permission
// is needed and then on a simulated iPhone. Each test gets a new runtime and a preferences store
// in its own temporary folder, and both must be in place before the controller is called. Remote
// switches reach the controller through a cached settings text in those preferences, which has to
// be written before the settings store and then the controller are initialized. Results are read
// back from callbacks, events, stored flags and the log, where this warning is compared as a whole
// line, spelling included.
constexpr const char* NotNeededLine = "[DEBUG] [CobGmIDFAController] : Request Authorization is ONLY avaliable in iOS";

class CobGmIDFAControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreshRuntime();
        ResetAll();
        folder = TestHelpers::MakeTempFolder("parry-idfa");
        Preferences::Open(folder / "prefs.db");
        // Has to come after ResetAll, which turns the same flag off.
        CobaltLog::CobLog::IsDebugModeOn = true;
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the runtime goes while the store is still
        // open, and the folder is removed after the store is closed.
        runtime.reset();
        ResetAll();
        Preferences::Close();
        std::error_code ec;
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        std::filesystem::remove_all(folder, ec);
    }
    // The SDK's state belongs to the runtime: a new one starts it afresh.
    void FreshRuntime() {
        // Assigning directly would build the new runtime before destroying the old one; the reset
        // keeps the two from overlapping.
        runtime.reset();
        runtime = std::make_unique<Engine::Runtime>();
    }
    static void ResetAll() { CobaltLog::CobLog::IsDebugModeOn = false; }
    // Publishes `settings` the way an offline start does (the cached copy), then creates the
    // controller's remote variables.
    static void PublishSettings(const std::string& settings) {
        Preferences::Instance().SetString(CobGmRemoteSettings::RemoteSettingsKey, settings);
        // The cast to a reference throws std::bad_cast if the installed settings store is of
        // another type, so a wrong setup ends the test here.
        auto& store = dynamic_cast<CobGmRemoteSettings&>(CobGm::RemoteSettings());
        store.InitializeInOfflineMode();
        // A failed ASSERT returns from this helper alone: Initialize is skipped, but the calling
        // test goes on.
        ASSERT_TRUE(store.IsRemoteSettingsReceived());
        CobGmIDFAController::Initialize();
    }
    [[nodiscard]] size_t NotNeededLines() const {
        size_t count = 0;
        // Each comparison adds 0 or 1, so the result is the number of exact matches since the log
        // was last cleared.
        for (const std::string& line : log.Texts(LogSeverity::Warning)) count += line == NotNeededLine;
        return count;
    }

    std::filesystem::path folder;
    Engine::LogCapture log;
    std::unique_ptr<Engine::Runtime> runtime;
};

TEST_F(CobGmIDFAControllerTest, WhereNotNeededTheFlowCompletesAtOnceAndOnlyOnce) {
    EXPECT_EQ(CobGmIDFAController::IDFAAuthorizationStatus(), IDFAAuthorizationStatus::NotNecessary);
    int runs = 0;
    CobGmIDFAController::TryToInitiateAuthorization(true, true, [&] { ++runs; });
    EXPECT_EQ(runs, 1) << "synchronously";
    EXPECT_EQ(NotNeededLines(), 1u);

    // Neither a start without an action nor a direct ExecuteCallback may run the first action
    // again, so runs stays at 1.
    CobGmIDFAController::TryToInitiateAuthorization(false, false, nullptr);
    CobGmIDFAController::ExecuteCallback();
    EXPECT_EQ(runs, 1) << "the completed action is not kept";

    // An action that starts the flow again completes both, each once.
    int inner = 0;
    // The inner start happens while the outer action is still running. If the pending action were
    // let go only after it returned, the nested call could repeat it or lose its own; here runs
    // goes from 1 to 2 and inner from 0 to 1.
    CobGmIDFAController::TryToInitiateAuthorization(true, true, [&] {
        ++runs;
        CobGmIDFAController::TryToInitiateAuthorization(true, true, [&] { ++inner; });
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(CobGmIDFAController::IDFAAuthorizationStatus(), IDFAAuthorizationStatus::NotNecessary);
}

TEST_F(CobGmIDFAControllerTest, TriggerFollowsTheRemoteSwitchesAndAsksOncePerInstall) {
    struct Case {
        const char* Settings;
        bool RaisesCustomUi;
        bool StoresRequested;
    };
    // The first row leaves the enabled switch at its default, so the custom screen wins over the
    // direct request. The third gives the switch as the text "False", which must still turn the
    // request off.
    const Case cases[] = {
        {R"({"idfaAuthorizationWithCustomUi":true})", true, false},
        {R"({"idfaAuthorizationWithCustomUi":false,"idfaAuthorizationEnabled":true})", false, true},
        {R"({"idfaAuthorizationEnabled":"False"})", false, false},
        {R"({})", false, true},  // the defaults: enabled, no custom screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Settings);
        FreshRuntime();
        ResetAll();
        // Removes the flag and the cached settings left by the previous row; a leftover flag would
        // suppress the request in this one.
        Preferences::Instance().DeleteAll();
        log.Clear();
        CobaltLog::CobLog::IsDebugModeOn = true;
        PublishSettings(c.Settings);
        std::vector<std::pair<bool, bool>> customUi;
        // The handler's arguments are recorded in order, so the check below also proves that
        // TriggerRequestAuthorization passes its two values on unswapped.
        auto listening = CobGmIDFAController::IDFACustomUiAuthorizationInitiated.Subscribe(
            [&](bool atStart, bool isInitial) { customUi.emplace_back(atStart, isInitial); });

        CobGmIDFAController::TriggerRequestAuthorization(true, false);
        EXPECT_EQ(customUi.size(), c.RaisesCustomUi ? 1u : 0u);
        if (c.RaisesCustomUi) {
            EXPECT_EQ(customUi[0], std::make_pair(true, false));
        }
        EXPECT_EQ(CobGmIDFAController::IDFAAuthorizationRequested(), c.StoresRequested);
        EXPECT_EQ(Preferences::Instance().HasKey("idfaAuthorizationRequested"), c.StoresRequested);
        EXPECT_EQ(NotNeededLines(), c.StoresRequested ? 1u : 0u) << "asked only when it stores the flag";

        // In the rows that stored the flag, the flag stops this second call and the count stays at
        // 1; in the others it stays at 0.
        CobGmIDFAController::TriggerRequestAuthorization(true, false);
        EXPECT_EQ(NotNeededLines(), c.StoresRequested ? 1u : 0u) << "never asked twice";
    }
}

TEST_F(CobGmIDFAControllerTest, StoredFlagsReadTrueOnlyForOne) {
    struct Case {
        int Stored;
        bool Reads;
    };
    // The values 2 and -1 show that the flags are compared with 1 and not merely tested for being
    // nonzero.
    for (const Case c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.Stored);
        Preferences::Instance().SetInt("idfaAuthorizationRequested", c.Stored);
        Preferences::Instance().SetInt("idfaAuthorizationInGameInitialShown", c.Stored);
        EXPECT_EQ(CobGmIDFAController::IDFAAuthorizationRequested(), c.Reads);
        EXPECT_EQ(CobGmIDFAController::IDFAAuthorizationInGameInitialShown(), c.Reads);
    }
    EXPECT_EQ(CobGmIDFAController::IDFAAuthorizationTotalTryCount(), 0) << "absent reads 0";
    CobGmIDFAController::SetIDFAAuthorizationTotalTryCount(4);
    EXPECT_EQ(Preferences::Instance().GetInt("idfaAuthorizationTotalTryCount", 0), 4);
    // The setter has to save by itself, since nothing in this test asks for a save.
    EXPECT_FALSE(Preferences::Instance().HasUnsavedChanges()) << "written through at once";

    // The remote switches before Initialize: the defaults.
    EXPECT_EQ(CobGmIDFAController::IdfaAuthorizationInterval(), 3);
    EXPECT_EQ(CobGmIDFAController::IdfaAuthorizationInitialThreshold(), 1);
    EXPECT_TRUE(CobGmIDFAController::IdfaAuthorizationEnabled());
    EXPECT_FALSE(CobGmIDFAController::IdfaAuthorizationWithCustomUi());
    // The same getters now give 5 and 2 instead of the defaults 3 and 1, so values are not frozen
    // by an earlier read.
    PublishSettings(R"({"idfaAuthorizationInterval":5,"idfaAuthorizationInitialThreshold":2})");
    EXPECT_EQ(CobGmIDFAController::IdfaAuthorizationInterval(), 5);
    EXPECT_EQ(CobGmIDFAController::IdfaAuthorizationInitialThreshold(), 2);
}

TEST_F(CobGmIDFAControllerTest, OnIosTheFlowWaitsForTheAnswer) {
    // Set before the first status read, which must already see the iPhone platform.
    Engine::Application::SetPlatform(Engine::RuntimePlatform::IPhone);
    EXPECT_EQ(CobGmIDFAController::IDFAAuthorizationStatus(), IDFAAuthorizationStatus::NotDetermined);
    EXPECT_TRUE(CobGmIDFAController::IsAuthorizationNeeded());
    std::vector<IDFAAuthorizationStatus> changes;
    auto listening = CobGmIDFAController::AuthorizationStatusChanged.Subscribe(
        [&](IDFAAuthorizationStatus status) { changes.push_back(status); });
    int runs = 0;
    CobGmIDFAController::TryToInitiateAuthorization(true, true, [&] { ++runs; });
    EXPECT_EQ(runs, 0) << "waits for the user";

    // The first call moves the status from NotDetermined to Denied, raising one event and
    // completing the waiting action. The second changes nothing, so it adds neither an event nor a
    // run.
    CobGmIDFAController::SetAuthorizationStatus(IDFAAuthorizationStatus::Denied);
    CobGmIDFAController::SetAuthorizationStatus(IDFAAuthorizationStatus::Denied);
    EXPECT_EQ(changes, std::vector<IDFAAuthorizationStatus>{IDFAAuthorizationStatus::Denied}) << "only real changes";
    EXPECT_EQ(runs, 1);

    CobGmIDFAController::TryToInitiateAuthorization(true, true, [&] { ++runs; });
    EXPECT_EQ(runs, 2) << "already answered: completes at once";
    EXPECT_EQ(NotNeededLines(), 0u);
}

}  // namespace
