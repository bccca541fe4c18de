#pragma once
// A fighter: walks to its target, turns to face it, duels and dies as a ragdoll. The player
// and every enemy derive from it. Companion components on the same object: AnimatorBehaviour,
// RagdollBehaviour and the fighter's own timeline (its clock, slowed during an enemy attack).

#include "engine/assets/FieldBinderFwd.h"
#include "engine/clock/TimelineComponent.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Object.h"
#include "game/play/combat/CombatDirection.h"

namespace Engine {
class GameObject;
class Transform;
}  // namespace Engine

namespace Game::Scripts::Behaviours {

class AnimatorBehaviour;
class CombatController;
class RagdollBehaviour;

class CharacterBehaviour : public Engine::Component {
public:
    // Template fields of every fighter: "movementSpeed", "rotationSpeed", "meleeRange".
    static void Bind(Engine::FieldBinder<CharacterBehaviour>& binder);

    [[nodiscard]] State GetState() const { return _state; }
    // Sets the animator's "Running" to (state is Moving), then stores the state.
    void SetState(State state);

    [[nodiscard]] AnimatorBehaviour* SelfAnimatorBehaviour() const { return _selfAnimatorBehaviour.Get(); }
    [[nodiscard]] RagdollBehaviour* SelfRagdollBehaviour() const { return _selfRagdollBehaviour.Get(); }
    [[nodiscard]] CombatController* GetCombatController() const { return _combatController.Get(); }
    [[nodiscard]] Engine::Clock::TimelineComponent* Timeline() const { return _timeline.Get(); }

    [[nodiscard]] Engine::Transform* TargetTransform() const;
    void SetTargetTransform(Engine::GameObject* target) { _targetTransform = Engine::Ref<Engine::GameObject>(target); }

    virtual void Initialize(CombatController* combatController);
    // One movement step towards the target.
    virtual void MoveTo();
    void Die(Engine::Vector3 hitDirection = Engine::Vector3(0.0f)) { DisableCharacter(hitDirection); }
    // Ragdoll with `hitDirection` as impulse, state Dead, steps stopped, object destroyed 5 s later.
    virtual void DisableCharacter(Engine::Vector3 hitDirection);

    // Units per second (an enemy slows down while the player is duelling).
    [[nodiscard]] float MovementSpeed() const { return _movementSpeed; }
    // Below this distance a fighter stops walking and fights (metres).
    [[nodiscard]] float MeleeRange() const { return _meleeRange; }

    static constexpr float DestroyDelayAfterDeath = 5.0f;

protected:
    void OnCreate() override;
    // Walking and turning run on the fixed step (Time::DeltaTime is then the step), so fighters
    // stop at the same distance from each other, and their swords meet the same way, at any
    // frame rate. A long frame catches up step by step.
    void OnFixedUpdate() override;
    void RotateTowardsTarget();

    State _state = State::Idle;
    Engine::Vector3 _targetPos{0.0f};
    Engine::Ref<CombatController> _combatController;
    // Units per second.
    float _movementSpeed = 5.0f;
    // Interpolation rate of turning (per second).
    float _rotationSpeed = 15.0f;
    float _meleeRange = 2.2f;

private:
    Engine::Ref<AnimatorBehaviour> _selfAnimatorBehaviour;
    Engine::Ref<RagdollBehaviour> _selfRagdollBehaviour;
    Engine::Ref<Engine::Clock::TimelineComponent> _timeline;
    Engine::Ref<Engine::GameObject> _targetTransform;
};

}  // namespace Game::Scripts::Behaviours
