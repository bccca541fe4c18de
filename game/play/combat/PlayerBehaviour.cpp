#include "game/play/combat/PlayerBehaviour.h"

#include <cmath>

#include "engine/assets/FieldBinder.h"
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/play/combat/GameSounds.h"
#include "game/play/combat/AnimatorBehaviour.h"
#include "game/play/combat/CombatController.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/WeaponBehaviour.h"
#include "game/play/input/InputController.h"

namespace Game::Scripts::Behaviours {

using Controllers::InputController;

void PlayerBehaviour::SetSelfWeapon(WeaponBehaviour* weapon) { _selfWeapon = Engine::Ref<WeaponBehaviour>(weapon); }

void PlayerBehaviour::Initialize(CombatController* combatController) {
    CharacterBehaviour::Initialize(combatController);
    if (combatController)
        _newCombatStarted = combatController->NewCombatStarted.Subscribe(this, &PlayerBehaviour::OnNewCombatStarted);
    if (AnimatorBehaviour* animator = SelfAnimatorBehaviour())
        _parryFinished = animator->ParryFinished.Subscribe(this, &PlayerBehaviour::OnParryFinished);
}

// A right parry whose guard ended without meeting the swing (the blades passed each other): the
// counter-attack waits for a clash that cannot come any more, so the end of the guard counts as
// the clash and the duel goes on.
void PlayerBehaviour::OnParryFinished() {
    AnimatorBehaviour* animator = SelfAnimatorBehaviour();
    WeaponBehaviour* weapon = SelfWeapon();
    const std::shared_ptr<Combat> combat = _activeCombat;
    if (!animator || !weapon || !combat || combat->CombatFinished() || !animator->PlayingParry()) return;
    if (!weapon->ColliderEnabled()) return;  // a wrong parry: the enemy's swing decides
    auto* enemy = dynamic_cast<EnemyBehaviour*>(combat->Attacker());
    if (!enemy) return;
    // As after a real clash, the two swords report no later contact: the clash happened once.
    const int weaponLayer = Engine::Layers::IndexOf("Weapon").value_or(-1);
    if (Engine::Collider* own = weapon->GetComponent<Engine::Collider>())
        for (Engine::Collider* other : enemy->GetGameObject().GetComponentsInChildren<Engine::Collider>(true))
            if (other->GetGameObject().Layer() == weaponLayer) Engine::Physics::IgnoreCollision(*own, *other);
    GuardEndedWithoutClash.Raise(this);
    weapon->Clash(*enemy, weapon->GetTransform().Position());
}

void PlayerBehaviour::OnDestroy() {
    if (CombatController* controller = _combatController.Get())
        controller->NewCombatStarted.Unsubscribe(this, &PlayerBehaviour::OnNewCombatStarted);
    if (AnimatorBehaviour* animator = SelfAnimatorBehaviour())
        animator->ParryFinished.Unsubscribe(this, &PlayerBehaviour::OnParryFinished);
    UnsubToInput();
    if (_activeCombat) _activeCombat->CombatEnd.Unsubscribe(this, &PlayerBehaviour::OnCombatEnd);
}

void PlayerBehaviour::MoveTo() {
    if (Engine::Transform* target = TargetTransform())
        if (glm::distance(GetTransform().Position(), target->Position()) < _meleeRange) SetState(State::InCombat);
    CharacterBehaviour::MoveTo();
}

void PlayerBehaviour::OnNewCombatStarted(std::shared_ptr<Combat> combat) {
    if (combat->Defender() != this) return;
    _activeCombat = combat;
    _combatEnd = combat->CombatEnd.Subscribe(this, &PlayerBehaviour::OnCombatEnd);
    SubToInput();
}

void PlayerBehaviour::OnInputPressOccured(Engine::Vector3 pos) { _firstInputPos = pos; }

std::optional<CombatDirection> PlayerBehaviour::SwipeDirection(Engine::Vector3 from, Engine::Vector3 to) {
    const Engine::Vector3 d = to - from;
    if (std::abs(d.x) < _swipeThreshold && std::abs(d.y) < _swipeThreshold) return std::nullopt;
    // A swipe to screen right parries Left, to screen left parries Right; mainly vertical parries Up.
    if (std::abs(d.x) > std::abs(d.y)) return d.x > 0.0f ? CombatDirection::Left : CombatDirection::Right;
    return CombatDirection::Up;
}

void PlayerBehaviour::OnInputPressCanceled(Engine::Vector3 cancelPos) {
    const std::optional<CombatDirection> direction = SwipeDirection(_firstInputPos, cancelPos);
    if (!direction) return;  // too short: stay ready for another swipe in this window
    SendParryRequest(*direction);
}

void PlayerBehaviour::SendParryRequest(CombatDirection parryDirection) {
    // The duel stays referenced for the whole request: the parry may end it re-entrantly.
    std::shared_ptr<Combat> combat = _activeCombat;
    CombatController* controller = _combatController.Get();
    if (combat && controller && controller->Parry(combat, parryDirection)) controller->CounterAttack(combat);
    SetState(State::InCombat);
    UnsubToInput();
}

void PlayerBehaviour::OnCombatEnd(std::shared_ptr<Combat> combat) {
    combat->CombatEnd.Unsubscribe(this, &PlayerBehaviour::OnCombatEnd);
    const bool won = combat->Winner.Get() == this;
    CombatEnded.Raise(won);
    if (!won) {
        _canCollideWithEnemyWeapon = true;
        UnsubToInput();
    }
}

void PlayerBehaviour::SubToInput() {
    if (_subscribedToInput) return;
    _subscribedToInput = true;
    // A finger that went down before the duel was announced (resting on the screen, or starting
    // early) has no press this player saw: its swipe counts from where it is now.
    if (Engine::Input::GetMouseButton(0)) _firstInputPos = Engine::Vector3(Engine::Input::MousePosition(), 0.0f);
    _pressOccured = InputController::PressOccured.Subscribe(this, &PlayerBehaviour::OnInputPressOccured);
    _pressCancelled = InputController::PressCancelled.Subscribe(this, &PlayerBehaviour::OnInputPressCanceled);
}

void PlayerBehaviour::UnsubToInput() {
    if (!_subscribedToInput) return;
    _subscribedToInput = false;
    InputController::PressOccured.Unsubscribe(this, &PlayerBehaviour::OnInputPressOccured);
    InputController::PressCancelled.Unsubscribe(this, &PlayerBehaviour::OnInputPressCanceled);
}

namespace {
// The blood effect template of the player, read once per runtime.
constexpr float BloodLift = 0.7f;  // the blood's arc above the ground (see SprayAwayFrom)

struct PlayerEffects {
    std::shared_ptr<const nlohmann::json> BloodExplosion;
};
}  // namespace

void PlayerBehaviour::SetBloodExplosion() {
    Engine::CurrentState<PlayerEffects>().BloodExplosion = Engine::Resources::LoadJson(BloodEffect);
}

void PlayerBehaviour::PlayBloodExplosion(Engine::Vector3 pos, Engine::Transform* parent, Engine::Vector3 spray) {
    PlayerEffects& effects = Engine::CurrentState<PlayerEffects>();
    if (!effects.BloodExplosion) SetBloodExplosion();
    SpawnEffect(effects.BloodExplosion, BloodEffect, pos, parent, spray);
}

void PlayerBehaviour::OnContact(const Engine::ContactInfo& contact) {
    // Also applies after the stage disabled this component: disabling stops only the steps.
    if (!_canCollideWithEnemyWeapon || _state == State::Dead || !contact.OtherObject) return;
    if (contact.OtherObject->Layer() != Engine::Layers::IndexOf("Weapon").value_or(-1)) return;
    const EnemyBehaviour* killer = contact.OtherObject->GetComponentInParent<EnemyBehaviour>();
    PlayBloodExplosion(
        contact.Point, &GetTransform(),
        killer ? SprayAwayFrom(killer->GetTransform().Position(), contact.Point, BloodLift) : Engine::Axis::Up);
    Sounds::Play(Sounds::Cut);
    DisableCharacter(Engine::Vector3(0.0f));
    Slain.Raise(this);
}

void PlayerBehaviour::Bind(Engine::FieldBinder<PlayerBehaviour>& b) {
    b.Type("PlayerBehaviour");
    b.Inherit(&CharacterBehaviour::Bind);
    b.Field("selfWeapon", &PlayerBehaviour::SetSelfWeapon).Hint("its sword, an object with a WeaponBehaviour");
}

}  // namespace Game::Scripts::Behaviours
