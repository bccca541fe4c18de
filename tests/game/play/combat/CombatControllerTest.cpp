// Duels on bare fighters (no animation, no physics): the queue, the end sequence's order, the
// parry outcomes and the fighters' movement rules.

#include "game/play/combat/CombatController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/clock/GlobalClock.h"
#include "engine/clock/TimelineComponent.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/play/input/InputController.h"
#include "tests/game/play/combat/DuelFixture.h"

using namespace Game::Scripts::Behaviours;
using Engine::Vector3;

namespace {
// Checks the duel rules with fighters that have no animation or physics, so outcomes come from the
// controller's calls and timers rather than from contacts. Some tests run frames and let enemies
// walk up to the player, which fills the duel queue. Others call CreateCombatRequest, Attack and
// Parry directly and read the result at once. The fixture's controller and player are shared
// within a test, and slow motion is read back from the root clock and each enemy's timeline. The
// swipe test needs none of this, because SwipeDirection depends only on its two points.
constexpr float Dt = 1.0f / 60.0f;

class CombatControllerTest : public GameTests::DuelFixture {
protected:
    // 1.5 is the parry window in seconds; the frame counts in the tests below depend on it.
    void SetUp() override { StartDuel(1.5f); }

    // Handlers of different events append to this one list, so a single comparison proves their
    // order relative to each other.
    std::vector<std::string> journal;
    Engine::Runtime runtime;
};
}  // namespace

TEST_F(CombatControllerTest, TwoEnemiesArrivingInOneFrameQueueAndTheEndSequenceRunsInOrder) {
    EnemyBehaviour& first = MakeEnemy("First", {0, 0, 2});
    EnemyBehaviour& second = MakeEnemy("Second", {1, 0, 1.5f});
    runtime.Frame(Dt);  // the fighters start: they walk from the next fixed step on
    first.SetState(State::Moving);
    second.SetState(State::Moving);

    // Outlives the handler below, whose per-duel subscriptions would otherwise end when it
    // returns.
    std::vector<Engine::Subscription> late;
    auto newCombat = controller->NewCombatStarted.Subscribe([&](std::shared_ptr<Combat> combat) {
        journal.push_back(std::string("new:") + combat->Attacker()->Name());
        // A late subscriber: for a queued duel the attack is already declared when it runs.
        late.push_back(combat->CombatStarted.Subscribe([&](std::shared_ptr<Combat> started) {
            journal.push_back(std::string("started(late):declared=") + (started->AttackDeclared() ? "yes" : "no"));
        }));
    });
    auto controllerEnd = controller->CombatEnd.Subscribe([&](std::shared_ptr<Combat> combat) {
        journal.push_back(std::string("controller-end:") + combat->Attacker()->Name() +
                          ":head=" + controller->Queue().front()->Attacker()->Name());
    });
    auto playerEnd = player->CombatEnded.Subscribe([&](bool won) {
        journal.push_back(std::string("player-end:won=") + (won ? "yes" : "no") +
                          ":active=" + controller->ActiveCombat()->Attacker()->Name());
    });

    runtime.Frame(Dt);
    ASSERT_EQ(controller->Queue().size(), 2u);
    auto duel1 = controller->Queue()[0];
    auto duel2 = controller->Queue()[1];
    // Only the head of the queue runs. The second duel waits, although its enemy already counts as
    // in combat.
    EXPECT_FALSE(duel1->WaitingForStart());
    EXPECT_TRUE(duel1->AttackDeclared());
    EXPECT_TRUE(duel2->WaitingForStart());
    EXPECT_EQ(first.GetState(), State::InCombat);
    EXPECT_EQ(second.GetState(), State::InCombat);
    EXPECT_EQ(player->ActiveCombat(), duel1);
    EXPECT_FLOAT_EQ(Engine::Clock::RootClock().LocalTimeScale(), controller->SlowMoTimescale());
    EXPECT_FLOAT_EQ(first.Timeline()->LocalTimeScale(), controller->SlowMoTimescaleForTarget());

    // Drops the entries from the duels' arrival, leaving only the end sequence to compare.
    journal.clear();
    // 1.5 s at 60 frames per second is about 90 frames; the two extra cover the cast's truncation.
    // The second duel's own window is still open afterwards.
    runtime.RunFrames(static_cast<int>(1.5f / Dt) + 2, Dt);  // the first window expires
    EXPECT_EQ(duel1->Winner.Get(), &first);
    EXPECT_FALSE(duel2->WaitingForStart());
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "controller-end:First:head=First",  // the controller's handler runs before the queue moves
                           "new:Second",  // the next duel starts inside the end sequence
                           "started(late):declared=yes",
                           "player-end:won=no:active=Second",  // later handlers of the ended duel see it already
                       }));
    EXPECT_FLOAT_EQ(first.Timeline()->LocalTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(second.Timeline()->LocalTimeScale(), controller->SlowMoTimescaleForTarget());
}

