#pragma once
// Noticing that the game window is gone for good: destroyed from outside (by another client)
// or the connection to the X server broken (server shut down, `xkill`). Xlib ends the process
// on both by default (an X error on the dead window, a fatal IO error), which would skip
// saving; here they are recorded instead, and the window reports itself lost. Only the X11
// video driver needs this; with other drivers nothing is watched.
//
// Kept apart from Window.cpp because the X11 headers define macros (None, KeyCode, ...) that
// clash with the engine's names.

struct SDL_Window;
union SDL_Event;

namespace Engine::Render {

// Starts watching `window` (one window at a time; also enables SDL's window-system events).
void WatchWindowLoss(SDL_Window* window);
// Looks at a window-system event (SDL_SYSWMEVENT) for the destruction of the watched window.
void NoticeWindowEvent(const SDL_Event& event);
// True once the watched window was destroyed or the connection to its display broke. Nothing
// more should be drawn, and the window must not be destroyed again: stop and quit.
[[nodiscard]] bool WindowLost();

}  // namespace Engine::Render
