// Quality tuning against the local tracker over loopback TLS: where the level comes from at
// start, QuickTune over the frame loop's own frame times, the game-driven search with its
// stored result and "performance" report, and the arithmetic the controller relies on.

#include "sdk/gm/CobGmLiveTune.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"
#include "engine/graphics/ScreenInfo.h"
#include "engine/net/HttpClient.h"
#include "engine/prefs/Preferences.h"
#include "sdk/gm/CobGm.h"
#include "sdk/utils/InternetConnectionController.h"
#include "tests/sdk/gm/GmFixture.h"
#include "tests/tools/tracker/TrackerProcess.h"

using namespace CobaltGM;
using CobaltUtils::InternetConnectionController;
using Engine::FramePacing;
using Engine::LogSeverity;
using Engine::Preferences;
using Fields = std::vector<std::pair<std::string, std::string>>;
using Levels = std::vector<int>;

namespace {

// Frame lengths whose rates are exact in floats (1 / (1 / 30.0f) is 29.999998, not 30).
constexpr float Fps64 = 1.0f / 64.0f;  // fast enough at a target of 60
// Too slow for a target of 60, where it gives level 6, but fast enough once the target has dropped
// to 30. Tests use it for both.
constexpr float Fps32 = 1.0f / 32.0f;
constexpr float Fps20 = 1.0f / 20.0f;  // 1 / 0.05f is exactly 20.0f
// The 30 samples alone take about 2 seconds of frame time.
constexpr float QuickTuneSeconds = 5.0f;  // a fixed step, then 30 samples at 15 a second, with room
// The 10 samples take about 1 second of frame time.
constexpr float SnapshotSeconds = 3.0f;  // 10 samples at 10 a second, with room

std::string Debug(const std::string& text) { return "[DEBUG] [CobGmLiveTune] : " + text; }

// Runs the SDK against a local tracker while the test drives the frame loop by hand. Frame lengths
// are passed in, so the measured rates are exact and do not depend on the machine. StartSdk
// performs a launch, Run and RunUntil advance it, and Fresh ends it but keeps the preferences, so
// a test can play several launches in a row.
class CobGmLiveTuneTest : public TestHelpers::GmTrackerFixture {
protected:
    void SetUp() override {
        TrustAuthority();
        // Without a working authority the setup stops here and runtime stays null, which
        // DropRuntime allows for in TearDown.
        if (!authority->Ok()) return;
        OpenPreferences("parry-tune");
        Fresh();
    }
    void TearDown() override {
        // The callback captures this and writes to appliedLevels, so the subscription is given up
        // before the SDK state is torn down.
        applied = {};
        DropRuntime();
        TestHelpers::ResetSdkProcess();
        ForgetAuthority();
        ClosePreferences();
    }

    void DropRuntime() {
        // The HTTP client is a shared default object that outlives the runtime, so it is taken out
        // before the runtime is destroyed. The null check covers the first Fresh, when there is no
        // runtime yet.
        if (runtime) runtime->RemoveSystem(Engine::HttpClient::Default());
        runtime.reset();
    }
    // A new process on the same preference file: nothing of the SDK, a new frame loop.
    void Fresh() {
        applied = {};
        appliedLevels.clear();
        DropRuntime();
        TestHelpers::ResetSdkProcess();
        runtime = std::make_unique<Engine::Runtime>();
        runtime->AddSystem(Engine::HttpClient::Default());
        // These two values come back as deviceModel and deviceOs in the performance report. They
        // are set after the reset, as part of the new process.
        Engine::SystemInfo::SetDeviceModel("Model X");
        Engine::SystemInfo::SetOperatingSystem("TestOS 1");
        CobaltLog::CobLog::IsDebugModeOn = true;
        // Cleared last, so that nothing logged during the teardown above counts for the next
        // launch.
        log.Clear();
    }
    // What the tracker answers from now on ("quality_setting", "game_settings"; "" removes).
    void Configure(const Fields& fields) { ASSERT_TRUE(tracker->Admin("/admin/config", fields, authority->CaFile())); }

