#pragma once
// Registers the input's component types with the current runtime's template registry: the swipe
// input ("InputController") and the drag input ("DragInputController"). Call once per runtime,
// before a template that uses them is built.

namespace Game::Scripts {

void RegisterInputComponents();

}  // namespace Game::Scripts
