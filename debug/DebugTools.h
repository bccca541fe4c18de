#pragma once
// What the app adds to a run for development: the debug options panel (F3) and, on request,
// the fake cursor. Both are user-interface layouts of assets/Debug/ built on an object kept
// across scene changes, in the current runtime.

#include <string>

#include "engine/core/GameObject.h"

namespace Game::Scripts::DebugScripts {

// The debug components' template types, in the current runtime's registry (after the engine's
// and the interface toolkit's).
void RegisterDebugComponents();
// Builds the debug options panel (closed); null with `error` saying why.
Engine::GameObject* AddDebugOptions(std::string& error);
// Builds the fake cursor (shown at once, the system pointer hidden); null with `error`.
Engine::GameObject* AddFakeCursor(std::string& error);

}  // namespace Game::Scripts::DebugScripts
