// The fighters' clips against their colliders: at every distance where duelling fighters stop,
// for every direction and every sword, a right parry meets the swing, a counter-attack in any
// direction cuts the enemy, and the swing of a won duel reaches the player; at frame rates from
// 20 to 144 fps, since the swords move on the fixed step and sweep between steps.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "engine/anim/AnimationSystem.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/clock/GlobalClock.h"
#include "engine/core/Runtime.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/play/combat/AnimatorBehaviour.h"
#include "game/play/combat/CombatController.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/play/combat/RagdollBehaviour.h"
#include "game/play/combat/WeaponBehaviour.h"
#include "game/play/levels/GameComponents.h"
#include "game/play/input/InputController.h"
#include "sdk/routines/CoroutineController.h"

using namespace Game::Scripts;
using namespace Game::Scripts::Behaviours;

namespace {
// Distance between the fighters' roots, direction, enemy sword, frames per second.
using Setup = std::tuple<float, CombatDirection, const char*, int>;

class SwordGeometryTest : public ::testing::TestWithParam<Setup> {
protected:
    void SetUp() override {
        runtime.AddSystem(animation);
        PrepareGameTypes();
        const auto [distance, direction, sword, fps] = GetParam();
        controller = &Engine::GameObject::Create("Combat").AddComponent<CombatController>();
        player = Engine::Instantiate("Characters/Player")->GetComponent<PlayerBehaviour>();
        Engine::GameObject* enemyObject = Engine::Instantiate("Characters/Enemy");
        enemy = enemyObject->GetComponent<EnemyBehaviour>();
        Engine::GameObject* blade = Engine::Instantiate(std::string("Characters/Swords/") + sword);
        blade->GetTransform().SetParent(enemyObject->GetTransform().Find("HandR"), false);
        enemy->GetComponent<RagdollBehaviour>()->SetWeapon(blade->GetComponent<Engine::Rigidbody>());
        enemyObject->GetTransform().SetPositionAndRotation({0, 0, distance}, Engine::EulerDegrees({0, 180, 0}));
        player->Initialize(controller);
        enemy->Initialize(controller);
        enemy->SetTargetCharacter(player);
        player->SetTargetTransform(enemyObject);
        player->SetState(State::InCombat);
        enemy->SetState(State::InCombat);
        clashes = WeaponBehaviour::Clashed.Subscribe([this](Engine::Vector3) { ++clashCount; });
        cuts = WeaponBehaviour::EnemyCut.Subscribe([this](EnemyBehaviour*) { ++cutCount; });
        slain = PlayerBehaviour::Slain.Subscribe([this](PlayerBehaviour*) { ++slainCount; });
        missed = PlayerBehaviour::GuardEndedWithoutClash.Subscribe([this](PlayerBehaviour*) { ++missedCount; });
        RunFor(0.17f);  // settle into the idle pose
    }
    void TearDown() override {
        clashes.Reset();
        cuts.Reset();
        slain.Reset();
        missed.Reset();
    }
    bool RunUntil(const int& counter, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / dt) && counter == 0; ++i) runtime.Frame(dt);
        return counter > 0;
    }
    void RunFor(float seconds) { runtime.RunFrames(static_cast<int>(std::lround(seconds / dt)), dt); }

    const float dt = 1.0f / static_cast<float>(std::get<3>(GetParam()));
    Engine::Runtime runtime;
    Engine::PhysicsSystem physics{runtime};
    Engine::AnimationSystem animation;
    CombatController* controller = nullptr;
    PlayerBehaviour* player = nullptr;
    EnemyBehaviour* enemy = nullptr;
    int clashCount = 0, cutCount = 0, slainCount = 0, missedCount = 0;
    Engine::Subscription clashes, cuts, slain, missed;
};
}  // namespace

TEST_P(SwordGeometryTest, ARightParryMeetsTheSwing) {
    const CombatDirection direction = std::get<1>(GetParam());
    auto duel = controller->CreateCombatRequest(enemy, player);
    controller->Attack(duel, direction);
    RunFor(0.5f);  // the attack winds up in slow motion while the player reacts
    ASSERT_TRUE(controller->Parry(duel, direction));
    EXPECT_TRUE(RunUntil(clashCount, 1.5f));
    EXPECT_EQ(missedCount, 0) << "the swords touched: the clash did not wait for the end of the guard";
    EXPECT_EQ(cutCount, 0) << "the guard itself must not cut the enemy";
}

