// Initialization against the local tracker over loopback TLS: the form as the tracker stored
// it, the answer taken in, and the failures that end in a retry.

#include "sdk/gm/CobGm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Excerpt.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"
#include "engine/net/HttpClient.h"
#include "engine/prefs/Preferences.h"
#include "sdk/gm/CobGmHelper.h"
#include "sdk/routines/CoroutineController.h"
#include "sdk/utils/DateTimeExtensions.h"
#include "sdk/utils/InternetConnectionController.h"
#include "tests/sdk/gm/GmFixture.h"
#include "tests/tools/tracker/TrackerProcess.h"

using namespace CobaltGM;
using CobaltUtils::InternetConnectionController;
using CobaltUtils::JsonValue;
using Engine::Application;
using Engine::LogSeverity;
using Engine::NetworkReachability;
using Fields = std::vector<std::pair<std::string, std::string>>;
using Statuses = std::vector<InitializationStatus>;

namespace {

// Starts the SDK against a tracker process and follows CobGm's status from the first call to
// success, failure or refusal. The fixture records each status with its wall time, a test sets the
// tracker's behaviour through command-line arguments, and frames are run until the status wanted
// is reached. Retries follow wall time while frames carry simulated time, and the tests keep the
// two apart. The last two tests need no tracker: they check the answer's envelope and the merging
// of game settings directly. The key is a distinctive text so that a log search can find it.
constexpr const char* SecretKey = "s3cr3t-KEY-9f2";

// Everything outside the runtime back to the start.
void ResetAll() { TestHelpers::ResetSdkProcess(); }

// Start has to come before CobGm::Initialize, since it makes the tracker, the address and the
// config. SetUp and TearDown are also called by hand by the test that loops over several cases, so
// they have to undo each other completely.
class CobGmTest : public TestHelpers::GmTrackerFixture {
protected:
    void SetUp() override {
        ResetAll();
        runtime = std::make_unique<Engine::Runtime>();  // the SDK's state starts afresh
        TrustAuthority();
        if (!authority->Ok()) return;
        OpenPreferences("parry-gm");
        // Fixed device values let the stored form be compared field by field, independent of the
        // machine that runs the test.
        Engine::SystemInfo::SetDeviceUniqueIdentifier("device-1");
        Engine::SystemInfo::SetDeviceModel("Model X");
        Engine::SystemInfo::SetOperatingSystem("TestOS 1");
        Application::SetLanguage(Engine::SystemLanguage::German);
        Application::SetInfo({.Version = "1.5"});
        CobaltLog::CobLog::IsDebugModeOn = true;
        runtime->AddSystem(Engine::HttpClient::Default());
        // Subscribed here, ahead of any initialization, so the first status change is recorded
        // too. The time is read in the same callback, which keeps both lists the same length.
        status = CobGm::StatusChanged.Subscribe([this](InitializationStatus s) {
            statuses.push_back(s);
            statusTimes.push_back(Engine::WallClock::Now());
        });
    }
    void TearDown() override {
        // The callback captures this fixture, so its subscription is dropped before anything else
        // is taken down. The HTTP client then leaves the runtime while that still exists.
        status = {};
        runtime->RemoveSystem(Engine::HttpClient::Default());
        ForgetAuthority();
        runtime.reset();
        ResetAll();
        ClosePreferences();
    }

    // Starts the tracker and the SDK's connection monitor; the config is made, not yet used.
    void Start(std::vector<std::string> trackerArguments, NetworkReachability reachability) {
        StartTracker(std::move(trackerArguments));
        if (!tracker->Started()) return;
        // The address is known once the process has started, and it has to be set before the first
        // request.
        CobGm::CobGmTrackerUrl = tracker->BaseUrl();
        // Set before the monitor begins, so that a test's first status already reflects the
        // network state it asked for.
        Application::SetReachability(reachability);
        InternetConnectionController::Initialize();
        // The tests keep this shared config because the SDK writes the tracker's answer back into
        // it, such as the A/B group and the sent flag of the advertising id.
        config = std::make_shared<CobGmConfig>(42, SecretKey);
    }
    // Frames of 0.1 s of real time while the HTTP client waits up to 10 ms for the tracker, until
    // `done` holds or `wallSeconds` pass.
    template <class Predicate>
    bool RunUntil(Predicate done, double wallSeconds = 20.0) {
        // The limit is in wall time, because the tracker's answers and the retry waits both take
        // real time.
        return TestHelpers::RunFramesUntil(*runtime, done, 0.1f, wallSeconds);
    }
    void ExpectSecretKeyNeverLogged() const { TestHelpers::ExpectNeverLogged(log, SecretKey); }

