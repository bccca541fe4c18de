/*
 * Runs one duel as a small state machine that reports through events. Activate starts the parry
 * window and announces the duel, Attack records the direction to match, and Parry closes the
 * window. A wrong parry or an expired window gives the attacker the win; a matching parry leaves
 * the duel open until CounterAttack.
 */
#include "game/combat/Combat.h"

#include "game/combat/CharacterBehaviour.h"

namespace Game::Scripts::Behaviours {

Combat::Combat(CharacterBehaviour* attacker, CharacterBehaviour* defender, float waitForParryInSeconds)
    : _attacker(attacker), _defender(defender), _waitForParryInSeconds(waitForParryInSeconds) {}

CharacterBehaviour* Combat::Loser() const {
    // Until the duel is finished this gives the attacker, so the answer means something only from
    // CombatEnd onwards.
    return _finished && _attackerWon ? _defender.Get() : _attacker.Get();
}

void Combat::Activate() {
    StartCombat();
    _waitingForStart = false;
    CombatStarted.Raise(shared_from_this());
}

void Combat::StartCombat() {
    if (CharacterBehaviour* attacker = _attacker.Get()) _waitRoutine = attacker->StartRoutine(WaitForPerry(shared_from_this()));
}

void Combat::Attack(CombatDirection attackDir) {
    _attackDirection = attackDir;
    _attackDeclared = true;
    AttackDirectionSet.Raise(attackDir);
}

bool Combat::Parry(CombatDirection parryDir) {
    PlayerSentInput.Raise();
    // Stopped for a matching parry too, otherwise the window could expire before CounterAttack and
    // hand the attacker the win.
    if (CharacterBehaviour* attacker = _attacker.Get()) attacker->StopRoutine(_waitRoutine);
    const bool matched = parryDir == _attackDirection;
    if (!matched) EndCombat(_attacker.Get());
    return matched;
}

void Combat::CounterAttack() { EndCombat(_defender.Get()); }

void Combat::EndCombat(CharacterBehaviour* winner) {
    if (_finished) return;  // a duel has one winner; a late window expiry cannot change it
    Winner = Engine::Ref<CharacterBehaviour>(winner);
    _finished = true;
    _attackerWon = winner == _attacker.Get();
    CombatEnd.Raise(shared_from_this());
}

Engine::Routine Combat::WaitForPerry(std::shared_ptr<Combat> combat) {
    co_yield Engine::Wait::Seconds(combat->_waitForParryInSeconds);
    combat->EndCombat(combat->_attacker.Get());
}

}  // namespace Game::Scripts::Behaviours
