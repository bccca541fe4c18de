// Progress tracking against the local tracker over loopback TLS: what is uploaded when, what
// stays on the device while the tracker cannot take it, and the retries.

#include "sdk/gm/CobGmPlayerProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <signal.h>

#include <nlohmann/json.hpp>

#include "engine/core/Time.h"

#include "engine/core/Log.h"
#include "sdk/gm/CobGm.h"
#include "sdk/gm/CobGmControllerBase.h"
#include "sdk/routines/CoroutineController.h"
#include "tests/sdk/gm/ProgressFixture.h"

using namespace CobaltGM;
using Engine::LogSeverity;
using Fields = std::vector<std::pair<std::string, std::string>>;

namespace {

// Exercises progress tracking from starting a step to the upload of its finished record, against a
// local tracker process, and then the step clocks and names alone without one. Starting a level
// finishes the GameStart step, and stopping it with 1 or 0 records a win or a loss; finished
// records stay in the preferences until an upload is answered. Tests create the CobGm object
// before they use its progress tracker, then initialize it and advance frames until the named send
// and retry coroutines reach the wanted state. What the tracker received is compared with what is
// still stored and logged.
class PlayerProgressTest : public TestHelpers::GmTrackerTest {
protected:
    // Dereferences the SDK's pointer, so call it after the test has built its CobGm.
    CobGmPlayerProgress& Progress() { return *CobGm::PlayerProgress; }
    bool Stored() { return Prefs().HasKey(CobGmPlayerProgress::PlayerProgressKey); }
    // The tracker can list a request before the client has handled its answer, so the count alone
    // would be too early; the send coroutine must have ended as well. A rejected or timed-out
    // attempt counts too, and more uploads than asked for also pass, which is why tests check the
    // exact number separately.
    bool UploadsAnswered(size_t count) {
        const auto uploads = Requests("updatePlayerProgress");
        return uploads.size() >= count && !CobaltCoroutine::CoroutineController::IsCoroutineRunning("gmSendProgress");
    }
};

TEST_F(PlayerProgressTest, FirstLevelSendsGameStartWhenItStartsAndItsResultWhenItIsWon) {
    StartTracker();
    CobGm gm(GameSettings{});
    const double launched = Engine::Time::RealTime();
    ASSERT_TRUE(Progress().GetNonFinalizedProgress("GameStart")) << "the start step runs from the first launch";
    Initialize();
    RunFor(3.0);
    // Startup takes a varying time, so the expected duration is measured and not fixed. The value
    // is rounded to the nearest whole second, as the uploaded number is expected to be.
    const int gameStartSeconds = static_cast<int>(std::nearbyint(Engine::Time::RealTime() - launched));

    // Starting the first level ends the GameStart step, which is what gets stored and uploaded
    // here.
    Progress().StartProgress();
    EXPECT_TRUE(Stored()) << "kept from the moment it is finished";
    RunFor(35.0);
    EXPECT_TRUE(UploadsAnswered(1));
    EXPECT_FALSE(Stored()) << "sent and answered: nothing kept";
    // The argument is the result, not a level: 1 is a win and ends up as "status":1.
    Progress().StopProgress(1);
    ASSERT_TRUE(RunUntil([&] { return UploadsAnswered(2); }));

    const auto uploads = Requests("updatePlayerProgress");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].Field("progress"), R"([{"stepName":"GameStart","stepCount":1,"stepDuration":)" +
                                                std::to_string(gameStartSeconds) + R"(,"status":1}])");
    // The level's clock ran through the first upload: all 35 seconds are counted, and the finished
    // GameStart record is not sent again.
    EXPECT_EQ(uploads[1].Fields,
              Form({{"progress", R"([{"stepName":"L001","stepCount":1,"stepDuration":35,"status":1}])"}}));
    // The form must go out without a chunked transfer encoding and without an Expect header.
    EXPECT_EQ(uploads[1].TransferEncoding, "");
    EXPECT_EQ(uploads[1].Expect, "");
    // A win moves the stored level from 1 to 2.
    EXPECT_EQ(Prefs().GetInt("gmProgressLevel"), 2);
    EXPECT_EQ(Prefs().GetInt("gmProgressGameStart"), 1);
    EXPECT_FALSE(Stored());
    EXPECT_EQ(log.Count(LogSeverity::Error), 0u) << ::testing::PrintToString(log.Texts(LogSeverity::Error));
    ExpectSecretKeyNeverLogged();
}

