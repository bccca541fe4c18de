#pragma once
// Base of the in-level panel's duel indicators: follows the duels of one combat controller
// through its events. The handlers are virtual so that an indicator extends each step; they
// act on ActiveCombat (the duel last announced by NewCombatStarted), not on the duel passed to
// them. For one duel the order is OnNewCombatStarted, OnActiveCombatStarted, then at its end
// OnCombatEnd and OnActiveCombatEnded.
//
// When the next queued duel starts inside the end of the last one, the finished duel's
// OnActiveCombatEnded runs after the next duel's OnNewCombatStarted and OnActiveCombatStarted,
// and so stops following the next duel's end (and the indicators undo what they just did for
// it). That is the order the combat controller produces; it is kept as it is.

#include <memory>

#include "engine/core/Object.h"
#include "engine/events/Subscription.h"
#include "game/play/combat/Combat.h"
#include "game/play/combat/CombatController.h"

namespace Game::Scripts::Controllers {

class CombatUIElementController {
public:
    CombatUIElementController() = default;
    virtual ~CombatUIElementController() = default;
    CombatUIElementController(const CombatUIElementController&) = delete;
    CombatUIElementController& operator=(const CombatUIElementController&) = delete;

    virtual void Initialize(Behaviours::CombatController* controller);
    virtual void OnNewCombatStarted(std::shared_ptr<Behaviours::Combat> activatedCombat);
    virtual void OnCombatEnd(std::shared_ptr<Behaviours::Combat> combat);
    virtual void OnActiveCombatStarted(std::shared_ptr<Behaviours::Combat> combat);
    virtual void OnActiveCombatEnded(std::shared_ptr<Behaviours::Combat> combat);
    // Stops listening to the controller and the followed duel and forgets both; nothing when
    // no controller is stored or its object is gone.
    void Dispose();

    // The controller followed, none before Initialize, after Dispose or once destroyed.
    [[nodiscard]] Behaviours::CombatController* CombatController() const { return _combatController.Get(); }
    [[nodiscard]] const std::shared_ptr<Behaviours::Combat>& ActiveCombat() const { return _activeCombat; }

protected:
    // Subscriptions are held so that a controller that goes away is never called; where the
    // handlers stop listening they unsubscribe by identity, which empties these.
    Engine::Subscription _activeCombatStarted;
    Engine::Subscription _activeCombatEnded;

private:
    Engine::Ref<Behaviours::CombatController> _combatController;
    std::shared_ptr<Behaviours::Combat> _activeCombat;
    Engine::Subscription _newCombatStarted;
    Engine::Subscription _combatEnd;
};

}  // namespace Game::Scripts::Controllers
