/*
 * Finds the current runtime's service slots for the facade templates, and aborts with a message
 * for callers that cannot go on without a runtime.
 */
#include "engine/core/RuntimeFacade.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/EngineContext.h"
#include "engine/core/Runtime.h"

namespace Engine {

void NoRuntime(std::string_view what, std::string_view state) noexcept {
    // A string_view need not end in a null, so each %.*s takes an int length before its pointer.
    std::fprintf(stderr,
                 "No engine Runtime exists, but %.*s needs one: %.*s belongs to a runtime; construct an "
                 "Engine::Runtime first.\nConstruct an Engine::Runtime before the game or the SDK starts (a test: "
                 "in its fixture) and keep it alive while they run.\n",
                 static_cast<int>(what.size()), what.data(), static_cast<int>(state.size()), state.data());
    std::abort();
}

ServiceSlots* Detail::FindCurrentServices() noexcept {
    // Current() aborts when no runtime lives, so HasCurrent() is asked first and that case returns
    // null.
    return Runtime::HasCurrent() ? &Runtime::Current().Context().Services : nullptr;
}

}  // namespace Engine
