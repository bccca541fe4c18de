// Whole levels played headless through the real input, physics and animation paths.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/clock/GlobalClock.h"
#include "game/play/combat/CombatController.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/play/combat/WeaponBehaviour.h"
#include "game/play/levels/ConfettiBehaviour.h"
#include "game/loop/GameSession.h"
#include "game/play/levels/LevelBehaviour.h"
#include "game/play/levels/StageController.h"
#include "engine/core/Time.h"
#include "game/autoplay/AutoplayPlayer.h"
#include "tests/game/loop/SessionFixture.h"

using namespace Game::Scripts;
using namespace Game::Scripts::Behaviours;
using namespace Game::Scripts::Controllers;

namespace {
// Plays complete levels with a scripted player or none, and compares who won each duel with the
// blade contacts that happened on the way. A test builds an Observer first, then a GameSession,
// and Play starts the session, subscribes the Observer to each new level's CombatController and
// steps frames until the session is done. The class-wide events of weapons, players and confetti
// feed the same counters as the per-level duel events, so totals can be set against each other:
// cuts against wins, clashes against wins. Because those events are class-wide, one Observer and
// one session should be alive at a time.
constexpr float Dt = 1.0f / 60.0f;

// Watches a session: what happened in each duel, and how fighters died.
struct Observer {
    // The counters stand before the subscriptions, so the subscriptions are destroyed first and no
    // handler outlives the number it writes.
    int Clashes = 0;
    int Cuts = 0;
    int PlayerSlain = 0;
    int ConfettiLaunches = 0;
    int DuelsWonByPlayer = 0;
    int DuelsWonByEnemy = 0;
    int CounterAttacksWithoutClash = 0;
    int GuardsWithoutClash = 0;
    // Lasts for one duel: a clash sets it, the next NewCombatStarted clears it, and the end of a
    // duel reads it to tell whether the winning blow followed a contact.
    bool ClashInThisDuel = false;
    std::vector<float> RootScaleAtEnd;
    Engine::Subscription clash, cut, slain, confetti, guard;
    std::vector<Engine::Subscription> watching;  // of every level's controller, gone with it

    Observer() {
        // The handlers capture this, so an Observer has to stay where it was built; copying or
        // moving it would leave them writing to the old object.
        clash = WeaponBehaviour::Clashed.Subscribe([this](Engine::Vector3) {
            ++Clashes;
            ClashInThisDuel = true;
        });
        cut = WeaponBehaviour::EnemyCut.Subscribe([this](EnemyBehaviour*) { ++Cuts; });
        slain = PlayerBehaviour::Slain.Subscribe([this](PlayerBehaviour*) { ++PlayerSlain; });
        confetti = ConfettiBehaviour::LaunchBegin.Subscribe([this] { ++ConfettiLaunches; });
        guard = PlayerBehaviour::GuardEndedWithoutClash.Subscribe([this](PlayerBehaviour*) { ++GuardsWithoutClash; });
    }
    // Subscribed to the level's controller: runs after the controller's own end sequence.
    void Watch(CombatController& controller) {
        // Clearing the flag here keeps a clash in one duel from vouching for a counter-attack in
        // the next.
        watching.push_back(
            controller.NewCombatStarted.Subscribe([this](std::shared_ptr<Combat>) { ClashInThisDuel = false; }));
        watching.push_back(controller.CombatEnd.Subscribe([this](std::shared_ptr<Combat> combat) {
            RootScaleAtEnd.push_back(Engine::Clock::RootClock().LocalTimeScale());
            // The player is the defender in these duels, so a win for the defender is a win by
            // counter-attack. Any other winner is counted for the enemy.
            if (combat->Winner.Get() == combat->Defender()) {
                ++DuelsWonByPlayer;
                if (!ClashInThisDuel) ++CounterAttacksWithoutClash;
            } else {
                ++DuelsWonByEnemy;
            }
        }));
    }
};

class HeadlessPlayTest : public GameTests::SessionFixture {
protected:
    HeadlessPlayTest() : SessionFixture("parry-play") {}

