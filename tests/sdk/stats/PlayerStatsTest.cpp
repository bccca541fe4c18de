/*
 * Checks that a table of typed stats is loaded from a preferences store on disk, changed in memory
 * and written back. Initialize binds the table to the current runtime and writes defaults; after
 * that a change marks a stat dirty, and a timed save, an explicit save, a pause or a quit carries
 * it to the file. The fixture gives each of its tests a directory of its own and can replace
 * runtime and store to imitate a new process. The store has to be open before Initialize, and most
 * table operations throw until Initialize has run on the living runtime. The last test covers the
 * variant that works without a store.
 */
#include "sdk/stats/PlayerStats.h"

#include <gtest/gtest.h>

#include "tests/sdk/stats/ProfileModel.h"
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/prefs/Preferences.h"
#include "game/play/levels/PlayerData.h"
#include "sdk/routines/CoroutineController.h"
#include "sdk/stats/StructuredStats.h"

using namespace Plugins::SolStats;
using namespace Solvane::Plugins::SolStats::Models;
using Engine::LogSeverity;
using Engine::Preferences;
using Game::Scripts::Models::PlayerData;
using Plugins::Utility::IObservableModel;
using Plugins::Utility::ObservableDict;
using Plugins::Utility::ObservableList;

namespace {
constexpr float Dt = 1.0f / 60.0f;

using TestModels::Profile;

class PlayerStatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name make the path unique, so test processes running at the
        // same time do not share a database.
        _dir =
            std::filesystem::temp_directory_path() / ("parry-stats-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left behind, since the
        // tests rely on a store without entries.
        std::filesystem::remove_all(_dir);
        Restart();
    }
    // The store is closed before its directory is deleted, so no open database file is removed.
    void TearDown() override {
        Shutdown();
        std::filesystem::remove_all(_dir);
    }
    // A new process, as far as the store can tell: fresh runtime, store and declarations.
    void Restart() {
        // On the first call from SetUp there is nothing to shut down; later calls drop the old
        // runtime, and with it the stat table, before new ones are made.
        Shutdown();
        _runtime = std::make_unique<Engine::Runtime>();
        Preferences::Open(_dir / "prefs.db");
    }
    // May be called twice in a row: the store is closed only if it is open, and resetting an empty
    // pointer does nothing. The store closes while the runtime still exists.
    void Shutdown() {
        if (Preferences::IsOpen()) Preferences::Close();
        _runtime.reset();
    }
    // Opens the file a second time instead of asking the live instance, so it sees what has been
    // written to disk and not a value still held in memory. A missing key gives -999, which no
    // test here stores.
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
    EXPECT_EQ(PlayerData::Instance().SoundVolume(), 1.0f);
    EXPECT_FALSE(PlayerData::Instance().SoundMuted());
    // Asks for the presence of each key, because reading a value through the stats would give the
    // default whether or not it had been written.
    for (const char* key :
         {"CurrencyAmount", "PlayerLevel", "FirstLevelCompleted", "Vibration", "SoundVolume", "SoundMuted"})
        EXPECT_TRUE(Preferences::Instance().HasKey(key)) << key;
    EXPECT_EQ(StoredInt("PlayerLevel"), 1) << "the defaults reach the file during Initialize";
}

TEST_F(PlayerStatsTest, ValuesSurviveARestartOfTheProcess) {
    PlayerStats::Initialize(PlayerData::Stats());
    PlayerData::Instance().SetCurrencyAmount(250);
    PlayerData::Instance().SetPlayerLevel(7);
    PlayerData::Instance().SetVibration(false);
    PlayerData::Instance().SetSoundVolume(0.25f);
    PlayerData::Instance().SetSoundMuted(true);
    // Writes the changed stats; without it the restart would drop them, as no frame has run and so
    // no timed save has taken place.
    PlayerStats::OnAppQuit();
    Restart();
    PlayerStats::Initialize(PlayerData::Stats());
    // Loading the stats does not by itself set the audio service in this test; this call passes
    // the loaded volume and mute state on.
    PlayerData::Instance().ApplySoundSettings();
    EXPECT_EQ(Engine::Audio::MasterVolume(), 0.25f) << "the stored sound settings reach the audio service";
    EXPECT_TRUE(Engine::Audio::Muted());
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), 250);
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 7);
    EXPECT_FALSE(PlayerData::Instance().Vibration());
    // The table hands out stats by their base type, so the cast is needed to reach the bound. It
    // is valid because the level is declared as an integer stat.
    auto level = std::static_pointer_cast<IntStat>(PlayerData::Stats()->Find("PlayerLevel"));
    EXPECT_EQ(level->Min, 1) << "bounds come from the declarations, never from the store";
}

