#pragma once
// Registers the component types the game's screens are made of with the current runtime's
// template registry: the user interface toolkit, the navigation framework, the result and
// loading panels with the coin flight and the success words, the tutorial hints and their
// controller, the in-level panel with its duel indicators, and the coin counter. Call once per
// runtime, before a layout that uses them is built. A new screen or popup adds its view here.

namespace Game::Scripts {

void RegisterScreenComponents();

}  // namespace Game::Scripts
