/*
 * Turns what the player's sword touches into a clash or a kill, with the matching effect, sound
 * and event. The collider is off from creation and CombatController::Parry turns it on for a right
 * parry, so OnContact has work only then. TrackPosition keeps the blade's direction of travel,
 * from which HitImpulse makes the push for a cut enemy. The free functions at the top place and
 * aim the bursts, and PlayerBehaviour uses them for its own blood.
 */
#include "game/play/combat/WeaponBehaviour.h"

#include "engine/assets/FieldBinder.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/graphics/EffectPool.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/play/combat/AnimatorBehaviour.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/GameSounds.h"
#include "game/play/combat/PlayerBehaviour.h"

namespace Game::Scripts::Behaviours {

// A zero spray leaves the effect's rotation alone. Otherwise the effect is turned to face along
// it, with Forward as the up hint for a nearly vertical spray, since a hint parallel to the view
// direction gives no usable rotation.
void SpawnEffect(const std::shared_ptr<const nlohmann::json>& effect, const char* name, Engine::Vector3 position,
                 Engine::Transform* parent, Engine::Vector3 spray) {
    // Pooled: a clash or a cut in a warm game builds nothing.
    if (!effect) return;
    Engine::GameObject* spawned = Engine::EffectPool::Spawn(*effect, name, position, parent);
    // The burst leaves at the effect's first step, so turning it now aims every particle.
    if (spawned && glm::dot(spray, spray) > 1e-12f)
        spawned->GetTransform().SetRotation(Engine::LookRotation(
            glm::normalize(spray),
            std::abs(spray.y) < 0.99f * glm::length(spray) ? Engine::Axis::Up : Engine::Axis::Forward));
}

// Gives a unit vector pointing level away from `from`, tilted up by lift. From the origin to (2,
// 1.5, 0) with lift 0.7, the flat part is (1, 0, 0), the sum (1, 0.7, 0) and the result about
// (0.82, 0.57, 0), some 35 degrees up.
Engine::Vector3 SprayAwayFrom(Engine::Vector3 from, Engine::Vector3 point, float lift) {
    Engine::Vector3 flat = point - from;
    flat.y = 0.0f;
    // A point straight above or below has no level direction to normalize.
    if (glm::dot(flat, flat) < 1e-8f) return Engine::Axis::Up;
    return glm::normalize(glm::normalize(flat) + Engine::Axis::Up * lift);
}

namespace {
// The effect templates a sword spawns, read once per runtime.
struct WeaponEffects {
    std::shared_ptr<const nlohmann::json> CollisionParticle;
    std::shared_ptr<const nlohmann::json> BloodExplosion;
};
WeaponEffects& Effects() { return Engine::CurrentState<WeaponEffects>(); }
}  // namespace

void WeaponBehaviour::SetCollisionParticle() {
    Effects().CollisionParticle = Engine::Resources::LoadJson(SwordImpactEffect);
}
void WeaponBehaviour::SetBloodExplosion() { Effects().BloodExplosion = Engine::Resources::LoadJson(BloodEffect); }

void WeaponBehaviour::OnCreate() {
    _selfCollider = Engine::Ref<Engine::Collider>(GetComponent<Engine::Collider>());
    // Null for a sword no player holds; its bursts then go straight up.
    _selfPlayer = Engine::Ref<PlayerBehaviour>(GetGameObject().GetComponentInParent<PlayerBehaviour>());
    // Needs _selfCollider, so it comes after the lookup.
    ToggleCollider(false);
}

void WeaponBehaviour::ToggleCollider(bool enabled) {
    if (Engine::Collider* collider = _selfCollider.Get()) collider->SetEnabled(enabled);
}

bool WeaponBehaviour::ColliderEnabled() const {
    Engine::Collider* collider = _selfCollider.Get();
    return collider && collider->Enabled();
}

void WeaponBehaviour::TrackPosition() {
    const Engine::Vector3 current = GetTransform().Position();
    const Engine::Vector3 moved = current - _lastPos;
    // A blade at rest gets a zero direction, as normalizing no movement would give NaN.
    _direction = glm::dot(moved, moved) > 1e-12f ? glm::normalize(moved) : Engine::Vector3(0.0f);
    _lastPos = current;
}

// With multipliers u and f, a level cut (1, 0, 0) gives (f, u*f, 0), while (0, -1, 0) gives (0,
// -f, 0). The limit of -0.6 lies about 37 degrees below level. A zero direction still yields the
// upward push.
Engine::Vector3 WeaponBehaviour::HitImpulse(Engine::Vector3 direction) const {
    // A steep downward cut gets no upward push.
    const Engine::Vector3 up =
        direction.y > -0.6f ? Engine::Axis::Up * _helperUpForceMultiplier : Engine::Vector3(0.0f);
    return (direction + up) * _hitForceMultiplier;
}

namespace {
// Sparks fly low and wide, blood in a higher arc.
constexpr float SparkLift = 0.4f;
constexpr float BloodLift = 0.7f;
}  // namespace

void WeaponBehaviour::PlaySwordCollisionParticle(Engine::Vector3 collisionPoint) {
    if (!Effects().CollisionParticle) SetCollisionParticle();
    const PlayerBehaviour* player = _selfPlayer.Get();
    const Engine::Vector3 spray =
        player ? SprayAwayFrom(player->GetTransform().Position(), collisionPoint, SparkLift) : Engine::Axis::Up;
    SpawnEffect(Effects().CollisionParticle, SwordImpactEffect, collisionPoint, &GetTransform(), spray);
}

void WeaponBehaviour::PlayBloodExplosion(Engine::Vector3 pos, Engine::Transform* parent) {
    if (!Effects().BloodExplosion) SetBloodExplosion();
    const PlayerBehaviour* player = _selfPlayer.Get();
    const Engine::Vector3 spray =
        player ? SprayAwayFrom(player->GetTransform().Position(), pos, BloodLift) : Engine::Axis::Up;
    SpawnEffect(Effects().BloodExplosion, BloodEffect, pos, parent, spray);
}

// Reached from OnContact and from PlayerBehaviour::OnParryFinished, so a guard that never met the
// swing ends just like a real clash, with Clashed raised.
void WeaponBehaviour::Clash(EnemyBehaviour& enemy, Engine::Vector3 point) {
    if (AnimatorBehaviour* animator = enemy.SelfAnimatorBehaviour()) animator->PlayGetParriedAnimation();
    if (PlayerBehaviour* player = _selfPlayer.Get())
        if (AnimatorBehaviour* animator = player->SelfAnimatorBehaviour()) animator->StopParryAnimation();
    PlaySwordCollisionParticle(point);
    Sounds::Play(Sounds::Clash);
    Clashed.Raise(point);
}

void WeaponBehaviour::OnContact(const Engine::ContactInfo& contact) {
    Engine::GameObject* other = contact.OtherObject;
    if (!other) return;
    EnemyBehaviour* enemy = other->GetComponentInParent<EnemyBehaviour>();
    if (!enemy) return;  // scenery, the player's own body

    if (other->Layer() == Engine::Layers::IndexOf("Weapon").value_or(-1)) {
        // Blades that stay crossed would report contact again and repeat the clash. Only this pair
        // is ignored, so the sword can still cut the enemy's body.
        if (Engine::Collider* self = _selfCollider.Get(); self && contact.OtherCollider)
            Engine::Physics::IgnoreCollision(*self, *contact.OtherCollider);
        Clash(*enemy, contact.Point);
    }
    if (other->Layer() == Engine::Layers::IndexOf("Character").value_or(-1)) {
        PlayBloodExplosion(contact.Point, &other->GetTransform());
        Sounds::Play(Sounds::Cut);
        enemy->DisableCharacter(HitImpulse(_direction));
        // Raised last, so handlers find the enemy already disabled.
        EnemyCut.Raise(enemy);
    }
}

void WeaponBehaviour::Bind(Engine::FieldBinder<WeaponBehaviour>& b) {
    b.Type("WeaponBehaviour");
    // Only the upward share is a template field; the overall force multiplier is not.
    b.Field("helperUpForceMultiplier", &WeaponBehaviour::_helperUpForceMultiplier);
}

}  // namespace Game::Scripts::Behaviours
