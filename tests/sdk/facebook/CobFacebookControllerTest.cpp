// The analytics wrapper over the analytics SDK stand-in: what reaches the SDK, when, and in
// which order, across launches that share one preference store.

#include "sdk/facebook/CobFacebookController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/device/AnalyticsSdk.h"
#include "engine/device/Application.h"
#include "engine/prefs/Preferences.h"
#include "sdk/gm/CobGmIDFAController.h"
#include "tests/tools/tracker/TrackerProcess.h"

using CobaltFacebook::CobFacebookController;
using CobaltGM::CobGmIDFAController;
using CobaltGM::IDFAAuthorizationStatus;
using Engine::AnalyticsSdk;
using Engine::LogSeverity;
using Names = std::vector<std::string>;

namespace {

// The preference folder lives for the whole test while the runtime can be replaced on its own,
// which is how a relaunch is told apart from a new install. The runtime is declared last, so it is
// destroyed first and the log capture is still there for whatever it writes on its way out.
class CobFacebookControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The debug switch is a static, so it could still carry the value an earlier test in this
        // process left behind.
        ResetProcess();
        folder = TestHelpers::MakeTempFolder("parry-fb");
        Engine::Preferences::Open(folder / "prefs.db");
        CobaltLog::CobLog::IsDebugModeOn = true;
    }
    void TearDown() override {
        ResetProcess();
        Engine::Preferences::Close();
        // With an error code the removal reports a failure instead of throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // What a new process starts with; the preference file stays.
    static void ResetProcess() { CobaltLog::CobLog::IsDebugModeOn = false; }
    // A later launch: a fresh process reading the same preference file.
    void Relaunch() {
        ResetProcess();
        // Reset on its own line before the new one is made: a plain assignment would build the
        // second runtime while the first is still alive.
        runtime.reset();  // the wrapper's, the device's and the tracking decision's state belong to it
        runtime = std::make_unique<Engine::Runtime>();
        // Closing and opening again makes the next launch read what really reached the file, not
        // values held in memory.
        Engine::Preferences::Close();
        Engine::Preferences::Open(folder / "prefs.db");
        CobaltLog::CobLog::IsDebugModeOn = true;
    }
    // Lists the event names in the order the SDK got them. Every use also checks that each event
    // arrived after activation; this is an EXPECT because gtest's ASSERT macros cannot be used in
    // a function that returns a value.
    static Names Sent() {
        Names names;
        for (const Engine::AnalyticsEvent& event : AnalyticsSdk::Events()) {
            EXPECT_TRUE(event.Activated) << event.Name << " reached the SDK before activation";
            names.push_back(event.Name);
        }
        return names;
    }

    std::filesystem::path folder;
    Engine::LogCapture log;
    std::unique_ptr<Engine::Runtime> runtime = std::make_unique<Engine::Runtime>();
};

