// The fighters' clips against their colliders: at every distance where duelling fighters stop,
// for every direction and every sword, a right parry meets the swing, a counter-attack in any
// direction cuts the enemy, and the swing of a won duel reaches the player.

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "engine/anim/AnimationSystem.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/clock/GlobalClock.h"
#include "engine/core/Runtime.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/combat/AnimatorBehaviour.h"
#include "game/combat/CombatController.h"
#include "game/combat/EnemyBehaviour.h"
#include "game/combat/PlayerBehaviour.h"
#include "game/combat/RagdollBehaviour.h"
#include "game/combat/WeaponBehaviour.h"
#include "game/flow/GameComponents.h"
#include "game/input/InputController.h"
#include "sdk/routines/CoroutineController.h"

using namespace Game::Scripts;
using namespace Game::Scripts::Behaviours;

namespace {
constexpr float Dt = 1.0f / 60.0f;

// Distance between the fighters' roots, direction, enemy sword.
using Setup = std::tuple<float, CombatDirection, const char*>;

// Puts a player and an enemy holding the sword under test face to face, both in combat, and counts
// what the colliders report through the class-level events. The tests then drive the controller or
// the animator and wait for a counter to leave zero.
class SwordGeometryTest : public ::testing::TestWithParam<Setup> {
protected:
    // The game types are prepared before the first template is instantiated. Both fighters get the
    // controller before they are given each other as target, and they enter combat only once the
    // targets are set.
    void SetUp() override {
        runtime.AddSystem(animation);
        PrepareGameTypes();
        const auto [distance, direction, sword] = GetParam();
        controller = &Engine::GameObject::Create("Combat").AddComponent<CombatController>();
        player = Engine::Instantiate("Characters/Player")->GetComponent<PlayerBehaviour>();
        Engine::GameObject* enemyObject = Engine::Instantiate("Characters/Enemy");
        enemy = enemyObject->GetComponent<EnemyBehaviour>();
        Engine::GameObject* blade = Engine::Instantiate(std::string("Characters/Swords/") + sword);
        blade->GetTransform().SetParent(enemyObject->GetTransform().Find("HandR"), false);
        // The sword is instantiated apart from the enemy, so its rigid body is handed to the
        // ragdoll here.
        enemy->GetComponent<RagdollBehaviour>()->_weapon = Engine::Ref<Engine::Rigidbody>(blade->GetComponent<Engine::Rigidbody>());
        // The distance runs along z from the origin, and the half turn about y points the enemy
        // back down that axis.
        enemyObject->GetTransform().SetPositionAndRotation({0, 0, distance}, Engine::EulerDegrees({0, 180, 0}));
        player->Initialize(controller);
        enemy->Initialize(controller);
        enemy->SetTargetCharacter(player);
        player->SetTargetTransform(enemyObject);
        player->SetState(State::InCombat);
        enemy->SetState(State::InCombat);
        // The handlers capture this fixture, so TearDown has to remove them before it is
        // destroyed.
        clashes = WeaponBehaviour::Clashed.Subscribe([this](Engine::Vector3) { ++clashCount; });
        cuts = WeaponBehaviour::EnemyCut.Subscribe([this](EnemyBehaviour*) { ++cutCount; });
        slain = PlayerBehaviour::Slain.Subscribe([this](PlayerBehaviour*) { ++slainCount; });
        runtime.RunFrames(10);  // settle into the idle pose
    }
    void TearDown() override {
        WeaponBehaviour::Clashed.Unsubscribe(clashes);
        WeaponBehaviour::EnemyCut.Unsubscribe(cuts);
        PlayerBehaviour::Slain.Unsubscribe(slain);
        Controllers::InputController::ClearSubscribers();
        CobaltCoroutine::CoroutineController::Reset();
        Engine::Clock::ResetGlobalClocks();
    }
    // The counter is taken by reference because the event handlers raise it inside Frame; a copy
    // would stay at zero. An event counted earlier in the test ends the wait at once with true. A
    // limit of 1.5 seconds allows about 90 frames.
    bool RunUntil(const int& counter, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / Dt) && counter == 0; ++i) runtime.Frame(Dt);
        return counter > 0;
    }

    // Declared before the systems so that it is destroyed after them: physics is built on it and
    // animation is added to it in SetUp.
    Engine::Runtime runtime;
    Engine::PhysicsSystem physics{runtime};
    Engine::AnimationSystem animation;
    // Borrowed pointers to components of scene objects; the fixture never deletes them.
    CombatController* controller = nullptr;
    PlayerBehaviour* player = nullptr;
    EnemyBehaviour* enemy = nullptr;
    int clashCount = 0, cutCount = 0, slainCount = 0;
    Engine::SubscriptionId clashes = 0, cuts = 0, slain = 0;
};
}  // namespace

