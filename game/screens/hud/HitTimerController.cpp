/*
 * Shows how long the player has left to parry in the followed duel. The countdown starts with the
 * duel and ends when time runs out, the player sends input or the duel ends; the last two go
 * through StopTimer. It runs as a routine on the combat controller, so stopping it needs that
 * controller, and _hasRoutine records that one was started.
 */
#include "game/screens/hud/HitTimerController.h"

#include "engine/core/Time.h"

namespace Game::Scripts::Controllers {

using Behaviours::Combat;

HitTimerController::~HitTimerController() {
    if (_hasRoutine)
        if (Behaviours::CombatController* controller = CombatController()) controller->StopRoutine(_waitingRoutine);
}

void HitTimerController::OnActiveCombatStarted(std::shared_ptr<Combat> combat) {
    CombatUIElementController::OnActiveCombatStarted(std::move(combat));
    // The base call has taken over the combat pointer, so the duel is read from ActiveCombat from
    // here on.
    const std::shared_ptr<Combat>& active = ActiveCombat();
    if (!active) return;
    _playerSentInput = active->PlayerSentInput.Subscribe(this, &HitTimerController::OnInputSend);
    if (Behaviours::CombatController* controller = CombatController()) {
        _waitingRoutine = controller->StartRoutine(Countdown(_hitTimerElement, active->WaitForParryInSeconds()));
        _hasRoutine = true;
    }
}

void HitTimerController::OnActiveCombatEnded(std::shared_ptr<Combat> combat) {
    CombatUIElementController::OnActiveCombatEnded(std::move(combat));
    StopTimer();
}

void HitTimerController::OnInputSend() {
    // Only the first input of a duel stops the timer; later ones are no longer heard.
    if (const std::shared_ptr<Combat>& active = ActiveCombat())
        active->PlayerSentInput.Unsubscribe(this, &HitTimerController::OnInputSend);
    StopTimer();
}

void HitTimerController::StopTimer() {
    if (Views::HitTimerElement* element = _hitTimerElement.Get()) element->ToggleTimer(false);
    if (_hasRoutine) {
        if (Behaviours::CombatController* controller = CombatController()) controller->StopRoutine(_waitingRoutine);
        _hasRoutine = false;
    }
}

// Works only on its own parameters, which live in the coroutine frame, and touches no member of
// the controller.
Engine::Routine HitTimerController::Countdown(Engine::Ref<Views::HitTimerElement> element, float target) {
    if (Views::HitTimerElement* shown = element.Get()) shown->ToggleTimer(true);
    float elapsed = 0.0f;
    while (true) {
        Views::HitTimerElement* shown = element.Get();
        if (!shown) co_return;
        // Written as a negation so that a NaN target ends the countdown too; a target of zero or
        // less ends it on the first pass.
        if (!(elapsed < target)) {
            shown->ToggleTimer(false);
            co_return;
        }
        elapsed += Engine::Time::DeltaTime();
        // Time is added before it is shown: with a target of 1 and frames of 0.4 s the text gets
        // 0.6, 0.2 and then -0.2, and the next pass hides the timer.
        shown->SetTimerText(target - elapsed);
        co_yield Engine::Wait::EndOfFrame();
    }
}

}  // namespace Game::Scripts::Controllers
