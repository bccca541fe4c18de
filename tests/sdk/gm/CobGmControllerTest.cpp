// The SDK controller in a scene: readiness online (with the minimum-version check) and offline
// from the cached settings, the single instance, lifecycle notifications outside the first
// physics step, the resolution rule and the certificate check. Requests go over loopback TLS
// to the local tracker.

#include "sdk/gm/CobGmController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/ScreenInfo.h"
#include "engine/net/HttpClient.h"
#include "engine/prefs/Preferences.h"
#include "sdk/gm/CobGm.h"
#include "sdk/gm/CobGmLiveTune.h"
#include "sdk/gm/CobRemoteSettingsProvider.h"
#include "sdk/utils/InternetConnectionController.h"
#include "tests/sdk/gm/GmFixture.h"
#include "tests/tools/tracker/TrackerProcess.h"

using namespace CobaltGM;
using CobaltUtils::InternetConnectionController;
using Engine::Application;
using Engine::LogSeverity;
using Engine::NetworkReachability;
using Engine::Preferences;

namespace {

// One constant feeds both the controller's settings and the log search, so the search looks for
// exactly the text the SDK was given.
constexpr const char* SecretKey = "ctl-s3cr3t-41";

// The certificate validator is process-wide and outlives the runtime. It must be gone before each
// start, or the check that a new controller installs one would pass on a leftover.
void ResetAll() {
    TestHelpers::ResetSdkProcess();
    Engine::HttpClient::SetServerCertificateValidator({});
}

class ControllerTest : public TestHelpers::GmTrackerFixture {
protected:
    void SetUp() override {
        ResetAll();
        TrustAuthority();
        if (!authority->Ok()) return;
        CobaltLog::CobLog::IsDebugModeOn = true;
        OpenPreferences("parry-ctl");
        runtime = std::make_unique<Engine::Runtime>();
        Application::SetInfo({.Version = "1.5"});
        // As a system of the runtime the client is driven by the frames, so waiting for an answer
        // means running frames, as RunUntil does.
        runtime->AddSystem(Engine::HttpClient::Default());
    }
    void TearDown() override {
        // Goes first, so that the controller is torn down while the preferences, the authority and
        // the tracker it may use are still there.
        runtime.reset();  // the controller goes with its scene
        ForgetAuthority();
        ResetAll();
        ClosePreferences();
        tracker.reset();
    }
    // Hides the fixture's version to point the SDK at the tracker as well. The address is known
    // only once the tracker runs, so this has to come before AddController in a test that goes
    // online.
    void StartTracker(std::vector<std::string> arguments = {}) {
        GmTrackerFixture::StartTracker(std::move(arguments));
        if (tracker->Started()) CobGm::CobGmTrackerUrl = tracker->BaseUrl();
    }
    // The reference is valid only as long as the component is; a test in which the controller may
    // destroy itself has to hold it through a Ref.
    CobGmController& AddController(int32_t gameId = 42) {
        Engine::GameObject& object = Engine::GameObject::Create("Sdk");
        return object.AddComponent<CobGmController>(
            CobGmControllerSettings{.GameId = gameId, .SecretKey = SecretKey, .Settings = {}});
    }
    // Game time moves 0.05 s per frame, but the limit is real time, because the answers come from
    // another process at their own pace.
    template <class Predicate>
    bool RunUntil(Predicate done, double wallSeconds = 20.0) {
        return TestHelpers::RunFramesUntil(*runtime, done, 0.05f, wallSeconds);
    }
    [[nodiscard]] bool Logged(LogSeverity severity, const std::string& text) const {
        return log.Contains(severity, text);
    }
    // Debug lines are logged as warnings with a prefix, which is why the severity here is Warning.
    [[nodiscard]] bool LoggedDebug(const std::string& text) const {
        return log.Contains(LogSeverity::Warning, "[DEBUG] [CobGmController] : " + text);
    }
    void ExpectSecretKeyNeverLogged() const { TestHelpers::ExpectNeverLogged(log, SecretKey); }

