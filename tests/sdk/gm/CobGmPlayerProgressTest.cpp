// Progress tracking against the local tracker over loopback TLS: what is uploaded when, what
// stays on the device while the tracker cannot take it, and the retries.

#include "sdk/gm/CobGmPlayerProgress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <signal.h>

#include <nlohmann/json.hpp>

#include "engine/core/Time.h"

#include "engine/core/Log.h"
#include "sdk/gm/CobGm.h"
#include "sdk/routines/CoroutineController.h"
#include "tests/sdk/gm/ProgressFixture.h"

using namespace CobaltGM;
using Engine::LogSeverity;
using Fields = std::vector<std::pair<std::string, std::string>>;

namespace {

class PlayerProgressTest : public TestHelpers::GmTrackerTest {
protected:
    CobGmPlayerProgress& Progress() { return *CobGm::PlayerProgress; }
    bool Stored() { return Prefs().HasKey(CobGmPlayerProgress::PlayerProgressKey); }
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
    const int gameStartSeconds = static_cast<int>(std::nearbyint(Engine::Time::RealTime() - launched));

    Progress().StartProgress();
    EXPECT_TRUE(Stored()) << "kept from the moment it is finished";
    RunFor(35.0);
    EXPECT_TRUE(UploadsAnswered(1));
    EXPECT_FALSE(Stored()) << "sent and answered: nothing kept";
    Progress().StopProgress(1);
    ASSERT_TRUE(RunUntil([&] { return UploadsAnswered(2); }));

    const auto uploads = Requests("updatePlayerProgress");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].Field("progress"), 
              R"([{"stepName":"GameStart","stepCount":1,"stepDuration":)" + std::to_string(gameStartSeconds) +
                  R"(,"status":1}])");
    EXPECT_EQ(uploads[1].Fields, Form({{"progress", R"([{"stepName":"L001","stepCount":1,"stepDuration":35,"status":1}])"}}));
    EXPECT_EQ(uploads[1].TransferEncoding, "");
    EXPECT_EQ(uploads[1].Expect, "");
    EXPECT_EQ(Prefs().GetInt("gmProgressLevel"), 2);
    EXPECT_EQ(Prefs().GetInt("gmProgressGameStart"), 1);
    EXPECT_FALSE(Stored());
    EXPECT_EQ(log.Count(LogSeverity::Error), 0u) << ::testing::PrintToString(log.Texts(LogSeverity::Error));
    ExpectSecretKeyNeverLogged();
}

// The records of an upload's "progress" field by Key, with their counts and durations.
std::map<std::string, std::pair<int, int>> Records(const std::optional<std::string>& progress) {
    std::map<std::string, std::pair<int, int>> records;
    const nlohmann::json array = nlohmann::json::parse(progress.value_or("null"), nullptr, false);
    if (!array.is_array()) return records;
    for (const auto& record : array)
        records[record.at("stepName").get<std::string>() + std::to_string(record.at("status").get<int>())] = {
            record.at("stepCount").get<int>(), record.at("stepDuration").get<int>()};
    return records;
}

TEST_F(PlayerProgressTest, AProcessKilledMidUploadLosesNoFinishedRecord) {
    StartTracker({"--fault-path", "updatePlayerProgress", "--delay-ms", "30000"});
    Engine::Preferences::Close();  // the child holds the store
    TestHelpers::Child child({std::string(PARRY_TEST_HELPERS_DIR) + "/progress_uploader", (folder / "prefs.db").string(),
                              tracker->BaseUrl(), authority->CaFile().string()});
    ASSERT_EQ(child.ReadLine(30000), "in flight") << child.Err();
    ASSERT_TRUE(RunUntil([&] { return Requests("updatePlayerProgress").size() == 1; }));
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
    ASSERT_TRUE(RunUntil([&] { return UploadsAnswered(2); }));
    const auto uploads = Requests("updatePlayerProgress");
    ASSERT_EQ(uploads.size(), 2u);
    const auto resent = Records(uploads[1].Field("progress"));
    EXPECT_EQ(resent.count("L0011"), 1u) << "finished while the first upload was in flight";
    EXPECT_EQ(resent.count("GameStart1"), 1u) << "its upload was never answered";
    EXPECT_EQ(resent.size(), 2u);
    EXPECT_FALSE(Stored());
    EXPECT_EQ(Prefs().GetInt("gmProgressLevel"), 2) << "the won level was counted before the kill";
}

TEST_F(PlayerProgressTest, OfflineResultsWaitOnTheDeviceAndGoOutAfterARestart) {
    StartTracker();
    {
        CobGm gm(GameSettings{});
        Initialize(Engine::NetworkReachability::NotReachable);
        Progress().StartProgress();
        RunFor(4.0);
        Progress().StopProgress(0);
        Progress().StartProgress();
        RunFor(6.0);
        Progress().StopProgress(0);
        RunFor(1.0);
        EXPECT_TRUE(log.Contains(LogSeverity::Error, "[CobGm] : CobGm is NOT Initialized yet!"));
        const std::string stored = Prefs().GetString(CobGmPlayerProgress::PlayerProgressKey);
        const std::string gameStart = R"("GameStart1")";
        const std::string lost = R"({"stepName":"L001","stepCount":2,"stepDuration":10,"status":0})";
        EXPECT_NE(stored.find(lost), std::string::npos) << stored;
        EXPECT_NE(stored.find(gameStart), std::string::npos) << stored;
        EXPECT_EQ(stored.rfind(R"({"m_keys":[)", 0), 0u) << stored;
        EXPECT_TRUE(Requests("updatePlayerProgress").empty());
    }
    // Restart: a new process finds the store as it was left.
    ResetSdk();
    Engine::Preferences::Close();
    OpenStore();
    CobaltLog::CobLog::IsDebugModeOn = true;
    CobGm gm(GameSettings{});
    Initialize();
    ASSERT_TRUE(RunUntil([&] { return UploadsAnswered(1); }));
    const auto uploads = Requests("updatePlayerProgress");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(Records(uploads[0].Field("progress")),
              (std::map<std::string, std::pair<int, int>>{{"GameStart1", {1, 0}}, {"L0010", {2, 10}}}));
    EXPECT_FALSE(Stored());
    EXPECT_EQ(Prefs().GetInt("gmProgressLevel", 1), 1) << "lost levels do not count";
}

}  // namespace
