#include "app/Headless.h"

#include <cstdio>
#include <fmt/format.h>

#include "engine/core/Log.h"
#include "game/flow/GameSession.h"
#include "sdk/utils/CobLog.h"

namespace App {

using Game::Scripts::Controllers::GameSession;
using Game::Scripts::Controllers::SessionSettings;

namespace {
constexpr float HeadlessDelta = 1.0f / 60.0f;
// A level that has not ended after this much game time is stuck: stop rather than spin.
constexpr int MaxFramesPerLevel = 60 * 60 * 5;

SessionSettings SettingsFrom(const Options& options) {
    SessionSettings settings;
    settings.DataDir = options.DataDir;
    settings.Autoplay = options.Autoplay;
    settings.Accuracy = options.Accuracy;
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

void PrintSummary(const GameSession& session) {
    const auto& r = session.Results();
    std::printf("summary levels=%d won=%d lost=%d coins=%d player_level=%d\n", r.Levels, r.Won, r.Lost, r.Coins,
                r.PlayerLevel);
    std::fflush(stdout);
}
}  // namespace

int RunHeadless(const Options& options) {
    Engine::Log::SetEchoThreshold(Engine::LogSeverity::Warning);
    GameSession session(SettingsFrom(options));
    session.OnProgress = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    std::string error;
    if (!session.Start(error)) {
        std::fprintf(stderr, "parry: %s\n", error.c_str());
        return 1;
    }
    if (!options.Autoplay)
        std::printf("Headless without --autoplay: nobody taps or swipes, so the first stage waits until the level "
                    "times out. Add --autoplay to let the autoplay player play.\n");
    int framesInLevel = 0;
    int levelsSeen = session.Results().Levels;
    while (!session.Done()) {
        session.Frame(HeadlessDelta);
        if (session.Results().Levels != levelsSeen) {
            levelsSeen = session.Results().Levels;
            framesInLevel = 0;
        }
        if (++framesInLevel > MaxFramesPerLevel) {
            std::fprintf(stderr, "parry: level \"%s\" did not end within %d frames; stopping.\n",
                         session.CurrentLevelName().c_str(), MaxFramesPerLevel);
            session.Save();
            ReportProgressKept(session);
            PrintSummary(session);
            return 3;
        }
    }
    session.Save();
    const bool kept = ReportProgressKept(session);
    PrintSummary(session);
    return kept ? 0 : ExitProgressNotKept;
}

}  // namespace App
