// Every game session the tests start builds the interface scene with the in-level panel, the
// coin counter and the hints, as the game's executable has it (app/main.cpp registers them the
// same way). Static initialisation of this file, part of the test program itself, does it once
// before any test runs.

#include "game/hud/HudComponents.h"
#include "game/loop/GameSession.h"

namespace {
[[maybe_unused]] const bool HudRegistered =
    (Game::Scripts::Controllers::GameSession::ComponentPackages().push_back(&Game::Scripts::RegisterHudComponents),
     true);
}  // namespace