TEST_F(CobFacebookControllerTest, FirstOpenIsSentOncePerInstallAfterActivation) {
    CobFacebookController::Initialize();
    EXPECT_TRUE(CobFacebookController::IsFirstSession());
    // The marker is written by Initialize itself, before the first event has gone out, so the
    // install counts as opened even though activation is still pending.
    EXPECT_TRUE(Engine::Preferences::Instance().HasKey("gmFbIsFirstTime"));
    EXPECT_TRUE(AnalyticsSdk::Events().empty()) << "held back until activation";
    EXPECT_FALSE(CobFacebookController::IsActivated());

    AnalyticsSdk::Poll();  // the SDK's start-up completes
    EXPECT_TRUE(CobFacebookController::IsActivated());
    EXPECT_EQ(AnalyticsSdk::ActivationCount(), 1);
    EXPECT_EQ(AnalyticsSdk::AdvertiserTrackingEnabled(), true) << "no authorization on this platform";
    EXPECT_EQ(Sent(), (Names{"FB_FirstOpen"}));
    // An event without a value carries no number at all, which differs from a value of 0.
    EXPECT_EQ(AnalyticsSdk::Events()[0].ValueToSum, std::nullopt);
    EXPECT_TRUE(AnalyticsSdk::Events()[0].Parameters.empty());

    // Only lines of the two controllers are kept, then compared as a whole list, so an extra,
    // missing or swapped line fails. The list also fixes the sequence: start-up result first, then
    // the authorization request, then the queued report.
    std::vector<std::string> debug;  // Debug lines go out as warnings
    for (const std::string& line : log.Texts(LogSeverity::Warning))
        if (line.rfind("[DEBUG] [CobFacebookController] ", 0) == 0 ||
            line.rfind("[DEBUG] [CobGmIDFAController] ", 0) == 0)
            debug.push_back(line);
    EXPECT_EQ(debug, (std::vector<std::string>{
                         "[DEBUG] [CobFacebookController] [Initialize]: Initializing Facebook SDK",
                         "[DEBUG] [CobFacebookController] : Facebook initialize result: True",
                         "[DEBUG] [CobGmIDFAController] : Request Authorization is ONLY avaliable in iOS",
                         "[DEBUG] [CobFacebookController] [Report]: FB_FirstOpen logged",
                     }));
    EXPECT_TRUE(log.Contains(LogSeverity::Info, "[CobFacebookController] : Facebook activated"));

    // Launch 2 follows the run that wrote the marker; launch 3 follows one that only read it, so
    // it shows that reading leaves the marker in place.
    for (int launch = 2; launch <= 3; ++launch) {
        SCOPED_TRACE(launch);
        Relaunch();
        CobFacebookController::Initialize();
        AnalyticsSdk::Poll();
        EXPECT_FALSE(CobFacebookController::IsFirstSession());
        EXPECT_TRUE(CobFacebookController::IsActivated());
        EXPECT_TRUE(AnalyticsSdk::Events().empty()) << "later launches send nothing at start";
    }
}

TEST_F(CobFacebookControllerTest, ReportsWaitForActivationAndKeepTheirOrder) {
    std::vector<std::string> journal;
    CobFacebookController::Initialize();
    // Reported before the SDK has started, so name, value and parameters must all survive in the
    // queue until the poll below. FB_FirstOpen still comes out ahead of it because Initialize
    // queued it first.
    CobFacebookController::Report("LevelStarted", 2.5f, {{"level", int64_t{3}}, {"mode", std::string("duel")}});
    CobFacebookController::DoAfterActivated([&] { journal.push_back("action"); });
    CobFacebookController::ReportFirstLevelCompleted();
    EXPECT_TRUE(AnalyticsSdk::Events().empty());
    EXPECT_TRUE(journal.empty());

    AnalyticsSdk::Poll();
    EXPECT_EQ(Sent(), (Names{"FB_FirstOpen", "LevelStarted", "FB_FirstLevelCompleted"}));
    EXPECT_EQ(journal, (std::vector<std::string>{"action"}));
    const Engine::AnalyticsEvent& withValue = AnalyticsSdk::Events()[1];
    EXPECT_EQ(withValue.ValueToSum, 2.5f);
    // An ASSERT, since the lines below index both parameters and would read past the end of a
    // shorter list.
    ASSERT_EQ(withValue.Parameters.size(), 2u);
    EXPECT_EQ(withValue.Parameters[0].first, "level");
    // std::get throws if the variant holds another type, so this also checks that the integer was
    // not turned into a float or a string while queued.
    EXPECT_EQ(std::get<int64_t>(withValue.Parameters[0].second), 3);
    EXPECT_EQ(std::get<std::string>(withValue.Parameters[1].second), "duel");

    // From now on at once.
    CobFacebookController::ReportFirstLevelCompleted();
    CobFacebookController::DoAfterActivated([&] { journal.push_back("at once"); });
    EXPECT_EQ(Sent(), (Names{"FB_FirstOpen", "LevelStarted", "FB_FirstLevelCompleted", "FB_FirstLevelCompleted"}))
        << "the caller decides how often; each call is one event";
    EXPECT_EQ(journal.back(), "at once");
    EXPECT_EQ(AnalyticsSdk::ActivationCount(), 1);
}

