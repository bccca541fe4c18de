/*
 * Runs levels and their enemies from templates without a window, stepping the runtime by hand. The
 * tests that play a level instantiate it, call Initialize and then run frames, because stages and
 * input advance only with them. The level's outcome comes back through the class-level Completed
 * event, which the fixture gathers in a list. The enemy test skips the level and asks the
 * character data for fighters directly.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationSystem.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/clock/GlobalClock.h"
#include "engine/core/Runtime.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/core/Layers.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/combat/EnemyBehaviour.h"
#include "game/combat/PlayerBehaviour.h"
#include "game/flow/CharacterData.h"
#include "game/flow/ConfettiBehaviour.h"
#include "game/flow/GameComponents.h"
#include "game/flow/LevelBehaviour.h"
#include "game/flow/StageController.h"
#include "game/input/InputController.h"
#include "sdk/routines/CoroutineController.h"

using namespace Game::Scripts;
using namespace Game::Scripts::Behaviours;
using namespace Game::Scripts::Controllers;

namespace {
class LevelTest : public ::testing::Test {
protected:
    // The listener is in place before a test builds its level, so a completion raised during
    // Initialize is recorded too.
    void SetUp() override {
        runtime.AddSystem(input);
        runtime.AddSystem(animation);
        PrepareGameTypes();
        Engine::GameObject::Create("Input").AddComponent<InputController>();
        completed = LevelBehaviour::Completed.Subscribe([this](bool success) { results.push_back(success); });
    }
    // The subscription and the static state of input, clocks and coroutines are reached through
    // classes, not through this fixture, so they are cleared here for the next test.
    void TearDown() override {
        LevelBehaviour::Completed.Unsubscribe(completed);
        InputController::ClearSubscribers();
        CobaltCoroutine::CoroutineController::Reset();
        Engine::Input::Reset();
        Engine::Clock::ResetGlobalClocks();
    }
    std::vector<bool> results;
    Engine::Runtime runtime;
    Engine::PhysicsSystem physics{runtime};
    Engine::InputSystem input;
    Engine::AnimationSystem animation;
    Engine::SubscriptionId completed = 0;
};
}  // namespace

TEST_F(LevelTest, ALevelWithoutStagesCompletesDuringItsConfiguration) {
    const auto description = nlohmann::json::parse(R"({
        "name": "Empty",
        "components": [{"type": "BladeLevelBehaviour", "characterData": "Characters/CharacterData",
                        "combatController": "Combat", "playerInitialTransform": "Start"}],
        "children": [{"name": "Combat", "components": [{"type": "CombatController"}]}, {"name": "Start"}]})");
    Engine::GameObject* root = Engine::InstantiateTemplate(description, nullptr, "Empty");
    ASSERT_NE(root, nullptr);
    root->GetComponent<BladeLevelBehaviour>()->Initialize();
    runtime.Frame(1.0f / 60);
    // Comparing the whole list also rules out a second completion and a failed one.
    EXPECT_EQ(results, std::vector<bool>{true});
}

TEST_F(LevelTest, RandomEnemiesAreDressedWithTheirOwnMeshAndASword) {
    auto data = CharacterData::Load("Characters/CharacterData");
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->GetRandomCharacters(0).empty());
    auto enemies = data->GetRandomCharacters(3);
    ASSERT_EQ(enemies.size(), 3u);
    // Addresses are kept because the checks at the end are about identity: two equal meshes at
    // different addresses count as separate.
    std::vector<const Engine::Mesh*> meshes;
    for (CharacterBehaviour* fighter : enemies) {
        ASSERT_NE(dynamic_cast<EnemyBehaviour*>(fighter), nullptr);
        auto* renderer = fighter->GetComponent<Engine::SkinnedMeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_NE(renderer->SharedMesh(), nullptr);
        meshes.push_back(renderer->SharedMesh().get());
        EXPECT_EQ(renderer->Materials().size(), 1u);
        // Sized for the largest number of bones the renderer supports, so the test need not know
        // the enemy's skeleton.
        std::vector<Engine::Matrix4x4> skin(Engine::SkinnedMeshRenderer::MaxBones);
        EXPECT_TRUE(renderer->ComputeSkinMatrices(skin)) << "the body is skinned to the enemy's own bones";
        Engine::Transform* sword = fighter->GetTransform().Find("HandR/Sword");
        ASSERT_NE(sword, nullptr);
        EXPECT_EQ(sword->Owner().Layer(), *Engine::Layers::IndexOf("Weapon"));
    }
    // Compares with the source meshes in the data, so an enemy that merely shared one of them
    // would fail.
    for (const auto& entry : data->_meshes)
        for (const Engine::Mesh* mesh : meshes) EXPECT_NE(mesh, entry.mesh.get()) << "each enemy gets its own mesh object";
    EXPECT_NE(meshes[0], meshes[1]);
}

TEST_F(LevelTest, TheFirstStageWaitsForATap) {
    Engine::GameObject* root = Engine::Instantiate("Levels/Level_Meadow");
    ASSERT_NE(root, nullptr);
    auto* level = root->GetComponent<BladeLevelBehaviour>();
    level->Initialize();
    int started = 0;
    // Subscribed after Initialize, which has to run first for there to be an active stage, and
    // before any frame could start it.
    level->ActiveStage()->StageStarted.Subscribe([&] { ++started; });
    // Four seconds at 60 frames a second, long enough to show that the stage does not start by
    // itself.
    runtime.RunFrames(60 * 4);
    ASSERT_TRUE(level->ActiveStage()->IsWaitingForTap());
    EXPECT_EQ(started, 0);
    EXPECT_EQ(level->Player()->GetState(), State::Idle);
    for (auto& enemy : level->ActiveStage()->Enemies()) EXPECT_EQ(enemy->GetState(), State::Idle);
    // Press and release at the same point make a tap with no drag; both are queued and take effect
    // in the frames run next.
    Engine::Input::QueuePointerDown({300, 300});
    Engine::Input::QueuePointerUp({300, 300});
    runtime.RunFrames(2);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(level->Player()->GetState(), State::Moving);
    for (auto& enemy : level->ActiveStage()->Enemies()) EXPECT_EQ(enemy->GetState(), State::Moving);
    // With a start position of 0, rfind can match only at the beginning, so a result of 0 means
    // the name starts with Enemy.
    for (auto& enemy : level->Enemies()) EXPECT_EQ(enemy->Name().rfind("Enemy", 0), 0u);
}