    // The SDK as the controller makes it, initialized over frames of `frameSeconds`.
    void StartSdk(float frameSeconds) {
        CobGm::CobGmTrackerUrl = tracker->BaseUrl();
        gm = std::make_unique<CobGm>(GameSettings{});
        // Subscribed after construction, which creates the LiveTune object, but before Initialize:
        // a stored level can be applied during start-up, and a later subscriber would miss it.
        applied =
            CobGm::LiveTune()->QualitySettingsApplied.Subscribe([this](int level) { appliedLevels.push_back(level); });
        Engine::Application::SetReachability(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        InternetConnectionController::Initialize();
        // The game id and the secret reappear as gameId and secretKey in the report that the
        // search test compares.
        CobGm::Initialize(std::make_shared<CobGmConfig>(42, "s3cr3t"));
        ASSERT_TRUE(RunUntil([] { return CobGm::IsInitialized(); }, frameSeconds))
            << ::testing::PrintToString(log.Texts(LogSeverity::Error));
    }
    // Frames of `frameSeconds` (the frame loop's real time) until `done` or 20 s of wall time.
    bool RunUntil(const std::function<bool()>& done, float frameSeconds) {
        // The limit is wall time because replies come over a real socket, while the frames advance
        // the loop's own time by frameSeconds however quickly they run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // Waits briefly for the network while a request is open. Without it the loop would
            // rush through a great deal of frame time before the reply could arrive, and timers
            // would run ahead of it.
            if (Engine::HttpClient::Default().InFlightCount() > 0) Engine::HttpClient::Default().WaitForActivity(10);
            runtime->Frame(frameSeconds);
        }
        return true;
    }
    // `seconds` of frames, each as long as the next entry of `pattern` (repeated).
    void Run(float seconds, std::vector<float> pattern) {
        // The frame that crosses the limit still runs whole, so the total can exceed seconds by up
        // to one frame. The pattern must not be empty, because its size is the divisor of the
        // index, and its lengths must add up to more than zero or the loop would not end.
        float elapsed = 0.0f;
        for (size_t i = 0; elapsed < seconds; ++i) {
            const float frame = pattern[i % pattern.size()];
            runtime->Frame(frame);
            elapsed += frame;
        }
    }
    // The vector is spelled out so that the call goes to the pattern overload and not back to this
    // one.
    void Run(float seconds, float frameSeconds) { Run(seconds, std::vector<float>{frameSeconds}); }
    static CobGmLiveTune& Tune() { return *CobGm::LiveTune(); }
    [[nodiscard]] bool Logged(LogSeverity severity, const std::string& text) const {
        return log.Contains(severity, text);
    }
    // Returns the reports the tracker holds, including those from earlier rows of the same test,
    // so a test with several reports has to compare counts before and after.
    [[nodiscard]] std::vector<TestHelpers::StoredRequest> PerformanceRequests() const {
        std::vector<TestHelpers::StoredRequest> found;
        for (TestHelpers::StoredRequest& request : tracker->Requests())
            if (request.Path == "performance") found.push_back(std::move(request));
        return found;
    }

