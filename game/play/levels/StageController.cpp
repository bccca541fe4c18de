/*
 * Runs a stage as a chain of events and two routines. Initialized stores the characters and adds
 * the stage's own handlers; ActivateStage then sends the player off and polls for arrival. Arrival
 * raises StageStarted, directly or through OnTap, and a CombatEnded result from the player either
 * schedules the next enemy or raises StageEnded. The player's CurrentTargetIndex is the progress
 * counter into _enemies. Characters are held as Refs and looked up again at each use, since they
 * can be gone by the next step.
 */
#include "game/play/levels/StageController.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/play/input/InputController.h"

namespace Game::Scripts::Controllers {

using Behaviours::EnemyBehaviour;
using Behaviours::PlayerBehaviour;
using Behaviours::State;

// Call before ActivateStage, which sends off _player and relies on the handlers added here.
// _player is set before PlaceEnemies, which hands it to the enemies as their target.
void StageController::Initialized(const std::vector<EnemyBehaviour*>& enemyCharacters, PlayerBehaviour* playerCharacter,
                                  bool first) {
    _isFirstStage = first;
    _enemies.clear();
    for (EnemyBehaviour* enemy : enemyCharacters) _enemies.emplace_back(enemy);
    _player = Engine::Ref<PlayerBehaviour>(playerCharacter);
    PlaceEnemies();
    // Subscribed here, so these run before any handler the level adds later. The events are
    // this stage's own and die with it, so the handlers need no holder.
    StageStarted.Subscribe(this, &StageController::OnStageStarted).Release();
    StageEnded.Subscribe(this, &StageController::OnStageEnd).Release();
}

void StageController::PlaceEnemies() {
    // Pairs enemies and spawn points by index and stops at the shorter list: with three points and
    // two enemies the third point stays unused. An enemy whose spawn point is gone is not moved,
    // but still gets its parent and target.
    for (int i = 0; i < EnemyCount() && i < static_cast<int>(_enemies.size()); ++i) {
        EnemyBehaviour* enemy = _enemies[static_cast<size_t>(i)].Get();
        Engine::GameObject* spawn = _spawnPositions[static_cast<size_t>(i)].Get();
        if (!enemy) continue;
        Engine::Transform& transform = enemy->GetTransform();
        if (spawn) transform.SetPositionAndRotation(spawn->GetTransform().Position(), spawn->GetTransform().Rotation());
        transform.SetParent(&GetTransform(), true);
        enemy->SetTargetCharacter(_player.Get());
        enemy->GetGameObject().SetName("Enemy" + std::to_string(Engine::Random::Default().Range(0, 1500)));
    }
}

void StageController::ActivateStage() {
    // Set first, because OnCombatEnd drops results while this is false.
    _isActive = true;
    if (PlayerBehaviour* player = _player.Get()) {
        player->SetState(State::Moving);
        player->SetTargetTransform(_playerStartPosition.Get());
    }
    _playerReachStartChecker = StartRoutine(PlayerReachStartChecker());
    if (PlayerBehaviour* player = _player.Get())
        _combatEnded = player->CombatEnded.Subscribe(this, &StageController::OnCombatEnd);
}

Engine::Routine StageController::PlayerReachStartChecker() {
    for (;;) {
        PlayerBehaviour* player = _player.Get();
        Engine::GameObject* start = _playerStartPosition.Get();
        if (!player) co_return;
        // Arrival counts from one unit beyond melee range: with a range of 1.5 the player has
        // arrived at 2.5 units. While the start object is missing the test fails and the routine
        // keeps polling.
        if (start && glm::distance(player->GetTransform().Position(), start->GetTransform().Position()) <=
                         player->MeleeRange() + 1.0f) {
            // PlayerAWhileBeforeNext adds one to this after a won duel, so it has to name the
            // first enemy here.
            player->CurrentTargetIndex = 0;
            if (_enemies.empty()) {
                // Every enemy of the stage failed to be created (logged then): nothing to fight.
                StageEnded.Raise(true);
                co_return;
            }
            EnemyBehaviour* first = _enemies.front().Get();
            player->SetTargetTransform(first ? &first->GetGameObject() : nullptr);
            if (_isFirstStage) {
                // Holds the player still until OnTap raises StageStarted, whose handler sets
                // Moving again.
                player->SetState(State::Idle);
                _waitingForTap = true;
                _tapped = InputController::Tapped.Subscribe(this, &StageController::OnTap);
                // For whoever drives the game from outside: the end-to-end test taps on this.
                Engine::Log::Info("the first stage waits for a tap");
            } else {
                StageStarted.Raise();
            }
            co_return;
        }
        co_yield Engine::Wait::Seconds(ArrivalCheckInterval);
    }
}

void StageController::OnTap(Engine::Vector3) {
    // Removed before raising, so that one tap starts the stage and later ones do not; the cleared
    // flag tells OnDestroy that nothing is left to remove.
    InputController::Tapped.Unsubscribe(this, &StageController::OnTap);
    _waitingForTap = false;
    StageStarted.Raise();
}

void StageController::OnStageStarted() {
    StopRoutine(_playerReachStartChecker);
    if (PlayerBehaviour* player = _player.Get()) player->SetState(State::Moving);
    for (auto& ref : _enemies)
        if (EnemyBehaviour* enemy = ref.Get()) enemy->SetState(State::Moving);
}

void StageController::OnCombatEnd(bool success) {
    if (!_isActive) return;
    if (success)
        _playerAWhileBeforeNext = StartRoutine(PlayerAWhileBeforeNext());
    else
        StageEnded.Raise(false);
}

Engine::Routine StageController::PlayerAWhileBeforeNext() {
    co_yield Engine::Wait::Seconds(PauseBeforeNextEnemy);
    PlayerBehaviour* player = _player.Get();
    if (!player) co_return;
    // With three enemies the first win moves the index from 0 to 1 and the second to 2; the third
    // makes it 3, past the last enemy, and completes the stage.
    player->CurrentTargetIndex += 1;
    // The enemies that exist, not the spawn points: an enemy that could not be created was skipped.
    if (player->CurrentTargetIndex < static_cast<int>(_enemies.size())) {
        EnemyBehaviour* next = _enemies[static_cast<size_t>(player->CurrentTargetIndex)].Get();
        player->SetTargetTransform(next ? &next->GetGameObject() : nullptr);
        player->SetState(State::Moving);
    } else {
        StageEnded.Raise(true);
    }
}

void StageController::OnStageEnd(bool success) {
    if (success) {
        _completed = true;
        _isActive = false;
        StageStarted.Unsubscribe(this, &StageController::OnStageStarted);
        if (PlayerBehaviour* player = _player.Get())
            player->CombatEnded.Unsubscribe(this, &StageController::OnCombatEnd);
        // After the last won duel this handler runs inside that very routine, which raises
        // StageEnded as its final step.
        StopRoutine(_playerAWhileBeforeNext);
    } else {
        // Only the steps stop: animations play on and contact rules still apply, so the
        // winning enemy's swing still reaches the player.
        if (PlayerBehaviour* player = _player.Get()) player->SetEnabled(false);
        for (auto& ref : _enemies)
            if (EnemyBehaviour* enemy = ref.Get()) enemy->SetEnabled(false);
    }
}

void StageController::OnDestroy() {
    // Tapped does not belong to the stage, so a wait cut short by destruction is undone here;
    // otherwise OnTap has already done it.
    if (_waitingForTap) InputController::Tapped.Unsubscribe(this, &StageController::OnTap);
    if (PlayerBehaviour* player = _player.Get()) player->CombatEnded.Unsubscribe(this, &StageController::OnCombatEnd);
}

void StageController::Bind(Engine::FieldBinder<StageController>& b) {
    b.Type("StageController");
    // The arrival check sends the player to the first enemy: a stage without one cannot be played.
    b.Field("spawnPositions", &StageController::_spawnPositions)
        .Required()
        .NonEmpty()
        .Hint("one spawn point per enemy");
    b.Field("playerStartPosition", &StageController::_playerStartPosition).Default(".");
}

}  // namespace Game::Scripts::Controllers
