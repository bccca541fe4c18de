// The window's minimise, restore and focus changes reach the Application's pause and focus
// notifications; closing asks the loop to end. Events are pushed into SDL's queue as the
// desktop would send them.

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/device/Application.h"
#include "engine/render/Window.h"

namespace {

using Engine::Application;

TEST(WindowNotifications, MinimiseRestoreAndFocusBecomePauseAndFocus) {
    Engine::Runtime runtime;
    Engine::WindowSettings settings;
    settings.Width = 64;
    settings.Height = 64;
    settings.Hidden = true;
    settings.AllowOffscreen = true;
    std::string error;
    std::unique_ptr<Engine::Window> window = Engine::Window::Open("WindowNotifications", settings, &error);
    if (!window) GTEST_SKIP() << "no window: " << error;
    Application::Reset();
    window->PollEvents();  // whatever the desktop sent on opening

    std::vector<std::string> seen;
    auto pause = Application::PauseChanged.Subscribe([&](bool paused) { seen.push_back(paused ? "pause" : "resume"); });
    auto focus = Application::FocusChanged.Subscribe([&](bool has) { seen.push_back(has ? "focus" : "no focus"); });
    const auto push = [](Uint8 kind) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    };
    for (Uint8 kind : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MINIMIZED,
                       SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED})
        push(kind);
    EXPECT_TRUE(window->PollEvents());
    EXPECT_EQ(seen, (std::vector<std::string>{"no focus", "pause", "resume", "focus"}))
        << "a repeated minimise or restore is one change";

    push(SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(window->PollEvents());
    EXPECT_TRUE(window->CloseRequested());
    pause.Reset();
    focus.Reset();
    Application::Reset();
}

}  // namespace