    std::unique_ptr<Engine::Runtime> runtime;
    std::shared_ptr<CobGmConfig> config;
    // Entry i here and entry i in statusTimes describe the same change, so a test that clears one
    // has to clear the other.
    Statuses statuses;
    std::vector<double> statusTimes;
    Engine::Subscription status;
};

// Goes through one complete successful start: the order of callbacks, the values taken from the
// answer, the exact form sent and the log lines. The tracker's answers differ from the local
// settings wherever a replacement has to be visible.
TEST_F(CobGmTest, OnlineStartSendsTheFormInOrderAndTakesTheAnswer) {
    Start({"--ab-test", "7:2", "--server-time-ms", "1700000000123", "--game-settings",
           R"({"trackProgress":true,"appStoreId":"987","minClientVersion":1.25})"},
          NetworkReachability::ReachableViaLocalAreaNetwork);
    // Both local values are expected to give way: "local" to the tracker's "987", and the legacy
    // switch to off because the tracker does not mention it.
    CobGm gm(GameSettings{.AppStoreId = "local", .LegacyMarketingEnabled = true});
    config->AdvertisingId = "ad-1";
    std::vector<std::string> journal;
    // Both callbacks are registered before the start and run in the order of registration, which
    // the journal shows.
    CobGm::DoAfterInitialized([&] { journal.push_back("plain"); });
    CobGm::DoAfterInitialized([&](const CobaltUtils::JsonObject& parameters, const CobGmGameSettings& settings) {
        journal.push_back("with " + std::to_string(parameters.TryGetInt("playerId").value_or(-1)) + " " +
                          settings.AppStoreId.value_or("?"));
    });
    int raised = 0;
    auto initialized = CobGm::Initialized.Subscribe([&](const CobaltUtils::JsonObject&, const CobGmGameSettings&) {
        ++raised;
        // A subscriber of Initialized cannot rely on the status yet: it still reads Initializing
        // while the event is raised.
        EXPECT_EQ(CobGm::Status(), InitializationStatus::Initializing) << "raised before the status turns";
    });

    CobGm::Initialize(config);
    ASSERT_TRUE(RunUntil([] { return CobGm::Status() == InitializationStatus::Initialized; }));
    EXPECT_EQ(statuses, (Statuses{InitializationStatus::Initializing, InitializationStatus::Initialized}));
    EXPECT_EQ(raised, 1);
    // "with 1 987" joins the player id from the answer and the app store id after the merge, so
    // the callback gets the merged settings and not the local ones.
    EXPECT_EQ(journal, (std::vector<std::string>{"plain", "with 1 987"}));
    CobGm::DoAfterInitialized([&] { journal.push_back("after"); });
    EXPECT_EQ(journal.back(), "after") << "runs at once once initialized";

    EXPECT_TRUE(CobGm::IsInitialized());
    EXPECT_EQ(CobGm::PlayerId(), 1);
    EXPECT_EQ(config->AbTestId, 7);
    EXPECT_EQ(config->AbTestGroup, 2);
    // The id travelled in the initialization form itself, so it counts as updated without a
    // request of its own.
    EXPECT_TRUE(config->IsAdvertisingIdUpdated());
    const CobGmGameSettings& settings = CobGm::GameSettings();
    EXPECT_TRUE(settings.TrackProgress);
    EXPECT_EQ(settings.AppStoreId, "987");
    EXPECT_EQ(settings.MinClientVersion, 1.25f);
    EXPECT_FALSE(settings.LegacyMarketingEnabled) << "a switch the tracker leaves out turns off";
    // 1700000000123 is in milliseconds: 1700000000 s is 14 November 2023, 22:13:20 UTC, with 123
    // ms left over that the log line below does not show.
    EXPECT_EQ(CobGm::ServerTime(), CobaltUtils::DateTimeExtensions::FromUnixTimestamp(int64_t{1700000000123}));
    // Time runs on between the answer and this check, so the two may differ by up to a minute. The
    // difference is in ticks, hence the factor.
    EXPECT_NEAR(static_cast<double>(CobGm::ServerTimeNow() - CobGm::ServerTime()), 0.0,
                60.0 * Engine::DateTime::TicksPerSecond);
    const std::vector<std::string> infos = log.Texts(LogSeverity::Info);
    const std::string serverTimeLine = "[CobGm] : Server Time is set to 11/14/2023 22:13:20 Time Difference is ";
    // The line ends in the time difference, which varies from run to run, so only its start is
    // compared. The exact count of one also catches a second setting of the time.
    EXPECT_EQ(std::count_if(infos.begin(), infos.end(),
                            [&](const std::string& line) { return line.rfind(serverTimeLine, 0) == 0; }),
              1)
        << ::testing::PrintToString(infos);

    const std::vector<TestHelpers::StoredRequest> requests = tracker->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const TestHelpers::StoredRequest& sent = requests[0];
    EXPECT_EQ(sent.Path, "initialize");
    EXPECT_EQ(sent.ContentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(sent.TransferEncoding, "") << "no chunked body";
    EXPECT_EQ(sent.Expect, "") << "no 100-continue handshake";
    // The comparison covers order as well as content, so a field that is added, dropped or moved
    // fails here. The device values are the ones fixed in SetUp.
    EXPECT_EQ(sent.Fields, (Fields{{"clientApiVersion", "1"},
                                   {"secretKey", SecretKey},
                                   {"gameId", "42"},
                                   {"platform", "0"},
                                   {"environment", "3"},
                                   {"deviceId", "device-1"},
                                   {"userAge", "0"},
                                   {"lang", "German"},
                                   {"deviceModel", "Model X"},
                                   {"deviceOs", "TestOS 1"},
                                   {"clientVersion", "1.5"},
                                   {"advertiserId", "ad-1"},
                                   {"refSource", "NotIntegrated"},
                                   {"adjustId", "NotIntegrated"}}));

    const std::vector<std::string> debug = log.Texts(LogSeverity::Warning);  // Debug lines go out as warnings
    const std::vector<std::string> expected = {
        "[DEBUG] [CobGm] : Progress Started: GameStart",  // the progress service, made by CobGm, on a first launch
        "[DEBUG] [CobGm] : Initialization is started",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split in two
        "[DEBUG] [CobGm] : Initialize: \nGameId: 42\nPlatform: 0\nDeviceId: device-1\nAdvertisingId: ad-1\nUserAge: "
        "0\nLang: German\nDeviceModel: Model X\nDeviceOs: TestOS 1",
        "[DEBUG] [CobGm] : Sending INITIALIZATION request",
        "[DEBUG] [CobGm] : Received initialization response.",
        "[DEBUG] [CobGm] : Initial session date set!",  // the reporting service starts its session clock
        "[DEBUG] [CobGm] [InitializeRoutine]: Initialization completed! PlayerId: 1",
    };
    std::vector<std::string> gmDebug;
    // The closing space in the prefix keeps other tags that merely begin with CobGm out of the
    // list, so the comparison is with the [CobGm] lines alone, in order.
    for (const std::string& line : debug)
        if (line.rfind("[DEBUG] [CobGm] ", 0) == 0) gmDebug.push_back(line);
    EXPECT_EQ(gmDebug, expected);
    // Has to come before the second Initialize below, which is meant to log an error.
    EXPECT_EQ(log.Count(LogSeverity::Error), 0u) << ::testing::PrintToString(log.Texts(LogSeverity::Error));

    // A second start after success is refused with an error and does not begin a new attempt.
    CobGm::Initialize(config);
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "[CobGm] [Initialize]: Already initialized!"));
    ExpectSecretKeyNeverLogged();
}

