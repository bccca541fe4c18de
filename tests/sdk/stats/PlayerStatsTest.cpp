#include "sdk/stats/PlayerStats.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/prefs/Preferences.h"
#include "game/flow/PlayerData.h"
#include "sdk/routines/CoroutineController.h"
#include "sdk/stats/StructuredStats.h"

using namespace Plugins::SolStats;
using namespace Solvane::Plugins::SolStats::Models;
using Engine::LogSeverity;
using Engine::Preferences;
using Game::Scripts::Models::PlayerData;

namespace {
constexpr float Dt = 1.0f / 60.0f;

class PlayerStatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = std::filesystem::temp_directory_path() / ("parry-stats-" + std::to_string(::getpid()) + "-" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(_dir);
        Restart();
    }
    void TearDown() override {
        Shutdown();
        std::filesystem::remove_all(_dir);
    }
    // A new process, as far as the store can tell: fresh runtime, store and declarations.
    void Restart() {
        Shutdown();
        CobaltCoroutine::CoroutineController::Reset();
        PlayerData::ResetDeclarations();
        _runtime = std::make_unique<Engine::Runtime>();
        Preferences::Open(_dir / "prefs.db");
    }
    void Shutdown() {
        if (Preferences::IsOpen()) Preferences::Close();
        _runtime.reset();
        PlayerStats::Reset();
    }
    int StoredInt(const std::string& key) {
        Preferences reader(_dir / "prefs.db");
        return static_cast<int>(reader.GetInt64(key, -999));
    }

    std::filesystem::path _dir;
    std::unique_ptr<Engine::Runtime> _runtime;
};
}  // namespace

TEST_F(PlayerStatsTest, FirstRunWritesEveryDefaultAndPersistsIt) {
    PlayerStats::Initialize(PlayerData::Stats());
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 1);
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), 0);
    EXPECT_FALSE(PlayerData::Instance().FirstLevelCompleted());
    EXPECT_TRUE(PlayerData::Instance().Vibration());
    for (const char* key : {"CurrencyAmount", "PlayerLevel", "FirstLevelCompleted", "Vibration"})
        EXPECT_TRUE(Preferences::Instance().HasKey(key)) << key;
    EXPECT_EQ(StoredInt("PlayerLevel"), 1) << "the defaults reach the file during Initialize";
}

TEST_F(PlayerStatsTest, ValuesSurviveARestartOfTheProcess) {
    PlayerStats::Initialize(PlayerData::Stats());
    PlayerData::Instance().SetCurrencyAmount(250);
    PlayerData::Instance().SetPlayerLevel(7);
    PlayerData::Instance().SetVibration(false);
    PlayerStats::OnAppQuit();
    Restart();
    PlayerStats::Initialize(PlayerData::Stats());
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), 250);
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 7);
    EXPECT_FALSE(PlayerData::Instance().Vibration());
    auto level = std::static_pointer_cast<IntStat>(PlayerData::Stats()->Find("PlayerLevel"));
    EXPECT_EQ(level->Min, 1) << "bounds come from the declarations, never from the store";
}

TEST_F(PlayerStatsTest, SavesOneFrameAfterInitializeAndThenEveryFifteenRealSeconds) {
    PlayerStats::Initialize(PlayerData::Stats());
    PlayerData::Instance().SetCurrencyAmount(5);
    EXPECT_TRUE(PlayerData::Stats()->Find("CurrencyAmount")->IsDirty());
    _runtime->Frame(Dt);
    EXPECT_FALSE(PlayerData::Stats()->Find("CurrencyAmount")->IsDirty());
    EXPECT_EQ(StoredInt("CurrencyAmount"), 5);

    Engine::Time::SetTimeScale(0.0f);  // game time stands still; the save timer runs on real time
    PlayerData::Instance().SetCurrencyAmount(6);
    PlayerData::Instance().SetCurrencyAmount(8);
    _runtime->RunFrames(14 * 60, Dt);
    EXPECT_EQ(StoredInt("CurrencyAmount"), 5);
    _runtime->RunFrames(60, Dt);
    EXPECT_EQ(StoredInt("CurrencyAmount"), 8) << "a stat set several times between saves is written once, last value";
}

