#pragma once
// Registers the component types of the loop that joins the play and the screens: the level flow,
// the bootstrap and the crossfade. Call once per runtime, after the play's (PrepareGameTypes) and
// the screens' (RegisterScreenComponents), before the game's scene is built.

namespace Game::Scripts {

void RegisterLoopComponents();

}  // namespace Game::Scripts