// The answer takes 6 s. The first attempt gives up after 5, the retry starts 10 s later and waits
// long enough, so success comes after about 5 + 10 + 6 = 21 s. That is past the usual limit of 20,
// hence the 40 given below.
TEST_F(CobGmTest, FirstAttemptTimesOutAfterFiveSecondsAndTheRetryWaitsTen) {
    // Slower than the first attempt's limit, faster than the later ones'.
    Start({"--fault-path", "initialize", "--delay-ms", "6000"}, NetworkReachability::ReachableViaLocalAreaNetwork);
    CobGm gm(GameSettings{});
    CobGm::Initialize(config);
    ASSERT_TRUE(RunUntil([] { return CobGm::Status() == InitializationStatus::Initialized; }, 40.0))
        << ::testing::PrintToString(log.Texts(LogSeverity::Error));
    // The retry passes through RetryingToSolveConnectionProblems before it succeeds, a status that
    // quick answers do not show.
    EXPECT_EQ(
        statuses,
        (Statuses{InitializationStatus::Initializing, InitializationStatus::Failed, InitializationStatus::Initializing,
                  InitializationStatus::RetryingToSolveConnectionProblems, InitializationStatus::Initialized}));
    ASSERT_EQ(statusTimes.size(), 5u);
    // Entry 1 is the failure and entry 2 the start of the retry, so their distance is the wait
    // alone, without the 5 s of the timeout.
    EXPECT_NEAR(statusTimes[2] - statusTimes[1], 10.0, 0.25) << "retried after 10 s of wall time";
    // The tracker stored the first form too, although the client had stopped waiting for its
    // answer.
    EXPECT_EQ(tracker->Requests().size(), 2u);
    const std::vector<std::string> errors = log.Texts(LogSeverity::Error);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    // Code 0 means that no response arrived. The error text between start and end comes from the
    // transport, so just the two fixed parts are compared.
    EXPECT_EQ(errors[0].rfind("[CobGm] : Initialization FAILED!\nresponseCode: 0\nerror: ", 0), 0u) << errors[0];
    EXPECT_TRUE(errors[0].ends_with("\ntext: ")) << errors[0];
    ExpectSecretKeyNeverLogged();
}

