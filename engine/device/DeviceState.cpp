/*
 * Reports a facade call made without a runtime on standard error, then aborts, so that Current and
 * Find never go on to use a missing runtime.
 */
#include "engine/device/DeviceState.h"

#include <cstdio>
#include <cstdlib>

namespace Engine::Device {

void NoRuntime(const SourceLocation& where) noexcept {
    std::fprintf(stderr,
                 "No engine Runtime exists, but %s needs one: the application's and the device's state "
                 "belongs to a runtime. Construct an Engine::Runtime first (a test: in its fixture) and keep it "
                 "alive while the game or the SDK runs.\n",
                 where.function_name());
    std::abort();
}

}  // namespace Engine::Device
