#include "app/Headless.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <optional>
#include <thread>

#include "engine/audio/AudioOutput.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/WallClock.h"
#include "engine/device/Application.h"
#include "engine/net/HttpClient.h"
#include "engine/render/Renderer.h"
#include "app/FrameStats.h"
#include "app/Sdk.h"
#include "app/SoakReport.h"
#include "game/autoplay/AutoplayPlayer.h"
#include "game/loop/GameSession.h"
#include "game/play/levels/PlayerData.h"
#include "sdk/log/CobLog.h"

namespace App {

using Game::Scripts::Controllers::GameSession;
using Game::Scripts::Controllers::SessionSettings;

namespace {
// A level that has not ended after this much simulated play (unscaled seconds) is stuck: stop
// rather than spin. Counted in seconds, so that it means the same at any --fps; frames spent
// waiting on the outside world do not count.
constexpr double MaxSecondsPerLevel = 5 * 60;

// Holds the next frame until one frame's length of wall time has passed since the last one, or
// until the network brings something: while the game waits on the outside world (the tracker),
// a headless run neither races through simulated time nor burns a core.
void PaceOnWallClock(double frameSeconds, double& lastFrameAt) {
    const double next = lastFrameAt + frameSeconds;
    Engine::HttpClient& http = Engine::HttpClient::Default();
    double now = Engine::WallClock::Now();
    if (now < next && http.HasRunningTransfers()) {
        http.WaitForActivity(static_cast<int>(std::ceil((next - now) * 1000.0)));
        now = Engine::WallClock::Now();
    } else if (now < next) {
        std::this_thread::sleep_for(std::chrono::duration<double>(next - now));
        now = Engine::WallClock::Now();
    }
    lastFrameAt = now;
}

// Set by SIGTERM or SIGINT; the loop then ends the run as if it were done.
volatile std::sig_atomic_t s_stopSignal = 0;
void OnStopSignal(int signal) { s_stopSignal = signal; }

// SIGTERM and SIGINT end the run gracefully for its length; the previous handlers come back after.
class StopSignals {
public:
    StopSignals() {
        s_stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, &_previousTerm);
        sigaction(SIGINT, &action, &_previousInt);
    }
    ~StopSignals() {
        sigaction(SIGTERM, &_previousTerm, nullptr);
        sigaction(SIGINT, &_previousInt, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction _previousTerm {};
    struct sigaction _previousInt {};
};

SessionSettings SettingsFrom(const Options& options) {
    SessionSettings settings;
    settings.DataDir = options.DataDir;
    settings.Seed = options.Seed;
    settings.Levels = options.Levels;
    return settings;
}

// Says so when the run's progress never reached the store; before the summary, which stays the last line.
bool ReportProgressKept(const GameSession& session) {
    if (session.Results().ProgressKept) return true;
    std::fprintf(stderr, "parry: %s\n", session.ProgressNotKeptMessage().c_str());
    std::fflush(stderr);
    return false;
}

void PrintFrameStats(const FrameStats* stats) {
    if (!stats) return;
    std::printf("%s\n", stats->Line().c_str());
    std::fflush(stdout);
}

void PrintSummary(const GameSession& session) {
    const auto& r = session.Results();
    std::printf("summary levels=%d won=%d lost=%d coins=%d player_level=%d\n", r.Levels, r.Won, r.Lost, r.Coins,
                r.PlayerLevel);
    std::fflush(stdout);
}
}  // namespace

void StoreSoundOptions(const Options& options) {
    Game::Scripts::Models::PlayerData& data = Game::Scripts::Models::PlayerData::Instance();
    if (options.Volume) data.SetSoundVolume(*options.Volume);
    if (options.Muted) data.SetSoundMuted(*options.Muted);
}

int SaveScreenshot(Engine::Renderer& renderer, const Options& options, int frames) {
    std::string error;
    if (!renderer.Screenshot(options.ScreenshotFile, &error)) {
        std::fprintf(stderr, "parry: cannot save the screenshot: %s\n", error.c_str());
        return 1;
    }
    std::printf("saved %s after %d frames\n", options.ScreenshotFile.c_str(), frames);
    return 0;
}

int RunHeadless(const Options& options) {
    Engine::Log::SetEchoThreshold(Engine::LogSeverity::Warning);
    const StopSignals stopSignals;
    // Nobody listens to a headless run: SDL's dummy driver takes the sound and plays it nowhere.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    GameSession session(SettingsFrom(options));
    Engine::Audio::AudioOutput audio;
    session.GetRuntime().AddSystem(audio);  // leaves the runtime when it goes, before the session
    if (options.Autoplay) session.PlayWithAutoplay(options.Accuracy);
    session.OnProgress = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    std::string error;
    SdkConfig sdkConfig;
    if (!LoadSdkConfig(sdkConfig, error)) {
        std::fprintf(stderr, "parry: %s\n", error.c_str());
        return 1;
    }
    if (!options.CaBundle.empty()) Engine::HttpClient::Default().SetCaBundleFile(options.CaBundle);
    const SdkWiring sdk(session, sdkConfig, options.TrackerUrl);
    if (!session.Start(error)) {
        std::fprintf(stderr, "parry: %s\n", error.c_str());
        return 1;
    }
    StoreSoundOptions(options);
    if (!options.Autoplay)
        std::printf(
            "Headless without --autoplay: nobody taps or swipes, so the first stage waits until the level "
            "times out. Add --autoplay to let the autoplay player play.\n");
    const float delta = 1.0f / static_cast<float>(options.Fps);
    int levelsSeen = session.Results().Levels;
    const auto soakReport = [&] {
        std::printf("%s\n", SoakReportLine(session).c_str());
        std::fflush(stdout);
    };
    if (options.SoakReport > 0) soakReport();
    double playedSeconds = 0.0;  // simulated play since the current level began
    double lastFrameAt = Engine::WallClock::Now();
    std::optional<FrameStats> frameStats;
    if (options.FrameStats) frameStats.emplace();
    FrameStats* const stats = frameStats ? &*frameStats : nullptr;
    while (!session.Done() && !s_stopSignal && !Engine::Application::IsQuitRequested()) {
        const bool waiting = session.WaitingForOutsideWorld();
        if (waiting) PaceOnWallClock(delta, lastFrameAt);
        const double frameStart = stats ? Engine::WallClock::Now() : 0.0;
        session.Frame(delta);
        if (stats) stats->Record(Engine::WallClock::Now() - frameStart);
        if (session.Results().Levels != levelsSeen) {
            levelsSeen = session.Results().Levels;
            playedSeconds = 0.0;
            if (options.SoakReport > 0 && levelsSeen % options.SoakReport == 0) soakReport();
        } else if (!waiting) {
            playedSeconds += delta;
        }
        if (playedSeconds > MaxSecondsPerLevel) {
            std::fprintf(stderr, "parry: level \"%s\" did not end within %.0f s of game time; stopping.\n",
                         session.CurrentLevelName().c_str(), MaxSecondsPerLevel);
            NotifyQuit();
            session.Save();
            ReportProgressKept(session);
            PrintFrameStats(stats);
            PrintSummary(session);
            return 3;
        }
    }
    if (s_stopSignal)
        std::printf("stopped by %s; saving and quitting\n", s_stopSignal == SIGINT ? "SIGINT" : "SIGTERM");
    if (!session.Error().empty()) {
        // A level that could not be loaded ended the run; what was played before it is kept.
        std::fprintf(stderr, "parry: %s\n", session.Error().c_str());
        NotifyQuit();
        session.Save();
        PrintFrameStats(stats);
        PrintSummary(session);
        return 1;
    }
    NotifyQuit();
    session.Save();
    const bool kept = ReportProgressKept(session);
    PrintFrameStats(stats);
    PrintSummary(session);
    return kept ? 0 : ExitProgressNotKept;
}

}  // namespace App