TEST_P(SwordGeometryTest, ARightParryMeetsTheSwing) {
    const CombatDirection direction = std::get<1>(GetParam());
    auto duel = controller->CreateCombatRequest(enemy, player);
    controller->Attack(duel, direction);
    runtime.RunFrames(30);  // the attack winds up in slow motion while the player reacts
    // The player parries with the very direction of the attack, which is what makes the answer
    // right.
    ASSERT_TRUE(controller->Parry(duel, direction));
    EXPECT_TRUE(RunUntil(clashCount, 1.5f));
    EXPECT_EQ(cutCount, 0) << "the guard itself must not cut the enemy";
}

TEST_P(SwordGeometryTest, ACounterAttackInAnyDirectionCutsTheEnemy) {
    const CombatDirection direction = std::get<1>(GetParam());
    // No duel is requested here: the collider is switched on and the animation played by hand, so
    // a cut depends on the clip and the colliders rather than on the duel's timing.
    player->SelfWeapon()->ToggleCollider(true);
    player->SelfAnimatorBehaviour()->PlayHitAnimation(direction);
    EXPECT_TRUE(RunUntil(cutCount, 1.2f));
}

TEST_P(SwordGeometryTest, ARightParryMeetsASwingStartedFromARun) {
    // As in a stage: the enemy runs in, requests the duel itself as it comes in range and
    // attacks at once; the player answers after a reaction time (taken from the direction
    // parameter: the enemy picks its own direction here).
    const int reactionFrames = 20 + 14 * static_cast<int>(std::get<1>(GetParam()));
    // Steps the enemy 0.3 further from the player, for example from 2.0 to 2.3, so that it has to
    // run before it is in range.
    enemy->GetTransform().SetPosition(enemy->GetTransform().Position() + Engine::Vector3(0, 0, 0.3f));
    enemy->SetState(State::Moving);
    std::shared_ptr<Combat> duel;
    // Stops on the first frame with an active duel, so the reaction time below is counted from its
    // start; the limit is 120 frames, or 2 seconds.
    for (int i = 0; i < 120 && !duel; ++i) {
        runtime.Frame(Dt);
        duel = controller->ActiveCombat();
    }
    ASSERT_TRUE(duel && duel->AttackDeclared());
    // The wait grows by 14 frames with each step of the direction's value: 20 for value 0, 34 for
    // value 1.
    runtime.RunFrames(reactionFrames);
    ASSERT_TRUE(controller->Parry(duel, duel->AttackDirection()));
    EXPECT_TRUE(RunUntil(clashCount, 1.5f));
}

TEST_P(SwordGeometryTest, TheSwingOfALostDuelReachesThePlayer) {
    const CombatDirection direction = std::get<1>(GetParam());
    auto duel = controller->CreateCombatRequest(enemy, player);
    controller->Attack(duel, direction);
    runtime.RunFrames(30);
    // The next direction in the enumeration, with the last one wrapping round to value 0, so it
    // differs from the attack's.
    const auto wrong = static_cast<CombatDirection>((static_cast<int>(direction) + 1) % CombatDirectionCount);
    ASSERT_FALSE(controller->Parry(duel, wrong));
    EXPECT_TRUE(RunUntil(slainCount, 1.5f));
}

// Three distances, three directions and three swords make 27 setups, and each test above runs once
// for each.
INSTANTIATE_TEST_SUITE_P(AllStops, SwordGeometryTest,
                         ::testing::Combine(::testing::Values(1.93f, 2.0f, 2.1f),
                                            ::testing::Values(CombatDirection::Left, CombatDirection::Right, CombatDirection::Up),
                                            ::testing::Values("Broadsword", "Longsword", "Sabre")),
                         [](const auto& info) {
                             // GoogleTest allows no dot in a test name, so the distance is written
                             // in hundredths: 2.0 becomes d200. The names must also differ from
                             // one another, hence all three parameters in them.
                             return "d" + std::to_string(static_cast<int>(std::get<0>(info.param) * 100)) + "_" +
                                    std::string(ToString(std::get<1>(info.param))) + "_" + std::get<2>(info.param);
                         });
