#pragma once
// One stage of a level: a standing point for the player and a spawn point per enemy. The
// player walks to the standing point; the first stage then waits for a tap, later stages
// start at once. Each won duel sends the player on to the next enemy after a short pause;
// winning every duel completes the stage, losing one fails it.

#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/events/Event.h"
#include "engine/core/Routine.h"
#include "engine/core/RoutineScheduler.h"

namespace Game::Scripts::Behaviours {
class EnemyBehaviour;
class PlayerBehaviour;
}  // namespace Game::Scripts::Behaviours

namespace Game::Scripts::Controllers {

class StageController : public Engine::Component {
public:
    Engine::Event<> StageStarted;
    Engine::Event<bool> StageEnded;

    // Template fields: "spawnPositions" (at least one, paths from the stage) and
    // "playerStartPosition" (the stage itself by default).
    static void Bind(Engine::FieldBinder<StageController>& binder);

    [[nodiscard]] const std::vector<Engine::Ref<Engine::GameObject>>& SpawnPositions() const { return _spawnPositions; }
    // Where the player stands to start the stage.
    [[nodiscard]] Engine::GameObject* PlayerStartPosition() const { return _playerStartPosition.Get(); }

    // Pause after a won duel before the player walks on (game seconds).
    static constexpr float PauseBeforeNextEnemy = 0.4f;
    // The arrival check runs at once, then every 0.1 s of game time.
    static constexpr float ArrivalCheckInterval = 0.1f;

    // Spawn points, so enemies to create; the stage is played with the enemies actually
    // given to Initialized (Enemies()), which may be fewer when some could not be created.
    [[nodiscard]] int EnemyCount() const { return static_cast<int>(_spawnPositions.size()); }
    [[nodiscard]] bool Completed() const { return _completed; }
    [[nodiscard]] bool IsActive() const { return _isActive; }
    [[nodiscard]] bool IsWaitingForTap() const { return _waitingForTap; }
    [[nodiscard]] const std::vector<Engine::Ref<Behaviours::EnemyBehaviour>>& Enemies() const { return _enemies; }

    void Initialized(const std::vector<Behaviours::EnemyBehaviour*>& enemyCharacters,
                     Behaviours::PlayerBehaviour* playerCharacter, bool first);
    void ActivateStage();

protected:
    void OnDestroy() override;

private:
    void PlaceEnemies();
    Engine::Routine PlayerReachStartChecker();
    Engine::Routine PlayerAWhileBeforeNext();
    void OnTap(Engine::Vector3 position);
    void OnStageStarted();
    void OnStageEnd(bool success);
    void OnCombatEnd(bool success);

    std::vector<Engine::Ref<Engine::GameObject>> _spawnPositions;
    Engine::Ref<Engine::GameObject> _playerStartPosition;
    std::vector<Engine::Ref<Behaviours::EnemyBehaviour>> _enemies;
    Engine::Ref<Behaviours::PlayerBehaviour> _player;
    Engine::RoutineHandle _playerReachStartChecker;
    Engine::RoutineHandle _playerAWhileBeforeNext;
    bool _completed = false;
    bool _isActive = false;
    bool _isFirstStage = false;
    bool _waitingForTap = false;
    // Also removed by identity when the stage stops listening; held so that a destroyed stage
    // can never be called.
    Engine::Subscription _combatEnded;
    Engine::Subscription _tapped;
};

}  // namespace Game::Scripts::Controllers
