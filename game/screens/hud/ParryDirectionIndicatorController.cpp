/*
 * Follows one duel at a time through two chained subscriptions. The duel's start subscribes to the
 * attack direction; the direction's arrival shows the arrow and swaps that subscription for one on
 * the player's input; the input hides the arrow. The duel's end hides it as well, which covers a
 * duel the player never answered.
 */
#include "game/screens/hud/ParryDirectionIndicatorController.h"

namespace Game::Scripts::Controllers {

using Behaviours::Combat;
using Self = ParryDirectionIndicatorController;

void ParryDirectionIndicatorController::OnActiveCombatStarted(std::shared_ptr<Combat> combat) {
    // The base call comes first and takes the pointer by move, so the duel is read back through
    // ActiveCombat() and not from the parameter, and it is checked for null.
    CombatUIElementController::OnActiveCombatStarted(std::move(combat));
    if (const std::shared_ptr<Combat>& active = ActiveCombat())
        _attackDirectionSet = active->AttackDirectionSet.Subscribe(this, &Self::OnAttackDirectionSet);
}

void ParryDirectionIndicatorController::OnAttackDirectionSet(Behaviours::CombatDirection direction) {
    if (const std::shared_ptr<Combat>& active = ActiveCombat()) {
        active->AttackDirectionSet.Unsubscribe(this, &Self::OnAttackDirectionSet);
        // Input is listened for only from here on, so input sent before the direction is known
        // cannot use up the one-shot handler.
        _playerSentInput = active->PlayerSentInput.Subscribe(this, &Self::OnPlayerSentInput);
    }
    if (Views::ParryDirectionIndicatorElement* element = _parryDirectionIndicatorElement.Get())
        element->ShowDirection(direction);
}

void ParryDirectionIndicatorController::OnPlayerSentInput() {
    if (const std::shared_ptr<Combat>& active = ActiveCombat())
        active->PlayerSentInput.Unsubscribe(this, &Self::OnPlayerSentInput);
    Hide();
}

void ParryDirectionIndicatorController::OnActiveCombatEnded(std::shared_ptr<Combat> combat) {
    CombatUIElementController::OnActiveCombatEnded(std::move(combat));
    Hide();
}

void ParryDirectionIndicatorController::Hide() {
    if (Views::ParryDirectionIndicatorElement* element = _parryDirectionIndicatorElement.Get()) element->HideElement();
}

}  // namespace Game::Scripts::Controllers