TEST_P(SwordGeometryTest, ACounterAttackInAnyDirectionCutsTheEnemy) {
    const CombatDirection direction = std::get<1>(GetParam());
    player->SelfWeapon()->ToggleCollider(true);
    player->SelfAnimatorBehaviour()->PlayHitAnimation(direction);
    EXPECT_TRUE(RunUntil(cutCount, 1.2f));
}

TEST_P(SwordGeometryTest, ARightParryMeetsASwingStartedFromARun) {
    // As in a stage: the enemy runs in, requests the duel itself as it comes in range and
    // attacks at once; the player answers after a reaction time (taken from the direction
    // parameter: the enemy picks its own direction here).
    const float reactionSeconds = (20.0f + 14.0f * static_cast<float>(std::get<1>(GetParam()))) / 60.0f;
    enemy->GetTransform().SetPosition(enemy->GetTransform().Position() + Engine::Vector3(0, 0, 0.3f));
    enemy->SetState(State::Moving);
    std::shared_ptr<Combat> duel;
    for (int i = 0; i < static_cast<int>(2.0f / dt) && !duel; ++i) {
        runtime.Frame(dt);
        duel = controller->ActiveCombat();
    }
    ASSERT_TRUE(duel && duel->AttackDeclared());
    RunFor(reactionSeconds);
    ASSERT_TRUE(controller->Parry(duel, duel->AttackDirection()));
    EXPECT_TRUE(RunUntil(clashCount, 1.5f));
    EXPECT_EQ(missedCount, 0) << "the swords touched: the clash did not wait for the end of the guard";
}

TEST_P(SwordGeometryTest, TheSwingOfALostDuelReachesThePlayer) {
    const CombatDirection direction = std::get<1>(GetParam());
    auto duel = controller->CreateCombatRequest(enemy, player);
    controller->Attack(duel, direction);
    RunFor(0.5f);
    const auto wrong = static_cast<CombatDirection>((static_cast<int>(direction) + 1) % CombatDirectionCount);
    ASSERT_FALSE(controller->Parry(duel, wrong));
    EXPECT_TRUE(RunUntil(slainCount, 1.5f));
}

INSTANTIATE_TEST_SUITE_P(
    AllStops, SwordGeometryTest,
    ::testing::Combine(::testing::Values(1.93f, 2.0f, 2.1f),
                       ::testing::Values(CombatDirection::Left, CombatDirection::Right, CombatDirection::Up),
                       ::testing::Values("Broadsword", "Longsword", "Sabre"), ::testing::Values(20, 60, 144)),
    [](const auto& info) {
        return "d" + std::to_string(static_cast<int>(std::get<0>(info.param) * 100)) + "_" +
               std::string(ToString(std::get<1>(info.param))) + "_" + std::get<2>(info.param) + "_" +
               std::to_string(std::get<3>(info.param)) + "fps";
    });

// A right parry whose swing cannot touch the guard (the enemy's blade has no collider): the end of
// the guard counts as the clash, the counter-attack follows and the player wins the duel, instead
// of waiting forever for a contact.
class SwordMissTest : public SwordGeometryTest {};

TEST_P(SwordMissTest, ARightParryWhoseSwingMissesStillEndsTheDuel) {
    const CombatDirection direction = std::get<1>(GetParam());
    auto duel = controller->CreateCombatRequest(enemy, player);
    controller->Attack(duel, direction);
    RunFor(0.5f);
    for (Engine::Collider* collider : enemy->GetGameObject().GetComponentsInChildren<Engine::Collider>())
        if (collider->GetGameObject().Name() == "Sword") collider->SetEnabled(false);
    ASSERT_TRUE(controller->Parry(duel, direction));
    controller->CounterAttack(duel);
    for (int i = 0; i < static_cast<int>(4.0f / dt) && !duel->CombatFinished(); ++i) runtime.Frame(dt);
    ASSERT_TRUE(duel->CombatFinished()) << "the duel waited for a clash that could not come";
    EXPECT_EQ(duel->Winner.Get(), player);
    EXPECT_EQ(missedCount, 1);
    EXPECT_EQ(clashCount, 1) << "the end of the guard counted as the one clash";
    EXPECT_FALSE(player->SelfAnimatorBehaviour()->PlayingParry());
}

INSTANTIATE_TEST_SUITE_P(OneStop, SwordMissTest,
                         ::testing::Values(Setup{2.0f, CombatDirection::Left, "Sabre", 30},
                                           Setup{2.0f, CombatDirection::Up, "Longsword", 144}));