// However fast the frames run, a tracker that keeps failing sees one attempt per 10 s of wall
// time: 250 s of simulated frames while the wall clock moves 25 s bring attempts at 0, 10 and 20 s.
TEST_F(CobGmTest, AFailingTrackerIsRetriedOncePerTenSecondsOfWallTime) {
    Start({"--fault-path", "initialize", "--status", "500"}, NetworkReachability::ReachableViaLocalAreaNetwork);
    // Made before the SDK starts, so the retry waits and the times in statusTimes both follow this
    // clock.
    Engine::ManualWallClock wall;
    CobGm gm(GameSettings{});
    CobGm::Initialize(config);
    const double startedAt = wall.Now();
    Engine::HttpClient& http = Engine::HttpClient::Default();
    for (int frames = 0; wall.Now() - startedAt < 25.0; ++frames) {
        // Frames spent waiting for a transfer do not move the manual clock, so the loop needs a
        // bound of its own in case the tracker stops answering.
        ASSERT_LT(frames, 100000);
        // The tracker answers in real time, which the manual clock does not count.
        if (http.HasRunningTransfers())
            http.WaitForActivity(10);
        else
            wall.Advance(0.01);
        // The frame simulates 0.1 s for each 0.01 s of wall time. Moving the wall clock 25 s takes
        // 2500 such frames, which is 250 s of simulated time.
        runtime->Frame(0.1f);
    }
    // Attempts fall at 0, 10 and 20 s; the next would be due at 30 and lies outside the 25 s. A
    // retry that counted simulated time would have sent many more.
    EXPECT_EQ(tracker->Requests().size(), 3u);
    std::vector<double> attempts;
    for (size_t i = 0; i < statuses.size(); ++i)
        if (statuses[i] == InitializationStatus::Initializing) attempts.push_back(statusTimes[i]);
    ASSERT_EQ(attempts.size(), 3u);
    // The allowance equals two steps of the manual clock.
    EXPECT_NEAR(attempts[1] - attempts[0], 10.0, 0.02);
    EXPECT_NEAR(attempts[2] - attempts[1], 10.0, 0.02);
    EXPECT_GT(Engine::Time::RealTime(), 200.0) << "the frames simulated far more than the wall clock moved";
}

