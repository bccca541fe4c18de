// The level loop as the game runs it, headless: the game's scene, the bootstrap, the level flow
// and the result panel, played by the autoplay player through the input layer and the
// interface's event system.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/device/AnalyticsSdk.h"
#include "engine/ui/Text.h"
#include "game/autoplay/AutoplayPlayer.h"
#include "game/play/levels/LevelBehaviour.h"
#include "game/play/levels/PlayerData.h"
#include "game/loop/GameController.h"
#include "game/loop/GameSession.h"
#include "game/loop/InGameController.h"
#include "game/screens/results/GameOverPanel.h"
#include "sdk/facebook/CobFacebookController.h"
#include "sdk/navigation/Nav.h"
#include "sdk/navigation/PanelManager.h"
#include "tests/game/loop/SessionFixture.h"

using namespace Game::Scripts;
using namespace Game::Scripts::Controllers;
using Game::Scripts::Helpers::AutoplayPlayer;
using Game::Scripts::Views::GameOverPanel;

namespace {
// Runs sessions through the full cycle of level, result panel and next level, and checks what is
// left behind: player level, coins, analytics reports and the moments at which events fire. The
// fixture's Play starts a session on the test's folder, steps it to the end and returns a Run with
// the observations. Sessions on the same folder share the saved progress, so a second Play acts as
// a relaunch. The analytics and Facebook state is static and outlives a session, so it has to be
// reset wherever a count must start from zero.
constexpr float Dt = 1.0f / 60.0f;

class LevelFlowTest : public GameTests::SessionFixture {
protected:
    LevelFlowTest() : SessionFixture("parry-flow") {}
    void SetUp() override { SessionFixture::SetUp(); }

    // What one run showed: the levels started (level number and name), the scores the result
    // panels showed, and the first-level reports that reached the analytics SDK.
    struct Run {
        std::vector<std::pair<int, std::string>> Started;
        std::vector<int> Scores;
        SessionResults Results;
        int CoinsAtStart = -1;
        int FirstLevelReports = 0;  // read before the session's runtime, which holds them, goes
        bool FirstLevelCompleted = false;  // read while the run's runtime (and its stats table) lives
    };

    // Plays `levels` level results with the autoplay player at `accuracy`.
    Run Play(int levels, float accuracy, uint64_t seed) {
        Run run;
        GameSession session({_dir, seed, levels});
        session.PlayWithAutoplay(accuracy);
        session.OnProgress = [&](const std::string& line) {
            // "level 3 (Frost) started: 3 stage(s)"
            int number = 0;
            char name[32] = {};
            if (line.find(") started:") != std::string::npos &&
                std::sscanf(line.c_str(), "level %d (%31[^)])", &number, name) == 2)
                run.Started.emplace_back(number, name);
        };
        std::string error;
        EXPECT_TRUE(session.Start(error)) << error;
        if (!error.empty()) return run;
        CobaltFacebook::CobFacebookController::Initialize();
        run.CoinsAtStart = Models::PlayerData::Instance().CurrencyAmount();
        const void* seenParams = nullptr;
        for (int frame = 0; frame < 60 * 60 * 12 && !session.Done(); ++frame) {
            session.Frame(Dt);
            Engine::AnalyticsSdk::Poll();
            // The score as the panel shows it when it opens, before anyone presses.
            auto* panels = CobaltNavigation::Nav::Panel();
            auto* result = panels ? dynamic_cast<GameOverPanel*>(panels->ActivePanelView()) : nullptr;
            if (result && result->CurrentParams() && result->CurrentParams().get() != seenParams) {
                seenParams = result->CurrentParams().get();
                run.Scores.push_back(std::stoi(result->ScoreText()->GetText()));
            }
        }
        EXPECT_TRUE(session.Done()) << "a level got stuck";
        run.Results = session.Results();
        run.FirstLevelReports = FirstLevelReports();
        run.FirstLevelCompleted = Models::PlayerData::Instance().FirstLevelCompleted();
        return run;
    }
    static int FirstLevelReports() {
        int count = 0;
        for (const auto& event : Engine::AnalyticsSdk::Events())
            if (event.Name == CobaltFacebook::CobFacebookController::FirstLevelCompletedEvent) ++count;
        return count;
    }
};

}  // namespace

TEST_F(LevelFlowTest, TenWonLevelsPayTheScoresShownAndTheNextRunStartsFromThatBalance) {
    const Run first = Play(10, 1.0f, 21);
    EXPECT_EQ(first.Results.Levels, 10);
    EXPECT_EQ(first.Results.Won, 10);
    EXPECT_EQ(first.Results.PlayerLevel, 11);
    ASSERT_EQ(first.Scores.size(), 10u);
    int sum = 0;
    for (int score : first.Scores) {
        EXPECT_GE(score, InGameController::MinScore);
        EXPECT_LT(score, InGameController::MaxScore);
        sum += score;
    }
    EXPECT_EQ(first.Results.Coins, sum) << "the coins are exactly what the result panels showed";
    ASSERT_EQ(first.Started.size(), 10u);
    // The list's order (its repetition after the last name is InGameController::LevelIndex's).
    const char* list[] = {"Meadow", "Dunes",  "Frost",   "Dusk",  "Autumn", "Canyon",
                          "Night",  "Steppe", "Glacier", "Ember", "Jade",   "Ashen"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(first.Started[i].first, i + 1);
        EXPECT_EQ(first.Started[i].second, list[i]);
    }
    EXPECT_EQ(first.FirstLevelReports, 1) << "the first level's report, once";

    // A new launch on the same store.
    const Run second = Play(1, 1.0f, 22);
    EXPECT_EQ(second.CoinsAtStart, sum);
    ASSERT_EQ(second.Started.size(), 1u);
    EXPECT_EQ(second.Started[0], std::make_pair(11, std::string("Jade")));
    ASSERT_EQ(second.Scores.size(), 1u);
    EXPECT_EQ(second.Results.Coins, sum + second.Scores[0]);
    EXPECT_EQ(second.FirstLevelReports, 0) << "never again after a restart";
}

