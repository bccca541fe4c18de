/*
 * Makes the screens' component types known to the registry, so that templates can name them. The
 * toolkit and the navigation framework add theirs through their own functions, then the game's
 * views follow with one Register call per type.
 */
#include "game/screens/ScreenComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/ui/UiComponents.h"
#include "game/screens/hud/CurrencyElement.h"
#include "game/screens/hud/HitTimerElement.h"
#include "game/screens/hud/InGamePanel.h"
#include "game/screens/hud/ParryDirectionIndicatorElement.h"
#include "game/screens/results/GameOverPanel.h"
#include "game/screens/results/LoadingPanel.h"
#include "game/screens/results/MovingCoinAnimator.h"
#include "game/screens/results/SuccessWordsElement.h"
#include "game/screens/tutorials/DragTutorial.h"
#include "game/screens/tutorials/TapTutorial.h"
#include "game/screens/tutorials/TutorialController.h"
#include "sdk/navigation/NavigationComponents.h"

namespace Game::Scripts {

void RegisterScreenComponents() {
    Engine::UI::RegisterUiComponents();
    CobaltNavigation::RegisterNavigationComponents();
    // Fetched on each call and not kept, since each runtime has its own registry; the runtime
    // being set up must be the current one. ButtonSounds has no entry below because the session
    // adds it itself.
    auto& registry = Engine::ComponentRegistry::Current();
    // The result panel and what it shows.
    registry.Register<Views::MovingCoinAnimator>();
    registry.Register<Views::GameOverPanel>();
    registry.Register<Views::LoadingPanel>();
    registry.Register<Views::SuccessWordsElement>();
    // The in-level panel, its duel indicators and the coin counter.
    registry.Register<Views::InGamePanel>();
    registry.Register<Views::HitTimerElement>();
    registry.Register<Views::ParryDirectionIndicatorElement>();
    registry.Register<Views::CurrencyElement>();
    // The tutorial hints.
    registry.Register<Views::TapTutorial>();
    registry.Register<Views::DragTutorial>();
    registry.Register<Views::TutorialController>();
}

}  // namespace Game::Scripts
