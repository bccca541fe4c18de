#include "app/CommandLine.h"

#include <charconv>
#include <cstdlib>

#include "engine/core/Runtime.h"

namespace App {

namespace {
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}
static_assert(1.0f / MinFps <= Engine::RuntimeSettings{}.MaxFrameDelta,
              "the slowest --fps must not make frames longer than the runtime's clamp");
}  // namespace

std::string HelpText() {
    return "Usage: parry [options]\n"
           "  --headless            run without a window (fixed frame delta)\n"
           "  --autoplay            let the autoplay player swipe and tap\n"
           "  --accuracy P          autoplay's chance of a right parry, 0 to 1 (default 1)\n"
           "  --levels N            quit after N level results\n"
           "  --seed S              seed of the random source (default 0)\n"
           "  --data-dir DIR        folder of the preference store (default " +
           DefaultDataDir() +
           ")\n"
           "  --tracker URL         tracker base URL (default: the game's config)\n"
           "  --screenshot FILE     render --frames K frames in a window, save a PNG, quit\n"
           "  --frames K            frames to render before the screenshot (default 60)\n"
           "  --fps N               frames of 1/N s in --headless runs and screenshots, " +
           std::to_string(MinFps) + " to " + std::to_string(MaxFps) +
           " (default 60)\n"
           "  --sdk-log             print the SDK's log lines (tracker requests, settings, progress)\n"
           "  --help                this list\n"
           "Exit codes: 0 done and saved, 1 content or start-up error, 2 bad command line, others: see\n"
           "README.md. PARRY_ASSETS=DIR in the environment plays the content of another assets folder.\n";
}

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/parry";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/parry";
    return "parry-data";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    Options& o = result.Values;
    o.DataDir = DefaultDataDir();
    bool fpsGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                result.Error = arg + " needs " + what + " after it";
                return nullptr;
            }
            // "--data-dir --headless" lost its value, rather than naming a folder "--headless"
            // (one that really starts with "--" can be given as ./--name).
            if (const std::string& next = args[i + 1]; next.starts_with("--") || next == "-h") {
                result.Error = arg + " needs " + what + " after it, not the option \"" + next + "\"";
                return nullptr;
            }
            return &args[++i];
        };
        if (arg == "--headless")
            o.Headless = true;
        else if (arg == "--autoplay")
            o.Autoplay = true;
        else if (arg == "--help" || arg == "-h")
            o.Help = true;
        else if (arg == "--accuracy") {
            const std::string* v = value("a number from 0 to 1");
            if (!v) return result;
            float p = 0;
            // Written so that "nan" fails it too.
            if (!ParseNumber(*v, p) || !(p >= 0.0f && p <= 1.0f)) {
                result.Error = "--accuracy must be a number from 0 to 1, not \"" + *v + "\"";
                return result;
            }
            o.Accuracy = p;
        } else if (arg == "--levels") {
            const std::string* v = value("a count of levels");
            if (!v) return result;
            int n = 0;
            if (!ParseNumber(*v, n) || n < 1) {
                result.Error = "--levels must be a whole number of at least 1, not \"" + *v + "\"";
                return result;
            }
            o.Levels = n;
        } else if (arg == "--seed") {
            const std::string* v = value("a whole number");
            if (!v) return result;
            if (!ParseNumber(*v, o.Seed)) {
                result.Error = "--seed must be a whole number of 0 or more, not \"" + *v + "\"";
                return result;
            }
            o.SeedGiven = true;
        } else if (arg == "--data-dir") {
            const std::string* v = value("a folder");
            if (!v) return result;
            if (v->empty()) {
                result.Error = "--data-dir must name a folder";
                return result;
            }
            o.DataDir = *v;
        } else if (arg == "--tracker") {
            const std::string* v = value("a URL");
            if (!v) return result;
            if (v->rfind("https://", 0) != 0 && v->rfind("http://", 0) != 0) {
                result.Error = "--tracker must be an http:// or https:// URL, not \"" + *v + "\"";
                return result;
            }
            o.TrackerUrl = *v;
        } else if (arg == "--screenshot") {
            const std::string* v = value("a PNG file name");
            if (!v) return result;
            o.ScreenshotFile = *v;
        } else if (arg == "--frames") {
            const std::string* v = value("a count of frames");
            if (!v) return result;
            if (!ParseNumber(*v, o.Frames) || o.Frames < 1) {
                result.Error = "--frames must be a whole number of at least 1, not \"" + *v + "\"";
                return result;
            }
        } else if (arg == "--sdk-log") {
            o.SdkLog = true;
        } else if (arg == "--fps") {
            const std::string* v = value("a frame rate");
            if (!v) return result;
            if (!ParseNumber(*v, o.Fps) || o.Fps < MinFps || o.Fps > MaxFps) {
                result.Error = "--fps must be a whole number from " + std::to_string(MinFps) + " to " +
                               std::to_string(MaxFps) + ", not \"" + *v + "\"";
                return result;
            }
            fpsGiven = true;
        } else {
            result.Error = "unknown option \"" + arg + "\" (see --help)";
            return result;
        }
    }
    if (o.Frames > 0 && o.ScreenshotFile.empty())
        result.Error = "--frames goes with --screenshot FILE";
    else if (o.Headless && !o.ScreenshotFile.empty())
        result.Error = "--screenshot renders in a window and cannot go with --headless; drop one of them";
    else if (fpsGiven && !o.Headless && o.ScreenshotFile.empty())
        result.Error =
            "--fps sets the fixed frame step of --headless runs and --screenshot renders; a game window "
            "runs at the game's own frame rate (60 a second by default)";
    if (!o.ScreenshotFile.empty() && o.Frames == 0) o.Frames = 60;
    return result;
}

}  // namespace App
