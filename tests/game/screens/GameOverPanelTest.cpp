// The result panel with its real layout: what it shows, the count-down, the reward at the first
// coin and the completion one second after the last.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/ScreenInfo.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/play/levels/PlayerData.h"
#include "game/screens/ScreenComponents.h"
#include "game/screens/results/GameOverPanel.h"
#include "game/screens/results/GameOverPanelParams.h"
#include "game/screens/results/KiloFormatter.h"
#include "game/screens/results/MovingCoinAnimator.h"
#include "tests/game/screens/GameUiFixture.h"

using Game::Scripts::Models::GameOverPanelParams;
using Game::Scripts::Models::PlayerData;
using Game::Scripts::Views::GameOverPanel;
using Game::Scripts::Views::MovingCoinAnimator;

namespace {

// Takes the result panel, built from its layout, from OpenPanel through a button press to the
// completion callback. A press starts the count-down of the label, then the coins fly; the first
// landing adds the score to PlayerData, and a delay after the last one the retry or next-level
// event is raised, followed by the completion. The fixture records the game time of these events,
// so tests can compare order and distance as well as occurrence. Two tests run MovingCoinAnimator
// without the panel, and the last one measures where the panel's coins land against the coin
// counter's icon.
class GameOverPanelTest : public GameUiTest::GameUiFixture {
protected:
    void SetUp() override {
        GameUiFixture::SetUp();
        panel = Build("UI/GameOverPanel").GetComponent<GameOverPanel>();
        ASSERT_NE(panel, nullptr);
        runtime->Frame(Dt);  // the coins hide themselves when they start
        retried = GameOverPanel::RetryButtonClicked.Subscribe([this] { retryAt = Engine::Time::GameTime(); });
        nexted = GameOverPanel::NextLevelButtonClicked.Subscribe([this] { nextAt = Engine::Time::GameTime(); });
    }
    // Hands the parameters back because the panel may write to them: a score of -1 is replaced
    // while opening, and the caller reads the drawn value from here.
    std::shared_ptr<GameOverPanelParams> Open(bool success, int score) {
        auto params = std::make_shared<GameOverPanelParams>(success, score, [this] {
            completedAt = Engine::Time::GameTime();
            ++completions;
        });
        panel->OpenPanel(params);
        return params;
    }
    [[nodiscard]] std::string Shown() const { return panel->ScoreText()->GetText(); }

    GameOverPanel* panel = nullptr;
    Engine::Subscription retried, nexted;
    // Empty means the event has not happened yet. RunUntil loops stop on completedAt, so a test
    // that opens the panel again has to reset it first.
    std::optional<double> retryAt, nextAt, completedAt;
    int completions = 0;
};

}  // namespace

TEST_F(GameOverPanelTest, ALostLevelCountsDownRewardsAtTheFirstCoinAndCompletesASecondAfterTheLast) {
    // A start other than 0 shows that the score is added and not assigned: 40 + 150 = 190.
    PlayerData::Instance().SetCurrencyAmount(40);
    Open(false, 150);
    ASSERT_TRUE(panel->GetGameObject().ActiveSelf());
    EXPECT_FALSE(panel->VictoryContainer()->ActiveSelf());
    EXPECT_TRUE(panel->DefeatContainer()->ActiveSelf());
    EXPECT_EQ(Shown(), "150");
    EXPECT_TRUE(panel->ClaimButton()->Interactable());
    EXPECT_TRUE(panel->RetryButton()->Interactable());

    // Slow motion left over from the level: the count-down runs in real time all the same.
    Engine::Time::SetTimeScale(0.5f);
    panel->RetryButton()->Press();
    EXPECT_FALSE(panel->RetryButton()->Interactable());
    EXPECT_TRUE(panel->ClaimButton()->Interactable()) << "only the pressed button is disabled";
    // OutCubic from 150 over 1 s of real time: about 2 left at 0.75 s, 0 at the end (in game
    // time at half speed it would still show about 50).
    Run(0.75f);
    // 150 x (1 - 0.75)^3 is about 2.3; the range leaves room for rounding and for a frame of
    // offset.
    EXPECT_GE(std::stoi(Shown()), 1);
    EXPECT_LE(std::stoi(Shown()), 5);
    Run(0.25f + Dt);
    EXPECT_EQ(Shown(), "0");
    // Back to full speed, so that a frame again advances game time by Dt, which the tolerance on
    // the completion delay below relies on.
    Engine::Time::SetTimeScale(1.0f);

    // The coins: the first lands after its stagger, burst, pause and flight.
    MovingCoinAnimator* coins = panel->MovingCoin();
    const size_t count = coins->Coins().size();
    // With a single coin the first landing would also be the last, and the reward could not be
    // seen while another coin still flies.
    ASSERT_GE(count, 2u);
    // Stops in the very frame the amount changes, so the checks below see the state at the first
    // landing.
    RunUntil([] { return PlayerData::Instance().CurrencyAmount() != 40; });
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), 190) << "the score, once, at the first coin";
    EXPECT_FALSE(coins->Coins()[0]->ActiveSelf()) << "the first coin has landed";
    EXPECT_TRUE(coins->Coins()[count - 1]->ActiveSelf()) << "the last is still flying";
    EXPECT_FALSE(completedAt);

    // One second after the last coin lands, the retry event and then the completion.
    RunUntil([&] { return !coins->Coins()[count - 1]->ActiveSelf(); });
    const double lastLandedAt = Engine::Time::GameTime();
    RunUntil([&] { return completedAt.has_value(); });
    ASSERT_TRUE(completedAt && retryAt);
    // The landing and the end of the delay are each noticed on a frame boundary, hence two frames
    // of tolerance.
    EXPECT_NEAR(*completedAt - lastLandedAt, GameOverPanel::CompletionDelay, 2 * Dt);
    // Exact equality of doubles holds here because both callbacks read the same frame's game time.
    EXPECT_EQ(*retryAt, *completedAt) << "the event is raised in the same step, before the completion";
    EXPECT_FALSE(nextAt) << "a lost level raises the retry event whichever button is pressed";
    // Two more seconds would bring out a second completion or a second reward.
    Run(2.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), 190);
}

