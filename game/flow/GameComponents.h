#pragma once
// Registers the game's component types with the template registry, and the physics layers and
// layer collisions the fighters rely on. Call once at start-up, before any level is built.

namespace Game::Scripts {

void RegisterGameComponents();
void ConfigureGameLayers();

}  // namespace Game::Scripts
