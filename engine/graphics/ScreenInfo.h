#pragma once
// The screen the game draws to, and the frame pacing settings the window loop honours. Each
// runtime has its own (ScreenState, PacingState); `ScreenInfo` and `FramePacing` use the current
// runtime's.
//
// Headless runs keep the phone-like defaults (1080 x 1920 portrait at 420 dpi) unless a test
// sets others; an open window writes its real drawable size and dpi here on start and on
// every resize. Width and height are the render resolution in pixels: the renderer draws at
// this size and scales the picture to the window, so SetResolution lowers the cost of a frame
// without changing the window.

namespace Engine {

class ScreenState {
public:
    static constexpr int DefaultWidth = 1080;
    static constexpr int DefaultHeight = 1920;
    static constexpr float DefaultDpi = 420.0f;

    [[nodiscard]] int Width() const { return _width; }
    [[nodiscard]] int Height() const { return _height; }
    // Dots per inch; 0 when the platform does not know.
    [[nodiscard]] float Dpi() const { return _dpi; }
    [[nodiscard]] bool FullScreen() const { return _fullScreen; }
    // Width / height (portrait screens are below 1).
    [[nodiscard]] float Aspect() const {
        return _height > 0 ? static_cast<float>(_width) / static_cast<float>(_height) : 1.0f;
    }

    // The game's resolution setter (quality tuning). Sizes below 1 are taken as 1. On a
    // desktop window `fullScreen` is recorded but the window stays as the user placed it.
    void SetResolution(int width, int height, bool fullScreen);
    void SetDpi(float dpi) { _dpi = dpi < 0.0f ? 0.0f : dpi; }
    // Called by the window with its drawable size in pixels (also on resize).
    void SetFromWindow(int width, int height, float dpi);
    // Increases whenever width, height or full-screen change.
    [[nodiscard]] unsigned Generation() const { return _generation; }

private:
    int _width = DefaultWidth;
    int _height = DefaultHeight;
    float _dpi = DefaultDpi;
    bool _fullScreen = true;
    unsigned _generation = 0;
};

class ScreenInfo {
public:
    static constexpr int DefaultWidth = ScreenState::DefaultWidth;
    static constexpr int DefaultHeight = ScreenState::DefaultHeight;
    static constexpr float DefaultDpi = ScreenState::DefaultDpi;

    [[nodiscard]] static int Width() { return Current().Width(); }
    [[nodiscard]] static int Height() { return Current().Height(); }
    [[nodiscard]] static float Dpi() { return Current().Dpi(); }
    [[nodiscard]] static bool FullScreen() { return Current().FullScreen(); }
    [[nodiscard]] static float Aspect() { return Current().Aspect(); }
    static void SetResolution(int width, int height, bool fullScreen) {
        Current().SetResolution(width, height, fullScreen);
    }
    static void SetDpi(float dpi) { Current().SetDpi(dpi); }
    static void SetFromWindow(int width, int height, float dpi) { Current().SetFromWindow(width, height, dpi); }
    [[nodiscard]] static unsigned Generation() { return Current().Generation(); }

    // The current runtime's screen (a runtime must exist).
    [[nodiscard]] static ScreenState& Current();
};

// Frame pacing. TargetFrameRate -1 means "the platform's default": a game window then runs at
// its own default rate (60); a positive value makes the window loop wait out the rest of each
// 1 / rate seconds, with or without vertical sync. VSyncCount 0 = no vertical sync, 1 = wait
// for every vertical blank, 2 = every second one.
class PacingState {
public:
    [[nodiscard]] int TargetFrameRate() const { return _targetFrameRate; }
    void SetTargetFrameRate(int framesPerSecond) { _targetFrameRate = framesPerSecond <= 0 ? -1 : framesPerSecond; }
    [[nodiscard]] int VSyncCount() const { return _vSyncCount; }
    void SetVSyncCount(int count) { _vSyncCount = count < 0 ? 0 : (count > 4 ? 4 : count); }

private:
    int _targetFrameRate = -1;
    int _vSyncCount = 1;
};

class FramePacing {
public:
    [[nodiscard]] static int TargetFrameRate() { return Current().TargetFrameRate(); }
    static void SetTargetFrameRate(int framesPerSecond) { Current().SetTargetFrameRate(framesPerSecond); }
    [[nodiscard]] static int VSyncCount() { return Current().VSyncCount(); }
    static void SetVSyncCount(int count) { Current().SetVSyncCount(count); }

    // The current runtime's pacing (a runtime must exist).
    [[nodiscard]] static PacingState& Current();
};

}  // namespace Engine