TEST_F(PlayerStatsTest, SavesOneFrameAfterInitializeAndThenEveryFifteenRealSeconds) {
    PlayerStats::Initialize(PlayerData::Stats());
    PlayerData::Instance().SetCurrencyAmount(5);
    // Initialize has already written the default, so the dirty mark comes from the change to 5
    // alone.
    EXPECT_TRUE(PlayerData::Stats()->Find("CurrencyAmount")->IsDirty());
    // The first frame runs the first save, and the 15 s interval counts from here.
    _runtime->Frame(Dt);
    EXPECT_FALSE(PlayerData::Stats()->Find("CurrencyAmount")->IsDirty());
    EXPECT_EQ(StoredInt("CurrencyAmount"), 5);

    Engine::Time::SetTimeScale(0.0f);  // game time stands still; the save timer runs on real time
    PlayerData::Instance().SetCurrencyAmount(6);
    PlayerData::Instance().SetCurrencyAmount(8);
    // Fourteen seconds of frames stop one second short of the next save, so the file still holds
    // 5. The 60 frames after the check complete the 15 s.
    _runtime->RunFrames(14 * 60, Dt);
    EXPECT_EQ(StoredInt("CurrencyAmount"), 5);
    _runtime->RunFrames(60, Dt);
    EXPECT_EQ(StoredInt("CurrencyAmount"), 8) << "a stat set several times between saves is written once, last value";
}

TEST_F(PlayerStatsTest, AHeldTimedSaveWaitsWhileExplicitSavesStillWrite) {
    PlayerStats::Initialize(PlayerData::Stats());
    _runtime->Frame(Dt);
    PlayerStats::HoldTimedSaves(true);  // a level end between its coins and its level
    PlayerData::Instance().SetCurrencyAmount(40);
    // 31 s of frames cover the saves due at 15 s and 30 s, so the hold has to outlast more than
    // one of them.
    _runtime->RunFrames(31 * 60, Dt);
    EXPECT_EQ(StoredInt("CurrencyAmount"), 0) << "two timed saves were due and both waited";
    PlayerData::Instance().SetPlayerLevel(2);
    // The hold is lifted before the save, but coins and level reach the file together either way,
    // since no frame runs between these two calls.
    PlayerStats::HoldTimedSaves(false);
    PlayerStats::SaveDirtyStats();  // the level end's own save: coins and level together
    EXPECT_EQ(StoredInt("CurrencyAmount"), 40);
    EXPECT_EQ(StoredInt("PlayerLevel"), 2);

    PlayerStats::HoldTimedSaves(true);
    PlayerData::Instance().SetCurrencyAmount(41);
    PlayerStats::OnPauseStateChanged(true);  // going to the background writes whatever is held
    EXPECT_EQ(StoredInt("CurrencyAmount"), 41);
    PlayerStats::HoldTimedSaves(false);
    PlayerData::Instance().SetCurrencyAmount(42);
    // 16 s is longer than one interval, so a timed save falls due in this stretch wherever the
    // timer stood when the hold was lifted.
    _runtime->RunFrames(16 * 60, Dt);
    EXPECT_EQ(StoredInt("CurrencyAmount"), 42) << "released, the timed save runs again";
}