    // Plays until `levels` results or `maxFrames`; watches every level's controller.
    void Play(GameSession& session, Observer& observer, int maxFrames, float dt = Dt) {
        // ASSERT in this void helper leaves only Play, not the calling test, which is why callers
        // assert session.Done() themselves afterwards.
        std::string error;
        ASSERT_TRUE(session.Start(error)) << error;
        // A reference, not an address: the next level's controller may take the old one's memory.
        Engine::Ref<Engine::Component> watched;
        for (int frame = 0; frame < maxFrames && !session.Done(); ++frame) {
            // Checked before each frame, so a level built during one frame is watched before the
            // next one runs. Until a first controller exists both sides of the comparison are null
            // and nothing is dereferenced.
            if (BladeLevelBehaviour* level = session.CurrentLevel();
                level && level->GetCombatController() != watched.Get()) {
                watched = Engine::Ref<Engine::Component>(level->GetCombatController());
                observer.Watch(*level->GetCombatController());
            }
            session.Frame(dt);
        }
        // The loser falls a moment after the result: keep the world running to see it.
        for (int frame = 0; frame < static_cast<int>(1.5f / dt); ++frame) session.Frame(dt);
    }
};
}  // namespace

TEST_F(HeadlessPlayTest, PerfectAutoplayWinsEveryDuelOfEveryLevelByRealContacts) {
    for (uint64_t seed : {11u, 12u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        GameSession session({_dir / std::to_string(seed), seed, 4});
        Observer observer;  // after the session: it listens in the session's runtime
        session.PlayWithAutoplay(1.0f);
        Play(session, observer, 60 * 60 * 8);
        ASSERT_TRUE(session.Done());
        EXPECT_EQ(session.Results().Won, 4);
        EXPECT_EQ(session.Results().Lost, 0);
        EXPECT_EQ(session.Results().PlayerLevel, 5);
        EXPECT_EQ(observer.DuelsWonByEnemy, 0);
        EXPECT_GT(observer.DuelsWonByPlayer, 8);
        EXPECT_EQ(observer.Cuts, observer.DuelsWonByPlayer)
            << "every enemy died from the player's sword touching its body";
        EXPECT_EQ(observer.CounterAttacksWithoutClash, 0) << "every counter-attack was released by a sword clash";
        EXPECT_EQ(observer.Clashes, observer.DuelsWonByPlayer);
        EXPECT_EQ(observer.ConfettiLaunches, 4);
        EXPECT_EQ(observer.PlayerSlain, 0);
        for (float scale : observer.RootScaleAtEnd) EXPECT_FLOAT_EQ(scale, 1.0f);
    }
}

TEST_F(HeadlessPlayTest, AlwaysWrongSwipesLoseTheFirstDuelAndTheSwingKillsThePlayer) {
    GameSession session({_dir, 5, 1});
    Observer observer;  // after the session: it listens in the session's runtime
    bool completedFalse = false;
    auto sub = LevelBehaviour::Completed.Subscribe([&](bool success) { completedFalse = completedFalse || !success; });
    session.PlayWithAutoplay(0.0f);
    Play(session, observer, 60 * 60);
    sub.Reset();
    ASSERT_TRUE(session.Done());
    EXPECT_EQ(session.Results().Lost, 1);
    EXPECT_TRUE(completedFalse);
    EXPECT_EQ(observer.DuelsWonByEnemy, 1);
    EXPECT_EQ(observer.DuelsWonByPlayer, 0);
    EXPECT_EQ(observer.PlayerSlain, 1) << "the enemy's swing reached the player's body";
    EXPECT_EQ(observer.ConfettiLaunches, 0);
    EXPECT_EQ(observer.Clashes, 0) << "a wrong parry never switches the player's sword on";
    ASSERT_NE(Game::Scripts::Helpers::AutoplayPlayer::Of(session.KeptObject()), nullptr);
    EXPECT_EQ(Game::Scripts::Helpers::AutoplayPlayer::Of(session.KeptObject())->SwipesSent(), 1);
}

TEST_F(HeadlessPlayTest, WithoutASwipeTheAttackerWinsWhenTheWindowExpires) {
    GameSession session({_dir, 9, 1});
    Observer observer;  // after the session: it listens in the session's runtime
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    // The level is built once the screen is covered.
    for (int frame = 0; frame < 120 && !session.CurrentLevel(); ++frame) session.Frame(Dt);
    BladeLevelBehaviour* level = session.CurrentLevel();
    ASSERT_NE(level, nullptr);
    observer.Watch(*level->GetCombatController());
    double attackAt = -1, endAt = -1;
    Engine::Subscription attackDeclared;  // on the duel that started last
    auto started = level->GetCombatController()->NewCombatStarted.Subscribe([&](std::shared_ptr<Combat> combat) {
        attackDeclared =
            combat->AttackDirectionSet.Subscribe([&](CombatDirection) { attackAt = Engine::Time::GameTime(); });
    });
    auto ended = level->GetCombatController()->CombatEnd.Subscribe(
        [&](std::shared_ptr<Combat>) { endAt = Engine::Time::GameTime(); });
    // Nobody plays: tap the first stage open through the input layer, then never swipe.
    for (int frame = 0; frame < 60 * 30 && endAt < 0.0; ++frame) {
        if (StageController* stage = level->ActiveStage(); stage && stage->IsWaitingForTap()) {
            Engine::Input::QueuePointerDown({500, 500});
            Engine::Input::QueuePointerUp({500, 500});
        }
        session.Frame(Dt);
    }
    ASSERT_GE(endAt, 0.0);
    for (int frame = 0; frame < 90; ++frame) session.Frame(Dt);
    EXPECT_EQ(observer.DuelsWonByEnemy, 1);
    ASSERT_GE(attackAt, 0.0);
    EXPECT_NEAR(endAt - attackAt, level ? 1.6 : 0.0, 2 * Dt) << "the duel ends when the parry window expires";
    ASSERT_EQ(observer.RootScaleAtEnd.size(), 1u);
    EXPECT_FLOAT_EQ(observer.RootScaleAtEnd[0], 1.0f) << "slow motion is lifted in the end sequence";
    EXPECT_EQ(observer.PlayerSlain, 1);
}

// Contacts decide the duels at any frame rate: physics and the animation that moves the swords
// advance on the fixed step, however long the frame.
TEST_F(HeadlessPlayTest, PerfectAutoplayWinsAndAlwaysWrongLosesAtEveryFrameRate) {
    for (int fps : {20, 30, 45, 60, 144}) {
        const float dt = 1.0f / static_cast<float>(fps);
        for (uint64_t seed : {1u, 2u}) {
            SCOPED_TRACE("fps " + std::to_string(fps) + ", seed " + std::to_string(seed));
            {
                GameSession session({_dir / ("win" + std::to_string(fps) + "-" + std::to_string(seed)), seed, 4});
                Observer observer;  // after the session: it listens in the session's runtime
                session.PlayWithAutoplay(1.0f);
                Play(session, observer, static_cast<int>(60 * 8 / dt), dt);
                ASSERT_TRUE(session.Done()) << "a level got stuck";
                EXPECT_EQ(session.Results().Won, 4);
                EXPECT_EQ(observer.DuelsWonByEnemy, 0);
                EXPECT_EQ(observer.Cuts, observer.DuelsWonByPlayer);
                EXPECT_EQ(observer.Clashes, observer.DuelsWonByPlayer);
                EXPECT_EQ(observer.GuardsWithoutClash, 0) << "every clash was a real contact of the two swords";
                EXPECT_EQ(observer.PlayerSlain, 0);
            }
            {
                GameSession session({_dir / ("lose" + std::to_string(fps) + "-" + std::to_string(seed)), seed, 2});
                Observer observer;  // after the session: it listens in the session's runtime
                session.PlayWithAutoplay(0.0f);
                Play(session, observer, static_cast<int>(60 * 4 / dt), dt);
                ASSERT_TRUE(session.Done()) << "a level got stuck";
                EXPECT_EQ(session.Results().Lost, 2);
                EXPECT_EQ(observer.DuelsWonByPlayer, 0);
                EXPECT_EQ(observer.PlayerSlain, 2) << "the enemy's swing reached the player's body";
            }
        }
    }
}