    std::unique_ptr<Engine::Runtime> runtime;
    std::unique_ptr<CobGm> gm;
    Engine::Subscription applied;
    Levels appliedLevels;
};

// Each row is one launch. A stored level comes first, then a readable server level, and QuickTune
// runs when neither exists. Of these, the stored level alone completes tuning; a server level
// marks the source as Remote but leaves tuning open.
TEST_F(CobGmLiveTuneTest, StartUpTakesTheLevelFromTheStoreTheServerOrAQuickTune) {
    struct Case {
        const char* Name;
        std::optional<int> Stored;  // "qualitySetting" left by an earlier launch
        std::string ServerLevel;  // the tracker's "qualitySetting"; empty: none
        float Frame;  // frame length while it runs
        Levels Applied;
        bool Completed;
        LiveTuneSource Source;
        const char* Line;  // a Debug line that shows the path taken
    };
    // Levels are clamped to 1 to 10 when applied, while the log shows the raw value: stored 0
    // gives 1 and server 15 gives 10. The two server rows run at 32 fps on purpose: QuickTune
    // would turn that into 6, so a single applied level of 3 or 10 shows that it did not step in.
    // The malformed row does fall through to it: 32 * 9 / 60 + 1 = 5.8, so 6.
    const Case cases[] = {
        {"stored", 4, "", Fps64, {4}, true, LiveTuneSource::None, "Local Config will be applied. QualitySetting: 4"},
        {"stored beats server",
         4,
         "3",
         Fps64,
         {4},
         true,
         LiveTuneSource::None,
         "Local Config will be applied. QualitySetting: 4"},
        {"stored zero is a level",
         0,
         "",
         Fps64,
         {1},
         true,
         LiveTuneSource::None,
         "Local Config will be applied. QualitySetting: 0"},
        {"server",
         std::nullopt,
         "3",
         Fps32,
         {3},
         false,
         LiveTuneSource::Remote,
         "Received QualitySetting from Server. QualitySetting: 3"},
        {"server out of range",
         std::nullopt,
         "15",
         Fps32,
         {10},
         false,
         LiveTuneSource::Remote,
         "Received QualitySetting from Server. QualitySetting: 15"},
        {"malformed server level",
         std::nullopt,
         "abc",
         Fps32,
         {6},
         false,
         LiveTuneSource::None,
         "QuickTune is finished. Average FPS: 32, QualitySetting: 6"},
        {"no server level, fast enough",
         std::nullopt,
         "",
         Fps64,
         {},
         false,
         LiveTuneSource::None,
         "Average FPS: 64, No need to QuickTune!"},
    };
    StartTracker();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        // Fresh keeps the preference file, so a level from the previous row has to be deleted
        // before this row stores its own. Both the store and the tracker must be ready before
        // StartSdk, which reads them.
        Preferences::Instance().DeleteAll();
        if (c.Stored) Preferences::Instance().SetInt("qualitySetting", *c.Stored);
        Configure({{"quality_setting", c.ServerLevel}});
        StartSdk(c.Frame);
        Run(QuickTuneSeconds, c.Frame);

        EXPECT_TRUE(Logged(LogSeverity::Warning, Debug(c.Line)))
            << ::testing::PrintToString(log.Texts(LogSeverity::Warning));
        EXPECT_EQ(appliedLevels, c.Applied);
        EXPECT_EQ(Tune().IsTuningCompleted, c.Completed);
        EXPECT_EQ(Tune().Source(), c.Source);
        // With nothing applied the level stays at 10, the starting level.
        EXPECT_EQ(Tune().CurrentQualitySetting(), c.Applied.empty() ? 10 : c.Applied.back());
        // True for the rows with no stored level and a server level that is empty or unreadable.
        const bool quickTuned = !c.Stored && c.ServerLevel != "3" && c.ServerLevel != "15";
        EXPECT_EQ(Logged(LogSeverity::Warning, Debug("QuickTune is started. Taking sample")), quickTuned);
        EXPECT_EQ(Logged(LogSeverity::Error, "[CobGmLiveTune] : Server returned MALFORMED QualitySetting"),
                  c.ServerLevel == "abc");
        if (c.Applied.empty()) {
            // These are the values a fresh launch starts with; applying a level changes both, to
            // 60 and 0.
            EXPECT_EQ(FramePacing::TargetFrameRate(), -1) << "nothing applied";
            EXPECT_EQ(FramePacing::VSyncCount(), 1);
        } else {
            EXPECT_EQ(FramePacing::TargetFrameRate(), 60);
            EXPECT_EQ(FramePacing::VSyncCount(), 0);
        }
        // The fallback of -1 tells an absent key from a stored 0. In the stored-zero row the
        // preference stays 0 although level 1 was applied, so the clamped level is not written
        // back.
        EXPECT_EQ(Preferences::Instance().GetInt("qualitySetting", -1), c.Stored.value_or(-1))
            << "only a finished search stores a level";
        EXPECT_TRUE(PerformanceRequests().empty()) << "nothing to report before a search ends";
    }
}