// Three ways to fail, each applied to the first answer only, so the second attempt succeeds. An
// HTTP error ends the attempt before the envelope is looked at, while the other two arrive as 200
// and are turned down by the envelope check.
TEST_F(CobGmTest, RejectedAnswersFailAndTheRetrySucceeds) {
    struct Case {
        std::vector<std::string> Fault;
        const char* HelperError;  // the envelope check's log; empty when it is not reached
        const char* FailedPrefix;  // how the attempt's failure log starts
    };
    const Case cases[] = {
        {{"--status", "500"},
         "",
         "[CobGm] : Initialization FAILED!\nresponseCode: 500\nerror: \ntext: {\"ServerReturnCode\":0,"},
        {{"--fault", "garbage"},
         "[CobGmHelper] : Server Error! ServerReturnCode: -1",
         "[CobGm] : Initialization FAILED!\nresponseCode: 200\nerror: \ntext: "},
        {{"--return-code", "1"},
         "[CobGmHelper] : Server Error! ServerReturnCode: 1 result[\"ServerReturnCode\"] = 1",
         "[CobGm] : Initialization FAILED!\nresponseCode: 200\nerror: \ntext: {\"ServerReturnCode\":1,"},
    };
    for (const Case& c : cases) {
        // The second argument is the fault's value, such as "500" or "garbage", and tells the
        // cases apart in a failure message.
        SCOPED_TRACE(c.Fault[1]);
        // Ends the setup of the framework or of the previous case, so that each case starts with a
        // new runtime. The recorded lists and the log are emptied in between because SetUp does
        // not clear them.
        TearDown();
        log.Clear();
        statuses.clear();
        statusTimes.clear();
        SetUp();
        std::vector<std::string> arguments = {"--fault-path", "initialize", "--fault-count", "1"};
        arguments.insert(arguments.end(), c.Fault.begin(), c.Fault.end());
        Start(arguments, NetworkReachability::ReachableViaLocalAreaNetwork);
        CobGm gm(GameSettings{});
        CobGm::Initialize(config);
        ASSERT_TRUE(RunUntil([] { return CobGm::Status() == InitializationStatus::Initialized; }));
        // Entry 0 is Initializing, so the first attempt's outcome stands at entry 1.
        EXPECT_EQ(statuses[1], InitializationStatus::Failed);
        const std::vector<std::string> errors = log.Texts(LogSeverity::Error);
        // With a rejected envelope there are two errors, the check's own and the attempt's; with
        // an HTTP error there is just the attempt's.
        ASSERT_EQ(errors.size(), *c.HelperError ? 2u : 1u) << ::testing::PrintToString(errors);
        if (*c.HelperError) {
            EXPECT_EQ(errors[0], c.HelperError);
        }
        // The attempt's error is logged last in each case, after the envelope check's if there is
        // one.
        EXPECT_EQ(errors.back().rfind(c.FailedPrefix, 0), 0u) << errors.back();
        // The answer is quoted as a short excerpt, escaped (the garbage one is not even UTF-8).
        const std::string text = errors.back().substr(errors.back().rfind("\ntext: ") + 7);
        EXPECT_TRUE(Engine::IsPrintable(text)) << text;
        // One byte can grow to four characters when escaped, as in \x1b, and 30 more leave room
        // for the closing note on how many bytes were left out.
        EXPECT_LE(text.size(), 4 * Engine::ExcerptBytes + 30) << text;
        EXPECT_EQ(tracker->Requests().size(), 2u);
        ExpectSecretKeyNeverLogged();
    }
}

