/*
 * Registers the five interface component types with whichever registry ComponentRegistry::Current
 * returns at the call, so the intended runtime must be current by then.
 */
#include "engine/ui/UiComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Engine::UI {

void RegisterUiComponents() {
    auto& registry = ComponentRegistry::Current();
    registry.Register<RectTransform>();
    registry.Register<Canvas>();
    registry.Register<Image>();
    registry.Register<Text>();
    registry.Register<Button>();
}

}  // namespace Engine::UI
