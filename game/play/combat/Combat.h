#pragma once
// One duel: an attacker (an enemy) against a defender (the player). The attacker declares a
// direction, the defender has a fixed window to parry. A parry in the attack's direction leads
// to a counter-attack that the defender wins when its animation finishes; a parry in another
// direction, or none within the window, is won by the attacker at once.

#include <memory>

#include "engine/core/Object.h"
#include "engine/events/Event.h"
#include "engine/core/Routine.h"
#include "engine/core/RoutineScheduler.h"
#include "game/play/combat/CombatDirection.h"

namespace Game::Scripts::Behaviours {

class CharacterBehaviour;

class Combat : public std::enable_shared_from_this<Combat> {
public:
    Combat(CharacterBehaviour* attacker, CharacterBehaviour* defender, float waitForParryInSeconds);
    // A duel taken from the retired ones when there is one (its events keep their memory), so a
    // warm game starts duels without allocating; it retires when its last holder lets go.
    static std::shared_ptr<Combat> Create(CharacterBehaviour* attacker, CharacterBehaviour* defender,
                                          float waitForParryInSeconds);
    // Changes each time a retired duel is reused: a callback that kept a plain pointer to the
    // duel checks it to know the duel is still the one it was made for.
    [[nodiscard]] uint32_t Serial() const { return _serial; }

    Engine::Event<std::shared_ptr<Combat>> CombatStarted;  // once, when activated
    Engine::Event<std::shared_ptr<Combat>> CombatEnd;  // once, when the winner is set
    Engine::Event<> PlayerSentInput;  // a parry was received
    Engine::Event<CombatDirection> AttackDirectionSet;  // the attacker declared its direction

    // Empty until the duel ends.
    Engine::Ref<CharacterBehaviour> Winner;

    [[nodiscard]] CharacterBehaviour* Attacker() const { return _attacker.Get(); }
    [[nodiscard]] CharacterBehaviour* Defender() const { return _defender.Get(); }
    [[nodiscard]] float WaitForParryInSeconds() const { return _waitForParryInSeconds; }
    [[nodiscard]] bool WaitingForStart() const { return _waitingForStart; }
    [[nodiscard]] bool CombatFinished() const { return _finished; }
    [[nodiscard]] CombatDirection AttackDirection() const { return _attackDirection; }
    // True once the attacker has declared its direction.
    [[nodiscard]] bool AttackDeclared() const { return _attackDeclared; }
    // The defender when the attacker won, otherwise the attacker (also while undecided).
    [[nodiscard]] CharacterBehaviour* Loser() const;

    // Starts the parry window, clears WaitingForStart, raises CombatStarted.
    void Activate();
    // Starts the parry-window routine on the attacker's component.
    void StartCombat();
    void Attack(CombatDirection attackDir);
    // Raises PlayerSentInput and stops the window; a wrong direction ends the duel for the
    // attacker. True when `parryDir` is the attack's direction.
    bool Parry(CombatDirection parryDir);
    // Ends the duel for the defender.
    void CounterAttack();
    void EndCombat(CharacterBehaviour* winner);

private:
    // Waits the parry window in game time, then ends the duel for the attacker.
    static Engine::Routine WaitForPerry(std::shared_ptr<Combat> combat);

    void Reuse(CharacterBehaviour* attacker, CharacterBehaviour* defender, float waitForParryInSeconds);

    Engine::Ref<CharacterBehaviour> _attacker;
    Engine::Ref<CharacterBehaviour> _defender;
    CombatDirection _attackDirection = CombatDirection::Left;
    float _waitForParryInSeconds;
    Engine::RoutineHandle _waitRoutine;
    bool _waitingForStart = true;
    bool _attackDeclared = false;
    bool _finished = false;
    bool _attackerWon = false;
    uint32_t _serial = 0;
};

}  // namespace Game::Scripts::Behaviours
