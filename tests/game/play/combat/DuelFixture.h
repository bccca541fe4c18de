#pragma once
// Duels on bare fighters (a timeline each, no animation, no physics): a combat controller, the
// player at the origin, and enemies made on demand that target the player. The suite owns the
// runtime, declared where its other members need it.

#include <gtest/gtest.h>

#include "engine/clock/TimelineComponent.h"
#include "engine/core/GameObject.h"
#include "game/play/combat/CombatController.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/PlayerBehaviour.h"

namespace GameTests {

class DuelFixture : public ::testing::Test {
protected:
    // The controller, waiting at most `maxParryWaitSeconds` for a parry, and the player.
    void StartDuel(float maxParryWaitSeconds) {
        using namespace Game::Scripts::Behaviours;
        controller = &Engine::GameObject::Create("Combat").AddComponent<CombatController>();
        controller->SetMaxParryWaitTime(maxParryWaitSeconds);
        player = &MakeFighter<PlayerBehaviour>("Player", {0, 0, 0});
        player->Initialize(controller);
    }
    template <class T>
    T& MakeFighter(const char* name, Engine::Vector3 at) {
        auto& object = Engine::GameObject::Create(name);
        object.GetTransform().SetPosition(at);
        object.AddComponent<Engine::Clock::TimelineComponent>();
        return object.AddComponent<T>();
    }
    Game::Scripts::Behaviours::EnemyBehaviour& MakeEnemy(const char* name, Engine::Vector3 at) {
        auto& enemy = MakeFighter<Game::Scripts::Behaviours::EnemyBehaviour>(name, at);
        enemy.Initialize(controller);
        enemy.SetTargetCharacter(player);
        return enemy;
    }

    Game::Scripts::Behaviours::CombatController* controller = nullptr;
    Game::Scripts::Behaviours::PlayerBehaviour* player = nullptr;
};

}  // namespace GameTests
