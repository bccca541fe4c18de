#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context. It feeds the engine's input (mouse
// and touch as the pointer, in screen pixels with y upwards; keys) and keeps ScreenInfo at the
// real drawable size and dpi. Opening fails with a message, never a crash, when there is no
// display or no usable OpenGL.
//
// A typical loop:
//   auto window = Window::Open("My Game", {}, &error);  // null: print error, run headless instead
//   auto renderer = Renderer::Create(*window, &error);
//   runtime.AddSystem(*renderer);
//   while (window->PollEvents()) {
//       if (window->Paused()) {  // minimised or hidden: nothing runs, nothing is drawn
//           window->WaitForEvents();
//           continue;
//       }
//       runtime.Frame(window->WaitForNextFrame());
//   }

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/MathTypes.h"
#include "engine/render/FramePacer.h"

namespace Engine {

struct WindowSettings {
    int Width = 540;  // window size in screen points (portrait by default)
    int Height = 960;
    bool Resizable = true;
    bool HighDpi = true;  // a drawable in real pixels on high-density screens
    bool Hidden = false;  // no visible window (screenshots, tests); rendering still works
    // Accept SDL's off-screen video driver when no display is reachable (EGL on Mesa): frames
    // render and screenshots work, but nobody sees them. Off for a game window, so that
    // "no display" stays an error the caller can answer by running headless.
    bool AllowOffscreen = false;
    // The frames a second the window runs at while the game sets no target frame rate
    // (FramePacing::TargetFrameRate); with vertical sync too, which not every driver honours.
    int DefaultFrameRate = 60;
    // The clock frames are paced by; none: the steady clock. Tests give a fake one.
    PacingClock* Clock = nullptr;
};

class Window {
public:
    // A window captioned `title` (the application names itself). Null, with `error` saying what
    // is missing and what to do, when no window can be made.
    static std::unique_ptr<Window> Open(std::string_view title, const WindowSettings& settings = {},
                                        std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles pending window events: pointer and keys go to Input's queue, resizes update
    // ScreenInfo, the cursor follows Input::CursorVisible; minimising or hiding the window and
    // showing it again become the Application's pause notification, focus changes its focus
    // notification (the caller raises quit once the loop ends). False once closing was requested.
    bool PollEvents();
    // True while the window is minimised or hidden: the application is paused, and the loop
    // runs no frame (it waits for window events instead).
    [[nodiscard]] bool Paused() const { return _pacer.Paused(); }
    // Blocks until a window event is pending or `timeoutMs` passed, without using the processor;
    // the next PollEvents handles what came.
    void WaitForEvents(int timeoutMs = 250);
    [[nodiscard]] bool CloseRequested() const { return _closeRequested; }
    // True once the window was destroyed from outside or the connection to its display broke
    // (PollEvents then returns false). Nothing is drawn any more; save and quit.
    [[nodiscard]] bool Lost() const;
    void RequestClose() { _closeRequested = true; }

    // The drawable in pixels and the window in screen points (they differ on high-dpi screens).
    [[nodiscard]] Vector2Int DrawableSize() const;
    [[nodiscard]] Vector2Int Size() const;
    void SetTitle(std::string_view title);

    // Shows the frame drawn into the window (a buffer swap), applying FramePacing::VSyncCount.
    void Present();
    // Waits out the rest of the frame at FramePacing::TargetFrameRate, or at the settings'
    // DefaultFrameRate while the game sets none (see FramePacer); returns the real seconds since
    // the previous frame began, the time paused left out (the next frame's delta).
    float WaitForNextFrame();
    // The real seconds since the previous frame began, without waiting (frames back to back, as
    // a measuring run draws them).
    float NextFrameUncapped();

    // The OpenGL version and renderer the context reports (e.g. "4.5 (Core Profile) Mesa", "llvmpipe").
    [[nodiscard]] const std::string& GlVersion() const { return _glVersion; }
    [[nodiscard]] const std::string& GlRenderer() const { return _glRenderer; }
    // SDL's video driver in use ("x11", "wayland", "offscreen", ...).
    [[nodiscard]] const std::string& VideoDriver() const { return _videoDriver; }
    void MakeCurrent();
    // Writes the drawable size and dpi into the current runtime's ScreenInfo. Opening does it
    // when a runtime exists, and every resize does; a runtime made after the window calls it.
    void UpdateScreenInfo();

private:
    explicit Window(const WindowSettings& settings);
    Vector2 ToScreenPixels(int x, int y) const;
    // Paused while minimised or hidden; each change is one pause notification.
    void UpdatePaused();

    struct Handles;
    std::unique_ptr<Handles> _handles;
    std::string _glVersion, _glRenderer, _videoDriver;
    bool _closeRequested = false;
    bool _minimized = false;
    bool _hidden = false;
    int _appliedVSync = -1;
    int _defaultFrameRate;
    FramePacer _pacer;
};

}  // namespace Engine
