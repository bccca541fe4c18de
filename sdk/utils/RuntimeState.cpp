/*
 * Resolves the service slots through the current runtime on each call, caching nothing.
 */
#include "sdk/utils/RuntimeState.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Runtime.h"

namespace CobaltUtils {

Engine::ServiceSlots& CurrentServices() { return Engine::Runtime::Current().Context().Services; }

Engine::ServiceSlots* FindCurrentServices() {
    // HasCurrent goes first because Current stops the process without a runtime.
    return Engine::Runtime::HasCurrent() ? &Engine::Runtime::Current().Context().Services : nullptr;
}

}  // namespace CobaltUtils
