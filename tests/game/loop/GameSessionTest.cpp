// The session's level loop against stored player values: the level choice for any stored
// number, the level raise at the top of the range, and the first-level flag.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "engine/prefs/Preferences.h"
#include "game/autoplay/AutoplayPlayer.h"
#include "game/loop/GameSession.h"
#include "game/loop/InGameController.h"
#include "game/play/levels/PlayerData.h"
#include "sdk/stats/PlayerStats.h"
#include "sdk/stats/TamperGuard.h"
#include "tests/game/loop/SessionFixture.h"

using Game::Scripts::Controllers::GameSession;
using Game::Scripts::Controllers::InGameController;
using Game::Scripts::Controllers::SessionSettings;
using Game::Scripts::Models::PlayerData;
namespace TamperGuard = Plugins::SolStats::TamperGuard;

namespace {
constexpr int32_t IntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t IntMin = std::numeric_limits<int32_t>::min();

class GameSessionTest : public GameTests::SessionFixture {
protected:
    GameSessionTest() : SessionFixture("parry-session") {}

    // Writes `level` as the stored PlayerLevel, as the game itself stores it.
    void StorePlayerLevel(int64_t level) {
        Engine::Preferences& prefs = Engine::Preferences::Open(_dir / "prefs.db");
        TamperGuard::StoreInt(prefs, "PlayerLevel", level);
        ASSERT_TRUE(prefs.Save());
        Engine::Preferences::Close();
    }
    // Plays until the session is done (at most ten minutes of game time).
    static void Play(GameSession& session) {
        for (int frame = 0; frame < 60 * 600 && !session.Done(); ++frame) session.Frame(1.0f / 60.0f);
    }
};
}  // namespace

