#pragma once
// Registers the play's component types with the current runtime's template registry (the input's,
// the duel's and the levels' own), and the physics layers and layer collisions the fighters rely
// on. Call once per runtime, before any level is built. The screens and the loop register theirs
// (RegisterScreenComponents, RegisterLoopComponents).

namespace Game::Scripts {

// The levels' own types: stages, the level, confetti, the mesh changer.
void RegisterLevelComponents();
// The input's, the duel's and the levels' types.
void RegisterGameComponents();
void ConfigureGameLayers();
// Everything a level needs before it is built: the engine's component types (graphics, physics,
// animation), the game's, and the layer collisions. Needs the runtime's physics system.
void PrepareGameTypes();

}  // namespace Game::Scripts
