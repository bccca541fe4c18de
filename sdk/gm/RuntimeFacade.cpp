/*
 * Guards for SDK state that lives in the current engine runtime: one reports whether a runtime
 * exists, the other ends the process when none does.
 */
#include "sdk/gm/RuntimeFacade.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Runtime.h"

namespace CobaltGM::Detail {

bool HasRuntime() { return Engine::Runtime::HasCurrent(); }

void RequireRuntime(std::string_view state) {
    if (Engine::Runtime::HasCurrent()) return;
    const std::string message = "No engine Runtime exists: the SDK's " + std::string(state) +
                                " belongs to a runtime; construct an Engine::Runtime before using the SDK.\n";
    // Printed first, because abort does not return.
    std::fputs(message.c_str(), stderr);
    std::abort();
}

}  // namespace CobaltGM::Detail