    std::unique_ptr<Engine::Runtime> runtime;
};

TEST_F(ControllerTest, OnlineStartReportsReadinessOnceAndChecksTheMinimumVersion) {
    struct Case {
        const char* GameSettings;
        bool UpdateRequired;
    };
    // The client reports version 1.5. A minimum of 1.6 is above it and asks for an update; 1.5 is
    // met exactly, and 0 or a missing entry sets no requirement.
    const Case cases[] = {
        {R"({"minClientVersion":1.6})", true},
        {R"({"minClientVersion":1.5})", false},
        {R"({"minClientVersion":0})", false},
        {R"({})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.GameSettings);
        // gtest has already run SetUp once and will run TearDown after the last case, so each
        // round closes the previous state and opens a new one, which keeps the pairs balanced. The
        // log is cleared in between, so lines written while closing do not count for the next
        // case.
        TearDown();
        log.Clear();
        SetUp();
        Application::SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        StartTracker({"--game-settings", c.GameSettings, "--settings", R"({"idfaAuthenticationOnInitialize":true})"});
        std::vector<std::string> journal;
        CobGmControllerBase::DoAfterInitialized([&] { journal.push_back("before"); });
        auto initialized = CobGmControllerBase::Initialized.Subscribe([&] { journal.push_back("raised"); });
        int updates = 0;
        auto update = CobGmControllerBase::UpdateRequired.Subscribe([&] { ++updates; });

        AddController();
        // No frame has run yet, so adding the component must be enough to install the validator,
        // before a first request can go out.
        EXPECT_TRUE(Engine::HttpClient::HasServerCertificateValidator()) << "installed at creation";
        ASSERT_TRUE(RunUntil([] { return CobGmControllerBase::IsInitialized(); }))
            << ::testing::PrintToString(log.Texts(LogSeverity::Error));
        // A few more frames after readiness, so that a second notification or a late version check
        // would show up in the exact comparisons below.
        runtime->RunFrames(5, 0.05f);
        EXPECT_TRUE(CobGm::IsInitialized());
        EXPECT_TRUE(CobGm::RemoteSettings().IsRemoteSettingsReceived());
        // Actions queued before the start run ahead of the event, and each of the two happens
        // once.
        EXPECT_EQ(journal, (std::vector<std::string>{"before", "raised"}));
        CobGmControllerBase::DoAfterInitialized([&] { journal.push_back("at once"); });
        EXPECT_EQ(journal.back(), "at once");

        EXPECT_EQ(updates, c.UpdateRequired ? 1 : 0);
        EXPECT_EQ(Logged(LogSeverity::Error, "[CobGmController] : Min Client Version requirement does NOT satisfied!"),
                  c.UpdateRequired);
        EXPECT_TRUE(LoggedDebug("ClientVersion: 1.5"));
        EXPECT_TRUE(LoggedDebug("Initializing"));
        // The game settings and the remote settings both arrive with a single request.
        EXPECT_EQ(tracker->Requests().size(), 1u);
        ExpectSecretKeyNeverLogged();
    }
}

TEST_F(ControllerTest, OfflineStartIsReadyFromTheCacheOrWithout) {
    for (const bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "cached settings" : "fresh install");
        TearDown();
        log.Clear();
        SetUp();
        // Must be in the store before the controller is added, since an offline start has no other
        // source for the settings.
        if (cached) Preferences::Instance().SetString("settings", R"({"idfaAuthenticationOnInitialize":false})");
        Application::SetReachability(NetworkReachability::NotReachable);
        int updates = 0;
        auto update = CobGmControllerBase::UpdateRequired.Subscribe([&] { ++updates; });
        AddController();
        runtime->RunFrames(10, 0.05f);
        // Two kinds of readiness part ways here: the SDK core keeps waiting for a connection,
        // while the controller already reports that the game may go on.
        EXPECT_EQ(CobGm::Status(), InitializationStatus::WaitingToConnectInternet);
        EXPECT_TRUE(CobGmControllerBase::IsInitialized()) << "the game may start without a network";
        EXPECT_FALSE(CobGm::IsInitialized());
        EXPECT_EQ(CobGm::RemoteSettings().IsRemoteSettingsReceived(), cached);
        // The fallback is true and the cached value is false, so the result names its source:
        // false comes from the cache, true means nothing was stored.
        EXPECT_EQ(CobGm::RemoteSettings().GetBool("idfaAuthenticationOnInitialize", true), !cached);
        EXPECT_TRUE(Logged(LogSeverity::Error, "[CobGmController] : Cobalt GM is not initialized yet!"))
            << "no update check offline";
        EXPECT_EQ(updates, 0);
    }
}

TEST_F(ControllerTest, ASecondControllerDestroysItselfAndTheSdkStartsOnce) {
    Application::SetReachability(NetworkReachability::NotReachable);
    std::vector<InitializationStatus> statuses;
    auto status = CobGm::StatusChanged.Subscribe([&](InitializationStatus s) { statuses.push_back(s); });
    const Engine::Ref<CobGmController> first(&AddController());
    // The different game id makes it visible which controller configured the SDK: the id checked
    // below must still be 42. The Ref turns false once the component is destroyed, where a plain
    // pointer would dangle.
    const Engine::Ref<CobGmController> second(&AddController(7));
    runtime->RunFrames(5, 0.05f);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(CobGmControllerBase::Instance(), first.Get());
    // The exact list shows that the start ran once; a second start would add another status.
    EXPECT_EQ(statuses, std::vector<InitializationStatus>{InitializationStatus::WaitingToConnectInternet});
    EXPECT_EQ(CobGm::Config()->GameId, 42);
    // The only error is the offline start's skipped update check, once.
    EXPECT_EQ(log.Texts(LogSeverity::Error),
              std::vector<std::string>{"[CobGmController] : Cobalt GM is not initialized yet!"});
}

TEST_F(ControllerTest, PauseAndFocusRaiseEventsOnlyAfterTheFirstPhysicsStep) {
    Application::SetReachability(NetworkReachability::NotReachable);
    std::vector<std::string> journal;
    auto pause = CobGmControllerBase::PauseStateChanged.Subscribe(
        [&](bool paused) { journal.push_back(paused ? "paused" : "resumed"); });
    auto focus = CobGmControllerBase::FocusStateChanged.Subscribe(
        [&](bool hasFocus) { journal.push_back(hasFocus ? "focus" : "no focus"); });
    auto quit = CobGmControllerBase::ApplicationQuit.Subscribe([&] { journal.push_back("quit"); });
    CobGmController& controller = AddController();
    // One millisecond is enough to start the component but shorter than a physics step, which
    // leaves the controller in the state this test is about.
    runtime->Frame(0.001f);  // started: the configuration exists, the first physics step has not passed
    ASSERT_TRUE(CobGm::Config());
    // Removed so that finding the key again can only be the work of the pause below.
    Preferences::Instance().DeleteKey(CobGmConfig::LastActiveAtKey);

    Application::NotifyPause(true);
    Application::NotifyFocus(false);
    EXPECT_TRUE(controller.IsFirstFrame());
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(LoggedDebug("OnApplicationPause: True"));
    EXPECT_TRUE(LoggedDebug("On first frame. Will not fire Pause event."));
    EXPECT_TRUE(LoggedDebug("OnApplicationFocus: False"));
    EXPECT_TRUE(LoggedDebug("On first frame. Will not fire Focus event."));
    EXPECT_TRUE(Preferences::Instance().HasKey(CobGmConfig::LastActiveAtKey)) << "a pause stores the time even then";

    runtime->RunFrames(3, 0.05f);
    EXPECT_FALSE(controller.IsFirstFrame());
    EXPECT_TRUE(LoggedDebug("First frame finished!"));
    Application::NotifyPause(false);
    Application::NotifyFocus(true);
    // The earlier pause stored the time, so the key is removed once more to make the quit prove
    // its own write.
    Preferences::Instance().DeleteKey(CobGmConfig::LastActiveAtKey);
    Application::NotifyQuit();
    // Neither "paused" nor "no focus" appears: the early notifications were dropped, not held back
    // until the first step had passed.
    EXPECT_EQ(journal, (std::vector<std::string>{"resumed", "focus", "quit"}));
    EXPECT_TRUE(Preferences::Instance().HasKey(CobGmConfig::LastActiveAtKey)) << "quitting stores it too";
}

TEST_F(ControllerTest, QualityFromTheLiveTuneServiceScalesTheInitialResolutionAndChoosesTheAntialiasing) {
    struct Case {
        int Quality;
        int Width, Height;
        bool Changed;
        int Samples;
    };
    // Each level below 10 takes 60 by 130 pixels off the full 1080 by 2340. Level 5 is five levels
    // down: 1080 - 300 = 780 and 2340 - 650 = 1690. Level 1 comes before the higher ones on
    // purpose: scaling from the current size instead of the initial one would give smaller results
    // from then on.
    const Case cases[] = {{10, 1080, 2340, false, 4}, {1, 540, 1170, true, 0}, {5, 780, 1690, true, 0},
                          {9, 1020, 2210, true, 2},   {8, 960, 2080, true, 2}, {7, 900, 1950, true, 0}};
    Application::SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    // The tracker fixes the level, so the service does not tune while the cases run.
    StartTracker({"--game-settings", R"({"liveTuneEnabled":true})", "--quality-setting", "10"});
    // Set before the controller exists, because the service records the size it finds as the
    // initial one and all cases scale from that.
    Engine::ScreenInfo::SetResolution(1080, 2340, true);
    AddController();
    ASSERT_TRUE(RunUntil([] { return CobGmControllerBase::IsInitialized(); }));
    ASSERT_TRUE(CobGm::LiveTune());
    ASSERT_EQ(CobGm::LiveTune()->InitialWidth(), 1080);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Quality);
        std::vector<std::pair<int, int>> changes;
        // Subscribed anew in each case together with its own list, so changes from earlier levels
        // are not counted.
        auto changed =
            CobGmControllerBase::ResolutionChanged.Subscribe([&](int w, int h) { changes.emplace_back(w, h); });
        // Level 10 expects 4 samples and starts from 0; the other cases expect 0 or 2 and start
        // from 4.
        Engine::RenderSettings::SetAntialiasingSamples(c.Samples == 4 ? 0 : 4);  // so that the case must set it
        // Raised by hand and checked without running a frame, so the controller must apply size
        // and samples inside the event.
        CobGm::LiveTune()->QualitySettingsApplied.Raise(c.Quality);
        EXPECT_EQ(Engine::RenderSettings::AntialiasingSamples(), c.Samples);
        EXPECT_EQ(Engine::ScreenInfo::Width(), c.Width);
        EXPECT_EQ(Engine::ScreenInfo::Height(), c.Height);
        using Changes = std::vector<std::pair<int, int>>;
        // At level 10 the computed size equals the current one, so no change may be announced at
        // all.
        const Changes expected = c.Changed ? Changes{{c.Width, c.Height}} : Changes{};
        EXPECT_EQ(changes, expected);
    }
}