// The records of an upload's "progress" field by Key, with their counts and durations.
std::map<std::string, std::pair<int, int>> Records(const std::optional<std::string>& progress) {
    std::map<std::string, std::pair<int, int>> records;
    // Parsing with exceptions off turns bad text into a discarded value, and a missing field is
    // read as "null". Neither is an array, so both give an empty map and the caller's comparison
    // fails instead of the parser throwing.
    const nlohmann::json array = nlohmann::json::parse(progress.value_or("null"), nullptr, false);
    if (!array.is_array()) return records;
    // The key is the step name followed by the status: L001 won becomes "L0011" and L001 lost
    // "L0010". A second record with the same key would replace the first, and a missing field
    // throws from at().
    for (const auto& record : array)
        records[record.at("stepName").get<std::string>() + std::to_string(record.at("status").get<int>())] = {
            record.at("stepCount").get<int>(), record.at("stepDuration").get<int>()};
    return records;
}

TEST_F(PlayerProgressTest, AProcessKilledMidUploadLosesNoFinishedRecord) {
    // The 30-second delay holds the answer back, so the process can be killed while its upload is
    // still open.
    StartTracker({"--fault-path", "updatePlayerProgress", "--delay-ms", "30000"});
    Engine::Preferences::Close();  // the child holds the store
    TestHelpers::Child child({std::string(PARRY_TEST_HELPERS_DIR) + "/progress_uploader",
                              (folder / "prefs.db").string(), tracker->BaseUrl(), authority->CaFile().string()});
    ASSERT_EQ(child.ReadLine(30000), "in flight") << child.Err();
    // The child's own word is not enough: the kill waits until the tracker has really received the
    // request.
    ASSERT_TRUE(RunUntil([&] { return Requests("updatePlayerProgress").size() == 1; }));
    // SIGKILL cannot be caught, so the child gets no chance to save on the way out, and what the
    // next launch finds was already on disk. The expected code follows the shell's 128 plus signal
    // number.
    EXPECT_EQ(child.Kill(), 128 + SIGKILL);
    const auto first = Requests("updatePlayerProgress");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(Records(first[0].Field("progress")).count("GameStart1"), 1u);

    // The next launch, with a tracker that answers at once.
    ASSERT_TRUE(tracker->Admin("/admin/clear-faults", {}, authority->CaFile()));
    OpenStore();
    ASSERT_TRUE(Stored()) << "the finished records were on disk when the process died";
    CobGm gm(GameSettings{});
    EXPECT_FALSE(Progress().GetNonFinalizedProgress("GameStart")) << "finished once per install";
    Initialize();
    // The tracker still lists the killed process's request, so the count of 2 means the first
    // upload of this launch.
    ASSERT_TRUE(RunUntil([&] { return UploadsAnswered(2); }));
    const auto uploads = Requests("updatePlayerProgress");
    ASSERT_EQ(uploads.size(), 2u);
    const auto resent = Records(uploads[1].Field("progress"));
    EXPECT_EQ(resent.count("L0011"), 1u) << "finished while the first upload was in flight";
    // The tracker has now received GameStart twice: an unanswered upload is repeated, because the
    // client cannot tell whether it was taken.
    EXPECT_EQ(resent.count("GameStart1"), 1u) << "its upload was never answered";
    EXPECT_EQ(resent.size(), 2u);
    EXPECT_FALSE(Stored());
    EXPECT_EQ(Prefs().GetInt("gmProgressLevel"), 2) << "the won level was counted before the kill";
}