// The call to Initialize leaves the SDK waiting, and the change of reachability alone sets it
// going; the test makes no second call.
TEST_F(CobGmTest, OfflineStartWaitsForTheNetworkBeforeTheFirstRequest) {
    Start({}, NetworkReachability::NotReachable);
    CobGm gm(GameSettings{});
    CobGm::Initialize(config);
    EXPECT_EQ(CobGm::Status(), InitializationStatus::WaitingToConnectInternet);
    // Three simulated seconds offline must bring neither a request nor another status.
    for (int i = 0; i < 30; ++i) runtime->Frame(0.1f);
    EXPECT_TRUE(tracker->Requests().empty());
    EXPECT_EQ(statuses, Statuses{InitializationStatus::WaitingToConnectInternet});

    Application::SetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    ASSERT_TRUE(RunUntil([] { return CobGm::Status() == InitializationStatus::Initialized; }));
    EXPECT_EQ(statuses, (Statuses{InitializationStatus::WaitingToConnectInternet, InitializationStatus::Initializing,
                                  InitializationStatus::Initialized}));
    const std::vector<TestHelpers::StoredRequest> requests = tracker->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // With no id in the config the field is left out of the form altogether, and the sent flag
    // stays false.
    EXPECT_EQ(requests[0].Field("advertiserId"), std::nullopt) << "no advertising id yet";
    EXPECT_FALSE(config->IsAdvertisingIdUpdated());
}

// The refusal comes before any status change: an error is logged, the status stays NotStarted and
// the tracker sees nothing, though the network is there.
TEST_F(CobGmTest, AZeroGameIdIsRefused) {
    Start({}, NetworkReachability::ReachableViaLocalAreaNetwork);
    CobGm gm(GameSettings{});
    // A config of its own is needed because the one from Start carries the valid id 42.
    CobGm::Initialize(std::make_shared<CobGmConfig>(0, SecretKey));
    // Two simulated seconds of frames give a wrongly started attempt the chance to show itself.
    runtime->RunFrames(20, 0.1f);
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "[CobGm] : Please change default gameId to a valid value!"));
    EXPECT_EQ(CobGm::Status(), InitializationStatus::NotStarted);
    EXPECT_TRUE(tracker->Requests().empty());
}

