/*
 * Kills an enemy built from the game's character template and checks, after three seconds' worth
 * of simulated frames at 60 fps, that the body lies low and the sword has left its hand. The
 * fixture adds the animation system and prepares the game types before any template is
 * instantiated. The test then arms the enemy, runs a few frames alive to record the standing head
 * height, disables the character with a push and compares positions.
 */
#include "game/play/combat/RagdollBehaviour.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/AnimationSystem.h"
#include "engine/assets/FieldBinder.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/clock/GlobalClock.h"
#include "engine/core/Runtime.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/levels/GameComponents.h"
#include "sdk/routines/CoroutineController.h"

using namespace Game::Scripts;
using namespace Game::Scripts::Behaviours;

namespace {
class RagdollTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime.AddSystem(animation);
        PrepareGameTypes();
    }
    Engine::Runtime runtime;
    Engine::PhysicsSystem physics{runtime};
    Engine::AnimationSystem animation;
};
}  // namespace

TEST_F(RagdollTest, AKilledFighterCollapsesOntoTheGroundAndItsSwordDrops) {
    // The box is 1 high and centred at y = -0.5, so its top face lies at y = 0 and the heights
    // checked below are heights above the ground.
    auto ground = nlohmann::json::parse(R"({"name": "Ground", "components": [
        {"type": "BoxCollider", "center": [0, -0.5, 0], "size": [40, 1, 40]}]})");
    Engine::InstantiateTemplate(ground, nullptr, "Ground");
    Engine::GameObject* enemy = Engine::Instantiate("Characters/Enemy");
    Engine::GameObject* sword = Engine::Instantiate("Characters/Swords/Broadsword");
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(sword, nullptr);
    sword->GetTransform().SetParent(enemy->GetTransform().Find("HandR"), false);
    auto* ragdoll = enemy->GetComponent<RagdollBehaviour>();
    ragdoll->SetWeapon(sword->GetComponent<Engine::Rigidbody>());
    runtime.RunFrames(10);
    const float headBefore = enemy->GetTransform().Find("Head")->Position().y;

    // The push points mostly along +z, which is why the torso is later expected beyond z = 0.3.
    enemy->GetComponent<EnemyBehaviour>()->DisableCharacter({0, 1, 4});
    runtime.RunFrames(180);
    const float headAfter = enemy->GetTransform().Find("Head")->Position().y;
    EXPECT_GT(headBefore, 1.5f);
    EXPECT_LT(headAfter, 0.6f) << "the head ends near the ground";
    EXPECT_LT(sword->GetTransform().Position().y, 0.4f) << "the sword fell from the hand";
    // The sword began as a child of HandR; a parent equal to the enemy's root shows it was
    // detached from the hand yet still belongs to the enemy.
    EXPECT_EQ(sword->GetTransform().Parent(), &enemy->GetTransform()) << "the sword left the hand";
    EXPECT_GT(enemy->GetTransform().Find("Torso")->Position().z, 0.3f) << "the blow pushed the body along +z";
}
