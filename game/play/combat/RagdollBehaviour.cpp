#include "game/play/combat/RagdollBehaviour.h"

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
    _bonesWithRigidbodies.clear();
    for (Engine::Rigidbody* body : GetGameObject().GetComponentsInChildren<Engine::Rigidbody>(true))
        _bonesWithRigidbodies.emplace_back(body);
}

void RagdollBehaviour::OnFixedUpdate() {
    if (!_isRagdoll || _landed) return;
    float sum = 0.0f;
    int count = 0;
    for (auto& ref : _bonesWithRigidbodies)
        if (Engine::Rigidbody* body = ref.Get()) {
            sum += body->Velocity().y;
            ++count;
        }
    if (count == 0) return;
    const float velocity = sum / static_cast<float>(count);
    if (_lastFallVelocity <= -LandingFallSpeed && velocity - _lastFallVelocity >= LandingSlowdown) {
        _landed = true;
        Sounds::Play(Sounds::BodyFall);
    }
    _lastFallVelocity = velocity;
}

void RagdollBehaviour::SwitchToRagdoll(Engine::Vector3 force) {
    if (!_isRagdoll) _lastFallVelocity = 0.0f;
    _isRagdoll = true;
    if (Engine::AnimatorComponent* animator = _selfAnimator.Get()) animator->SetEnabled(false);

    if (Engine::Rigidbody* weapon = _weapon.Get()) {
        weapon->GetTransform().SetParent(&GetTransform(), true);
        // Held swords are kinematic (the hand moves them); a dropped one is a falling body.
        weapon->SetIsKinematic(false);
        weapon->SetUseGravity(true);
        weapon->SetConstraints(Engine::Physics::Freeze::None);
        weapon->AddForce(force, Engine::ForceMode::Impulse);
    }
    for (auto& ref : _nonBoneRigidbodies)
        if (Engine::Rigidbody* body = ref.Get()) body->SetIsKinematic(true);
    const bool push = force != Engine::Vector3(0.0f);
    const int ragdollLayer = Engine::Layers::IndexOf("Ragdoll").value_or(0);
    for (auto& ref : _bonesWithRigidbodies) {
        Engine::Rigidbody* body = ref.Get();
        if (!body) continue;
        // Living bones collide with nothing (they only follow the animation); loose ones land.
        body->GetGameObject().SetLayer(ragdollLayer);
        body->SetIsKinematic(false);
        body->SetUseGravity(true);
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