TEST_F(CobFacebookControllerTest, AnSdkAlreadyStartedActivatesInsideInitialize) {
    // The SDK is started here without the wrapper, and the poll completes that start-up before
    // Initialize is called.
    AnalyticsSdk::Init({});
    AnalyticsSdk::Poll();
    ASSERT_TRUE(AnalyticsSdk::IsInitialized());

    CobFacebookController::Initialize();
    // No poll lies between Initialize and this check, so activation and the first event must both
    // happen inside the call.
    EXPECT_TRUE(CobFacebookController::IsActivated());
    EXPECT_EQ(Sent(), (Names{"FB_FirstOpen"}));
    EXPECT_EQ(AnalyticsSdk::InitCount(), 1) << "not started a second time";
    EXPECT_TRUE(log.Contains(LogSeverity::Warning,
                             "[DEBUG] [CobFacebookController] [Initialize]: Facebook SDK is already INITIALIZED!"));
}

TEST_F(CobFacebookControllerTest, AFailedStartUpNeverActivatesAndKeepsReportsQueued) {
    // Has to be set before Initialize, because the start-up it requests is the one that should
    // fail.
    AnalyticsSdk::SetInitFails(true);
    CobFacebookController::Initialize();
    CobFacebookController::ReportFirstLevelCompleted();
    // One poll is enough to finish a start-up in the other tests; the further ones give a retry or
    // a late flush of the queue the chance to show.
    for (int frame = 0; frame < 3; ++frame) AnalyticsSdk::Poll();

    EXPECT_FALSE(CobFacebookController::IsActivated());
    EXPECT_FALSE(AnalyticsSdk::IsActivated());
    EXPECT_TRUE(AnalyticsSdk::Events().empty());
    EXPECT_EQ(AnalyticsSdk::InitCount(), 1) << "no retry";
    EXPECT_TRUE(
        log.Contains(LogSeverity::Warning, "[DEBUG] [CobFacebookController] : Facebook initialize result: False"));
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "[CobFacebookController] : Failed to Initialize the Facebook SDK"));
}

