#pragma once
// Registers the game's component types with the current runtime's template registry, and its
// physics layers and layer collisions the fighters rely on. Call once per runtime, before any
// level is built.

namespace Game::Scripts {

void RegisterGameComponents();
void ConfigureGameLayers();
// Everything a level needs before it is built: the engine's component types (graphics, physics,
// animation), the game's, and the layer collisions. Needs the runtime's physics system.
void PrepareGameTypes();

}  // namespace Game::Scripts