TEST_F(PlayerProgressTest, OfflineResultsWaitOnTheDeviceAndGoOutAfterARestart) {
    StartTracker();
    {
        // The inner scope destroys this CobGm before the runtime is replaced and a second one is
        // built.
        CobGm gm(GameSettings{});
        Initialize(Engine::NetworkReachability::NotReachable);
        Progress().StartProgress();
        RunFor(4.0);
        Progress().StopProgress(0);
        Progress().StartProgress();
        RunFor(6.0);
        // Both attempts were lost, so the level stays at 1 and they share one record: a count of 2
        // and 4 + 6 = 10 seconds.
        Progress().StopProgress(0);
        RunFor(1.0);
        EXPECT_TRUE(log.Contains(LogSeverity::Error, "[CobGm] : CobGm is NOT Initialized yet!"));
        const std::string stored = Prefs().GetString(CobGmPlayerProgress::PlayerProgressKey);
        const std::string gameStart = R"("GameStart1")";
        const std::string lost = R"({"stepName":"L001","stepCount":2,"stepDuration":10,"status":0})";
        EXPECT_NE(stored.find(lost), std::string::npos) << stored;
        EXPECT_NE(stored.find(gameStart), std::string::npos) << stored;
        // rfind with position 0 tests for a prefix. The stored form is a keyed dictionary, unlike
        // the plain array that is uploaded.
        EXPECT_EQ(stored.rfind(R"({"m_keys":[)", 0), 0u) << stored;
        EXPECT_TRUE(Requests("updatePlayerProgress").empty());
    }
    // Restart: a new process finds the store as it was left.
    NewRuntime();
    ResetSdk();
    // Closing and reopening the file makes the second half read what was really written, not
    // values still held in memory.
    Engine::Preferences::Close();
    OpenStore();
    CobaltLog::CobLog::IsDebugModeOn = true;
    CobGm gm(GameSettings{});
    Initialize();
    ASSERT_TRUE(RunUntil([&] { return UploadsAnswered(1); }));
    const auto uploads = Requests("updatePlayerProgress");
    ASSERT_EQ(uploads.size(), 1u);
    // GameStart lasted 0 seconds because the level was started with no frames run after
    // initialization.
    EXPECT_EQ(Records(uploads[0].Field("progress")),
              (std::map<std::string, std::pair<int, int>>{{"GameStart1", {1, 0}}, {"L0010", {2, 10}}}));
    EXPECT_FALSE(Stored());
    EXPECT_EQ(Prefs().GetInt("gmProgressLevel", 1), 1) << "lost levels do not count";
}