TEST_F(PlayerStatsTest, BoundsDirtyTrackingAndChangedEvent) {
    auto table = std::make_shared<StatTable>(StatTable{{"Gems", std::make_shared<IntStat>(0, 10)}});
    PlayerStats::Initialize(table);
    int changes = 0;
    auto counted = table->Find("Gems")->Changed.Subscribe([&] { ++changes; });
    // 50 is clamped to the maximum of 10. The value still changes, so the result is true and the
    // event fires once.
    EXPECT_TRUE(PlayerStats::Set<int32_t>("Gems", 50));
    EXPECT_EQ(PlayerStats::Get<int32_t>("Gems"), 10);
    // Setting the present value returns false and raises no event. The same goes for 11 below,
    // because the comparison is made after clamping to 10.
    EXPECT_FALSE(PlayerStats::Set<int32_t>("Gems", 10));
    EXPECT_FALSE(PlayerStats::Set<int32_t>("Gems", 11)) << "clamps to the value it already has";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(PlayerStats::GetMax<int32_t>("Gems"), 10);
    EXPECT_THROW((void)PlayerStats::GetMin<bool>("Gems"), CustomStatException);
    // Repeated by hand because the check above tests only the exception type and gives no access
    // to its message.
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
    // The key exists but holds an integer. The type mismatch throws an error of its own kind, yet
    // it is logged with the same text as a missing key.
    EXPECT_THROW((void)PlayerStats::Get<bool>("CurrencyAmount"), StatTypeError);
    EXPECT_ANY_THROW(PlayerStats::Set<int32_t>("Nope", 1));
    // The save loop from the first call still holds its coroutine key, so the second loop is
    // refused. That refusal is the third error expected below.
    PlayerStats::Initialize(PlayerData::Stats());  // a second start runs no second save loop
    CobaltLog::CobLog::IsDebugModeOn = false;
    const auto errors = log.Texts(LogSeverity::Error);
    // Ends the test when the count is wrong, because the checks below index the list. Their order
    // follows the three calls above.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "[PlayerStats] : CurrencyAmount does NOT exist in DefaultPlayerStats.");
    EXPECT_EQ(errors[1], "[PlayerStats] : Nope does NOT exist in DefaultPlayerStats.");
    EXPECT_NE(errors[2].find("Coroutine ALREADY exists! Key: "), std::string::npos) << errors[2];
    EXPECT_NE(errors[2].find("SavePlayerStatsCoroutine"), std::string::npos) << errors[2];
}

TEST_F(PlayerStatsTest, AValueEditedOutsideTheGameIsLoggedAndReadAsItsDefault) {
    PlayerStats::Initialize(PlayerData::Stats());
    PlayerData::Instance().SetCurrencyAmount(40);
    PlayerStats::SaveDirtyStats();
    // The store is closed before the file is opened with plain SQLite, so the edit happens behind
    // its back and is met only on the next load.
    Shutdown();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((_dir / "prefs.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE prefs SET ivalue = 999999 WHERE key = 'CurrencyAmount'", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    Restart();
    // Created before Initialize, because the edited value is discovered and logged while the table
    // is being loaded.
    Engine::LogCapture log;
    PlayerStats::Initialize(PlayerData::Stats());
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), 0);
    // Looks for the key in any of the error texts, so the test does not depend on the exact
    // wording or on how many errors are logged.
    bool named = false;
    for (const auto& text : log.Texts(LogSeverity::Error))
        named = named || text.find("CurrencyAmount") != std::string::npos;
    EXPECT_TRUE(named) << "the error names the edited key";
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 1);
}

TEST_F(PlayerStatsTest, ListStatFromABareArrayIsStoredAsAListRecord) {
    auto list = std::make_shared<ListStat<int>>("[1, 2]");
    // The bare array is brought into the record form as soon as the stat is made, so the default
    // and later saves have the same shape.
    EXPECT_EQ(list->Current, "{\"_list\":[1,2]}");
    auto table = std::make_shared<StatTable>(StatTable{{"Unlocked", list}});
    PlayerStats::Initialize(table);
    list->List().Add(3);
    EXPECT_TRUE(list->IsDirty());
    PlayerStats::SaveDirtyStats();
    EXPECT_EQ(Preferences::Instance().GetString("Unlocked"), "{\"_list\":[1,2,3]}");
    Restart();
    // Declared with an empty default, so the three items can only have come from the store.
    auto reloaded = std::make_shared<ListStat<int>>("");
    PlayerStats::Initialize(std::make_shared<StatTable>(StatTable{{"Unlocked", reloaded}}));
    EXPECT_EQ(reloaded->List().Count(), 3u);
}

