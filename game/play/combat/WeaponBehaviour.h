#pragma once
// The player's sword. Its collider is on only between a correct parry and the end of that
// duel. Touching an enemy's sword is a clash (sparks, the enemy recoils, the parry ends);
// touching an enemy's body is a kill (blood, a knock-back impulse, ragdoll).

#include <array>
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Object.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/events/Event.h"

namespace Engine {
class Collider;
class Transform;
struct ContactInfo;
}  // namespace Engine

namespace Game::Scripts::Behaviours {

class PlayerBehaviour;

class EnemyBehaviour;

// The swords' class-level events, per runtime.
struct WeaponEvents {
    Engine::Event<Engine::Vector3> Clashed;
    Engine::Event<EnemyBehaviour*> EnemyCut;
};

class WeaponBehaviour : public Engine::Component {
public:
    // Raised by every sword clash (at the contact point) and every cut that kills an enemy, for
    // feedback such as sound or haptics.
    static constexpr Engine::RuntimeEvent<&WeaponEvents::Clashed> Clashed{};
    static constexpr Engine::RuntimeEvent<&WeaponEvents::EnemyCut> EnemyCut{};

    // Template field: "helperUpForceMultiplier".
    static void Bind(Engine::FieldBinder<WeaponBehaviour>& binder);

    // Upward push added to a kill impulse, times the hit force.
    [[nodiscard]] float HelperUpForceMultiplier() const { return _helperUpForceMultiplier; }
    void SetHelperUpForceMultiplier(float multiplier) { _helperUpForceMultiplier = multiplier; }
    static constexpr float _hitForceMultiplier = 5.0f;

    void ToggleCollider(bool enabled);
    [[nodiscard]] bool ColliderEnabled() const;
    // Sparks and blood spray away from the player who holds this sword, so that a hit reads as
    // the enemy's.
    void PlaySwordCollisionParticle(Engine::Vector3 collisionPoint);
    void PlayBloodExplosion(Engine::Vector3 pos, Engine::Transform* parent);
    static void SetCollisionParticle();
    static void SetBloodExplosion();
    void TrackPosition();
    // A clash with `enemy`'s sword at `point`: sparks, the enemy recoils, the parry ends. Called
    // by the contact of the two swords, and by the player when its guard ends without one.
    void Clash(EnemyBehaviour& enemy, Engine::Vector3 point);

    // The kill impulse for a cut travelling along `direction`.
    [[nodiscard]] Engine::Vector3 HitImpulse(Engine::Vector3 direction) const;
    [[nodiscard]] Engine::Vector3 Direction() const { return _direction; }
    [[nodiscard]] PlayerBehaviour* SelfPlayer() const { return _selfPlayer.Get(); }

protected:
    void OnCreate() override;
    // The sword is posed by the animation on the fixed step, so its travel is measured there too.
    void OnFixedUpdate() override { TrackPosition(); }
    void OnContact(const Engine::ContactInfo& contact) override;

private:
    float _helperUpForceMultiplier = 0.6f;
    Engine::Ref<PlayerBehaviour> _selfPlayer;
    Engine::Ref<Engine::Collider> _selfCollider;
    Engine::Vector3 _lastPos{0.0f};
    Engine::Vector3 _direction{0.0f};
};

// The one-shot effect templates fighters spawn: the sparks of a clash, the blood of a cut. The
// session builds each once at start-up, so a broken one stops the game before play.
inline constexpr const char* SwordImpactEffect = "SwordImpactWhite";
inline constexpr const char* BloodEffect = "BloodExplosionRoundAnimated";
inline constexpr std::array<const char*, 2> EffectTemplates = {SwordImpactEffect, BloodEffect};

// Spawns an effect template at `position` as a child of `parent` (an instance from the effect
// pool, which takes it back once it has finished playing), turned so that its local +z points
// along `spray`; a zero `spray` leaves it unturned. The effects' particles leave along their +z.
void SpawnEffect(const std::shared_ptr<const nlohmann::json>& effect, const char* name, Engine::Vector3 position,
                 Engine::Transform* parent, Engine::Vector3 spray = Engine::Vector3(0.0f));

// The way an effect at `point` sprays so that it flies away from `from`: level with the ground,
// raised by `lift` (0: flat, 1: 45 degrees up). Straight up when `point` is above `from`.
[[nodiscard]] Engine::Vector3 SprayAwayFrom(Engine::Vector3 from, Engine::Vector3 point, float lift);

}  // namespace Game::Scripts::Behaviours
