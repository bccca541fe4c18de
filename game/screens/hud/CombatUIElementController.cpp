/*
 * Follows one duel at a time by handing over from one subscription to the next. Initialize listens
 * for new duels; an announced duel is stored and its start awaited; its start swaps that
 * subscription for one to its end. The stored shared pointer keeps the duel alive, so its events
 * can still be unsubscribed from after the controller has moved on.
 */
#include "game/screens/hud/CombatUIElementController.h"

namespace Game::Scripts::Controllers {

using Behaviours::Combat;
using Base = CombatUIElementController;

void CombatUIElementController::Initialize(Behaviours::CombatController* controller) {
    _combatController = Engine::Ref<Behaviours::CombatController>(controller);
    // Without a controller nothing is subscribed, and Dispose later returns early.
    if (!controller) return;
    _newCombatStarted = controller->NewCombatStarted.Subscribe(this, &Base::OnNewCombatStarted);
    // The controller's CombatEnd is first listened to in its first duel, and an event's first
    // subscription makes its handler list: made now, as the panel opens, so that no played frame
    // allocates. The list outlives the subscription.
    Engine::Subscription warmUp = controller->CombatEnd.Subscribe(this, &Base::OnCombatEnd);
}

void CombatUIElementController::OnNewCombatStarted(std::shared_ptr<Combat> activatedCombat) {
    _activeCombat = std::move(activatedCombat);
    if (!_activeCombat) return;
    _activeCombatStarted = _activeCombat->CombatStarted.Subscribe(this, &Base::OnActiveCombatStarted);
    if (Behaviours::CombatController* controller = _combatController.Get())
        _combatEnd = controller->CombatEnd.Subscribe(this, &Base::OnCombatEnd);
}

void CombatUIElementController::OnCombatEnd(std::shared_ptr<Combat> combat) {
    // The controller reports the end of whichever duel finished. If duel A's end arrives when B is
    // already followed, the subscription has to stay for B.
    if (combat != _activeCombat) return;
    if (Behaviours::CombatController* controller = _combatController.Get())
        controller->CombatEnd.Unsubscribe(this, &Base::OnCombatEnd);
}

void CombatUIElementController::OnActiveCombatStarted(std::shared_ptr<Combat> /*combat*/) {
    if (!_activeCombat) return;
    _activeCombat->CombatStarted.Unsubscribe(this, &Base::OnActiveCombatStarted);
    _activeCombatEnded = _activeCombat->CombatEnd.Subscribe(this, &Base::OnActiveCombatEnded);
}

void CombatUIElementController::OnActiveCombatEnded(std::shared_ptr<Combat> /*combat*/) {
    if (_activeCombat) _activeCombat->CombatEnd.Unsubscribe(this, &Base::OnActiveCombatEnded);
}

// Not virtual, and it covers only the subscriptions made in this class; one added by an indicator,
// such as HitTimerController's to PlayerSentInput, is left to that indicator. Afterwards
// CombatController() returns null, so whatever an indicator needs the controller for must come
// first.
void CombatUIElementController::Dispose() {
    Behaviours::CombatController* controller = _combatController.Get();
    if (!controller) return;
    controller->NewCombatStarted.Unsubscribe(this, &Base::OnNewCombatStarted);
    controller->CombatEnd.Unsubscribe(this, &Base::OnCombatEnd);
    _newCombatStarted.Reset();
    _combatEnd.Reset();
    _combatController.Reset();
    if (_activeCombat) {
        _activeCombat->CombatStarted.Unsubscribe(this, &Base::OnActiveCombatStarted);
        _activeCombat->CombatEnd.Unsubscribe(this, &Base::OnActiveCombatEnded);
        _activeCombatStarted.Reset();
        _activeCombatEnded.Reset();
        _activeCombat.reset();
    }
}

}  // namespace Game::Scripts::Controllers
