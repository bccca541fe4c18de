#pragma once
// Registers the in-level interface's component types for templates: the in-level panel and its
// duel indicators, the coin counter, the tutorial hints and their controller, and the drag input
// ("DragInputController"). Call once per runtime, before the interface scene is built.

namespace Game::Scripts {

void RegisterHudComponents();

}  // namespace Game::Scripts