// The conditions invite tuning: the tracker is started with a level to offer and the frames run at
// 32 fps. Silence therefore has to come from the switch.
TEST_F(CobGmLiveTuneTest, StartUpDoesNothingWhenLiveTuneIsOff) {
    struct Case {
        const char* Name;
        const char* GameSettings;
        std::optional<int> Preference;
    };
    // Tuning needs the game setting to be present and true, and the local preference must not be
    // 0. The last row shows the preference overruling a game setting that is on.
    const Case cases[] = {
        {"game setting off", R"({"liveTuneEnabled":false})", std::nullopt},
        {"game setting missing", R"({"trackProgress":true})", std::nullopt},
        {"preference off", R"({"liveTuneEnabled":true})", 0},
    };
    StartTracker({"--quality-setting", "3"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        Preferences::Instance().DeleteAll();
        if (c.Preference) Preferences::Instance().SetInt("LiveTuneEnabled", *c.Preference);
        Configure({{"game_settings", c.GameSettings}});
        StartSdk(Fps32);
        Run(QuickTuneSeconds, Fps32);
        EXPECT_FALSE(Tune().IsLiveTuneEnabled());
        EXPECT_TRUE(appliedLevels.empty());
        // The width is taken from the screen when tuning is set up, so 0 shows that the setup
        // itself was skipped and not merely the choice of a level.
        EXPECT_EQ(Tune().InitialWidth(), 0) << "not even set up";
        EXPECT_FALSE(Logged(LogSeverity::Warning, Debug("QuickTune is started. Taking sample")));
    }
    // The setter writes the preference through.
    Fresh();
    Preferences::Instance().DeleteAll();
    // A bare object without StartSdk is enough here, as the setter goes straight to the
    // preferences.
    CobGmLiveTune tune;
    tune.SetIsLiveTuneEnabled(false);
    EXPECT_EQ(Preferences::Instance().GetInt("LiveTuneEnabled", -1), 0);
    EXPECT_FALSE(Preferences::Instance().HasUnsavedChanges());
}

// QuickTune records the average at level 10, then lowers the level if the rate is too low for the
// target of 60. It does not complete tuning, so a later search can still refine the result.
TEST_F(CobGmLiveTuneTest, QuickTuneMeasuresTheFrameLoop) {
    struct Case {
        const char* Name;
        std::vector<float> Frames;  // repeated
        Levels Applied;
        float Average;  // the measured rate recorded for level 10
    };
    std::vector<float> stalls(9, Fps32);
    stalls.push_back(3.0f / 32.0f);  // a stall (10.7 fps) every tenth frame: outliers, dropped
    // 50 fps would give 50 * 9 / 60 + 1 = 8.5, so level 8, if the formula were applied. No level
    // is expected, so the check for a sufficient rate has to come before the formula.
    const Case cases[] = {
        {"32 fps", {Fps32}, {6}, 32.0f},  // 32 * 9 / 60 + 1 = 5.8
        {"16 fps", {1.0f / 16.0f}, {3}, 16.0f},  // 3.4
        {"32 fps with stalls", stalls, {6}, 32.0f},  // with the stalls in the average it would be 5
        {"50 fps is fast enough", {1.0f / 50.0f}, {}, 50.0f},
    };
    StartTracker();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        Preferences::Instance().DeleteAll();
        // Initialization takes a varying number of frames. They run at 64 fps here, and the row's
        // own pattern starts with Run.
        StartSdk(Fps64);
        Run(QuickTuneSeconds, c.Frames);
        EXPECT_EQ(appliedLevels, c.Applied);
        const std::vector<float>& samples = Tune().FpsSampler().Snapshots();
        // The sampler keeps the raw samples, outliers included; they are dropped when the average
        // is taken, not when sampling.
        EXPECT_EQ(samples.size(), 30u);
        // Must be an ASSERT, since the next checks index the first element.
        ASSERT_EQ(Tune().PreviousSamples().size(), 1u);
        EXPECT_EQ(Tune().PreviousSamples()[0].first, 10) << "measured at the level in force";
        EXPECT_NEAR(Tune().PreviousSamples()[0].second, c.Average, 0.001f);
        EXPECT_FALSE(Tune().IsTuningCompleted);
        // The initial rate is recorded when the level is lowered; a rate that needs no change
        // leaves it at -1.
        EXPECT_EQ(Tune().InitialFps(), c.Applied.empty() ? -1 : static_cast<int>(c.Average));
        if (c.Frames.size() > 1) {
            // A stall frame runs at 32 / 3 = 10.7 fps, just under the bound of 11. Without this
            // check the row could pass simply because no sample hit a stall.
            EXPECT_NE(std::find_if(samples.begin(), samples.end(), [](float fps) { return fps < 11.0f; }),
                      samples.end())
                << "the stalls were sampled";
        }
    }
}

