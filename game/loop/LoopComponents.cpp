#include "game/loop/LoopComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/ui/UiComponents.h"
#include "game/loop/CrossfadeBehaviour.h"
#include "game/loop/GameController.h"
#include "game/loop/InGameController.h"
#include "game/ui/GameOverPanel.h"
#include "game/ui/LoadingPanel.h"
#include "game/ui/MovingCoinAnimator.h"
#include "game/ui/SuccessWordsElement.h"
#include "sdk/navigation/NavigationComponents.h"

namespace Game::Scripts {

void RegisterLoopComponents() {
    Engine::UI::RegisterUiComponents();
    CobaltNavigation::RegisterNavigationComponents();
    auto& registry = Engine::ComponentRegistry::Current();
    registry.Register<Views::MovingCoinAnimator>();
    registry.Register<Views::GameOverPanel>();
    registry.Register<Views::LoadingPanel>();
    registry.Register<Views::SuccessWordsElement>();
    registry.Register<Behaviours::CrossfadeBehaviour>();
    registry.Register<Controllers::InGameController>();
    registry.Register<Controllers::GameController>();
}

}  // namespace Game::Scripts
