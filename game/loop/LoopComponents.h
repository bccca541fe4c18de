#pragma once
// Registers the component types the game's scene is made of, up to this package: the user
// interface toolkit, the navigation framework, the result and loading panels, the coin flight,
// the crossfade and the level-flow controllers. Call once per runtime, after the game's own
// (PrepareGameTypes) and before the scene is built.

namespace Game::Scripts {

void RegisterLoopComponents();

}  // namespace Game::Scripts
