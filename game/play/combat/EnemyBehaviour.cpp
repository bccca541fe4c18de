/*
 * Walks an enemy to its target, asks the controller for a duel once in melee range and attacks
 * from a random direction when that duel starts. MoveTo makes the request and OnCombatStarted
 * leads to Attack, either straight away or later through the duel's event if other duels are
 * queued ahead.
 */
#include "game/play/combat/EnemyBehaviour.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/play/combat/CombatController.h"

namespace Game::Scripts::Behaviours {

void EnemyBehaviour::OnCreate() {
    // MoveTo lowers _movementSpeed, so the full speed is kept here to be restored from.
    _tempSpeed = _movementSpeed;
    CharacterBehaviour::OnCreate();
}

void EnemyBehaviour::SetTargetCharacter(CharacterBehaviour* target) {
    _targetCharacter = Engine::Ref<CharacterBehaviour>(target);
    SetTargetTransform(target ? &target->GetGameObject() : nullptr);
}

void EnemyBehaviour::MoveTo() {
    CharacterBehaviour* target = _targetCharacter.Get();
    if (target && target->GetState() == State::InCombat) {
        // Each step takes off the share DeltaTime of the current speed: 5 becomes 4.9 after 0.02
        // s. Braking stops at 1 or just below, and the full speed returns in one step when the
        // target leaves its duel.
        if (_movementSpeed > 1.0f) _movementSpeed -= _movementSpeed * Engine::Time::DeltaTime();
    } else {
        _movementSpeed = _tempSpeed;
    }

    Engine::Transform* targetTransform = TargetTransform();
    if (targetTransform && glm::distance(GetTransform().Position(), targetTransform->Position()) < _meleeRange) {
        SetState(State::InCombat);
        if (CombatController* controller = _combatController.Get()) {
            _combat = controller->CreateCombatRequest(this, target);
            // With an empty queue the duel started inside the request, before this enemy could
            // subscribe, so the handler is called directly.
            if (_combat->WaitingForStart())
                _combatStarted = _combat->CombatStarted.Subscribe(this, &EnemyBehaviour::OnCombatStarted);
            else
                OnCombatStarted(_combat);
        }
    }
    CharacterBehaviour::MoveTo();
}

void EnemyBehaviour::OnCombatStarted(std::shared_ptr<Combat> combat) {
    combat->CombatStarted.Unsubscribe(this, &EnemyBehaviour::OnCombatStarted);
    Attack(combat);
}

void EnemyBehaviour::Attack(const std::shared_ptr<Combat>& combat) {
    // The cast needs the enum's values to run from 0 without a gap.
    const auto direction = static_cast<CombatDirection>(Engine::Random::Default().Range(0, CombatDirectionCount));
    if (CombatController* controller = _combatController.Get()) controller->Attack(combat, direction);
}

void EnemyBehaviour::DisableCharacter(Engine::Vector3 hitDirection) {
    CharacterBehaviour::DisableCharacter(hitDirection);
    // Only a collider on the enemy's own object is turned off; those of its bones stay as they
    // are, since the ragdoll has to land on them.
    if (Engine::Collider* body = GetComponent<Engine::Collider>()) body->SetEnabled(false);
}

void EnemyBehaviour::Bind(Engine::FieldBinder<EnemyBehaviour>& b) {
    b.Type("EnemyBehaviour");
    b.Inherit(&CharacterBehaviour::Bind);
}

}  // namespace Game::Scripts::Behaviours
