/*
 * Makes the in-level panel, indicators, counter, tutorial and drag input types known to the
 * current runtime's component registry, so that templates can create them.
 */
#include "game/hud/HudComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "game/hud/CurrencyElement.h"
#include "game/hud/HitTimerElement.h"
#include "game/hud/InGamePanel.h"
#include "game/hud/ParryDirectionIndicatorElement.h"
#include "game/input/helpers/InputController.h"
#include "game/ui/DragTutorial.h"
#include "game/ui/TapTutorial.h"
#include "game/ui/TutorialController.h"

namespace Game::Scripts {

void RegisterHudComponents() {
    auto& registry = Engine::ComponentRegistry::Current();
    registry.Register<Views::InGamePanel>();
    registry.Register<Views::HitTimerElement>();
    registry.Register<Views::ParryDirectionIndicatorElement>();
    registry.Register<Views::CurrencyElement>();
    registry.Register<Views::TapTutorial>();
    registry.Register<Views::DragTutorial>();
    registry.Register<Views::TutorialController>();
    // A different type from the InputController that RegisterGameComponents registers; the Helpers
    // qualifier keeps the two apart.
    registry.Register<Helpers::InputController>();
}

}  // namespace Game::Scripts