// Follows one whole search. Every step takes a snapshot, runs frames until the samples are in,
// then calls ApplyResult, which judges the average against the target and the previous rate and
// picks the next level. The end of the search stores the level, raises TuningCompleted and sends
// the report.
TEST_F(CobGmLiveTuneTest, TheSearchSettlesStoresTheLevelAndReportsIt) {
    StartTracker();
    Preferences::Instance().DeleteAll();
    StartSdk(Fps64);
    // This also records 64 fps for level 10, which is why the first snapshot below finds that
    // level already measured.
    Run(QuickTuneSeconds, Fps64);  // QuickTune: 64 fps needs nothing
    ASSERT_TRUE(appliedLevels.empty());
    std::vector<std::tuple<int, int, LiveTuneSource>> completed;
    auto onCompleted = Tune().TuningCompleted.Subscribe(
        [&](int level, int fps, LiveTuneSource source) { completed.emplace_back(level, fps, source); });

    // 20 fps at level 10: the target drops to 30 and a level from the rate follows.
    Tune().TakeSnapshot(1);
    Run(SnapshotSeconds, Fps20);
    Tune().ApplyResult();
    // The new target enters the formula at once: at 30 the level is 7, while at 60 it would have
    // been 20 * 9 / 60 + 1 = 4.
    EXPECT_EQ(Tune().TargetFps(), 30) << "exactly 20 fps is at the floor";
    EXPECT_EQ(Tune().InitialFps(), 20);
    EXPECT_TRUE(Logged(LogSeverity::Warning, "[CobGmLiveTune] : Sample is ALREADY recorded")) << "level 10 had one";
    EXPECT_EQ(Tune().PreviousSamples()[0], std::make_pair(10, 64.0f)) << "the first measurement stays";
    EXPECT_TRUE(Logged(LogSeverity::Warning, Debug("Got better")));
    EXPECT_EQ(appliedLevels, (Levels{7}));  // 20 * 9 / 30 + 1
    EXPECT_EQ(FramePacing::TargetFrameRate(), 30);

    // 32 fps at level 7: a big jump, so half-way back up.
    Tune().TakeSnapshot(1);
    // The rate rose from 20 to 32, which is 12 / 30 = 0.4 of the target. The target is met, but
    // level 7 may be lower than necessary, so the search tries the middle between 10 and 7 instead
    // of ending.
    Run(SnapshotSeconds, Fps32);
    Tune().ApplyResult();
    EXPECT_TRUE(Logged(LogSeverity::Warning,
                       Debug("Target FPS is reached. But There was too big difference try higher value")));
    EXPECT_EQ(appliedLevels, (Levels{7, 8}));  // (10 + 7) / 2 = 8.5, to even

    // Still 32 fps at level 8: done.
    Tune().TakeSnapshot(1);
    // The rate has not moved since the last snapshot, so this time there is no jump to follow up
    // and meeting the target ends the search.
    Run(SnapshotSeconds, Fps32);
    Tune().ApplyResult();
    EXPECT_TRUE(Logged(LogSeverity::Warning, Debug("Target FPS is reached")));
    EXPECT_TRUE(Tune().IsTuningCompleted);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0], std::make_tuple(8, 32, LiveTuneSource::Runtime));
    EXPECT_EQ(Preferences::Instance().GetInt("qualitySetting", -1), 8);
    EXPECT_FALSE(Preferences::Instance().HasUnsavedChanges());
    // The pacing follows the measured 32 fps, not the search target of 30.
    EXPECT_EQ(FramePacing::TargetFrameRate(), 32) << "the final rate";
    EXPECT_TRUE(
        Logged(LogSeverity::Info, "[CobGmLiveTune] : Best value for Quality Setting is: 8, best FPS available: 32"));

    // The report goes out asynchronously, so frames have to run until the answer is logged; before
    // that the tracker's list may still be empty.
    ASSERT_TRUE(
        RunUntil([&] { return Logged(LogSeverity::Info, "[CobGmLiveTune] : Performance report is sent!"); }, Fps32))
        << ::testing::PrintToString(log.Texts(LogSeverity::Error));
    const std::vector<TestHelpers::StoredRequest> reports = PerformanceRequests();
    ASSERT_EQ(reports.size(), 1u);
    // Empty headers mean that the body went out with a known length, not chunked, and without
    // waiting for a 100-continue.
    EXPECT_EQ(reports[0].TransferEncoding, "");
    EXPECT_EQ(reports[0].Expect, "");
    // The fields are compared as an ordered list, so an extra, missing or moved field fails. The
    // initial rate is the 20 fps of the first ApplyResult, not the 64 fps of QuickTune, which
    // changed nothing.
    EXPECT_EQ(reports[0].Fields, (Fields{{"clientApiVersion", "1"},
                                         {"secretKey", "s3cr3t"},
                                         {"gameId", "42"},
                                         {"deviceModel", "Model X"},
                                         {"deviceOs", "TestOS 1"},
                                         {"qualitySetting", "8"},
                                         {"initialFps", "20"},
                                         {"finalFps", "32"}}));
    EXPECT_TRUE(Logged(LogSeverity::Warning, Debug("PerformanceReport:\nplayerId:1\ngameId: 42\nqualitySetting: 8\n"
                                                   "initialFps: 20\nfinalFps: 32")));
    // The secret does travel in the request, so the log is searched at every severity to make sure
    // that it was not written there as well.
    for (const Engine::LogEntry& entry : log.Entries())
        EXPECT_EQ(entry.Text.find("s3cr3t"), std::string::npos) << entry.Text;

    // Nothing more to search; the next launch applies the stored level at once.
    log.Clear();
    // Once tuning is completed both calls just log and return. The whole list of warnings is
    // compared, so any further tuning step that logs one would show up.
    Tune().ApplyResult();
    Tune().TakeSnapshot(1);
    EXPECT_EQ(log.Texts(LogSeverity::Warning),
              (std::vector<std::string>{Debug("Tuning is already completed"), Debug("Tuning is already completed")}));
    // The preference file survives Fresh, so this launch finds level 8 and needs neither the
    // server nor any sampling; half a second of frames is enough.
    Fresh();
    StartSdk(Fps64);
    Run(0.5f, Fps64);
    EXPECT_EQ(appliedLevels, (Levels{8}));
    EXPECT_TRUE(Tune().IsTuningCompleted);
    EXPECT_FALSE(Logged(LogSeverity::Warning, Debug("QuickTune is started. Taking sample")));
}

