#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/Headless.h"
#include "app/Sdk.h"
#include "debug/DebugTools.h"
#include "engine/audio/AudioOutput.h"
#include "engine/device/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/ScreenInfo.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "game/autoplay/AutoplayPlayer.h"
#include "game/loop/CameraRig.h"
#include "game/loop/GameSession.h"

namespace App {

namespace {
constexpr std::string_view WindowTitle = "Parry";

// CPU seconds of the whole process (every thread: the software rasteriser's too) and of this thread.
double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What --render-bench prints: the mean cost of the frames drawn after the warm-up.
class RenderBenchStats {
public:
    void Begin() {
        _wall = std::chrono::steady_clock::now();
        _process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        _thread = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    }
    void Print(int frames, const Engine::Renderer& renderer) const {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - _wall).count();
        const double process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - _process;
        const double thread = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - _thread;
        std::printf(
            "render_bench frames=%d cpu_ms_per_frame=%.2f main_thread_ms_per_frame=%.2f fps=%.1f "
            "resolution=%dx%d msaa=%d draw_calls=%d triangles=%d\n",
            frames, process * 1000.0 / frames, thread * 1000.0 / frames, frames / wall, Engine::ScreenInfo::Width(),
            Engine::ScreenInfo::Height(), renderer.MsaaSamples(), renderer.LastFrameStats().DrawCalls,
            renderer.LastFrameStats().Triangles);
        std::fflush(stdout);
    }

private:
    std::chrono::steady_clock::time_point _wall;
    double _process = 0.0, _thread = 0.0;
};
}  // namespace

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
    // A screenshot is silent: SDL's dummy driver takes the sound and plays it nowhere.
    if (screenshot) setenv("SDL_AUDIODRIVER", "dummy", 1);
    // After the window: it goes first, before SDL's video does.
    Engine::Audio::AudioOutput audio;
    session.GetRuntime().AddSystem(audio);  // leaves the runtime when it goes, before the session
    window->UpdateScreenInfo();  // the session's runtime did not exist when the window opened
    const bool measuring = options.RenderBench > 0;
    if (measuring) Engine::FramePacing::SetVSyncCount(0);  // no wait for the display's blank either
    if (options.Msaa >= 0) {
        // The quality level's choice until a quality level is applied.
        Engine::RenderSettings::SetAntialiasingSamples(options.Msaa);
    }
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
    StoreSoundOptions(options);
    std::unique_ptr<Engine::Renderer> renderer = Engine::Renderer::Create(*window, &error);
    if (!renderer) {
        std::fprintf(stderr, "parry: the window has no usable OpenGL: %s\n", error.c_str());
        return 1;
    }
    session.GetRuntime().AddSystem(*renderer);
    // The debug options panel (F3) in every window; the fake cursor when asked for.
    Game::Scripts::DebugScripts::RegisterDebugComponents();
    if (!Game::Scripts::DebugScripts::AddDebugOptions(error) ||
        (options.FakeCursor && !Game::Scripts::DebugScripts::AddFakeCursor(error))) {
        std::fprintf(stderr, "parry: %s\n", error.c_str());
        session.GetRuntime().RemoveSystem(*renderer);
        return 1;
    }

    Engine::GameObject& view = Engine::GameObject::Create("View");
    view.KeepAcrossSceneChanges();
    view.AddComponent<Engine::Camera>();
    view.AddComponent<Game::Scripts::Controllers::CameraRig>(session);

    int frames = 0;
    int status = 0;
    RenderBenchStats stats;
    int measured = -1;  // frames measured so far; -1 while warming up
    const auto started = std::chrono::steady_clock::now();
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
        // A measuring run draws frames back to back, at whatever rate the machine manages.
        const float delta = screenshot  ? 1.0f / static_cast<float>(options.Fps)
                            : measuring ? window->NextFrameUncapped()
                                        : window->WaitForNextFrame();
        session.Frame(delta);
        if (measuring) {
            ++frames;
            if (measured < 0 && frames >= RenderBenchWarmUp &&
                std::chrono::steady_clock::now() - started >= std::chrono::duration<double>(RenderBenchWarmUpSeconds)) {
                stats.Begin();
                measured = 0;
            } else if (measured >= 0 && ++measured == options.RenderBench) {
                stats.Print(options.RenderBench, *renderer);
                break;
            }
            continue;
        }
        if (screenshot && ++frames >= options.Frames) {
            status = SaveScreenshot(*renderer, options, frames);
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
