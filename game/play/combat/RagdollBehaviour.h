#pragma once
// Turns a fighter's animated body into loose rigid bodies: the animator stops, the sword drops
// from the hand, the bones fall under gravity with the killing blow's impulse. When the falling
// body is stopped by the ground it plays the body-fall sound, once.

#include <array>
#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Object.h"

namespace Engine {
class AnimatorComponent;
class Rigidbody;
}  // namespace Engine

namespace Game::Scripts::Behaviours {

class RagdollBehaviour : public Engine::Component {
public:
    // Template fields: "bones" and "nonBones" (objects with a Rigidbody), "weapon" (the held
    // sword's Rigidbody).
    static void Bind(Engine::FieldBinder<RagdollBehaviour>& binder);

    void Activate() { SwitchToRagdoll(Engine::Vector3(0.0f)); }
    void Activate(Engine::Vector3 force) { SwitchToRagdoll(force); }
    void SwitchToRagdoll(Engine::Vector3 force);
    // Authoring: every rigid body on the fighter and its descendants becomes a bone.
    void FindAllBonesWithRigidbodies();

    // The held sword, dropped as a loose body.
    [[nodiscard]] Engine::Rigidbody* Weapon() const { return _weapon.Get(); }
    void SetWeapon(Engine::Rigidbody* weapon);

    [[nodiscard]] bool IsRagdoll() const { return _isRagdoll; }
    // True once the loose body has hit the ground.
    [[nodiscard]] bool Landed() const { return _landed; }

    // A bone falling at least this fast (metres per second) that loses at least LandingSlowdown
    // of it in one step has been stopped by the ground.
    static constexpr float LandingFallSpeed = 1.0f;
    static constexpr float LandingSlowdown = 0.8f;

protected:
    void OnCreate() override;
    // Watches the loose bones' fall on the fixed step, where the physics moves them.
    void OnFixedUpdate() override;

private:
    // Turn dynamic, with the blow's impulse.
    std::vector<Engine::Ref<Engine::Rigidbody>> _bonesWithRigidbodies;
    // Turn kinematic: the fighter's body capsule.
    std::vector<Engine::Ref<Engine::Rigidbody>> _nonBoneRigidbodies;
    Engine::Ref<Engine::Rigidbody> _weapon;
    Engine::Ref<Engine::AnimatorComponent> _selfAnimator;
    bool _isRagdoll = false;
    bool _landed = false;
    // The bones' vertical velocities at the last step (the first ones of a larger body).
    std::array<float, 32> _lastFallVelocity{};
};

}  // namespace Game::Scripts::Behaviours
