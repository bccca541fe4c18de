#include "engine/render/Window.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/device/Application.h"
#include "engine/graphics/ScreenInfo.h"
#include "engine/input/Input.h"
#include "engine/render/GlApi.h"
#include "engine/render/GlPlatform.h"
#include "engine/render/WindowLoss.h"

// Leak checking (sanitizer builds): the session-bus library that SDL's video start-up brings
// in keeps a buffer for the life of the process on purpose. Weak, so that a program with its
// own suppression list keeps it.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace Engine {

struct Window::Handles {
    SDL_Window* Window = nullptr;
    SDL_GLContext Context = nullptr;
    bool VideoStarted = false;
    bool Lost = false;  // destroyed from outside, or its display is gone

    ~Handles() {
        // A lost window is left alone: destroying it again would be an X error, which ends
        // the process.
        if (Lost) return;
        if (Context) SDL_GL_DeleteContext(Context);
        if (Window) SDL_DestroyWindow(Window);
        // The video subsystem stays up once started: shutting it down unloads the GL driver,
        // which cannot be reloaded safely by every driver and leaves its allocations
        // unattributable for leak checkers.
        (void)VideoStarted;
    }
};

namespace {

KeyCode MapKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_ESCAPE:
            return KeyCode::Escape;
        case SDLK_RETURN:
            return KeyCode::Return;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_LEFT:
            return KeyCode::Left;
        case SDLK_RIGHT:
            return KeyCode::Right;
        case SDLK_UP:
            return KeyCode::Up;
        case SDLK_DOWN:
            return KeyCode::Down;
        case SDLK_a:
            return KeyCode::A;
        case SDLK_d:
            return KeyCode::D;
        case SDLK_f:
            return KeyCode::F;
        case SDLK_p:
            return KeyCode::P;
        case SDLK_r:
            return KeyCode::R;
        case SDLK_s:
            return KeyCode::S;
        case SDLK_t:
            return KeyCode::T;
        case SDLK_w:
            return KeyCode::W;
        case SDLK_F1:
            return KeyCode::F1;
        case SDLK_F2:
            return KeyCode::F2;
        case SDLK_F3:
            return KeyCode::F3;
        case SDLK_k:
            return KeyCode::K;
        case SDLK_l:
            return KeyCode::L;
        default:
            return KeyCode::None;
    }
}

}  // namespace

std::unique_ptr<Window> Window::Open(std::string_view title, const WindowSettings& settings, std::string* error) {
    auto fail = [&](const std::string& message) -> std::unique_ptr<Window> {
        if (error) *error = message;
        return nullptr;
    };
    std::unique_ptr<Window> window(new Window(settings));
    window->_handles = std::make_unique<Handles>();
    Handles& h = *window->_handles;

    // A game window may let the screen saver run; keeping it off goes through the session bus.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("No display: the window system cannot be reached (") + SDL_GetError() +
                    "). Run in a desktop session, under xvfb-run, or headless.");
    h.VideoStarted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    window->_videoDriver = driver ? driver : "";
    if (!settings.AllowOffscreen && (window->_videoDriver == "offscreen" || window->_videoDriver == "dummy"))
        return fail("No display: only SDL's \"" + window->_videoDriver +
                    "\" video driver is available. Run in a desktop session, under xvfb-run, or headless.");
    // One reference to the GL driver for the life of the process: SDL unloads it with the last
    // GL window otherwise, and a driver reloaded per window (tests) costs time and leaves its
    // allocations unattributable for leak checkers.
    static const bool driverPinned = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)driverPinned;

    Render::RequestGlContext();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The scene is drawn into the window when nothing needs resolving or scaling, else into the
    // renderer's own buffers and then copied.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (settings.Resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.HighDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= settings.Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    h.Window = SDL_CreateWindow(std::string(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(settings.Width, 1), std::max(settings.Height, 1), flags);
    if (!h.Window) {  // a display without a depth buffer for windows: the renderer copies its frames in
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        h.Window = SDL_CreateWindow(std::string(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(settings.Width, 1), std::max(settings.Height, 1), flags);
    }
    if (!h.Window) return fail(std::string("The window cannot be created (") + SDL_GetError() + ").");

    h.Context = SDL_GL_CreateContext(h.Window);
    if (!h.Context)
        return fail(std::string("No ") + Render::GlContextName() + " context (" + SDL_GetError() +
                    "). Update the graphics driver or install Mesa (libgl1-mesa-dri).");
    std::string loadError;
    if (!Render::LoadGlFunctions(&loadError)) return fail(loadError);

    auto text = [](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(Render::gl.GetString(name));
        return std::string(s ? s : "");
    };
    window->_glVersion = text(GL_VERSION);
    window->_glRenderer = text(GL_RENDERER);
    window->_pacer.Restart();  // the first frame's time counts from here
    if (Runtime::HasCurrent()) window->UpdateScreenInfo();
    Render::WatchWindowLoss(h.Window);
    return window;
}

Window::Window(const WindowSettings& settings)
    : _defaultFrameRate(settings.DefaultFrameRate), _pacer(settings.Clock ? *settings.Clock : PacingClock::Steady()) {}

