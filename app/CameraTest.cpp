/*
 * Runs the camera test session in a window, either live until someone quits or, when a screenshot
 * file is named, for a set number of frames before saving a picture. The window, the started
 * session and the renderer are needed in that order, and a failure of one prints its reason and
 * returns 1. Both modes share the loop and the closing steps, so the session is saved either way.
 */
#include <cstdio>
#include <memory>
#include <string>

#include "app/Headless.h"
#include "debug/CameraTestSession.h"
#include "engine/core/Log.h"
#include "engine/device/Application.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

namespace App {

int RunCameraTest(const Options& options) {
    const bool screenshot = !options.ScreenshotFile.empty();
    Engine::WindowSettings windowSettings;
    windowSettings.Hidden = screenshot;
    windowSettings.AllowOffscreen = screenshot;
    std::string error;
    std::unique_ptr<Engine::Window> window = Engine::Window::Open("Parry camera test", windowSettings, &error);
    if (!window) {
        std::fprintf(stderr, "parry: the camera test needs a window: %s\n", error.c_str());
        return 1;
    }
    Game::Scripts::DebugScripts::CameraTestSession session(options.DataDir);
    window->UpdateScreenInfo();  // the session's runtime did not exist when the window opened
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
    std::printf(
        "camera test: F3 opens the debug options (FpsCam1, FpsCam2, TpsCam); K, L and Space drive the "
        "fake cursor\n");
    std::fflush(stdout);

    int frames = 0;
    int status = 0;
    while (window->PollEvents() && !Engine::Application::IsQuitRequested()) {
        // A screenshot run skips this wait, so a paused window cannot keep it from reaching its
        // frame count.
        if (!screenshot && window->Paused()) {
            window->WaitForEvents();
            continue;
        }
        // A fixed step makes the picture independent of the machine's speed: 60 frames at 60 a
        // second show the scene after 1 s.
        const float delta = screenshot ? 1.0f / static_cast<float>(options.Fps) : window->WaitForNextFrame();
        session.Frame(delta);
        if (screenshot && ++frames >= options.Frames) {
            status = SaveScreenshot(*renderer, options, frames);
            break;
        }
    }
    session.Save();
    // The runtime holds the renderer as a system and outlives it here, so it must let go first.
    session.GetRuntime().RemoveSystem(*renderer);
    renderer.reset();  // before its window
    return status;
}

}  // namespace App
