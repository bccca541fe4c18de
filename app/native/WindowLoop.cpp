#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "app/Headless.h"
#include "app/Sdk.h"
#include "engine/device/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/graphics/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "game/autoplay/AutoplayPlayer.h"
#include "game/loop/CameraRig.h"
#include "game/loop/GameSession.h"

namespace App {

namespace {
constexpr std::string_view WindowTitle = "Parry";
}

using Game::Scripts::Controllers::GameSession;

int RunWindow(const Options& options) {
    const bool screenshot = !options.ScreenshotFile.empty();
    Engine::WindowSettings windowSettings;
    // A screenshot needs frames, not a visible window: accept an off-screen context then.
    windowSettings.Hidden = screenshot;
    windowSettings.AllowOffscreen = screenshot;
    std::string error;
    std::unique_ptr<Engine::Window> window = Engine::Window::Open(WindowTitle, windowSettings, &error);
    if (!window) {
        if (screenshot) {
            std::fprintf(stderr, "parry: cannot render the screenshot: %s\n", error.c_str());
            return 1;
        }
        std::printf("No window could be opened (%s); playing headless with the autoplay player instead.\n",
                    error.c_str());
        Options headless = options;
        headless.Headless = true;
        headless.Autoplay = true;
        if (!headless.Levels) headless.Levels = 4;
        return RunHeadless(headless);
    }

    SdkConfig sdkConfig;
    if (!LoadSdkConfig(sdkConfig, error)) {
        std::fprintf(stderr, "parry: %s\n", error.c_str());
        return 1;
    }
    Game::Scripts::Controllers::SessionSettings settings;
    settings.DataDir = options.DataDir;
    settings.Seed = options.Seed;
    settings.Levels = options.Levels;
    GameSession session(settings);
    window->UpdateScreenInfo();  // the session's runtime did not exist when the window opened
    if (options.Autoplay) session.PlayWithAutoplay(options.Accuracy);
    session.OnProgress = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);  // seen as it happens also when the output goes to a file or a pipe
    };
    const SdkWiring sdk(session, sdkConfig, options.TrackerUrl);
    if (!session.Start(error)) {
        std::fprintf(stderr, "parry: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<Engine::Renderer> renderer = Engine::Renderer::Create(*window, &error);
    if (!renderer) {
        std::fprintf(stderr, "parry: the window has no usable OpenGL: %s\n", error.c_str());
        return 1;
    }
    session.GetRuntime().AddSystem(*renderer);

    Engine::GameObject& view = Engine::GameObject::Create("View");
    view.KeepAcrossSceneChanges();
    view.AddComponent<Engine::Camera>();
    view.AddComponent<Game::Scripts::Controllers::CameraRig>(session);

    int frames = 0;
    int status = 0;
    while (window->PollEvents() && !session.Done() && !Engine::Application::IsQuitRequested()) {
        if (!screenshot && window->Paused()) {
            // Minimised or hidden: as on a phone, the game neither steps nor draws, and the
            // process sleeps until the desktop sends an event (the first frame after it does
            // not carry the paused time).
            window->WaitForEvents();
            continue;
        }
        // Screenshots advance at a fixed step so that a seed always gives the same picture; a
        // game window is paced at the game's target frame rate, 60 by default.
        const float delta = screenshot ? 1.0f / static_cast<float>(options.Fps) : window->WaitForNextFrame();
        session.Frame(delta);
        if (screenshot && ++frames >= options.Frames) {
            if (!renderer->Screenshot(options.ScreenshotFile, &error)) {
                std::fprintf(stderr, "parry: cannot save the screenshot: %s\n", error.c_str());
                status = 1;
            } else {
                std::printf("saved %s after %d frames\n", options.ScreenshotFile.c_str(), frames);
            }
            break;
        }
    }
    if (window->Lost()) {
        std::printf("The window was destroyed or its display went away; saving and quitting.\n");
        std::fflush(stdout);
        if (screenshot && status == 0 && frames < options.Frames) {
            std::fprintf(stderr, "parry: the window was lost after %d of %d frames; no screenshot saved\n", frames,
                         options.Frames);
            status = 1;
        }
    }
    if (!session.Error().empty()) {
        // A level that could not be loaded ended the game; what was played before it is kept.
        std::fprintf(stderr, "parry: %s\n", session.Error().c_str());
        status = 1;
    }
    NotifyQuit();  // the window's close, the game's end or a lost display: the application quits
    session.Save();
    if (!session.Results().ProgressKept) {
        std::fprintf(stderr, "parry: %s\n", session.ProgressNotKeptMessage().c_str());
        if (status == 0) status = ExitProgressNotKept;
    }
    session.GetRuntime().RemoveSystem(*renderer);
    Engine::GameObject::DestroyImmediate(&view);
    renderer.reset();  // before its window
    return status;
}

}  // namespace App