TEST_F(CombatControllerTest, ParryOutcomesAndLoser) {
    EnemyBehaviour& enemy = MakeEnemy("Enemy", {0, 0, 2});
    auto right = controller->CreateCombatRequest(&enemy, player);
    controller->Attack(right, CombatDirection::Up);
    EXPECT_EQ(right->Loser(), &enemy) << "undecided: the attacker";
    EXPECT_TRUE(controller->Parry(right, CombatDirection::Up));
    EXPECT_FLOAT_EQ(Engine::Clock::RootClock().LocalTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(enemy.Timeline()->LocalTimeScale(), 1.0f);
    // 120 frames are 2 s, longer than the 1.5 s window, so a window still running after the
    // correct parry would have finished the duel.
    runtime.RunFrames(120, Dt);
    EXPECT_FALSE(right->CombatFinished()) << "the window can no longer expire; the counter-attack decides";
    right->CounterAttack();
    EXPECT_EQ(right->Winner.Get(), player);
    EXPECT_EQ(right->Loser(), &enemy);

    auto wrong = controller->CreateCombatRequest(&enemy, player);
    controller->Attack(wrong, CombatDirection::Left);
    int ends = 0;
    // Counted without running a frame, so the end must be raised inside Parry itself, and just
    // once.
    auto counted = wrong->CombatEnd.Subscribe([&](std::shared_ptr<Combat>) { ++ends; });
    EXPECT_FALSE(controller->Parry(wrong, CombatDirection::Right));
    EXPECT_EQ(ends, 1) << "a wrong parry ends the duel at once";
    EXPECT_EQ(wrong->Winner.Get(), &enemy);
    EXPECT_EQ(wrong->Loser(), player);
    EXPECT_TRUE(controller->Queue().empty());
}

TEST_F(CombatControllerTest, OnlyAnEnemyAttackSlowsTheClocks) {
    EnemyBehaviour& enemy = MakeEnemy("Enemy", {0, 0, 2});
    // The roles are swapped: the player attacks and the enemy defends.
    auto reversed = controller->CreateCombatRequest(player, &enemy);
    controller->Attack(reversed, CombatDirection::Left);
    EXPECT_FLOAT_EQ(Engine::Clock::RootClock().LocalTimeScale(), 1.0f);
}

TEST(PlayerSwipe, DirectionsAndThreshold) {
    struct Case {
        Vector3 Delta;
        std::optional<CombatDirection> Expected;
    };
    // Equal axes count as vertical, and the sign of y is ignored. The threshold of 10 is inclusive
    // and applies per axis: (9, 9) is about 12.7 long yet gives no direction.
    const std::vector<Case> cases = {
        {{12, -30, 0}, CombatDirection::Up},  {{30, 30, 0}, CombatDirection::Up}, {{-30, 5, 0}, CombatDirection::Right},
        {{30, -5, 0}, CombatDirection::Left}, {{0, -40, 0}, CombatDirection::Up}, {{9, 9, 0}, std::nullopt},
        {{10, 0, 0}, CombatDirection::Left},  {{-9.9f, 9.9f, 0}, std::nullopt},
    };
    // A start away from the origin catches use of absolute positions: (30, -5) ends at (130, 195),
    // which would read as Up instead of Left.
    const Vector3 from(100, 200, 0);
    for (const Case& c : cases)
        EXPECT_EQ(PlayerBehaviour::SwipeDirection(from, from + c.Delta), c.Expected) << c.Delta.x << "," << c.Delta.y;
}

TEST_F(CombatControllerTest, AWaitingEnemySlowsWhileThePlayerDuelsAndRecoversAtOnce) {
    EnemyBehaviour& enemy = MakeEnemy("Enemy", {0, 0, 30});
    enemy.SetState(State::Moving);
    runtime.Frame(Dt);  // starts the components
    // Only the state is set; no duel exists, so the slowdown must follow from the player's state
    // alone.
    player->SetState(State::InCombat);
    float speed = enemy.MovementSpeed();
    for (int i = 0; i < 200; ++i) {
        runtime.Frame(Dt);
        // Above 1 the speed loses a sixtieth of itself per frame, for example 3.0 to 2.95; at or
        // below 1 it holds. Using the last measured speed keeps rounding errors from adding up.
        const float expected = speed > 1.0f ? speed - speed * Dt : speed;
        ASSERT_NEAR(enemy.MovementSpeed(), expected, 1e-4f) << "frame " << i;
        speed = enemy.MovementSpeed();
    }
    EXPECT_LE(enemy.MovementSpeed(), 1.0f);
    // The last slowing step starts just above 1, so it cannot land below 1 - 1/60, about 0.983;
    // the factor 1.01 leaves room for rounding.
    EXPECT_GT(enemy.MovementSpeed(), 1.0f - 1.0f * Dt * 1.01f);
    player->SetState(State::Idle);
    runtime.Frame(Dt);
    EXPECT_FLOAT_EQ(enemy.MovementSpeed(), enemy.ConfiguredSpeed());
}
