#pragma once
// The game's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace App {

// Frame rates --fps accepts: the runtime clamps frames longer than 0.1 s, so below 10 frames a
// second the game would no longer advance 1/N s per frame.
inline constexpr int MinFps = 10;
inline constexpr int MaxFps = 1000;
// A --render-bench run starts measuring after this many frames and seconds, whichever ends
// later: the level has loaded and faded in at any frame rate (a fast machine draws 120 frames
// while the loading screen still shows, and would measure that).
inline constexpr int RenderBenchWarmUp = 120;
inline constexpr double RenderBenchWarmUpSeconds = 3.0;

struct Options {
    bool Headless = false;
    bool Autoplay = false;
    float Accuracy = 1.0f;
    std::optional<int> Levels;  // quit after this many level results
    uint64_t Seed = 0;
    bool SeedGiven = false;
    std::string DataDir;
    std::string TrackerUrl;
    std::string ScreenshotFile;
    int Frames = 0;
    int Fps = 60;  // fixed-step frames of 1/Fps s (headless runs and screenshots)
    int Msaa = -1;  // antialiasing samples (0, 2, 4) in place of the quality level's; -1 = the quality's
    int RenderBench = 0;  // frames to measure in a window drawn uncapped, then quit; 0 = a normal run
    bool SdkLog = false;  // the SDK's tagged log lines on stderr
    bool CameraTest = false;  // the camera test's scene instead of the game
    bool FakeCursor = false;  // the game's own cursor in place of the system pointer
    std::optional<float> Volume;  // stored as the player's master volume (--volume)
    std::optional<bool> Muted;  // stored as the player's mute switch (--mute, --unmute)
    bool FrameStats = false;  // headless: print the frames' wall-clock times before the summary
    std::string CaBundle;  // PEM file of the authorities trusted instead of the system's; empty: the system's
    int SoakReport = 0;  // headless: a line of memory and pool figures every this many levels (0: none)
    bool Help = false;
};

struct ParseResult {
    Options Values;
    std::string Error;  // empty when the command line is valid
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
// Why `url` cannot be a tracker's base URL, "" when it can: http or https, a host (a name, an
// IPv4 address or an [IPv6] one) without spaces or control characters, an optional port from 1
// to 65535 and an optional path; no query or fragment, since request paths are appended.
std::string TrackerUrlProblem(std::string_view url);
std::string HelpText();
// $XDG_DATA_HOME/parry, else ~/.local/share/parry, else ./parry-data.
std::string DefaultDataDir();

}  // namespace App