TEST_F(CobGmLiveTuneTest, ASearchBackAtAMeasuredLevelTakesTheBestSample) {
    StartTracker();
    Preferences::Instance().DeleteAll();
    StartSdk(Fps64);
    Run(QuickTuneSeconds, Fps64);  // level 10 measured at 64 fps
    // One search step: the frames have to run between the two calls, because ApplyResult works on
    // the samples collected since TakeSnapshot.
    const auto snapshot = [&](float frame) {
        Tune().TakeSnapshot(1);
        Run(SnapshotSeconds, frame);
        Tune().ApplyResult();
    };
    snapshot(Fps20);  // target 30; "got better" -> 7
    snapshot(5.0f / 64.0f);  // 12.8 fps, -0.24 of the target: "gone too bad" -> (10 + 7) / 2 = 8.5 -> 8
    snapshot(5.0f / 128.0f);  // 25.6 fps, "got better": 8.68 -> 9 is not below 8 -> 7, measured already
    EXPECT_TRUE(Logged(LogSeverity::Warning, Debug("Gone too bad, try lower value")));
    EXPECT_TRUE(Logged(LogSeverity::Warning, Debug("We are in a loop, choose best sample and continue")));
    EXPECT_TRUE(Logged(LogSeverity::Warning, Debug("## BEST SAMPLE: QualitySetting: 10, FPS: 64")));
    // Level 7 appears once: when the search would return to it, the best recorded sample is
    // applied in its place. That is level 10, whose 64 fps from QuickTune was kept although a
    // later snapshot there measured 20.
    EXPECT_EQ(appliedLevels, (Levels{7, 8, 10}));
    EXPECT_TRUE(Tune().IsTuningCompleted);
    EXPECT_EQ(Preferences::Instance().GetInt("qualitySetting", -1), 10);
    // Neither the starting target of 60 nor the lowered one of 30 is used.
    EXPECT_EQ(FramePacing::TargetFrameRate(), 64) << "the best sample's rate";
}

TEST_F(CobGmLiveTuneTest, APerformanceReportIsSentOnceWhateverTheAnswer) {
    struct Case {
        Fields Fault;
        std::string Expected;  // the line that ends the report
    };
    // The two rows fail at different layers, so different classes log the end: an HTTP error
    // status is reported by CobGmLiveTune, a non-zero code inside the answer by CobGmHelper.
    const Case cases[] = {
        {{{"fault_path", "performance"}, {"status", "500"}},
         "[CobGmLiveTune] : Performance report REJECTED! responseCode: 500 errorCode: {\"ServerReturnCode\":0}"},
        {{{"fault_path", "performance"}, {"return_code", "1"}},
         "[CobGmHelper] : Server Error! ServerReturnCode: 1 result[\"ServerReturnCode\"] = 1"},
    };
    StartTracker();
    StartSdk(Fps64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        // The fault from the previous row is removed first, so the two do not mix.
        ASSERT_TRUE(tracker->Admin("/admin/clear-faults", {}, authority->CaFile()));
        ASSERT_TRUE(tracker->Admin("/admin/fault", c.Fault, authority->CaFile()));
        // The tracker still holds the previous row's report, so the check is for one more than
        // before.
        const size_t before = PerformanceRequests().size();
        Tune().ReportPerformance(5, 24, 31);
        // The log is not cleared between rows. That works because the expected texts differ, so an
        // earlier line cannot end the wait.
        ASSERT_TRUE(RunUntil([&] { return Logged(LogSeverity::Error, c.Expected); }, Fps64))
            << ::testing::PrintToString(log.Texts(LogSeverity::Error));
        // This is frame time: 110 or so frames of 0.1 seconds, which pass quickly on the clock but
        // let timers in the frame loop come due.
        Run(11.0f, 0.1f);  // longer than any retry would wait
        EXPECT_EQ(PerformanceRequests().size(), before + 1) << "not retried";
        EXPECT_FALSE(Logged(LogSeverity::Info, "[CobGmLiveTune] : Performance report is sent!"));
    }

    // Before the SDK is initialized nothing is sent.
    Fresh();
    // Fresh has dropped the SDK state, and this object stands alone, so the report has to stop at
    // the initialization check.
    CobGmLiveTune tune;
    tune.ReportPerformance(5, 24, 31);
    Run(0.1f, Fps64);
    EXPECT_TRUE(Logged(LogSeverity::Error, "[CobGmLiveTune] : CobGm is NOT Initialized yet!"));
}