// A long offline stretch: every level's upload finds the SDK uninitialized, yet only one send
// waits for it (not a handler per level), and once online one upload carries every record.
TEST_F(PlayerProgressTest, LevelsPlayedOfflineLeaveOneWaitingUploadThatCarriesThemAll) {
    StartTracker();
    CobGm gm(GameSettings{});
    Initialize(Engine::NetworkReachability::NotReachable);
    // The count after the first level serves as the baseline, so the test does not depend on how
    // many other handlers listen to the event.
    size_t waitingAfterFirst = 0;
    for (int level = 0; level < 5; ++level) {
        Progress().StartProgress();
        RunFor(2.0);
        Progress().StopProgress(0);
        // Gives each level's send time to find the SDK uninitialized before the next level starts.
        // The level is already stopped, so this second is not part of its duration.
        RunFor(1.0);
        if (level == 0) waitingAfterFirst = CobGm::Initialized.Get().HandlerCount();
    }
    EXPECT_EQ(CobGm::Initialized.Get().HandlerCount(), waitingAfterFirst) << "no handler gathered per level";
    EXPECT_TRUE(Requests("updatePlayerProgress").empty());

    Engine::Application::SetReachability(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    ASSERT_TRUE(RunUntil([] { return CobGm::IsInitialized(); }));
    ASSERT_TRUE(RunUntil([&] { return UploadsAnswered(1); }));
    // Leaves time for a surplus upload to show up, so that the exact count below means something.
    RunFor(2.0);
    const auto uploads = Requests("updatePlayerProgress");
    ASSERT_EQ(uploads.size(), 1u);
    // Five lost attempts at level 1 merge into a single record: a count of 5 and 5 x 2 = 10
    // seconds.
    EXPECT_EQ(Records(uploads[0].Field("progress")),
              (std::map<std::string, std::pair<int, int>>{{"GameStart1", {1, 0}}, {"L0010", {5, 10}}}));
    EXPECT_FALSE(Stored());
    EXPECT_FALSE(log.Contains(LogSeverity::Error, "Coroutine ALREADY exists!"))
        << ::testing::PrintToString(log.Texts(LogSeverity::Error));
}

TEST_F(PlayerProgressTest, AnswersDecideWhetherResultsAreDroppedOrKeptAndRetried) {
    struct Case {
        std::vector<std::string> Tracker;  // tracker settings for the first upload only
        bool Retried;
        const char* Error;  // the first attempt's error log; empty: none
    };
    const std::string rejected = "[CobGm] : UpdatePlayerProgress REJECTED! responseCode: ";
    // The HTTP status does not settle the outcome: a 500 drops the results, while a 200 with
    // return code -1 keeps them for a retry.
    const Case cases[] = {
        {{"--status", "500"}, false, R"(500 errorCode: {"ServerReturnCode":0})"},
        {{"--return-code", "1"}, false, ""},  // answered: the envelope's own error drops them too
        {{"--return-code", "-1"}, true, R"(200 errorCode: {"ServerReturnCode":-1,"error":"injected fault"})"},
        {{"--fault", "garbage"}, true, "200 errorCode: "},
        // Over the client's size limit: the part that arrived reads as an accepting envelope, but
        // no whole answer came.
        {{"--fault", "huge"}, true, R"(0 errorCode: {"ServerReturnCode":0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tracker[1]);
        // Gives each row a new fixture inside one test. The framework has already called SetUp and
        // will call TearDown at the end, so the calls stay paired.
        TearDown();
        log.Clear();
        SetUp();
        // The fault applies to one upload, so a retry meets a working tracker.
        std::vector<std::string> arguments = {"--fault-path", "updatePlayerProgress", "--fault-count", "1"};
        arguments.insert(arguments.end(), c.Tracker.begin(), c.Tracker.end());
        StartTracker(arguments);
        CobGm gm(GameSettings{});
        Initialize();
        Progress().StartProgress();
        ASSERT_TRUE(RunUntil([&] { return UploadsAnswered(1); }));

        const std::vector<std::string> errors = log.Texts(LogSeverity::Error);
        const auto rejectedLine =
            std::find_if(errors.begin(), errors.end(), [&](const std::string& e) { return e.rfind(rejected, 0) == 0; });
        // Tests the first character, so an empty string means that no rejection line may appear at
        // all.
        if (*c.Error) {
            ASSERT_NE(rejectedLine, errors.end()) << ::testing::PrintToString(errors);
            // Compared as a prefix, because the rejected body can follow the expected text, as it
            // may in the garbage row.
            EXPECT_TRUE(rejectedLine->substr(rejected.size()).starts_with(c.Error)) << *rejectedLine;
        } else {
            // The message is evaluated when the check fails, and the iterator then points at a
            // real line, so it is not dereferenced at the end.
            EXPECT_EQ(rejectedLine, errors.end()) << *rejectedLine;
        }
        // The stored copy, the waiting retry and the record in memory must agree: all present
        // after a kept result, all gone after a dropped one.
        EXPECT_EQ(Stored(), c.Retried);
        EXPECT_EQ(CobaltCoroutine::CoroutineController::IsCoroutineRunning("gmRetrySendProgress"), c.Retried);
        EXPECT_EQ(Progress().FinalizedProgress().Count(), c.Retried ? 1u : 0u);

        // One second more than the 10-second retry wait, so a kept result reaches its second
        // request while a dropped one stays at one.
        RunFor(11.0);
        EXPECT_EQ(Requests("updatePlayerProgress").size(), c.Retried ? 2u : 1u);
        EXPECT_FALSE(Stored());
        EXPECT_EQ(Progress().FinalizedProgress().Count(), 0u);
    }
}

TEST_F(PlayerProgressTest, AnUploadGetsTenSecondsAndIsRetriedTenSecondsOfWallTimeLater) {
    // Slower than the limit, then just within it.
    StartTracker({"--fault-path", "updatePlayerProgress", "--fault-count", "1", "--delay-ms", "11000"});
    CobGm gm(GameSettings{});
    Initialize();
    Progress().StartProgress();
    const auto retryPending = [] {
        return CobaltCoroutine::CoroutineController::IsCoroutineRunning("gmRetrySendProgress");
    };
    ASSERT_TRUE(RunUntil(retryPending));
    const double failedAt = Engine::WallClock::Now();
    // Response code 0 means that no HTTP answer arrived in time.
    EXPECT_TRUE(
        log.Contains(LogSeverity::Error, "[CobGm] : UpdatePlayerProgress REJECTED! responseCode: 0 errorCode: "));
    EXPECT_TRUE(Stored());
    ASSERT_TRUE(RunUntil([&] { return !retryPending(); }));
    // The start and the end of the wait are each noticed on a frame, hence the tolerance of two
    // frames.
    EXPECT_NEAR(Engine::WallClock::Now() - failedAt, 10.0, 2 * FrameSeconds) << "retried after 10 s of wall time";
    // The attempt that timed out had still reached the tracker, so the retry is request number
    // two.
    ASSERT_TRUE(RunUntil([&] { return UploadsAnswered(2); }));
    EXPECT_FALSE(Stored());

    // 8.5 seconds is slow but leaves 1.5 seconds before the limit, and the fault covers just the
    // next upload.
    ASSERT_TRUE(tracker->Admin("/admin/fault",
                               {{"fault_path", "updatePlayerProgress"}, {"delay_ms", "8500"}, {"fault_count", "1"}},
                               authority->CaFile()));
    Progress().StopProgress(1);
    ASSERT_TRUE(RunUntil([&] { return UploadsAnswered(3); }));
    EXPECT_FALSE(retryPending()) << "an answer within 10 s is taken";
    EXPECT_FALSE(Stored());
    // A single timeout logs two lines, one for the unreadable answer and one for the rejection.
    // Comparing the whole list also proves that the slow third upload logged no error.
    EXPECT_EQ(log.Texts(LogSeverity::Error),
              (std::vector<std::string>{"[CobGmHelper] : Response CAN NOT be parsed: ",
                                        "[CobGm] : UpdatePlayerProgress REJECTED! responseCode: 0 errorCode: "}))
        << "only the attempt that timed out failed";
}

// Results that finish while a retry waits go with that retry, and so does any other ask to send:
// a failing tracker sees one attempt per 10 s of wall time, however many levels end meanwhile.
TEST_F(PlayerProgressTest, ResultsFinishedWhileARetryWaitsGoWithIt) {
    // No fault count is given, so uploads keep failing until the faults are cleared below.
    StartTracker({"--fault-path", "updatePlayerProgress", "--return-code", "-1"});
    CobGm gm(GameSettings{});
    Initialize();
    Progress().StartProgress();  // the start step's upload fails
    const auto retryPending = [] {
        return CobaltCoroutine::CoroutineController::IsCoroutineRunning("gmRetrySendProgress");
    };
    ASSERT_TRUE(RunUntil(retryPending));
    const double failedAt = Engine::WallClock::Now();
    // Winning level 1 and then losing level 2 adds two records to the GameStart one that is
    // already waiting.
    Progress().StopProgress(1);
    Progress().StartProgress();
    Progress().StopProgress(0);
    Progress().SendProgress();  // as the flush after an answered upload asks
    // Well inside the 10-second wait, so a second request here could come only from sending too
    // early.
    RunFor(3.0);
    EXPECT_EQ(Requests("updatePlayerProgress").size(), 1u) << "no attempt before the retry";
    EXPECT_TRUE(Stored()) << "kept while they wait";
    // Cleared while the retry is still waiting, so the next attempt is the first that can succeed.
    ASSERT_TRUE(tracker->Admin("/admin/clear-faults", {}, authority->CaFile()));
    ASSERT_TRUE(RunUntil([&] { return UploadsAnswered(2); }));
    EXPECT_GE(Engine::WallClock::Now() - failedAt, 10.0 - 2 * FrameSeconds);
    const auto uploads = Requests("updatePlayerProgress");
    ASSERT_EQ(uploads.size(), 2u);
    const auto records = Records(uploads[1].Field("progress"));
    // One upload carries all three: GameStart, L001 won and L002 lost.
    EXPECT_EQ(records.size(), 3u) << uploads[1].Field("progress").value_or("");
    EXPECT_TRUE(records.contains("GameStart1") && records.contains("L0011") && records.contains("L0020"));
    EXPECT_FALSE(Stored());
    EXPECT_FALSE(retryPending());
}

TEST_F(PlayerProgressTest, ACertificateForAnotherHostIsRefusedAndTheUploadRetried) {
    StartTracker();
    // A real tracker process that differs in its certificate, so a refusal can be traced to the
    // host name and not to a server that is down.
    TestHelpers::TrackerProcess impostor({.Tls = &authority->OtherHost()});
    ASSERT_TRUE(impostor.Started()) << impostor.StartError();
    CobGm gm(GameSettings{});
    Initialize();
    // Switched after initialization, so startup talks to the proper tracker and the upload alone
    // meets the wrong host.
    CobGm::CobGmTrackerUrl = impostor.BaseUrl();
    Progress().StartProgress();
    ASSERT_TRUE(
        RunUntil([] { return CobaltCoroutine::CoroutineController::IsCoroutineRunning("gmRetrySendProgress"); }));
    EXPECT_TRUE(
        log.Contains(LogSeverity::Error, "[CobGm] : UpdatePlayerProgress REJECTED! responseCode: 0 errorCode: "));
    EXPECT_TRUE(Stored());

    // Restored while the retry waits; the upload arriving here shows that the address is read
    // again for each attempt.
    CobGm::CobGmTrackerUrl = tracker->BaseUrl();
    // One is enough, because the refused connection never became a request on either server.
    ASSERT_TRUE(RunUntil([&] { return UploadsAnswered(1); }));
    EXPECT_FALSE(Stored());
    EXPECT_TRUE(impostor.Requests().empty()) << "nothing was sent to a server that is not the tracker";
}

TEST_F(PlayerProgressTest, TrackingSwitchedOffOnTheTrackerDiscardsEverythingPending) {
    StartTracker({"--game-settings", R"({"trackProgress":false})"});
    CobGm gm(GameSettings{});
    Initialize();
    Progress().StartProgress();
    RunFor(1.0);
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "[CobGm] : Player Progress is disabled in GM. Please enable it."));
    // StartProgress had finished GameStart and begun L001; both the finished and the running step
    // must be gone.
    EXPECT_EQ(Progress().NonFinalizedProgress().Count(), 0u) << "the running level is dropped too";
    EXPECT_FALSE(Stored());
    EXPECT_TRUE(Requests("updatePlayerProgress").empty());
}

