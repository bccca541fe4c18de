/*
 * Enters the crossfade, the level flow and the bootstrap in the current runtime's component
 * registry, which has to be the one the scene is later built with.
 */
#include "game/loop/LoopComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "game/loop/CrossfadeBehaviour.h"
#include "game/loop/GameController.h"
#include "game/loop/InGameController.h"

namespace Game::Scripts {

void RegisterLoopComponents() {
    auto& registry = Engine::ComponentRegistry::Current();
    registry.Register<Behaviours::CrossfadeBehaviour>();
    registry.Register<Controllers::InGameController>();
    registry.Register<Controllers::GameController>();
}

}  // namespace Game::Scripts
