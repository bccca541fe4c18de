/*
 * Hands a fighter's body over to the physics and then listens for its landing. SwitchToRagdoll
 * frees the sword and the bones, after which OnFixedUpdate compares each bone's vertical velocity
 * with the step before until one is stopped short. Nothing here clears the two flags, so a body
 * lands once.
 */
#include "game/play/combat/RagdollBehaviour.h"

#include <algorithm>

#include "engine/anim/AnimatorComponent.h"
#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/play/combat/GameSounds.h"

namespace Game::Scripts::Behaviours {

void RagdollBehaviour::OnCreate() {
    _selfAnimator = Engine::Ref<Engine::AnimatorComponent>(GetComponent<Engine::AnimatorComponent>());
}

void RagdollBehaviour::SetWeapon(Engine::Rigidbody* weapon) { _weapon = Engine::Ref<Engine::Rigidbody>(weapon); }

void RagdollBehaviour::FindAllBonesWithRigidbodies() {
    // Cleared first so that a repeated call does not list a bone twice.
    _bonesWithRigidbodies.clear();
    for (Engine::Rigidbody* body : GetGameObject().GetComponentsInChildren<Engine::Rigidbody>(true))
        _bonesWithRigidbodies.emplace_back(body);
}

void RagdollBehaviour::OnFixedUpdate() {
    if (!_isRagdoll || _landed) return;
    // Bones beyond the array's 32 fall loose too but are not watched.
    const size_t count = std::min(_bonesWithRigidbodies.size(), _lastFallVelocity.size());
    for (size_t i = 0; i < count; ++i) {
        Engine::Rigidbody* body = _bonesWithRigidbodies[i].Get();
        if (!body) continue;
        const float velocity = body->Velocity().y;
        // A bone going from -3 to -0.5 lost 2.5 of its fall and has landed. In free fall the
        // velocity only grows more negative, so the difference stays below zero.
        if (_lastFallVelocity[i] <= -LandingFallSpeed && velocity - _lastFallVelocity[i] >= LandingSlowdown) {
            _landed = true;
            Sounds::Play(Sounds::BodyFall);
            return;
        }
        _lastFallVelocity[i] = velocity;
    }
}

void RagdollBehaviour::SwitchToRagdoll(Engine::Vector3 force) {
    // From zero, the first step cannot pass for a landing. A second blow keeps the measured
    // velocities.
    if (!_isRagdoll) _lastFallVelocity.fill(0.0f);
    _isRagdoll = true;
    // A running animator would go on posing the bones against the physics.
    if (Engine::AnimatorComponent* animator = _selfAnimator.Get()) animator->SetEnabled(false);

    if (Engine::Rigidbody* weapon = _weapon.Get()) {
        // Taken out of the hand, or the sword would go on following it.
        weapon->GetTransform().SetParent(&GetTransform(), true);
        // Held swords are kinematic (the hand moves them); a dropped one is a falling body.
        weapon->SetIsKinematic(false);
        weapon->SetUseGravity(true);
        weapon->SetConstraints(Engine::Physics::Freeze::None);
        weapon->AddForce(force, Engine::ForceMode::Impulse);
    }
    // The capsule must not fall along with the bones.
    for (auto& ref : _nonBoneRigidbodies)
        if (Engine::Rigidbody* body = ref.Get()) body->SetIsKinematic(true);
    const bool push = force != Engine::Vector3(0.0f);
    const int ragdollLayer = Engine::Layers::IndexOf("Ragdoll").value_or(0);
    for (auto& ref : _bonesWithRigidbodies) {
        Engine::Rigidbody* body = ref.Get();
        if (!body) continue;
        // Living bones collide with nothing (they only follow the animation); loose ones land.
        body->GetGameObject().SetLayer(ragdollLayer);
        // Made dynamic before the push, because a kinematic body does not react to an impulse.
        body->SetIsKinematic(false);
        body->SetUseGravity(true);
        // Each bone gets the whole impulse, not a share, so a body with more bones receives more
        // push in total.
        if (push) body->AddForce(force, Engine::ForceMode::Impulse);
    }
}

void RagdollBehaviour::Bind(Engine::FieldBinder<RagdollBehaviour>& b) {
    b.Type("RagdollBehaviour");
    b.Field("bones", &RagdollBehaviour::_bonesWithRigidbodies).Hint("objects with a Rigidbody");
    b.Field("nonBones", &RagdollBehaviour::_nonBoneRigidbodies).Hint("objects with a Rigidbody");
    b.Field("weapon", &RagdollBehaviour::_weapon).Hint("the held sword, an object with a Rigidbody");
}

}  // namespace Game::Scripts::Behaviours
