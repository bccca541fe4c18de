#include "engine/render/WindowLoss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdio>

namespace Engine::Render {

namespace {
bool s_lost = false;

#if defined(SDL_VIDEO_DRIVER_X11)
::Window s_watched = 0;
XErrorHandler s_previousErrorHandler = nullptr;

// The window can be destroyed by another client between two of our requests: the requests
// that still name it fail. Those errors are expected; any other goes on to the handler before
// (SDL's, then Xlib's, which exits).
int OnXError(Display* display, XErrorEvent* error) {
    // Once the window is gone, requests still in flight for it (GL swaps name it by another id)
    // fail too; the run is only ending by then.
    if (s_lost || (s_watched != 0 && error->resourceid == s_watched)) {
        s_lost = true;
        return 0;
    }
    return s_previousErrorHandler ? s_previousErrorHandler(display, error) : 0;
}

// Xlib's default handler prints and exits the process; this one only prints. Xlib then calls
// the display's exit handler.
int OnIoError(Display* display) {
    std::fprintf(stderr, "The connection to the X server %s broke.\n", DisplayString(display));
    return 0;
}

void OnConnectionLost(Display*, void*) {
    // Returning (rather than exiting, as Xlib does by default) leaves the display marked
    // dead: later requests return at once, and the frame loop sees the loss at its next poll.
    s_lost = true;
}
#endif
}  // namespace

void WatchWindowLoss(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    s_watched = info.info.x11.window;
    s_lost = false;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // Looked up rather than linked: the exit handler needs libX11 1.7 or later, and an older
    // one simply keeps its exit on a broken connection.
    using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
    using SetIoHandler = XIOErrorHandler (*)(XIOErrorHandler);
    using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
    auto setError = reinterpret_cast<SetErrorHandler>(dlsym(RTLD_DEFAULT, "XSetErrorHandler"));
    auto setIo = reinterpret_cast<SetIoHandler>(dlsym(RTLD_DEFAULT, "XSetIOErrorHandler"));
    auto setExit = reinterpret_cast<SetExitHandler>(dlsym(RTLD_DEFAULT, "XSetIOErrorExitHandler"));
    if (setError) {
        const XErrorHandler previous = setError(OnXError);
        if (previous != OnXError) s_previousErrorHandler = previous;  // a second window keeps the first chain
    }
    if (setIo && setExit) {
        setIo(OnIoError);
        setExit(info.info.x11.display, OnConnectionLost, nullptr);
    }
#else
    (void)window;
#endif
}

void NoticeWindowEvent(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && s_watched != 0 && x.xdestroywindow.window == s_watched) s_lost = true;
#else
    (void)event;
#endif
}

bool WindowLost() { return s_lost; }

}  // namespace Engine::Render
