#pragma once
// Registers the user-interface components for templates ("RectTransform", "Canvas", "Image",
// "Text", "Button") in the current runtime's registry. assets/UI/README.md lists their fields.

namespace Engine::UI {

void RegisterUiComponents();

}  // namespace Engine::UI
