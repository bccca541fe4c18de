#pragma once
// An enemy fighter: hunts the player and requests a duel when it comes within melee range.
// While the player is busy duelling, an approaching enemy slows down.

#include <memory>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Object.h"
#include "engine/events/Subscription.h"
#include "game/play/combat/CharacterBehaviour.h"
#include "game/play/combat/Combat.h"

namespace Game::Scripts::Behaviours {

class EnemyBehaviour : public CharacterBehaviour {
public:
    // Template fields: the fighter's.
    static void Bind(Engine::FieldBinder<EnemyBehaviour>& binder);

    [[nodiscard]] CharacterBehaviour* TargetCharacter() const { return _targetCharacter.Get(); }
    // Also makes the target's object this enemy's TargetTransform.
    void SetTargetCharacter(CharacterBehaviour* target);

    void MoveTo() override;
    void DisableCharacter(Engine::Vector3 hitDirection) override;

    [[nodiscard]] float ConfiguredSpeed() const { return _tempSpeed; }
    [[nodiscard]] const std::shared_ptr<Combat>& RequestedCombat() const { return _combat; }

protected:
    void OnCreate() override;
    void OnDestroy() override { _combatStarted.Reset(); }

private:
    void OnCombatStarted(std::shared_ptr<Combat> combat);
    void Attack(const std::shared_ptr<Combat>& combat);

    Engine::Ref<CharacterBehaviour> _targetCharacter;
    float _tempSpeed = 5.0f;
    std::shared_ptr<Combat> _combat;
    // The requested duel's CombatStarted, also removed by identity when it starts; a queued
    // duel may outlive this enemy.
    Engine::Subscription _combatStarted;
};

}  // namespace Game::Scripts::Behaviours