// Feeds bodies straight to the check and compares three results: whether the body is accepted,
// what is left in the output value, and the one error line, if any. No fixture is used, so the
// debug flag is set at the start and cleared again at the end.
TEST(CobGmHelper, EnvelopeCheck) {
    CobaltLog::CobLog::IsDebugModeOn = true;
    struct Case {
        std::string Body;
        bool Accepted;
        bool IsObject;
        std::string Error;  // empty: none
    };
    // An answer as long as the client takes (4 MiB) that ends inside a string holding a terminal
    // escape and a forged line.
    const std::string hostile = "{\"k\":\"\x1b[2J\r\n[error] forged" + std::string((4 << 20) - 26, '!');
    // The code may be the number 0 or the text "0". A missing code is reported as -1 and an
    // unreadable one as 0 next to its raw text. For the long body 80 bytes are quoted: its start
    // takes 26 and 54 marks fill the rest, leaving 4194304 - 80 = 4194224. Control characters are
    // quoted in escaped form, so a body cannot break the log into extra lines.
    const Case cases[] = {
        {R"({"ServerReturnCode":0,"playerId":3})", true, true, ""},
        {R"({"ServerReturnCode":"0"})", true, true, ""},
        {R"({"ServerReturnCode":1})", false, true,
         "[CobGmHelper] : Server Error! ServerReturnCode: 1 result[\"ServerReturnCode\"] = 1"},
        {R"({"ServerReturnCode":"x"})", false, true,
         "[CobGmHelper] : Server Error! ServerReturnCode: 0 result[\"ServerReturnCode\"] = x"},
        {R"({"playerId":3})", false, true, "[CobGmHelper] : Server Error! ServerReturnCode: -1"},
        {"plain text", false, false, "[CobGmHelper] : Server Error! ServerReturnCode: -1"},
        {"", false, false, "[CobGmHelper] : Response CAN NOT be parsed: "},
        {R"({"ServerReturnCode":0,)", false, false,
         "[CobGmHelper] : Response CAN NOT be parsed: {\"ServerReturnCode\":0,"},
        {hostile, false, false,
         "[CobGmHelper] : Response CAN NOT be parsed: {\"k\":\"\\x1b[2J\\r\\n[error] forged" + std::string(54, '!') +
             "... (4194224 more bytes)"},
        {R"({"ServerReturnCode":"\u001b]0;x\u0007\n[error] forged"})", false, true,
         "[CobGmHelper] : Server Error! ServerReturnCode: 0 result[\"ServerReturnCode\"] = \\x1b]0;x\\x07\\n[error] "
         "forged"},
    };
    for (const Case& c : cases) {
        // A capture for each case, so errors from earlier bodies are not counted.
        Engine::LogCapture log;
        // Starts with an old value to show that the check overwrites it on failure too, leaving
        // none when the body holds no object.
        JsonValue result = JsonValue("stale");
        // The accompanying message is cut to 80 characters because one of the bodies is 4 MiB
        // long.
        EXPECT_EQ(CobGmHelper::GetServerResult(c.Body, result), c.Accepted) << c.Body.substr(0, 80);
        EXPECT_EQ(result.IsObject(), c.IsObject) << c.Body.substr(0, 80);
        if (!c.IsObject) {
            EXPECT_TRUE(result.IsNone()) << c.Body.substr(0, 80);
        }
        const std::vector<std::string> errors = log.Texts(LogSeverity::Error);
        // The whole list is compared, so an error too many fails as surely as a wrong one.
        EXPECT_EQ(errors, !c.Error.empty() ? std::vector<std::string>{c.Error} : std::vector<std::string>{})
            << c.Body.substr(0, 80);
    }
    // The flag is static and would otherwise stay on for tests that run later in the same process.
    CobaltLog::CobLog::IsDebugModeOn = false;
}

// Texts and numbers that the answer leaves out keep their local values, whereas a switch that is
// left out turns off. PersistentProgressEnabled is the exception among the switches and stays
// local.
TEST(CobGmGameSettings, MergeKeepsTextsTheTrackerLeavesOutAndTakesEverySwitch) {
    CobGmGameSettings local("local-id", true, true, true);
    local.AdjustGiftEventToken = "gift";
    local.MinClientVersion = 1.0f;
    // One text, one proper switch, one switch given as a text and one unknown member: the last is
    // ignored, and the third is treated as if it had not been sent.
    const JsonValue server = CobaltUtils::Json::Deserialize(
        R"({"adjustFirstOpenEvent":"open","trackProgress":true,"liveTuneEnabled":"yes","unknown":1})");
    local.CopyFrom(CobGmGameSettings::FromJson(server.AsObject()));
    EXPECT_EQ(local.AdjustFirstOpenEventToken, "open");
    EXPECT_EQ(local.AdjustGiftEventToken, "gift");
    EXPECT_EQ(local.AppStoreId, "local-id");
    // A number follows the rule for texts: the answer has no minimum version, so the local 1.0
    // remains.
    EXPECT_EQ(local.MinClientVersion, 1.0f);
    EXPECT_TRUE(local.TrackProgress);
    EXPECT_FALSE(local.LiveTuneEnabled) << "a member of another kind counts as missing";
    EXPECT_FALSE(local.LegacyMarketingEnabled);
    EXPECT_FALSE(local.SubscriptionEnabled);
    EXPECT_TRUE(local.PersistentProgressEnabled) << "never taken from the tracker";
}

}  // namespace
