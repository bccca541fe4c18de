#pragma once
// Turns a fighter's animated body into loose rigid bodies: the animator stops, the sword drops
// from the hand, the bones fall under gravity with the killing blow's impulse.

#include <vector>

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
    void Activate() { SwitchToRagdoll(Engine::Vector3(0.0f)); }
    void Activate(Engine::Vector3 force) { SwitchToRagdoll(force); }
    void SwitchToRagdoll(Engine::Vector3 force);
    // Authoring: every rigid body on the fighter and its descendants becomes a bone.
    void FindAllBonesWithRigidbodies();

    std::vector<Engine::Ref<Engine::Rigidbody>> _bonesWithRigidbodies;
    std::vector<Engine::Ref<Engine::Rigidbody>> _nonBoneRigidbodies;
    Engine::Ref<Engine::Rigidbody> _weapon;

    [[nodiscard]] bool IsRagdoll() const { return _isRagdoll; }

protected:
    void OnCreate() override;

private:
    Engine::Ref<Engine::AnimatorComponent> _selfAnimator;
    bool _isRagdoll = false;
};

}  // namespace Game::Scripts::Behaviours
