#pragma once
// The game's command line.

#include <optional>
#include <string>
#include <vector>

namespace App {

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
    bool Help = false;
};

struct ParseResult {
    Options Values;
    std::string Error;  // empty when the command line is valid
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
std::string HelpText();
// $XDG_DATA_HOME/parry, else ~/.local/share/parry, else ./parry-data.
std::string DefaultDataDir();

}  // namespace App