TEST_F(GameSessionTest, LevelIndexRepeatsTheListForAnyNumber) {
    struct Case {
        int64_t PlayerLevel;
        size_t Count;
        size_t Index;
    };
    const Case cases[] = {
        {1, 4, 0},      {4, 4, 3},
        {5, 4, 0},      {10, 4, 1},
        {0, 4, 3},      {-1, 4, 2},
        {-7, 4, 0},     {IntMax, 4, 2},
        {IntMin, 4, 3}, {int64_t{1} << 40, 4, 3},
        {IntMin, 1, 0}, {IntMax, 3, 0},
        {7, 3, 0},      {std::numeric_limits<int64_t>::min(), 4, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InGameController::LevelIndex(c.PlayerLevel, c.Count), c.Index) << c.PlayerLevel << " of " << c.Count;
}

TEST_F(GameSessionTest, StoredPlayerLevelsOutsideTheRangeStillLoadALevel) {
    struct Case {
        int64_t Stored;
        const char* Level;  // the list is Meadow, Dunes, Frost, Dusk, Autumn, Canyon, Night, ..., Jade, Ashen
    };
    const Case cases[] = {
        {0, "Ashen"}, {-7, "Autumn"}, {IntMin, "Dusk"}, {IntMax, "Night"}, {int64_t{1} << 40, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        std::filesystem::remove_all(_dir);
        StorePlayerLevel(c.Stored);
        GameSession session({_dir, 1, 1});
        std::string error;
        ASSERT_TRUE(session.Start(error)) << error;
        // The level is built once the screen is covered.
        for (int frame = 0; frame < 120 && !session.CurrentLevel(); ++frame) session.Frame(1.0f / 60.0f);
        ASSERT_NE(session.CurrentLevel(), nullptr);
        // Beyond 32 bits the value the store hands over is the store's business; any is fine.
        if (c.Level) {
            EXPECT_EQ(session.CurrentLevelName(), c.Level);
        }
    }
}

TEST_F(GameSessionTest, WinningAtTheTopOfTheRangeKeepsTheLevelThere) {
    StorePlayerLevel(IntMax);
    {
        GameSession session({_dir, 11, 1});
        session.PlayWithAutoplay(1.0f);
        std::string error;
        ASSERT_TRUE(session.Start(error)) << error;
        Play(session);
        ASSERT_TRUE(session.Done());
        EXPECT_EQ(session.Results().Won, 1);
        EXPECT_EQ(session.Results().PlayerLevel, IntMax);
    }
    Engine::Preferences prefs(_dir / "prefs.db");
    EXPECT_EQ(TamperGuard::LoadInt(prefs, "PlayerLevel"), IntMax);
}

TEST_F(GameSessionTest, TheFirstLevelThatEndsSetsFirstLevelCompletedEvenWhenLost) {
    {
        GameSession session({_dir, 5, 1});
        session.PlayWithAutoplay(0.0f);
        std::string error;
        ASSERT_TRUE(session.Start(error)) << error;
        EXPECT_FALSE(PlayerData::Instance().FirstLevelCompleted());
        Play(session);
        ASSERT_TRUE(session.Done());
        EXPECT_EQ(session.Results().Lost, 1);
        EXPECT_TRUE(PlayerData::Instance().FirstLevelCompleted());
        EXPECT_EQ(session.Results().PlayerLevel, 1) << "a lost level is played again";
    }
    Engine::Preferences prefs(_dir / "prefs.db");
    EXPECT_EQ(TamperGuard::LoadBool(prefs, "FirstLevelCompleted"), true) << "kept for the next launch";
}

TEST_F(GameSessionTest, ALevelEndIsRecordedBeforeEveryGameEndedHandlerWhateverItsSubscriptionOrder) {
    // Subscribed before the session and its bootstrap exist, so it runs first of all GameEnded's
    // handlers: the session must have counted the result and read the result panel's score by
    // then, as it must before the bootstrap's handler moves on to the next level.
    GameSession session({_dir, 3, 1});
    session.PlayWithAutoplay(1.0f);
    int levelsSeen = -1;
    int scoreSeen = -1;
    std::string reportedEnd;
    session.OnProgress = [&](const std::string& line) {
        if (line.find("result panel score") != std::string::npos) reportedEnd = line;
    };
    auto first = InGameController::GameEnded.Subscribe([&](bool) {
        levelsSeen = session.Results().Levels;
        scoreSeen = session.LastScore();
    });
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    Play(session);
    ASSERT_TRUE(session.Done());
    EXPECT_EQ(levelsSeen, 1) << "the session counted the level before the first GameEnded handler";
    EXPECT_GE(scoreSeen, InGameController::MinScore);
    EXPECT_LT(scoreSeen, InGameController::MaxScore);
    EXPECT_NE(reportedEnd.find("score " + std::to_string(scoreSeen) + ","), std::string::npos) << reportedEnd;
    EXPECT_EQ(session.Results().Levels, 1);
}

TEST_F(GameSessionTest, TheTimedStatsSaveWaitsFromALevelsOutcomeUntilItsEnd) {
    // The result panel pays the coins between the two: a timed save there would store them
    // without the level they were won with.
    GameSession session({_dir, 3, 1});
    session.PlayWithAutoplay(1.0f);
    bool heldAtEnd = false;
    int coinsAtEnd = -1;
    auto first = InGameController::GameEnded.Subscribe([&](bool) {
        heldAtEnd = Plugins::SolStats::PlayerStats::TimedSavesHeld();
        coinsAtEnd = PlayerData::Instance().CurrencyAmount();
    });
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    EXPECT_FALSE(Plugins::SolStats::PlayerStats::TimedSavesHeld()) << "nothing held before a level ends";
    Play(session);
    ASSERT_TRUE(session.Done());
    EXPECT_GT(coinsAtEnd, 0) << "the coins were paid before the level's end";
    EXPECT_TRUE(heldAtEnd);
    EXPECT_FALSE(Plugins::SolStats::PlayerStats::TimedSavesHeld()) << "the level's end lets the timed save run again";
}
