// How the duels and the result panel sound and feel, in whole headless levels: which sounds play
// in what order (through the audio service's recording sink), the hit-stops, the camera shake,
// the parry flash and the vibrations the player's setting allows.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/device/Haptics.h"
#include "engine/ui/Image.h"
#include "game/loop/CameraRig.h"
#include "game/loop/GameSession.h"
#include "game/loop/HitFeedback.h"
#include "game/play/combat/WeaponBehaviour.h"
#include "game/play/levels/PlayerData.h"
#include "game/screens/hud/ParryFlash.h"
#include "game/screens/results/GameOverPanel.h"
#include "game/screens/results/MovingCoinAnimator.h"
#include "tests/game/loop/SessionFixture.h"

using namespace Game::Scripts;
using Controllers::CameraRig;
using Controllers::GameSession;
using Controllers::HitFeedback;

namespace {
// What one level showed and played, seen from outside the game.
struct Watch {
    std::vector<std::string> Sounds;  // copies: the names go with the session's sounds
    int Clashes = 0;
    int Cuts = 0;
    int FlashFrames = 0;  // frames drawn with the parry flash showing
    float MostShake = 0.0f;  // the camera's largest distance from the place it follows
    size_t Coins = 0;  // coin images of the result panel
    bool FlashShowsAtTheEnd = true;
    float ShakeAtTheEnd = 1.0f;
    double StoppedGameTime = 0.0;  // real time less game time at the end (the scale stays 1)
};

class FeelTest : public GameTests::SessionFixture {
protected:
    FeelTest() : SessionFixture("parry-feel") {}

    Watch Play(float accuracy, float dt, bool vibration, const std::string& name) {
        Watch watch;
        GameSession session({_dir / name, 3, 1});
        session.PlayWithAutoplay(accuracy);
        std::string error;
        EXPECT_TRUE(session.Start(error)) << error;
        Models::PlayerData::Instance().SetVibration(vibration);
        Engine::Audio::StartRecording();
        Engine::GameObject& view = Engine::GameObject::Create("View");
        view.KeepAcrossSceneChanges();
        CameraRig& rig = view.AddComponent<CameraRig>(session);
        Engine::Subscription clash =
            Behaviours::WeaponBehaviour::Clashed.Subscribe([&](Engine::Vector3) { ++watch.Clashes; });
        Engine::Subscription cut =
            Behaviours::WeaponBehaviour::EnemyCut.Subscribe([&](Behaviours::EnemyBehaviour*) { ++watch.Cuts; });
        Views::ParryFlash* flash = session.GetRuntime().GetScene().FindFirst<Views::ParryFlash>();
        EXPECT_NE(flash, nullptr);
        for (int frame = 0; frame < static_cast<int>(120 / dt) && !session.Done(); ++frame) {
            session.Frame(dt);
            if (flash && flash->FlashImage()->IsActiveAndEnabled()) ++watch.FlashFrames;
            watch.MostShake =
                std::max(watch.MostShake, glm::distance(view.GetTransform().Position(), rig.FollowedPosition()));
            for (auto* panel : session.GetRuntime().GetScene().FindAll<Views::GameOverPanel>(true))
                if (panel->MovingCoin()) watch.Coins = panel->MovingCoin()->Coins().size();
        }
        EXPECT_TRUE(session.Done()) << "the level got stuck";
        watch.Sounds.assign(Engine::Audio::Recorded().begin(), Engine::Audio::Recorded().end());
        watch.FlashShowsAtTheEnd = flash && flash->FlashImage()->IsActiveAndEnabled();
        watch.ShakeAtTheEnd = glm::distance(view.GetTransform().Position(), rig.FollowedPosition());
        watch.StoppedGameTime = Engine::Time::RealTime() - Engine::Time::GameTime();
        EXPECT_EQ(Engine::Haptics::Requests(), vibration ? static_cast<uint64_t>(watch.Clashes + watch.Cuts) : 0u)
            << "one vibration per clash and per kill, only while the setting allows it";
        return watch;
    }
};

size_t CountOf(const std::vector<std::string>& sounds, std::string_view name) {
    return static_cast<size_t>(std::count(sounds.begin(), sounds.end(), name));
}
// The sounds of `sounds` in the order given by `names`, the others left out.
std::vector<std::string> Only(const std::vector<std::string>& sounds, std::vector<std::string_view> names) {
    std::vector<std::string> kept;
    for (const std::string& sound : sounds)
        if (std::find(names.begin(), names.end(), sound) != names.end()) kept.push_back(sound);
    return kept;
}
}  // namespace

