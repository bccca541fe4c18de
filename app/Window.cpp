/*
 * Answers a window request with a headless run and returns that run's status.
 */
#include <cstdio>

#include "app/Headless.h"

namespace App {

int RunWindow(const Options& options) {
    // A copy, since the parameter is const; all other settings carry over.
    Options headless = options;
    headless.Headless = true;
    headless.Autoplay = true;
    std::fprintf(stdout, "The window front end is not built into this binary yet; playing headless with the autoplay player.\n");
    return RunHeadless(headless);
}

}  // namespace App