// What counts as a server level: the member's text form must read as a 32-bit integer.
TEST_F(CobGmLiveTuneTest, ServerLevelsThatReadAndThoseThatDoNot) {
    struct Case {
        const char* Name;
        CobaltUtils::JsonValue Member;
        std::optional<int> Level;  // none: malformed
    };
    // The double 4.0 reads but the text "4.0" does not, because a whole double has the text form
    // of an integer while a string is taken as it stands. Blanks around a string and a leading
    // plus are accepted. 3000000000 is an integer but exceeds the 32-bit maximum of 2147483647.
    const Case cases[] = {
        {"integer", int64_t{4}, 4},
        {"text", "5", 5},
        {"text with blanks and a sign", " +6 ", 6},
        {"negative, clamped later", int64_t{-2}, -2},
        {"whole double", 4.0, 4},
        {"fraction", 4.5, std::nullopt},
        {"text with a fraction", "4.0", std::nullopt},
        {"bool", true, std::nullopt},
        {"words", "high", std::nullopt},
        {"beyond 32 bits", int64_t{3000000000}, std::nullopt},
        {"none", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Otherwise the error from an earlier malformed row would still be found when a valid row
        // is checked.
        log.Clear();
        CobGmLiveTune tune;
        const bool applied = tune.ApplyRemoteConfig(CobaltUtils::JsonObject{{"qualitySetting", c.Member}});
        EXPECT_EQ(applied, c.Level.has_value());
        EXPECT_EQ(Logged(LogSeverity::Error, "[CobGmLiveTune] : Server returned MALFORMED QualitySetting"), !c.Level);
        if (c.Level) {
            EXPECT_EQ(tune.Source(), LiveTuneSource::Remote);
            // The received value is kept raw and the clamp applies to the level in force: -2 is
            // remembered as -2 but applied as 1.
            EXPECT_EQ(tune.ReceivedQualitySetting(), *c.Level);
            EXPECT_EQ(tune.CurrentQualitySetting(), std::clamp(*c.Level, 1, 10));
        } else {
            EXPECT_EQ(tune.Source(), LiveTuneSource::None);
            EXPECT_EQ(tune.CurrentQualitySetting(), 10);
        }
        EXPECT_FALSE(tune.IsTuningCompleted) << "a server level does not end tuning";
    }
    CobGmLiveTune tune;
    // A missing member is not a malformed one: it also returns false, but with a debug warning
    // instead of an error.
    EXPECT_FALSE(tune.ApplyRemoteConfig(CobaltUtils::JsonObject{{"otherMember", int64_t{3}}}));
    EXPECT_TRUE(Logged(LogSeverity::Warning, Debug("Server did NOT return any QualitySetting")));
}

// The level arithmetic, and the resolution the controller applies for a level.
TEST_F(CobGmLiveTuneTest, LevelAndResolutionArithmetic) {
    struct Level {
        float Fps;
        int Target;
        int Expected;
    };
    // The level is fps * 9 / target + 1, rounded with halves to even and clamped to 1 to 10. 30 of
    // 60 gives 5.5 and goes up to 6, while 50 of 60 and 25 of 30 give 8.5 and go down to 8. 0 fps
    // gives the floor of 1, and 120 of 60 would be 19 and is cut to 10.
    for (const Level l : {Level{30, 60, 6}, Level{15, 60, 3}, Level{50, 60, 8}, Level{0, 60, 1}, Level{120, 60, 10},
                          Level{20, 30, 7}, Level{25, 30, 8}, Level{10, 30, 4}}) {
        EXPECT_EQ(CobGmLiveTune::CalculateQualitySetting(l.Fps, l.Target), l.Expected) << l.Fps << " of " << l.Target;
    }

    CobGmLiveTune tune;
    std::vector<int> raised;
    auto onApplied = tune.QualitySettingsApplied.Subscribe([&](int level) { raised.push_back(level); });
    tune.SetQualitySetting(12);  // clamped to 10, already in force: applied again, nothing changes
    EXPECT_EQ(raised, (std::vector<int>{10}));
    // The event and the frame pacing follow every call, while this line is logged for a real
    // change of level.
    EXPECT_FALSE(Logged(LogSeverity::Warning, Debug("Set QualitySetting: 10")));
    EXPECT_EQ(FramePacing::TargetFrameRate(), 60);
    EXPECT_EQ(FramePacing::VSyncCount(), 0);
    tune.SetQualitySetting(-3);
    EXPECT_EQ(raised, (std::vector<int>{10, 1}));
    EXPECT_EQ(tune.CurrentQualitySetting(), 1);
    EXPECT_EQ(tune.PreviousQualitySetting(), 10);

    // Each side times (level + 8) / 18, to the nearest integer, halves to even.
    EXPECT_EQ(CobGmLiveTune::ResolutionMultiplier(10), 1.0f);
    // Exact comparison holds here: 9 / 18 is 0.5, which a float represents exactly.
    EXPECT_EQ(CobGmLiveTune::ResolutionMultiplier(1), 0.5f);
    struct Screen {
        int Width, Height, Level;
        CobGmLiveTune::Resolution Expected;
    };
    // Level 5 gives 13 / 18, so 1080 becomes 780 and 2340 becomes 1690. The odd sizes at level 1
    // land on halves and fix the rounding rule for each side.
    const Screen screens[] = {
        {1080, 2340, 10, {1080, 2340}}, {1080, 2340, 1, {540, 1170}},
        {1080, 2340, 5, {780, 1690}},   {1081, 2339, 1, {540, 1170}},  // 540.5 and 1169.5: halves to even
        {1083, 1921, 1, {542, 960}},  // 541.5 up to even, 960.5 down to even
    };
    StartTracker();
    for (const Screen& s : screens) {
        SCOPED_TRACE(std::to_string(s.Width) + "x" + std::to_string(s.Height) + " level " + std::to_string(s.Level));
        Fresh();
        // Set after Fresh and before StartSdk, because the initial size is read once tuning is set
        // up and the scaled sizes are derived from it.
        Engine::ScreenInfo::SetResolution(s.Width, s.Height, true);
        StartSdk(Fps64);
        Run(0.2f, Fps64);
        EXPECT_EQ(Tune().InitialWidth(), s.Width) << "the screen when tuning was set up";
        EXPECT_EQ(Tune().InitialHeight(), s.Height);
        // Computes the size for a level without applying it, so the level in force does not
        // matter.
        EXPECT_EQ(Tune().ResolutionFor(s.Level), s.Expected);
    }
}

TEST(CobGmFpsSamplerTest, OutliersBeyondOneDeviationAreSkipped) {
    const std::vector<float> samples = {60, 60, 60, 10};
    const auto identity = [](float fps) { return fps; };
    // The mean is 47.5 and the squared deviations sum to 1875. Dividing by all 4 samples gives
    // 468.75, whose root is 21.65; dividing by 3 would give 25. The band is then 25.85 to 69.15,
    // which leaves out 10.
    EXPECT_NEAR(CobGmFpsSampler::StandardDeviation(samples, identity), 21.65, 0.01);
    EXPECT_EQ(CobGmFpsSampler::SkipOutliers(samples, 1.0, identity), (std::vector<float>{60, 60, 60}));
    // Inclusive at exactly one deviation: 50 and 70 around 60 are both kept.
    EXPECT_EQ(CobGmFpsSampler::SkipOutliers(std::vector<float>{50, 70}, 1.0, identity), (std::vector<float>{50, 70}));
    // Empty input has to give an empty result and a deviation of 0, not a division by zero.
    EXPECT_TRUE(CobGmFpsSampler::SkipOutliers(std::vector<float>{}, 1.0, identity).empty());
    EXPECT_EQ(CobGmFpsSampler::StandardDeviation(std::vector<float>{}, identity), 0.0);
    // The selector decides what is measured; the items come back whole.
    struct Frame {
        int Index;
        double Fps;
    };
    const std::vector<Frame> frames = {{0, 30}, {1, 31}, {2, 29}, {3, 5}};
    // The mean is 23.75 and the deviation about 10.8, so the frame at 5 fps falls out. The others
    // keep their order, which puts index 2 last.
    const auto kept = CobGmFpsSampler::SkipOutliers(frames, 1.0, [](const Frame& f) { return f.Fps; });
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[2].Index, 2);
}

}  // namespace
