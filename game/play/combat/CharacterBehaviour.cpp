/*
 * Turns and walks a fighter towards a target object, one fixed step at a time. OnFixedUpdate first
 * refreshes _targetPos, which RotateTowardsTarget and MoveTo then read. Walking needs the Moving
 * state, while turning needs only a target. DisableCharacter ends both by disabling the component.
 */
#include "game/play/combat/CharacterBehaviour.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/play/combat/AnimatorBehaviour.h"
#include "game/play/combat/CombatController.h"
#include "game/play/combat/RagdollBehaviour.h"

namespace Game::Scripts::Behaviours {

void CharacterBehaviour::OnCreate() {
    _selfAnimatorBehaviour = Engine::Ref<AnimatorBehaviour>(GetComponent<AnimatorBehaviour>());
    _selfRagdollBehaviour = Engine::Ref<RagdollBehaviour>(GetComponent<RagdollBehaviour>());
    _timeline = Engine::Ref<Engine::Clock::TimelineComponent>(GetComponent<Engine::Clock::TimelineComponent>());
}

void CharacterBehaviour::SetState(State state) {
    if (AnimatorBehaviour* animator = _selfAnimatorBehaviour.Get())
        animator->ToggleRunAnimation(state == State::Moving);
    _state = state;
}

Engine::Transform* CharacterBehaviour::TargetTransform() const {
    Engine::GameObject* target = _targetTransform.Get();
    return target ? &target->GetTransform() : nullptr;
}

void CharacterBehaviour::Initialize(CombatController* combatController) {
    _combatController = Engine::Ref<CombatController>(combatController);
}

void CharacterBehaviour::OnFixedUpdate() {
    // Without a target _targetPos keeps its last value, and a fighter in Moving still walks to
    // that point.
    if (TargetTransform()) {
        const Engine::Vector3 target = TargetTransform()->Position();
        const Engine::Vector3 own = GetTransform().Position();
        // Keeps the fighter's own height, so it neither climbs nor tilts: own (0, 1, 0) and target
        // (3, 2, 4) give (3, 1, 4).
        _targetPos = Engine::Vector3(target.x, own.y, target.z);
        RotateTowardsTarget();
    }
    if (_state == State::Moving) MoveTo();
}

void CharacterBehaviour::RotateTowardsTarget() {
    if (!TargetTransform()) return;
    const Engine::Vector3 offset = _targetPos - GetTransform().Position();
    if (glm::dot(offset, offset) < 1e-10f) return;  // standing on the target: no direction to face
    const Engine::Quaternion look = Engine::LookRotation(glm::normalize(offset));
    // A share of the remaining angle: rate 15 and a step of 0.02 s give 0.3. The cap stops a long
    // step from turning past the target.
    const float t = std::min(1.0f, _rotationSpeed * Engine::Time::DeltaTime());
    GetTransform().SetRotation(glm::slerp(GetTransform().Rotation(), look, t));
}

void CharacterBehaviour::MoveTo() {
    RotateTowardsTarget();
    Engine::Transform& transform = GetTransform();
    const Engine::Vector3 position = transform.Position();
    const Engine::Vector3 offset = _targetPos - position;
    const float distance = glm::length(offset);
    const float step = _movementSpeed * Engine::Time::DeltaTime();
    // Lands exactly when the rest fits in one step: 5 m/s over 0.02 s is 0.1 m, so 0.05 m away it
    // arrives instead of overshooting. This branch also keeps a zero distance out of the division
    // below.
    if (distance <= step || distance < 1e-6f)
        transform.SetPosition(_targetPos);
    else
        transform.SetPosition(position + offset / distance * step);
}

void CharacterBehaviour::DisableCharacter(Engine::Vector3 hitDirection) {
    if (RagdollBehaviour* ragdoll = _selfRagdollBehaviour.Get()) ragdoll->SwitchToRagdoll(hitDirection);
    SetState(State::Dead);
    // Stops the steps only; the object stays in the scene for the ragdoll until the delayed
    // destroy.
    SetEnabled(false);
    Engine::GameObject::Destroy(&GetGameObject(), DestroyDelayAfterDeath);
}

void CharacterBehaviour::Bind(Engine::FieldBinder<CharacterBehaviour>& b) {
    b.Field("movementSpeed", &CharacterBehaviour::_movementSpeed).Hint("metres per second");
    b.Field("rotationSpeed", &CharacterBehaviour::_rotationSpeed).Hint("turning rate per second");
    b.Field("meleeRange", &CharacterBehaviour::_meleeRange).Hint("metres");
}

}  // namespace Game::Scripts::Behaviours
