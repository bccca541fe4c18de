#pragma once
// The screen the game draws to, and the frame pacing settings the window loop honours.
//
// Headless runs keep the phone-like defaults (1080 x 1920 portrait at 420 dpi) unless a test
// sets others; an open window writes its real drawable size and dpi here on start and on
// every resize. Width and height are the render resolution in pixels: the renderer draws at
// this size and scales the picture to the window, so SetResolution lowers the cost of a frame
// without changing the window.

namespace Engine {

class ScreenInfo {
public:
    static constexpr int DefaultWidth = 1080;
    static constexpr int DefaultHeight = 1920;
    static constexpr float DefaultDpi = 420.0f;

    [[nodiscard]] static int Width() { return s_width; }
    [[nodiscard]] static int Height() { return s_height; }
    // Dots per inch; 0 when the platform does not know.
    [[nodiscard]] static float Dpi() { return s_dpi; }
    [[nodiscard]] static bool FullScreen() { return s_fullScreen; }
    // Width / height (portrait screens are below 1).
    [[nodiscard]] static float Aspect() { return s_height > 0 ? static_cast<float>(s_width) / static_cast<float>(s_height) : 1.0f; }

    // The game's resolution setter (quality tuning). Sizes below 1 are taken as 1. On a
    // desktop window `fullScreen` is recorded but the window stays as the user placed it.
    static void SetResolution(int width, int height, bool fullScreen);
    static void SetDpi(float dpi) { s_dpi = dpi < 0.0f ? 0.0f : dpi; }
    // Called by the window with its drawable size in pixels (also on resize).
    static void SetFromWindow(int width, int height, float dpi);
    // Increases whenever width, height or full-screen change.
    [[nodiscard]] static unsigned Generation() { return s_generation; }
    // Back to the headless defaults.
    static void Reset();

private:
    static inline int s_width = DefaultWidth;
    static inline int s_height = DefaultHeight;
    static inline float s_dpi = DefaultDpi;
    static inline bool s_fullScreen = true;
    static inline unsigned s_generation = 0;
};

// Frame pacing. TargetFrameRate -1 means "as fast as vertical sync or the machine allows";
// a positive value makes the window loop wait out the rest of each 1 / rate seconds when
// VSyncCount is 0. VSyncCount 0 = no vertical sync, 1 = wait for every vertical blank,
// 2 = every second one.
class FramePacing {
public:
    [[nodiscard]] static int TargetFrameRate() { return s_targetFrameRate; }
    static void SetTargetFrameRate(int framesPerSecond) { s_targetFrameRate = framesPerSecond <= 0 ? -1 : framesPerSecond; }
    [[nodiscard]] static int VSyncCount() { return s_vSyncCount; }
    static void SetVSyncCount(int count) { s_vSyncCount = count < 0 ? 0 : (count > 4 ? 4 : count); }
    static void Reset() {
        s_targetFrameRate = -1;
        s_vSyncCount = 1;
    }

private:
    static inline int s_targetFrameRate = -1;
    static inline int s_vSyncCount = 1;
};

}  // namespace Engine