TEST_F(PlayerStatsTest, BoundsDirtyTrackingAndChangedEvent) {
    auto table = std::make_shared<StatTable>(StatTable{{"Gems", std::make_shared<IntStat>(0, 10)}});
    PlayerStats::Initialize(table);
    int changes = 0;
    table->Find("Gems")->Changed.Subscribe([&] { ++changes; });
    EXPECT_TRUE(PlayerStats::Set<int32_t>("Gems", 50));
    EXPECT_EQ(PlayerStats::Get<int32_t>("Gems"), 10);
    EXPECT_FALSE(PlayerStats::Set<int32_t>("Gems", 10));
    EXPECT_FALSE(PlayerStats::Set<int32_t>("Gems", 11)) << "clamps to the value it already has";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(PlayerStats::GetMax<int32_t>("Gems"), 10);
    EXPECT_THROW((void)PlayerStats::GetMin<bool>("Gems"), CustomStatException);
    try {
        (void)PlayerStats::GetMin<bool>("Gems");
    } catch (const CustomStatException& e) {
        EXPECT_STREQ(e.what(), "Given Type: Boolean is NOT numerical");
    }
}

TEST_F(PlayerStatsTest, WrongTypeOrMissingKeyLogsAndFails) {
    CobaltLog::CobLog::IsDebugModeOn = true;
    Engine::LogCapture log;
    PlayerStats::Initialize(PlayerData::Stats());
    EXPECT_THROW((void)PlayerStats::Get<bool>("CurrencyAmount"), StatTypeError);
    EXPECT_ANY_THROW(PlayerStats::Set<int32_t>("Nope", 1));
    PlayerStats::Initialize(PlayerData::Stats());  // a second start runs no second save loop
    CobaltLog::CobLog::IsDebugModeOn = false;
    const auto errors = log.Texts(LogSeverity::Error);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "[PlayerStats] : CurrencyAmount does NOT exist in DefaultPlayerStats.");
    EXPECT_EQ(errors[1], "[PlayerStats] : Nope does NOT exist in DefaultPlayerStats.");
    EXPECT_NE(errors[2].find("Coroutine ALREADY exists! Key: "), std::string::npos) << errors[2];
    EXPECT_NE(errors[2].find("Plugins::SolStats::PlayerStats::SavePlayerStatsCoroutine("), std::string::npos) << errors[2];
}

TEST_F(PlayerStatsTest, AValueEditedOutsideTheGameIsLoggedAndReadAsItsDefault) {
    PlayerStats::Initialize(PlayerData::Stats());
    PlayerData::Instance().SetCurrencyAmount(40);
    PlayerStats::SaveDirtyStats();
    Shutdown();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((_dir / "prefs.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE prefs SET ivalue = 999999 WHERE key = 'CurrencyAmount'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    Restart();
    Engine::LogCapture log;
    PlayerStats::Initialize(PlayerData::Stats());
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), 0);
    bool named = false;
    for (const auto& text : log.Texts(LogSeverity::Error)) named = named || text.find("CurrencyAmount") != std::string::npos;
    EXPECT_TRUE(named) << "the error names the edited key";
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 1);
}

TEST_F(PlayerStatsTest, ListStatFromABareArrayIsStoredAsAListRecord) {
    auto list = std::make_shared<ListStat<int>>("[1, 2]");
    EXPECT_EQ(list->Current, "{\"_list\":[1,2]}");
    auto table = std::make_shared<StatTable>(StatTable{{"Unlocked", list}});
    PlayerStats::Initialize(table);
    list->List().Add(3);
    EXPECT_TRUE(list->IsDirty());
    PlayerStats::SaveDirtyStats();
    EXPECT_EQ(Preferences::Instance().GetString("Unlocked"), "{\"_list\":[1,2,3]}");
    Restart();
    auto reloaded = std::make_shared<ListStat<int>>("");
    PlayerStats::Initialize(std::make_shared<StatTable>(StatTable{{"Unlocked", reloaded}}));
    EXPECT_EQ(reloaded->List().Count(), 3u);
}

TEST(TempStats, ReadsAndWritesWithoutPersistence) {
    TempStats::Initialize(std::make_shared<StatTable>(StatTable{{"Speed", std::make_shared<FloatStat>(0.0f, 2.0f)}}));
    EXPECT_TRUE(TempStats::Set<float>("Speed", 5.0f));
    EXPECT_FLOAT_EQ(TempStats::Get<float>("Speed"), 2.0f);
    EXPECT_FLOAT_EQ(TempStats::GetMax<float>("Speed"), 2.0f);
}
