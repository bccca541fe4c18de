#include "engine/graphics/ScreenInfo.h"

#include <algorithm>

namespace Engine {

void ScreenInfo::SetResolution(int width, int height, bool fullScreen) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == s_width && height == s_height && fullScreen == s_fullScreen) return;
    s_width = width;
    s_height = height;
    s_fullScreen = fullScreen;
    ++s_generation;
}

void ScreenInfo::SetFromWindow(int width, int height, float dpi) {
    SetResolution(width, height, s_fullScreen);
    SetDpi(dpi);
}

void ScreenInfo::Reset() {
    s_width = DefaultWidth;
    s_height = DefaultHeight;
    s_dpi = DefaultDpi;
    s_fullScreen = true;
    ++s_generation;
}

}  // namespace Engine
