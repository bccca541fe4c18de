#pragma once

#include "app/CommandLine.h"

namespace Engine {
class Renderer;
}

namespace App {

// Exit status of a run whose progress could not be saved (README, "Command line").
inline constexpr int ExitProgressNotKept = 4;

// Plays with a fixed frame delta and no window; prints progress and the summary line last.
int RunHeadless(const Options& options);
// Stores --volume, --mute and --unmute as the player's sound settings (once the session has
// started: its stats store is open then).
void StoreSoundOptions(const Options& options);
// Plays in a window (or renders a screenshot); falls back with a clear message without a display.
int RunWindow(const Options& options);
// Shows the camera test's scene in a window (or renders a screenshot of it).
int RunCameraTest(const Options& options);
// Saves --screenshot's PNG from `renderer` after `frames` frames and says so; the exit status
// (1 when it cannot be written, with the reason on stderr).
int SaveScreenshot(Engine::Renderer& renderer, const Options& options, int frames);

}  // namespace App