TEST_F(ControllerTest, TheCertificateCheckAcceptsOnlyWhatTheStandardChecksPassed) {
    using Engine::CertificateErrors;
    struct Case {
        CertificateErrors Errors;
        bool Accepted;
    };
    // The errors are flags that can be combined. The last case covers two at once, which a check
    // against single values would let through.
    for (const Case& c : {Case{CertificateErrors::None, true}, Case{CertificateErrors::NameMismatch, false},
                          Case{CertificateErrors::ChainErrors, false}, Case{CertificateErrors::NotAvailable, false},
                          Case{CertificateErrors::NameMismatch | CertificateErrors::ChainErrors, false}}) {
        Engine::ServerCertificate certificate;
        certificate.Host = "127.0.0.1";
        certificate.Errors = c.Errors;
        // Called directly with a made-up certificate, so the decision is tested without opening a
        // connection.
        EXPECT_EQ(CobGmControllerBase::RemoteCertificateValidationCallback(certificate), c.Accepted)
            << static_cast<int>(c.Errors);
    }
}

TEST_F(ControllerTest, AZeroGameIdNeverBecomesReady) {
    Application::SetReachability(NetworkReachability::NotReachable);
    AddController(0);
    // The same number of offline frames makes a controller with a valid id ready in the offline
    // test, so the id is what stops this one.
    runtime->RunFrames(10, 0.05f);
    EXPECT_TRUE(Logged(LogSeverity::Error, "[CobGm] : Please change default gameId to a valid value!"));
    // The status never reaches the wait for a connection: the id is rejected before the start
    // begins.
    EXPECT_EQ(CobGm::Status(), InitializationStatus::NotStarted);
    EXPECT_FALSE(CobGmControllerBase::IsInitialized());
}

}  // namespace
