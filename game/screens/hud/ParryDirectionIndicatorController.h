#pragma once
// Drives the parry arrow: shows the attack's direction once the followed duel's attacker
// declares it, and hides it when the player parries or the duel ends.

#include <memory>

#include "engine/core/Object.h"
#include "game/screens/hud/CombatUIElementController.h"
#include "game/screens/hud/ParryDirectionIndicatorElement.h"

namespace Game::Scripts::Controllers {

class ParryDirectionIndicatorController : public CombatUIElementController {
public:
    explicit ParryDirectionIndicatorController(Views::ParryDirectionIndicatorElement* element)
        : _parryDirectionIndicatorElement(element) {}

    void OnActiveCombatStarted(std::shared_ptr<Behaviours::Combat> combat) override;
    void OnActiveCombatEnded(std::shared_ptr<Behaviours::Combat> combat) override;
    void OnAttackDirectionSet(Behaviours::CombatDirection direction);
    void OnPlayerSentInput();

private:
    void Hide();

    Engine::Ref<Views::ParryDirectionIndicatorElement> _parryDirectionIndicatorElement;
    Engine::Subscription _attackDirectionSet;
    Engine::Subscription _playerSentInput;
};

}  // namespace Game::Scripts::Controllers
