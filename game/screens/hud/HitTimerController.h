#pragma once
// Drives the parry countdown: from the followed duel's start it counts the parry window down in
// the engine's game time, once per frame, and hides the label when the window has passed, the
// player parries or the duel ends. The routine runs on the combat controller's component.

#include <memory>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/RoutineScheduler.h"
#include "game/screens/hud/CombatUIElementController.h"
#include "game/screens/hud/HitTimerElement.h"

namespace Game::Scripts::Controllers {

class HitTimerController : public CombatUIElementController {
public:
    HitTimerController() = default;
    explicit HitTimerController(Views::HitTimerElement* element) : _hitTimerElement(element) {}
    ~HitTimerController() override;

    void SetElement(Views::HitTimerElement* element) { _hitTimerElement = element; }
    [[nodiscard]] Views::HitTimerElement* Element() const { return _hitTimerElement.Get(); }

    void OnActiveCombatStarted(std::shared_ptr<Behaviours::Combat> combat) override;
    void OnActiveCombatEnded(std::shared_ptr<Behaviours::Combat> combat) override;
    void OnInputSend();

private:
    // A plain function of its inputs: the panel may go while the controller's object still runs it.
    static Engine::Routine Countdown(Engine::Ref<Views::HitTimerElement> element, float target);
    void StopTimer();

    Engine::Ref<Views::HitTimerElement> _hitTimerElement;
    Engine::RoutineHandle _waitingRoutine;
    bool _hasRoutine = false;
    Engine::Subscription _playerSentInput;
};

}  // namespace Game::Scripts::Controllers
