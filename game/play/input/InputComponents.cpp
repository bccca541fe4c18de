/*
 * Adds two different classes, both called InputController but in separate namespaces, to the
 * registry of whichever runtime is current at the call.
 */
#include "game/play/input/InputComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "game/play/input/InputController.h"
#include "game/play/input/helpers/InputController.h"

namespace Game::Scripts {

void RegisterInputComponents() {
    auto& registry = Engine::ComponentRegistry::Current();
    registry.Register<Controllers::InputController>();
    registry.Register<Helpers::InputController>();
}

}  // namespace Game::Scripts