TEST_F(LevelFlowTest, WithAccuracyZeroEveryLevelIsLostAndLevelOneIsReplayed) {
    const Run run = Play(3, 0.0f, 5);
    EXPECT_EQ(run.Results.Lost, 3);
    EXPECT_EQ(run.Results.PlayerLevel, 1);
    ASSERT_EQ(run.Started.size(), 3u);
    for (const auto& started : run.Started) EXPECT_EQ(started, std::make_pair(1, std::string("Meadow")));
    int sum = 0;
    for (int score : run.Scores) sum += score;
    EXPECT_EQ(run.Results.Coins, sum) << "a lost level still pays its score";
    EXPECT_TRUE(run.FirstLevelCompleted);
    EXPECT_EQ(run.FirstLevelReports, 1) << "the first level to end, even a lost one, is reported";
}

// The result panel opens a second (game time) after the level completes, whatever the outcome;
// the game ends only when the panel completes, after its button was pressed.
TEST_F(LevelFlowTest, TheResultPanelOpensASecondAfterCompletionAndOnlyItsCompletionEndsTheGame) {
    for (const float accuracy : {1.0f, 0.0f}) {
        SCOPED_TRACE(accuracy);
        std::filesystem::remove_all(_dir);
        GameSession session({_dir, 3, 1});
        session.PlayWithAutoplay(accuracy);
        std::optional<double> completedAt, openedAt, endedAt;
        std::optional<bool> endedWith;
        auto completed = LevelBehaviour::Completed.Subscribe([&](bool) { completedAt = Engine::Time::GameTime(); });
        auto ended = InGameController::GameEnded.Subscribe([&](bool success) {
            endedAt = Engine::Time::GameTime();
            endedWith = success;
        });
        std::string error;
        ASSERT_TRUE(session.Start(error)) << error;
        AutoplayPlayer* player = AutoplayPlayer::Of(session.KeptObject());
        ASSERT_NE(player, nullptr);
        player->MinResultLook = player->MaxResultLook = 3.0f;  // a long look at the panel
        Engine::Subscription opening = CobaltNavigation::Nav::Panel()->Opening.Subscribe([&](const std::string& type) {
            if (type == Models::GameContentTypes::GameOverPanel) openedAt = Engine::Time::GameTime();
        });
        for (int frame = 0; frame < 60 * 120 && !session.Done(); ++frame) {
            session.Frame(Dt);
            if (completedAt && !openedAt) {
                EXPECT_FALSE(endedAt);
            }
        }
        ASSERT_TRUE(completedAt && openedAt && endedAt);
        // One second, and the panel change's one fixed step.
        EXPECT_NEAR(*openedAt - *completedAt, InGameController::ResultDelay, 0.05);
        EXPECT_GT(*endedAt - *openedAt, 3.0) << "not before the press and the reward";
        EXPECT_EQ(*endedWith, accuracy > 0.5f);
        EXPECT_EQ(player->ButtonPresses(), 1);
        EXPECT_GE(session.LastScore(), InGameController::MinScore);
        EXPECT_LT(session.LastScore(), InGameController::MaxScore);
    }
}

TEST_F(LevelFlowTest, SettingIsInitializedToItsValueRaisesNothing) {
    GameSession session({_dir, 3, 1});
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    GameController* controller = GameController::Instance();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->IsInitialized()) << "no SDK controller in this scene: started at once";
    EXPECT_FALSE(controller->WaitedForSdk());
    std::vector<bool> raised;
    // Subscribed when the controller is already initialized, so the list holds only changes made
    // from here on.
    auto watch = GameController::Initialized.Subscribe([&](bool value) { raised.push_back(value); });
    controller->SetIsInitialized(true);
    EXPECT_TRUE(raised.empty());
    int ran = 0;
    controller->DoAfterInitialized([&] { ++ran; });
    EXPECT_EQ(ran, 1) << "runs at once when initialized";
    controller->SetIsInitialized(false);
    // While the flag is false the callback is kept, so ran stays at 1 until the next change to
    // true.
    controller->DoAfterInitialized([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    controller->SetIsInitialized(true);
    controller->SetIsInitialized(false);
    controller->SetIsInitialized(true);
    // The first change to true runs the kept callback and drops it; the second finds nothing left
    // to run.
    EXPECT_EQ(ran, 2) << "once, when it became initialized";
    // Four real changes. The earlier call that set true on true is missing from the list because
    // it changed nothing.
    EXPECT_EQ(raised, (std::vector<bool>{false, true, false, true}));
}
