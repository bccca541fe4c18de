#pragma once
// Silences the engine log's echo once per fuzz program: every rejected input logs an error, and
// writing millions of them to the terminal would be most of the run time.
#include "engine/core/Log.h"

namespace Fuzz {

inline bool Quiet() {
    static const bool quiet = [] {
        Engine::Log::SetEchoToStderr(false);
        return true;
    }();
    return quiet;
}

}  // namespace Fuzz