Window::~Window() = default;

void Window::MakeCurrent() { SDL_GL_MakeCurrent(_handles->Window, _handles->Context); }

Vector2Int Window::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_handles->Window, &w, &h);
    return {w, h};
}

Vector2Int Window::Size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(_handles->Window, &w, &h);
    return {w, h};
}

void Window::SetTitle(std::string_view title) { SDL_SetWindowTitle(_handles->Window, std::string(title).c_str()); }

void Window::UpdateScreenInfo() {
    const Vector2Int drawable = DrawableSize();
    const Vector2Int points = Size();
    float dpi = 0.0f;
    const int display = std::max(SDL_GetWindowDisplayIndex(_handles->Window), 0);
    if (SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0) dpi = 0.0f;  // unknown: 0, as the screen says
    // SDL reports the dpi of screen points; the drawable may hold more pixels per point.
    if (points.x > 0) dpi *= static_cast<float>(drawable.x) / static_cast<float>(points.x);
    ScreenInfo::SetFromWindow(drawable.x, drawable.y, dpi);
}

Vector2 Window::ToScreenPixels(int x, int y) const {
    // Window points (y down) to render pixels (y up); the render resolution may differ from
    // the window's (ScreenInfo::SetResolution), so scale to it.
    const Vector2Int points = Size();
    const float sx = points.x > 0 ? static_cast<float>(ScreenInfo::Width()) / static_cast<float>(points.x) : 1.0f;
    const float sy = points.y > 0 ? static_cast<float>(ScreenInfo::Height()) / static_cast<float>(points.y) : 1.0f;
    return {static_cast<float>(x) * sx, static_cast<float>(points.y - y) * sy};
}

bool Window::PollEvents() {
    if (_handles->Lost || Render::WindowLost()) {
        _handles->Lost = true;
        _closeRequested = true;
        return false;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                _closeRequested = true;
                break;
            case SDL_SYSWMEVENT:
                Render::NoticeWindowEvent(event);
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        UpdateScreenInfo();
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        _closeRequested = true;
                        break;
                    // A minimised or hidden window is the desktop's paused application;
                    // restoring or showing it resumes it.
                    case SDL_WINDOWEVENT_MINIMIZED:
                        _minimized = true;
                        UpdatePaused();
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        _minimized = false;
                        UpdatePaused();
                        break;
                    case SDL_WINDOWEVENT_HIDDEN:
                        _hidden = true;
                        UpdatePaused();
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                        _hidden = false;
                        UpdatePaused();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        Application::NotifyFocus(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        Application::NotifyFocus(false);
                        break;
                    default:
                        break;
                }
                break;
            // Touches arrive here too: SDL turns the first finger into mouse events.
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT)
                    Input::QueuePointerDown(ToScreenPixels(event.button.x, event.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT)
                    Input::QueuePointerUp(ToScreenPixels(event.button.x, event.button.y));
                break;
            case SDL_MOUSEMOTION:
                Input::QueuePointerMove(ToScreenPixels(event.motion.x, event.motion.y));
                break;
            case SDL_KEYDOWN:
                if (!event.key.repeat)
                    if (KeyCode key = MapKey(event.key.keysym.sym); key != KeyCode::None) Input::QueueKeyDown(key);
                break;
            default:
                break;
        }
    }
    if (Render::WindowLost()) _handles->Lost = _closeRequested = true;
    if (_handles->Lost) return false;
    const int wantCursor = Input::CursorVisible() ? SDL_ENABLE : SDL_DISABLE;
    if (SDL_ShowCursor(SDL_QUERY) != wantCursor) SDL_ShowCursor(wantCursor);
    return !_closeRequested;
}

bool Window::Lost() const { return _handles->Lost; }

void Window::UpdatePaused() {
    const bool paused = _minimized || _hidden;
    if (paused == _pacer.Paused()) return;
    _pacer.SetPaused(paused);
    Application::NotifyPause(paused);
}

void Window::WaitForEvents(int timeoutMs) {
    if (_handles->Lost || Render::WindowLost()) return;
    // Null: waits without taking the event, which PollEvents then handles.
    SDL_WaitEventTimeout(nullptr, std::max(timeoutMs, 0));
}

void Window::Present() {
    if (_handles->Lost) return;
    const int vsync = FramePacing::VSyncCount();
    if (vsync != _appliedVSync) {
        // Not every driver offers every interval; fall back to every blank, then to none.
        if (SDL_GL_SetSwapInterval(vsync) != 0 && vsync > 1 && SDL_GL_SetSwapInterval(1) != 0)
            SDL_GL_SetSwapInterval(0);
        _appliedVSync = vsync;
    }
    SDL_GL_SwapWindow(_handles->Window);
}

float Window::NextFrameUncapped() { return static_cast<float>(_pacer.WaitForNextFrame(0)); }

float Window::WaitForNextFrame() {
    const int target = FramePacing::TargetFrameRate();
    return static_cast<float>(_pacer.WaitForNextFrame(target > 0 ? target : _defaultFrameRate));
}

}  // namespace Engine