TEST_F(CobFacebookControllerTest, WhereAuthorizationAppliesTrackingFollowsTheAnswer) {
    struct Case {
        IDFAAuthorizationStatus Answer;
        bool AnsweredBeforeStartUp;  // an answer from an earlier launch
        bool Tracking;
    };
    // Every answer ends in activation; it only decides the tracking flag. Denied and Restricted
    // give false, Authorized gives true, and for Denied and Authorized the result is the same
    // whether the answer came before or after start-up.
    const Case cases[] = {
        {IDFAAuthorizationStatus::Denied, false, false},     {IDFAAuthorizationStatus::Authorized, false, true},
        {IDFAAuthorizationStatus::Restricted, false, false}, {IDFAAuthorizationStatus::Authorized, true, true},
        {IDFAAuthorizationStatus::Denied, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(CobaltGM::ToString(c.Answer)) + (c.AnsweredBeforeStartUp ? " before" : " after"));
        // Each case needs its own runtime, or the activation count of 1 expected below would add
        // up over the cases.
        Relaunch();
        // Contains searches everything captured so far, so a line from the previous case would
        // satisfy this one.
        log.Clear();
        Engine::Application::SetPlatform(Engine::RuntimePlatform::IPhone);
        if (c.AnsweredBeforeStartUp) CobGmIDFAController::SetAuthorizationStatus(c.Answer);
        CobFacebookController::Initialize();
        AnalyticsSdk::Poll();
        if (!c.AnsweredBeforeStartUp) {
            EXPECT_FALSE(CobFacebookController::IsActivated()) << "waits for the user's answer";
            EXPECT_TRUE(
                log.Contains(LogSeverity::Warning, "[DEBUG] [CobFacebookController] : Wait for authorization!"));
            // The answer itself must trigger the activation: there is no further poll before
            // IsActivated is checked below.
            CobGmIDFAController::SetAuthorizationStatus(c.Answer);
            EXPECT_TRUE(
                log.Contains(LogSeverity::Warning,
                             std::string("[DEBUG] [CobFacebookController] : FacebookAdvertiserTrackingEnabled: ") +
                                 (c.Tracking ? "True" : "False")));
        } else {
            // The wording differs from the line expected in the other branch, so the log shows
            // which path was taken: the answer was already there when start-up completed, and no
            // wait began.
            EXPECT_TRUE(log.Contains(LogSeverity::Warning,
                                     std::string("[DEBUG] [CobFacebookController] : AdvertiserTrackingEnabled: ") +
                                         (c.Tracking ? "True" : "False")));
        }
        EXPECT_TRUE(CobFacebookController::IsActivated());
        EXPECT_EQ(AnalyticsSdk::AdvertiserTrackingEnabled(), c.Tracking);
        EXPECT_EQ(AnalyticsSdk::ActivationCount(), 1);

        // A later change of mind does not activate twice: the wrapper listened once.
        CobGmIDFAController::SetAuthorizationStatus(IDFAAuthorizationStatus::NotDetermined);
        CobGmIDFAController::SetAuthorizationStatus(c.Answer);
        EXPECT_EQ(AnalyticsSdk::ActivationCount(), 1);
    }
}

TEST_F(CobFacebookControllerTest, AWaitForTheTrackingAnswerAndQueuedReportsGoWithTheirRuntime) {
    Engine::Application::SetPlatform(Engine::RuntimePlatform::IPhone);
    CobFacebookController::Initialize();
    CobFacebookController::ReportFirstLevelCompleted();
    AnalyticsSdk::Poll();
    ASSERT_TRUE(log.Contains(LogSeverity::Warning, "[DEBUG] [CobFacebookController] : Wait for authorization!"));
    // Checked while the first runtime lives, so that the false results below show a state that was
    // lost and not one that was never set.
    ASSERT_TRUE(CobFacebookController::IsFirstSession());

    // Destroys the runtime at the worst moment, with a listener waiting for the answer and two
    // reports in the queue. The static queries must still work with no runtime at all.
    runtime.reset();
    EXPECT_FALSE(CobFacebookController::IsActivated()) << "no runtime alive";
    EXPECT_FALSE(CobFacebookController::IsFirstSession());
    runtime = std::make_unique<Engine::Runtime>();
    EXPECT_FALSE(CobFacebookController::IsFirstSession()) << "a new runtime starts before Initialize";
    // The same answer activates a waiting wrapper in the test above, so a listener that outlived
    // its runtime would be caught here.
    CobGmIDFAController::SetAuthorizationStatus(IDFAAuthorizationStatus::Authorized);
    EXPECT_FALSE(CobFacebookController::IsActivated());
    EXPECT_EQ(AnalyticsSdk::ActivationCount(), 0) << "the wait went with its runtime";
    EXPECT_TRUE(AnalyticsSdk::Events().empty()) << "and so did the queued reports";
}

TEST_F(CobFacebookControllerTest, TheSdkInterfaceFreezesTheGameWhileItCoversIt) {
    CobFacebookController::Initialize();
    AnalyticsSdk::Poll();
    AnalyticsSdk::SimulateOwnInterface(true);
    // Read right after the call with no frame in between, so the freeze must take effect with the
    // notification and not on the next frame.
    EXPECT_EQ(Engine::Time::TimeScale(), 0.0f);
    AnalyticsSdk::SimulateOwnInterface(false);
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);
}

}  // namespace
