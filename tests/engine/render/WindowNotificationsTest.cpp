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
#include "tests/engine/render/FakePacingClock.h"

namespace {

// Queues a window event as the desktop would send it.
void PushWindowEvent(Uint8 kind) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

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
    window->PollEvents();  // whatever the desktop sent on opening

    std::vector<std::string> seen;
    auto pause = Application::PauseChanged.Subscribe([&](bool paused) { seen.push_back(paused ? "pause" : "resume"); });
    auto focus = Application::FocusChanged.Subscribe([&](bool has) { seen.push_back(has ? "focus" : "no focus"); });
    for (Uint8 kind : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MINIMIZED,
                       SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED})
        PushWindowEvent(kind);
    EXPECT_TRUE(window->PollEvents());
    EXPECT_EQ(seen, (std::vector<std::string>{"no focus", "pause", "resume", "focus"}))
        << "a repeated minimise or restore is one change";

    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(window->PollEvents());
    EXPECT_TRUE(window->CloseRequested());
    pause.Reset();
    focus.Reset();
}

TEST(WindowNotifications, AMinimisedOrHiddenWindowPausesAndTheFirstFrameAfterCarriesNoPausedTime) {
    Engine::Runtime runtime;  // sets no target frame rate: the window's default, 60
    Engine::RenderTesting::FakePacingClock clock;
    Engine::WindowSettings settings;
    settings.Width = 64;
    settings.Height = 64;
    settings.Hidden = true;
    settings.AllowOffscreen = true;
    settings.Clock = &clock;
    std::string error;
    std::unique_ptr<Engine::Window> window = Engine::Window::Open("WindowPause", settings, &error);
    if (!window) GTEST_SKIP() << "no window: " << error;
    window->PollEvents();
    EXPECT_FALSE(window->Paused()) << "a window opened hidden (screenshots) runs";
    window->WaitForNextFrame();

    std::vector<std::string> seen;
    auto pause = Application::PauseChanged.Subscribe([&](bool paused) { seen.push_back(paused ? "pause" : "resume"); });
    // Minimised, then also hidden, then restored while still hidden, then shown.
    const struct {
        Uint8 Event;
        bool Paused;
    } steps[] = {{SDL_WINDOWEVENT_MINIMIZED, true}, {SDL_WINDOWEVENT_HIDDEN, true}, {SDL_WINDOWEVENT_RESTORED, true},
                 {SDL_WINDOWEVENT_SHOWN, false},    {SDL_WINDOWEVENT_HIDDEN, true}, {SDL_WINDOWEVENT_SHOWN, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.Event));
        PushWindowEvent(step.Event);
        window->WaitForEvents(10'000);  // an event is pending: returns at once
        EXPECT_TRUE(window->PollEvents());
        EXPECT_EQ(window->Paused(), step.Paused);
        if (step.Paused) {
            clock.Advance(30.0);  // a long while in the background
        } else {
            EXPECT_NEAR(window->WaitForNextFrame(), 1.0 / 60, 1e-4) << "one frame's time, not the pause";
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"pause", "resume", "pause", "resume"}));
    pause.Reset();
}

}  // namespace
