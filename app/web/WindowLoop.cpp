// The game in a browser page: the canvas is the window, and the browser calls each frame
// (requestAnimationFrame, through emscripten's main loop) instead of the loop waiting for it.
// RunWindow returns to the browser at once; the game lives until the page goes away. Touch is
// the pointer: SDL turns the first finger into mouse events and ignores the others. Pause and
// focus follow the page's visibility and focus (SDL's window events), so the stats and the SDK
// save when the tab is hidden, as on a phone sent to the background.

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "app/Headless.h"
#include "app/Sdk.h"
#include "app/web/PageProbe.h"
#include "engine/core/GameObject.h"
#include "engine/device/Application.h"
#include "engine/graphics/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "game/autoplay/AutoplayPlayer.h"
#include "game/loop/CameraRig.h"
#include "game/loop/GameSession.h"

namespace App {

namespace {

using Game::Scripts::Controllers::GameSession;

// clang-format off
// Tells the page how the game is doing: "playable" once the first frame was drawn, "stopped"
// with a message when it ends or cannot start.
EM_JS(void, TellPage, (const char* what, const char* detail), {
    if (typeof Module["onGameState"] === "function") Module["onGameState"](UTF8ToString(what), UTF8ToString(detail));
});
// The frames played so far, for the page's frame rate.
EM_JS(void, CountFrame, (), { Module["parryFrames"] = (Module["parryFrames"] | 0) + 1; });
// clang-format on

// Everything a running game holds; made once and never freed (the page is the process).
struct WebGame {
    std::unique_ptr<Engine::Window> Window;
    std::unique_ptr<GameSession> Session;
    std::unique_ptr<SdkWiring> Sdk;
    std::unique_ptr<Engine::Renderer> Renderer;
    double LastFrameMs = 0.0;
    bool Stopped = false;
    bool ToldPlayable = false;
    bool PageHidden = false;
};

WebGame* RunningGame = nullptr;

void Stop(WebGame& game, const std::string& message) {
    if (game.Stopped) return;
    game.Stopped = true;
    NotifyQuit();
    game.Session->Save();
    emscripten_cancel_main_loop();
    std::printf("%s\n", message.c_str());
    std::fflush(stdout);
    TellPage("stopped", message.c_str());
}

void Frame(void* user) {
    WebGame& game = *static_cast<WebGame*>(user);
    if (game.Stopped) return;
    const double now = emscripten_get_now();
    if (!game.Window->PollEvents() || game.Session->Done() || Engine::Application::IsQuitRequested()) {
        Stop(game, game.Session->Error().empty() ? "The game ended." : "The game stopped: " + game.Session->Error());
        return;
    }
    if (game.PageHidden || game.Window->Paused()) {
        // A hidden page: nothing steps or draws, and the hidden time is not played afterwards.
        game.LastFrameMs = now;
        return;
    }
    const double deltaMs = game.LastFrameMs > 0.0 ? now - game.LastFrameMs : 1000.0 / 60.0;
    game.LastFrameMs = now;
    game.Session->Frame(static_cast<float>(deltaMs / 1000.0));
    CountFrame();
    if (!game.ToldPlayable) {
        game.ToldPlayable = true;
        TellPage("playable", "");
    }
}

// Taken from the browser's own event, not from SDL's queue: a hidden page gets no frames, so a
// pause queued for the next frame would only arrive when the page is shown again.
EM_BOOL OnVisibilityChange(int /*eventType*/, const EmscriptenVisibilityChangeEvent* event, void* user) {
    WebGame& game = *static_cast<WebGame*>(user);
    const bool hidden = event->hidden != 0;
    if (game.Stopped || hidden == game.PageHidden) return EM_FALSE;
    game.PageHidden = hidden;
    Engine::Application::NotifyPause(hidden);  // the stats and the SDK save on a pause
    return EM_FALSE;
}

}  // namespace

int RunWindow(const Options& options) {
    LinkPageProbe();
    auto* game = new WebGame();  // lives as long as the page
    std::string error;
    Engine::WindowSettings windowSettings;
    game->Window = Engine::Window::Open("Parry", windowSettings, &error);
    if (!game->Window) {
        const std::string message = "The game cannot draw in this browser: " + error;
        std::fprintf(stderr, "parry: %s\n", message.c_str());
        TellPage("stopped", message.c_str());
        return 1;
    }
    SdkConfig sdkConfig;
    if (!LoadSdkConfig(sdkConfig, error)) {
        std::fprintf(stderr, "parry: %s\n", error.c_str());
        TellPage("stopped", error.c_str());
        return 1;
    }
    Game::Scripts::Controllers::SessionSettings settings;
    settings.DataDir = options.DataDir;
    settings.Seed = options.Seed;
    settings.Levels = options.Levels;
    game->Session = std::make_unique<GameSession>(settings);
    GameSession& session = *game->Session;
    game->Window->UpdateScreenInfo();
    if (options.Autoplay) session.PlayWithAutoplay(options.Accuracy);
    session.OnProgress = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    game->Sdk = std::make_unique<SdkWiring>(session, sdkConfig, options.TrackerUrl);
    if (!session.Start(error)) {
        std::fprintf(stderr, "parry: %s\n", error.c_str());
        TellPage("stopped", error.c_str());
        return 1;
    }
    game->Renderer = Engine::Renderer::Create(*game->Window, &error);
    if (!game->Renderer) {
        const std::string message = "The browser's WebGL 2 cannot run the renderer: " + error;
        std::fprintf(stderr, "parry: %s\n", message.c_str());
        TellPage("stopped", message.c_str());
        return 1;
    }
    session.GetRuntime().AddSystem(*game->Renderer);
    Engine::GameObject& view = Engine::GameObject::Create("View");
    view.KeepAcrossSceneChanges();
    view.AddComponent<Engine::Camera>();
    view.AddComponent<Game::Scripts::Controllers::CameraRig>(session);
    // Replaces SDL's handler (which queues the change for a frame that a hidden page never runs).
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
    emscripten_set_visibilitychange_callback(game, EM_FALSE, &OnVisibilityChange);
    RunningGame = game;
    // 0: at the browser's display rate (requestAnimationFrame); false: return to the page now.
    emscripten_set_main_loop_arg(&Frame, game, 0, false);
    return 0;
}

}  // namespace App

// The page is going away (pagehide: closed, reloaded, navigated): the game quits and saves, as a
// closed window does.
extern "C" EMSCRIPTEN_KEEPALIVE void parry_page_closing() {
    if (App::RunningGame) App::Stop(*App::RunningGame, "The page was closed; the progress is saved.");
}
