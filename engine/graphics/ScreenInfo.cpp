/*
 * Clamps and stores the render size, raising the generation only on a real change so readers can
 * detect one by comparing numbers; dpi changes leave it alone.
 */
#include "engine/graphics/ScreenInfo.h"

#include <algorithm>

namespace Engine {

void ScreenState::SetResolution(int width, int height, bool fullScreen) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == _width && height == _height && fullScreen == _fullScreen) return;
    _width = width;
    _height = height;
    _fullScreen = fullScreen;
    ++_generation;
}

void ScreenState::SetFromWindow(int width, int height, float dpi) {
    SetResolution(width, height, _fullScreen);
    SetDpi(dpi);
}

}  // namespace Engine