// No tracker from here on: steps, timers and names.
class PlayerProgressStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = TestHelpers::MakeTempFolder("parry-steps");
        Engine::Preferences::Open(folder / "prefs.db");
        CobaltLog::CobLog::IsDebugModeOn = true;
    }
    void TearDown() override {
        CobaltLog::CobLog::IsDebugModeOn = false;
        Engine::Preferences::Close();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    void Run(double seconds) {
        // A frame of 0.0625 s is 1/16 and exact in binary, so the sums do not drift: 0.75 s is 12
        // frames. Rounding the quotient guards the frame count against a division that falls just
        // short.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.0625)); i < n; ++i) runtime.Frame(0.0625f);
    }

    std::filesystem::path folder;
    Engine::LogCapture log;
    // Constructed with the fixture, before SetUp opens the store, and destroyed after TearDown has
    // closed it.
    Engine::Runtime runtime;
};

TEST_F(PlayerProgressStepsTest, LevelNamesAndTheErrorsOfMissingSteps) {
    EXPECT_EQ(CobGmPlayerProgress::LevelStepName(1), "L001");
    // Numbers are padded to three digits, and longer ones are kept whole and not cut.
    EXPECT_EQ(CobGmPlayerProgress::LevelStepName(42), "L042");
    EXPECT_EQ(CobGmPlayerProgress::LevelStepName(1234), "L1234");

    CobGmPlayerProgress progress(false);
    // The 0 is a result, and the level comes from the stored progress, here 1. The failed lookup
    // and the caller each log a line, which gives the first two errors below.
    progress.StopProgress(0);
    // Here the number is a level, and 0 is rejected before any step is created.
    progress.StartProgress(0);
    progress.PauseProgress("L009");
    // The constructor has already begun GameStart, so this start is refused and the running step
    // is left as it was, the single one counted at the end.
    progress.StartProgress("GameStart");
    EXPECT_EQ(log.Texts(LogSeverity::Error),
              (std::vector<std::string>{
                  "[CobGm] [GetNonFinalizedProgress]: Player progress with key L001 does NOT exist!",
                  "[CobGm] [StopProgress]: Player progress with key L001 does NOT exist!",
                  "[CobGm] : Level can NOT be lower than 1!",
                  "[CobGm] [GetNonFinalizedProgress]: Player progress with key L009 does NOT exist!",
                  "[CobGm] [PauseProgress]: Player progress with key L009 does NOT exist!",
                  "[CobGm] : Same progress with key: GameStartis ALREADY being tracked!",
              }));
    EXPECT_EQ(progress.NonFinalizedProgress().Count(), 1u);
}

