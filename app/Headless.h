#pragma once

#include "app/CommandLine.h"

namespace App {

// Plays with a fixed frame delta and no window; prints progress and the summary line last.
int RunHeadless(const Options& options);
// Plays in a window (or renders a screenshot); falls back with a clear message without a display.
int RunWindow(const Options& options);

}  // namespace App