TEST_F(FeelTest, AWonLevelSoundsEveryDuelAndThePanelAndShakesFlashesAndVibrates) {
    const Watch watch = Play(1.0f, 1.0f / 60.0f, true, "won");
    ASSERT_GE(watch.Cuts, 2);
    EXPECT_EQ(watch.Clashes, watch.Cuts);
    // Each duel: the parry's swing, the clash on the enemy's sword, the counter-attack's swing,
    // the cut; each dead enemy's body then lands.
    std::vector<std::string> duels;
    for (int i = 0; i < watch.Cuts; ++i) duels.insert(duels.end(), {"Swipe", "Clash", "Swipe", "Cut"});
    EXPECT_EQ(Only(watch.Sounds, {"Swipe", "Clash", "Cut"}), duels);
    EXPECT_EQ(CountOf(watch.Sounds, "BodyFall"), static_cast<size_t>(watch.Cuts));
    // The result panel: the victory, the press of its button, the count-down's ticks (a few a
    // second, not one a frame) and one sound per coin that lands, after the duels.
    const auto victory = std::find(watch.Sounds.begin(), watch.Sounds.end(), "Victory");
    ASSERT_NE(victory, watch.Sounds.end());
    EXPECT_EQ(CountOf(watch.Sounds, "Victory"), 1u);
    EXPECT_EQ(CountOf(watch.Sounds, "Defeat"), 0u);
    const std::vector<std::string> panel(victory, watch.Sounds.end());
    EXPECT_EQ(CountOf(panel, "Cut") + CountOf(panel, "Clash"), 0u);
    EXPECT_EQ(CountOf(panel, "Button"), 1u);
    EXPECT_GE(CountOf(panel, "CounterTick"), 8u);
    EXPECT_LE(CountOf(panel, "CounterTick"), 16u) << "at most one tick per 70 ms of the 1 s count-down";
    ASSERT_GT(watch.Coins, 0u);
    EXPECT_EQ(CountOf(panel, "Coin"), watch.Coins);

    EXPECT_GE(watch.FlashFrames, watch.Clashes) << "the parry flash shows after every clash";
    EXPECT_LE(watch.FlashFrames, watch.Clashes * 10) << "and fades within a few frames";
    EXPECT_FALSE(watch.FlashShowsAtTheEnd);
    EXPECT_GT(watch.MostShake, 0.02f) << "the camera shook";
    EXPECT_EQ(watch.ShakeAtTheEnd, 0.0f) << "and settled";
    // Every clash and every kill stopped the game for its moment (time scale 1 throughout).
    const double stopped =
        (watch.Clashes * HitFeedback::ClashKick.StopSeconds + watch.Cuts * HitFeedback::KillKick.StopSeconds) *
        (1.0 - HitFeedback::StopTimeScale);
    EXPECT_NEAR(watch.StoppedGameTime, stopped, 1e-4);
}

TEST_F(FeelTest, ALostDuelSoundsTheWrongSwingTheCutAndTheDefeatWithoutAStop) {
    const Watch watch = Play(0.0f, 1.0f / 60.0f, true, "lost");
    EXPECT_EQ(watch.Clashes + watch.Cuts, 0);
    EXPECT_EQ(Only(watch.Sounds, {"Swipe", "Clash", "Cut", "Victory", "Defeat"}),
              (std::vector<std::string>{"Swipe", "Cut", "Defeat"}));
    EXPECT_EQ(CountOf(watch.Sounds, "BodyFall"), 1u) << "the player's body";
    EXPECT_EQ(watch.FlashFrames, 0);
    EXPECT_EQ(watch.MostShake, 0.0f);
    EXPECT_NEAR(watch.StoppedGameTime, 0.0, 1e-6);
}

// The hit-stops run in game time from the fixed step that asked for them: the same duels, the
// same sounds and the same game time lost at any frame rate. Without the setting, no vibration.
TEST_F(FeelTest, TheSameAtEveryFrameRateAndSilentMotorWithoutTheVibrationSetting) {
    const Watch reference = Play(1.0f, 1.0f / 60.0f, false, "ref");
    for (int fps : {30, 144}) {
        SCOPED_TRACE("fps " + std::to_string(fps));
        const Watch watch = Play(1.0f, 1.0f / static_cast<float>(fps), false, "fps" + std::to_string(fps));
        EXPECT_EQ(watch.Cuts, reference.Cuts);
        EXPECT_EQ(Only(watch.Sounds, {"Swipe", "Clash", "Cut", "BodyFall", "Victory"}),
                  Only(reference.Sounds, {"Swipe", "Clash", "Cut", "BodyFall", "Victory"}));
        EXPECT_NEAR(watch.StoppedGameTime, reference.StoppedGameTime, 1e-4);
    }
}