TEST_F(PlayerProgressStepsTest, PausesAndFocusLossStopTheClocks) {
    struct Case {
        bool Persistent;
        int Expected;  // seconds of L001 after three intervals of 0.75 s of play
    };
    // Without persistence the time is rounded once, at the stop (2.25 -> 2); in persistent mode
    // every pause banks its interval separately (0.75 -> 1, three times).
    for (const Case c : {Case{false, 2}, Case{true, 3}}) {
        SCOPED_TRACE(c.Persistent);
        CobGmPlayerProgress progress(c.Persistent);
        progress.StartProgress(1);
        Run(0.75);
        progress.OnPauseStateChanged(true);
        // If either 30-second gap were counted, the result would be far above the expected 2 or 3
        // seconds.
        Run(30.0);
        progress.OnPauseStateChanged(false);
        Run(0.75);
        progress.OnFocusStateChanged(false);
        Run(30.0);
        progress.OnFocusStateChanged(true);
        Run(0.75);
        progress.StopProgress(1);
        // The value -1 tells a missing record apart from one with a duration of 0.
        int seconds = -1;
        for (const PlayerProgress& record : progress.GetPlayerProgressList()) {
            if (record.stepName == "L001") seconds = record.stepDuration;
        }
        EXPECT_EQ(seconds, c.Expected);
        // Clears the stored records and level, so the next case starts again from L001 with
        // nothing read back.
        Engine::Preferences::Instance().DeleteAll();
    }
}

