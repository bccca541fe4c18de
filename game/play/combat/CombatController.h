#pragma once
// The level's duel queue: duels run strictly one at a time in request order. It applies the
// slow motion during an enemy's attack and lifts it on a parry and at the end of a duel, and
// tells the rest of the game when a duel starts and ends.
//
// Re-entrant by design: ending a duel raises CombatEnd and may start the next queued duel
// (whose attacker may declare its attack and switch slow motion back on) before the ended
// duel's later CombatEnd handlers run.

#include <deque>
#include <memory>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/events/Event.h"
#include "game/play/combat/Combat.h"

namespace Game::Scripts::Behaviours {

class CombatController : public Engine::Component {
public:
    static constexpr float DEFAULT_TIME_SCALE = 1.0f;

    // Template fields: "maxParryWaitTime", "slowMoTimescale", "slowMoTimescaleForTarget".
    static void Bind(Engine::FieldBinder<CombatController>& binder);

    Engine::Event<std::shared_ptr<Combat>> NewCombatStarted;  // a duel became active, before it is activated
    Engine::Event<std::shared_ptr<Combat>> CombatEnd;  // the active duel ended, before the next one starts

    // Parry window of every new duel, in game seconds.
    [[nodiscard]] float MaxParryWaitTime() const { return _maxParryWaitTime; }
    void SetMaxParryWaitTime(float seconds) { _maxParryWaitTime = seconds; }
    // Local time scale of the global clock "Root" during an enemy's attack.
    [[nodiscard]] float SlowMoTimescale() const { return _slowMoTimescale; }
    // Local time scale of the attacking enemy's own clock during its attack.
    [[nodiscard]] float SlowMoTimescaleForTarget() const { return _slowMoTimescaleForTarget; }

    std::shared_ptr<Combat> CreateCombatRequest(CharacterBehaviour* attacker, CharacterBehaviour* defender);
    void Attack(const std::shared_ptr<Combat>& combat, CombatDirection dir);
    bool Parry(const std::shared_ptr<Combat>& combat, CombatDirection dir);
    void CounterAttack(const std::shared_ptr<Combat>& combat);
    void StartCombatFromQueue();
    void OnCombatEnd(std::shared_ptr<Combat> combat);

    [[nodiscard]] const std::deque<std::shared_ptr<Combat>>& Queue() const { return _combatQueue; }
    [[nodiscard]] std::shared_ptr<Combat> ActiveCombat() const {
        return _combatQueue.empty() ? nullptr : _combatQueue.front();
    }

protected:
    void OnDestroy() override { _activeCombatEnd.Reset(); }

private:
    static void SetTimeScales(CharacterBehaviour* attacker, float root, float attackerScale);

    std::deque<std::shared_ptr<Combat>> _combatQueue;
    // The active duel's CombatEnd, also removed by identity when it ends; a duel may outlive the controller.
    Engine::Subscription _activeCombatEnd;
    float _maxParryWaitTime = 1.6f;
    float _slowMoTimescale = 0.15f;
    float _slowMoTimescaleForTarget = 0.7f;
};

}  // namespace Game::Scripts::Behaviours
