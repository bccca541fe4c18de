#pragma once
// The panel shown while a level is played: the level number, a tap-to-start hint until the first
// tap, and the two duel indicators (the parry arrow and the countdown). Each open binds the
// indicators to the current level's combat controller; each close unbinds them.

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Object.h"
#include "engine/events/Subscription.h"
#include "engine/ui/Text.h"
#include "game/screens/hud/HitTimerController.h"
#include "game/screens/hud/ParryDirectionIndicatorController.h"
#include "game/screens/hud/ParryDirectionIndicatorElement.h"
#include "sdk/navigation/Models/PanelView.h"

namespace Game::Scripts::Views {

class InGamePanel : public CobaltNavigation::Models::PanelView {
public:
    // Template fields: those of every view, "levelText", "hitTimerElement" (the countdown the
    // timer controller drives), "parryDirectionIndicatorElement", "tapToStartUI".
    static void Bind(Engine::FieldBinder<InGamePanel>& binder);

    using PanelView::Open;
    void Open(std::shared_ptr<CobaltNavigation::Models::PanelParams> panelParams) override;
    void Close() override;
    // The first tap of the level (the swipe input's Tapped): hides the hint. The position is not used.
    void TapToStart(Engine::Vector3 tapPos);

    [[nodiscard]] Controllers::HitTimerController& HitTimer() { return _hitTimerController; }
    [[nodiscard]] Controllers::ParryDirectionIndicatorController* ParryDirection() const {
        return _parryDirectionController.get();
    }

    Engine::Ref<ParryDirectionIndicatorElement> parryDirectionIndicatorElement;

protected:
    void OnDestroy() override;

private:
    Engine::Ref<Engine::UI::Text> _levelText;
    Controllers::HitTimerController _hitTimerController;
    Engine::Ref<Engine::GameObject> _tapToStartUI;
    std::unique_ptr<Controllers::ParryDirectionIndicatorController> _parryDirectionController;
    Engine::Subscription _tapped;
};

}  // namespace Game::Scripts::Views
