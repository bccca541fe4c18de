/*
 * Reaches the current runtime's screen and pacing state and applies size changes, counting them so
 * that readers can compare generations.
 */
#include "engine/graphics/ScreenInfo.h"

#include <algorithm>

#include "engine/core/EngineContext.h"
#include "engine/core/Runtime.h"

namespace Engine {

ScreenState& ScreenInfo::Current() { return Runtime::Current().Context().Services.Get<ScreenState>(); }
PacingState& FramePacing::Current() { return Runtime::Current().Context().Services.Get<PacingState>(); }

void ScreenState::SetResolution(int width, int height, bool fullScreen) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Compared after clamping, so repeating a size, even 0 for 1, leaves the generation alone.
    if (width == _width && height == _height && fullScreen == _fullScreen) return;
    _width = width;
    _height = height;
    _fullScreen = fullScreen;
    ++_generation;
}

void ScreenState::SetFromWindow(int width, int height, float dpi) {
    SetResolution(width, height, _fullScreen);
    // A dpi change alone does not raise the generation.
    SetDpi(dpi);
}

}  // namespace Engine
