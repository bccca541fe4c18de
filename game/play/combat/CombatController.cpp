/*
 * Keeps the duels in a queue whose front is the active one and stays there until it ends.
 * CreateCombatRequest starts a duel at once only when the queue was empty; otherwise OnCombatEnd
 * starts it after removing the one before. Attack, Parry and CounterAttack pass a fighter's move
 * to the duel and add its animation and, for an enemy's attack, the slow motion. A move can end
 * the duel inside the call and so start the next one, which is why the order of steps matters
 * throughout.
 */
#include "game/play/combat/CombatController.h"

#include "engine/assets/FieldBinder.h"
#include "engine/clock/GlobalClock.h"
#include "engine/clock/TimelineComponent.h"
#include "game/play/combat/AnimatorBehaviour.h"
#include "game/play/combat/CharacterBehaviour.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/GameSounds.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/play/combat/WeaponBehaviour.h"

namespace Game::Scripts::Behaviours {

void CombatController::SetTimeScales(CharacterBehaviour* attacker, float root, float attackerScale) {
    if (Engine::Clock::GlobalClock* clock = Engine::Clock::FindGlobalClock("Root")) clock->SetLocalTimeScale(root);
    if (attacker)
        if (Engine::Clock::TimelineComponent* timeline = attacker->Timeline())
            timeline->SetLocalTimeScale(attackerScale);
}

// The duel may already be running when this returns, so a caller that waits for CombatStarted must
// first ask WaitingForStart, as EnemyBehaviour::MoveTo does.
std::shared_ptr<Combat> CombatController::CreateCombatRequest(CharacterBehaviour* attacker,
                                                              CharacterBehaviour* defender) {
    std::shared_ptr<Combat> combat = Combat::Create(attacker, defender, _maxParryWaitTime);
    _combatQueue.push_back(combat);
    // Size 1 means nothing was active before the push. A second request makes it 2 and waits for
    // OnCombatEnd.
    if (_combatQueue.size() == 1) StartCombatFromQueue();
    return combat;
}

void CombatController::StartCombatFromQueue() {
    if (_combatQueue.empty()) return;
    std::shared_ptr<Combat> combat = _combatQueue.front();
    // Always the first CombatEnd handler.
    _activeCombatEnd = combat->CombatEnd.Subscribe(this, &CombatController::OnCombatEnd);
    // Announced before Activate so that the defender can subscribe to CombatEnd and to input
    // before the duel runs.
    NewCombatStarted.Raise(combat);
    combat->Activate();
}

void CombatController::Attack(const std::shared_ptr<Combat>& combat, CombatDirection dir) {
    CharacterBehaviour* attacker = combat->Attacker();
    if (attacker)
        if (AnimatorBehaviour* animator = attacker->SelfAnimatorBehaviour()) animator->PlayHitAnimation(dir);
    combat->Attack(dir);
    // A null attacker fails the cast too. With the default fields "Root" drops to 0.15 and the
    // enemy's own clock to 0.7.
    if (dynamic_cast<EnemyBehaviour*>(attacker)) SetTimeScales(attacker, _slowMoTimescale, _slowMoTimescaleForTarget);
}

bool CombatController::Parry(const std::shared_ptr<Combat>& combat, CombatDirection dir) {
    // Lifted before the duel hears of the parry: that call may end it and start the next, whose
    // attack sets slow motion again, and a later reset would cancel it.
    SetTimeScales(combat->Attacker(), DEFAULT_TIME_SCALE, DEFAULT_TIME_SCALE);
    const bool matched = combat->Parry(dir);
    if (auto* player = dynamic_cast<PlayerBehaviour*>(combat->Defender())) {
        Sounds::Play(Sounds::Swipe);
        if (AnimatorBehaviour* animator = player->SelfAnimatorBehaviour()) animator->PlayParryAnimation(dir);
        // Only a right parry arms the sword. PlayerBehaviour::OnParryFinished reads the collider
        // to tell a right parry from a wrong one.
        if (matched)
            if (WeaponBehaviour* weapon = player->SelfWeapon()) weapon->ToggleCollider(true);
    }
    return matched;
}

void CombatController::CounterAttack(const std::shared_ptr<Combat>& combat) {
    CharacterBehaviour* defender = combat->Defender();
    if (!defender) return;
    AnimatorBehaviour* animator = defender->SelfAnimatorBehaviour();
    if (!animator) return;
    // A plain pointer and the duel's serial fit in the callback without allocating; duels are
    // recycled, never freed, so the pointer stays valid and the serial tells it is the same duel.
    animator->PlayCounterAttackAnimation([duel = combat.get(), serial = combat->Serial()] {
        if (duel->Serial() == serial && !duel->CombatFinished()) duel->CounterAttack();
    });
}

void CombatController::OnCombatEnd(std::shared_ptr<Combat> combat) {
    SetTimeScales(combat->Attacker(), DEFAULT_TIME_SCALE, DEFAULT_TIME_SCALE);
    if (auto* player = dynamic_cast<PlayerBehaviour*>(combat->Defender()))
        if (WeaponBehaviour* weapon = player->SelfWeapon()) weapon->ToggleCollider(false);
    combat->CombatEnd.Unsubscribe(this, &CombatController::OnCombatEnd);
    // The ended duel is still at the front here, so ActiveCombat returns it and a request made by
    // a handler only joins the queue. Popping first would let that request start a duel by itself,
    // and StartCombatFromQueue below would then start it again.
    CombatEnd.Raise(combat);
    if (!_combatQueue.empty()) _combatQueue.pop_front();
    StartCombatFromQueue();
}

void CombatController::Bind(Engine::FieldBinder<CombatController>& b) {
    b.Type("CombatController");
    b.Field("maxParryWaitTime", &CombatController::_maxParryWaitTime).Hint("game seconds");
    b.Field("slowMoTimescale", &CombatController::_slowMoTimescale).Hint("of the clock \"Root\"");
    b.Field("slowMoTimescaleForTarget", &CombatController::_slowMoTimescaleForTarget)
        .Hint("of the attacker's own clock");
}

}  // namespace Game::Scripts::Behaviours