TEST_F(GameOverPanelTest, AWonLevelShowsVictoryAndRaisesNextLevel) {
    Open(true, 12345);
    EXPECT_TRUE(panel->VictoryContainer()->ActiveSelf());
    EXPECT_FALSE(panel->DefeatContainer()->ActiveSelf());
    EXPECT_EQ(Shown(), "12.3K");
    panel->ClaimButton()->Press();
    RunUntil([&] { return completedAt.has_value(); });
    EXPECT_TRUE(nextAt);
    EXPECT_FALSE(retryAt);
    // The label is shortened to 12.3K but the reward is the full score. The total equals it
    // because the fixture's fresh store starts without coins.
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), 12345);
}

TEST_F(GameOverPanelTest, AScoreOfMinusOneIsDrawnAsAMultipleOfTenAndThatValueIsRewarded) {
    // The score is drawn anew at each opening, so several rounds are tried. Coins add up from
    // round to round, which is why the amount is read again before each one.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const int before = PlayerData::Instance().CurrencyAmount();
        // Left set from the round before, this would end RunUntil before its first frame, with the
        // reward not yet paid.
        completedAt.reset();
        auto params = Open(true, -1);
        EXPECT_GE(params->Score, 1000);
        EXPECT_LE(params->Score, 1990);
        EXPECT_EQ(params->Score % 10, 0);
        EXPECT_EQ(panel->CurrentParams()->Score, params->Score) << "written into the parameters";
        EXPECT_EQ(Shown(), Game::Scripts::Helpers::KiloFormatter::KiloFormat(params->Score));
        panel->ClaimButton()->Press();
        RunUntil([&] { return completedAt.has_value(); });
        EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), before + params->Score);
    }
}

TEST_F(GameOverPanelTest, ParametersOfAnotherClassLeaveThePanelClosed) {
    // The name matches the panel, but the object is of the base class: the type of the parameters
    // decides, not their name.
    panel->OpenPanel(std::make_shared<CobaltNavigation::Models::PanelParams>("GameOverPanel"));
    EXPECT_FALSE(panel->GetGameObject().ActiveSelf());
    EXPECT_EQ(panel->CurrentParams(), nullptr);
}

