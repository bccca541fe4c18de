#pragma once
// The screen the interface is laid out on: width, height and dots per inch of the current
// runtime (ScreenInfo's), settable headless. A window writes its drawable size here on start and
// on every resize; headless runs keep 1080 x 1920 at 420 dpi unless a test sets others.

#include "engine/core/MathTypes.h"
#include "engine/graphics/ScreenInfo.h"

namespace Engine {

class Screen {
public:
    [[nodiscard]] static int Width() { return ScreenInfo::Width(); }
    [[nodiscard]] static int Height() { return ScreenInfo::Height(); }
    [[nodiscard]] static float Dpi() { return ScreenInfo::Dpi(); }
    [[nodiscard]] static Vector2 Size() {
        return {static_cast<float>(ScreenInfo::Width()), static_cast<float>(ScreenInfo::Height())};
    }
    // Headless: the screen a test or tool lays out on (a window sets its own).
    static void SetSize(int width, int height) { ScreenInfo::SetResolution(width, height, ScreenInfo::FullScreen()); }
    static void SetDpi(float dpi) { ScreenInfo::SetDpi(dpi); }
};

}  // namespace Engine