TEST_F(PlayerStatsTest, LoadValueFromPreferencesReadsEachKindAsTheStoreWroteIt) {
    auto table = std::make_shared<StatTable>(StatTable{
        {"Gems", std::make_shared<IntStat>(0, 100, 42)},
        {"Speed", std::make_shared<FloatStat>(0.0f, 10.0f, 2.5f)},
        {"Name", std::make_shared<StringStat>("Ayla")},
        {"Sound", std::make_shared<BoolStat>(true)},
        {"Score", std::make_shared<LongStat>(0, INT64_MAX, 5'000'000'000LL)},
        {"Since", std::make_shared<DateStat>(DateTime{1234})},
    });
    PlayerStats::Initialize(table);
    // Makes sure that everything is in the file before the restart discards the table.
    PlayerStats::SaveDirtyStats();
    Restart();  // read from the file, before any Initialize of the new process
    EXPECT_EQ(PlayerStats::LoadValueFromPreferences<int32_t>("Gems"), 42);
    EXPECT_FLOAT_EQ(PlayerStats::LoadValueFromPreferences<float>("Speed"), 2.5f);
    EXPECT_EQ(PlayerStats::LoadValueFromPreferences<std::string>("Name"), "Ayla");
    EXPECT_TRUE(PlayerStats::LoadValueFromPreferences<bool>("Sound"));
    EXPECT_EQ(PlayerStats::LoadValueFromPreferences<int64_t>("Score"), 5'000'000'000LL);

    // A missing entry reads as the type's zero.
    EXPECT_EQ(PlayerStats::LoadValueFromPreferences<int32_t>("Missing"), 0);
    EXPECT_EQ(PlayerStats::LoadValueFromPreferences<float>("Missing"), 0.0f);
    EXPECT_EQ(PlayerStats::LoadValueFromPreferences<std::string>("Missing"), "");
    EXPECT_FALSE(PlayerStats::LoadValueFromPreferences<bool>("Missing"));
    EXPECT_EQ(PlayerStats::LoadValueFromPreferences<int64_t>("Missing"), 0);

    // Other types, and an Int32 read that would cut the stored value, are invalid casts.
    EXPECT_THROW((void)PlayerStats::LoadValueFromPreferences<DateTime>("Since"), StatTypeError);
    EXPECT_THROW((void)PlayerStats::LoadValueFromPreferences<double>("Speed"), StatTypeError);
    // 5,000,000,000 is above the 32-bit maximum of 2,147,483,647. The read throws instead of
    // returning a truncated number.
    EXPECT_THROW((void)PlayerStats::LoadValueFromPreferences<int32_t>("Score"), StatTypeError);

    // An edited value fails its check: logged, and read as if missing.
    Preferences::Instance().SetInt64("Gems", 99);
    Engine::LogCapture log;
    // The value 99 lies within the declared range of 0 to 100, so it is not a bound that rejects
    // it. It was put in through the store directly and not through a save of the stats, and the
    // read falls back to 0.
    EXPECT_EQ(PlayerStats::LoadValueFromPreferences<int32_t>("Gems"), 0);
    EXPECT_EQ(log.Count(LogSeverity::Error), 1u);
}

TEST_F(PlayerStatsTest, ListAndDictionaryStatsAreReadLiveThroughGet) {
    auto list = std::make_shared<ListStat<int>>("[1]");
    auto dict = std::make_shared<DictStat<std::string, int>>("");
    PlayerStats::Initialize(std::make_shared<StatTable>(StatTable{{"Unlocked", list}, {"Kills", dict}}));
    // Gets the first timed save out of the way, so the dirty marks checked below come from this
    // test's own changes.
    _runtime->Frame(Dt);  // the first save

    ObservableList<int>& unlocked = PlayerStats::Get<ObservableList<int>>("Unlocked");
    EXPECT_EQ(&unlocked, &list->List()) << "the stat's own list, not a copy";
    // Works on the reference returned by Get. The stat notices the change itself: it becomes dirty
    // and its text is rebuilt at once, before any save.
    unlocked.Add(2);
    EXPECT_TRUE(list->IsDirty());
    EXPECT_EQ(list->Current, "{\"_list\":[1,2]}");

    PlayerStats::Get<ObservableDict<std::string, int>>("Kills").Set("orc", 3);
    EXPECT_TRUE(dict->IsDirty());
    PlayerStats::SaveDirtyStats();
    // A dictionary is stored as two parallel lists, so the key at one position belongs to the
    // value at the same position.
    EXPECT_EQ(Preferences::Instance().GetString("Kills"), "{\"_keys\":[\"orc\"],\"_values\":[3]}");

    // Set takes the items of another list; the same items change nothing.
    ObservableList<int> replacement;
    replacement.Assign({7, 8});
    // The items are copied into the stat's existing list, so the reference obtained earlier stays
    // valid and shows 7 and 8.
    EXPECT_TRUE(PlayerStats::Set<ObservableList<int>>("Unlocked", replacement));
    EXPECT_EQ(unlocked.Items(), (std::vector<int>{7, 8}));
    EXPECT_TRUE(list->IsDirty());
    PlayerStats::SaveDirtyStats();
    // Equality is judged by the items, and after the save above the stat stays clean when they
    // match.
    EXPECT_FALSE(PlayerStats::Set<ObservableList<int>>("Unlocked", replacement));
    EXPECT_FALSE(list->IsDirty());

    CobaltLog::CobLog::IsDebugModeOn = true;
    Engine::LogCapture log;
    // The element type has to match exactly; a list of 32-bit integers is not handed out as a list
    // of 64-bit ones.
    EXPECT_THROW((void)PlayerStats::Get<ObservableList<int64_t>>("Unlocked"), StatTypeError);
    EXPECT_THROW((void)PlayerStats::Get<std::string>("Unlocked"), StatTypeError) << "the text is not its value type";
    CobaltLog::CobLog::IsDebugModeOn = false;
    EXPECT_EQ(log.Count(LogSeverity::Error), 2u);
}

TEST_F(PlayerStatsTest, ObjectStatIsReadWrittenAndPersistedAsItsModel) {
    auto stat = std::make_shared<ObjectStat<Profile>>();
    PlayerStats::Initialize(std::make_shared<StatTable>(StatTable{{"Profile", stat}}));
    EXPECT_EQ(Preferences::Instance().GetString("Profile"), "{\"name\":\"\",\"level\":1}") << "the default is written";

    std::shared_ptr<IObservableModel> model = PlayerStats::Get<IObservableModel>("Profile");
    // Compares pointers, so it proves that both calls give the same object and not merely equal
    // contents.
    EXPECT_EQ(model, stat->ObjectModel()) << "the live model";
    auto chosen = std::make_shared<Profile>();
    chosen->name = "Ayla";
    EXPECT_TRUE(PlayerStats::Set<IObservableModel>("Profile", chosen));
    // Setting the object that is already held counts as no change, so the result is false.
    EXPECT_FALSE(PlayerStats::Set<IObservableModel>("Profile", chosen)) << "the object it already holds";
    // Changed through the model after it was handed to the stat. The stat follows it, so the save
    // below writes level 4 without another Set.
    chosen->SetLevel(4);
    PlayerStats::SaveDirtyStats();

    Restart();
    auto reloaded = std::make_shared<ObjectStat<Profile>>();
    PlayerStats::Initialize(std::make_shared<StatTable>(StatTable{{"Profile", reloaded}}));
    EXPECT_EQ(reloaded->ObjectModel()->name, "Ayla");
    EXPECT_EQ(reloaded->ObjectModel()->level, 4);
    // Loading must not mark the stat dirty, or a start would write the same value back at the next
    // save.
    EXPECT_FALSE(reloaded->IsDirty()) << "a loaded value is not a change";
}

TEST_F(PlayerStatsTest, EveryOperationOnTheTableFailsBeforeInitialize) {
    // Only the store and the runtime exist at this point. Operations that need the table report
    // its absence by throwing, so a forgotten Initialize does not pass as an empty save.
    EXPECT_THROW(PlayerStats::SaveDirtyStats(), std::logic_error);
    EXPECT_THROW(PlayerStats::OnAppQuit(), std::logic_error);
    EXPECT_THROW(PlayerStats::OnPauseStateChanged(true), std::logic_error);
    EXPECT_NO_THROW(PlayerStats::OnPauseStateChanged(false)) << "a resume saves nothing";
    EXPECT_THROW(PlayerStats::PopulateFromPreferences("Gems"), std::logic_error);
    EXPECT_THROW(PlayerStats::SaveToPreferences("Gems", typeid(int32_t)), std::logic_error);
    EXPECT_THROW((void)PlayerStats::Get<int32_t>("Gems"), std::logic_error);
    // The message is checked too, because out_of_range is itself a logic_error and the type alone
    // would not tell a missing table from a missing key.
    try {
        PlayerStats::SaveDirtyStats();
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("call PlayerStats::Initialize"), std::string::npos) << e.what();
    }
    PlayerStats::Initialize(std::make_shared<StatTable>(StatTable{{"Gems", std::make_shared<IntStat>(0, 10)}}));
    // With a table in place an unknown key gives the narrower exception type.
    EXPECT_THROW(PlayerStats::PopulateFromPreferences("Nope"), std::out_of_range) << "a key the table does not hold";
}

TEST_F(PlayerStatsTest, TheTableGoesWithItsRuntime) {
    PlayerStats::Initialize(std::make_shared<StatTable>(StatTable{{"Gems", std::make_shared<IntStat>(0, 10)}}));
    ASSERT_TRUE(PlayerStats::Set<int32_t>("Gems", 4));
    PlayerStats::SaveDirtyStats();
    // The table belonged to the old runtime and is gone, but the value 4 was saved, so a direct
    // read from the preferences still finds it.
    Restart();  // a new runtime on the same store starts without a table
    EXPECT_FALSE(PlayerStats::HasStat("Gems"));
    EXPECT_EQ(PlayerStats::Table(), nullptr);
    EXPECT_THROW((void)PlayerStats::Get<int32_t>("Gems"), std::logic_error);
    EXPECT_EQ(PlayerStats::LoadValueFromPreferences<int32_t>("Gems"), 4) << "the store still holds the value";

    // Only the runtime is destroyed; the store stays open, which is why the direct read at the end
    // still returns 4.
    _runtime.reset();  // none alive: as before Initialize
    EXPECT_FALSE(PlayerStats::HasStat("Gems"));
    EXPECT_EQ(PlayerStats::Table(), nullptr);
    EXPECT_THROW(PlayerStats::SaveDirtyStats(), std::logic_error);
    EXPECT_THROW((void)TempStats::Get<int32_t>("Gems"), std::logic_error);
    EXPECT_EQ(PlayerStats::LoadValueFromPreferences<int32_t>("Gems"), 4);
}

// Needs a runtime to own the table but opens no store. Bounds apply as usual: 5 is clamped to 2,
// and Set returns true because the value changed.
TEST(TempStats, ReadsAndWritesWithoutPersistence) {
    Engine::Runtime runtime;  // the table belongs to it
    TempStats::Initialize(std::make_shared<StatTable>(StatTable{{"Speed", std::make_shared<FloatStat>(0.0f, 2.0f)}}));
    EXPECT_TRUE(TempStats::Set<float>("Speed", 5.0f));
    EXPECT_FLOAT_EQ(TempStats::Get<float>("Speed"), 2.0f);
    EXPECT_FLOAT_EQ(TempStats::GetMax<float>("Speed"), 2.0f);
}
