// A phone's browser vibrates through navigator.vibrate where it has one (most Android browsers);
// elsewhere, and under node, a request does nothing.

#include <emscripten/emscripten.h>

#include "engine/device/Haptics.h"

namespace Engine {

namespace {
// clang-format off
EM_JS(void, BrowserVibrate, (int milliseconds), {
    if (typeof navigator !== "undefined" && typeof navigator.vibrate === "function") navigator.vibrate(milliseconds);
});
// clang-format on
}  // namespace

void PlatformVibrate(int milliseconds) { BrowserVibrate(milliseconds); }

}  // namespace Engine