TEST(MovingCoinAnimatorTest, OneCoinLandsAsFirstAndLastInThatOrderAfterItsWholeFlight) {
    Engine::Runtime runtime;
    // Declared after the runtime it is built on, so it is destroyed before it.
    Engine::TweenSystem tweens(runtime);
    Engine::GameObject& object = Engine::GameObject::Create("Coins");
    Engine::GameObject& coin = Engine::GameObject::Create("Coin");
    coin.GetTransform().SetParent(&object.GetTransform());
    Engine::GameObject& target = Engine::GameObject::Create("Target");
    target.GetTransform().SetPosition({500.0f, 900.0f, 0.0f});
    auto& coins = object.AddComponent<MovingCoinAnimator>();
    coins.SetCoins({Engine::Ref<Engine::GameObject>(&coin)});
    std::vector<std::pair<std::string, double>> journal;
    // The same coin triggers both callbacks; the journal keeps their order as well as their times.
    coins.Move([&] { journal.emplace_back("first", Engine::Time::GameTime()); },
               [&] { journal.emplace_back("last", Engine::Time::GameTime()); });
    EXPECT_TRUE(coin.ActiveSelf());
    // 180 frames are 3 s of game time.
    runtime.RunFrames(180, 1.0f / 60.0f);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].first, "first");
    EXPECT_EQ(journal[1].first, "last");
    // The stagger counts even for a lone coin, so its flight time is the sum of all four parts.
    const float whole = MovingCoinAnimator::BurstStagger + MovingCoinAnimator::BurstSeconds +
                        MovingCoinAnimator::FlightDelay + MovingCoinAnimator::FlightSeconds;
    EXPECT_NEAR(journal[0].second, whole, 2.0 / 60.0);
    EXPECT_FLOAT_EQ(coins.GetDuration(), 1.0f);
    EXPECT_FALSE(coin.ActiveSelf());
}

TEST(MovingCoinAnimatorTest, WithoutCoinsNothingEverLands) {
    Engine::Runtime runtime;
    Engine::TweenSystem tweens(runtime);
    Engine::GameObject& object = Engine::GameObject::Create("Coins");
    auto& coins = object.AddComponent<MovingCoinAnimator>();
    int landed = 0;
    coins.Move([&] { ++landed; }, [&] { ++landed; });
    // Five seconds pass without either callback: landings are reported by coins, so an empty list
    // reports neither a first nor a last one.
    runtime.RunFrames(300, 1.0f / 60.0f);
    EXPECT_EQ(landed, 0);
}

TEST_F(GameOverPanelTest, TheCoinsLandOnTheCoinCounterOnA9To16AndA9To21Screen) {
    Game::Scripts::RegisterScreenComponents();
    // Built after the panel, as in the game's scene: the counter draws over it.
    Engine::GameObject& counter = Build("UI/CurrencyElement");
    Engine::Transform* iconTransform = counter.GetTransform().Find("CoinContainer/Coin");
    ASSERT_NE(iconTransform, nullptr);
    auto* icon = iconTransform->Owner().GetComponent<Engine::UI::RectTransform>();
    ASSERT_NE(icon, nullptr);
    MovingCoinAnimator* coins = panel->MovingCoin();
    const struct {
        const char* Name;
        int Width, Height;
    } screens[] = {{"9:16", 1080, 1920}, {"9:21", 720, 1680}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.Name);
        Engine::ScreenInfo::SetResolution(screen.Width, screen.Height, false);
        // The icon's rectangle is read below and depends on the layout, so a frame has to pass at
        // the new resolution first.
        runtime->Frame(Dt);  // laid out for this screen
        completedAt.reset();
        Open(true, 100);
        const Engine::UI::Rect iconRect = icon->ScreenRect();
        const Engine::Vector2 iconCentre = iconRect.Center();
        panel->ClaimButton()->Press();
        // Each coin's centre in the frame it lands (it vanishes there, where its flight ended).
        std::vector<std::optional<Engine::Vector2>> landed(coins->Coins().size());
        std::vector<bool> flying(landed.size(), true);
        // RunUntil calls this before each frame, so it also works as a per-frame probe. The coins
        // are looked at before completedAt is returned, so the final call still records them.
        RunUntil([&] {
            for (size_t i = 0; i < landed.size(); ++i) {
                Engine::GameObject& coin = *coins->Coins()[i];
                // Clearing flying[i] keeps the position from the first call that finds the coin
                // inactive; later calls leave it alone.
                if (flying[i] && !coin.ActiveSelf()) {
                    flying[i] = false;
                    landed[i] = Engine::Vector2(coin.GetTransform().Position());
                }
            }
            return completedAt.has_value();
        });
        ASSERT_TRUE(completedAt);
        for (size_t i = 0; i < landed.size(); ++i) {
            ASSERT_TRUE(landed[i]) << "coin " << i;
            EXPECT_NEAR(landed[i]->x, iconCentre.x, 1.0f) << "coin " << i;
            EXPECT_NEAR(landed[i]->y, iconCentre.y, 1.0f) << "coin " << i;
        }
        // Screen y grows upwards here: on the 1920 high screen the icon's centre must lie above
        // 1440, on the 1680 high one above 1260.
        EXPECT_GT(iconCentre.y, static_cast<float>(screen.Height) * 0.75f) << "the counter is at the top";
    }
}
