// The desktop has no vibration motor: a request is only logged, in a debug build.

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/device/Haptics.h"

namespace Engine {

void PlatformVibrate([[maybe_unused]] int milliseconds) {
#ifndef NDEBUG
    char line[64];  // formatted on the stack: a vibration in play allocates nothing
    const int length = std::snprintf(line, sizeof line, "Vibrate %d ms (no motor on the desktop)", milliseconds);
    if (length > 0) Log::Info(std::string_view(line, static_cast<size_t>(length)));
#endif
}

}  // namespace Engine