TEST_F(PlayerProgressStepsTest, PersistentModeKeepsRunningStepsAcrossARestart) {
    {
        CobGmPlayerProgress progress(true);
        progress.StartProgress(1);
        Run(3.0);
        // Pausing banks the running 3 seconds and writes the step out. Its count is still 0, since
        // an attempt is counted when the step is stopped.
        progress.PauseAllProgresses();
        EXPECT_EQ(Engine::Preferences::Instance().GetString(CobGmPlayerProgress::NonFinalizedPlayerProgressKey),
                  R"({"m_keys":["L001"],"m_values":[{"stepName":"L001","stepCount":0,"stepDuration":3,"status":0}]})");
    }
    CobGmPlayerProgress progress(true);  // the next launch
    const PlayerProgress* level = progress.GetNonFinalizedProgress("L001");
    ASSERT_TRUE(level);
    EXPECT_EQ(level->stepDuration, 3);
    // A clock that went on running would add the time between two launches to the level.
    EXPECT_FALSE(level->IsTimerRunning()) << "read back stopped";
    progress.StartProgress(1);  // the same step again resumes it
    Run(2.0);
    progress.StopProgress(1);
    bool found = false;
    for (const PlayerProgress& record : progress.GetPlayerProgressList()) {
        if (record.stepName != "L001") continue;
        found = true;
        // The 3 banked seconds and the 2 played after the restart add up to 5.
        EXPECT_EQ(record.stepDuration, 5);
    }
    // Without this check a missing L001 would pass unnoticed, because the loop would compare
    // nothing.
    EXPECT_TRUE(found);
}

}  // namespace
