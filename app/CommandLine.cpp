/*
 * Turns the argument list into an Options value or a single error message. ParseCommandLine walks
 * the arguments once, checking each value as it reads it and stopping at the first bad one; only a
 * list that passes whole goes on to the checks between options. TrackerUrlProblem is also applied
 * to the URL in the SDK's config, so both sources obey the same rules. Apart from reading the
 * environment for the default folder and probing the CA file, nothing here touches the outside
 * world.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>

#include "engine/core/Excerpt.h"
#include "engine/core/Runtime.h"
#include "engine/core/Compat.h"

namespace App {

namespace {
// Accepts the text only when the number fills it. An empty text or a number too large for T gives
// an error code, while "12x" parses as 12 but stops before the "x", so ptr is not at the end. In
// that last case `out` has already been written, so callers must drop it when this returns false.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    std::from_chars_result result{};
    if constexpr (std::is_floating_point_v<T>) {
        result = Engine::FromChars(text.data(), end, out);
    } else {
        result = std::from_chars(text.data(), end, out);
    }
    const auto [ptr, ec] = result;
    return ec == std::errc() && ptr == end;
}
// The cast matters: std::isalnum is undefined for a negative char, which a byte above 0x7f is
// where char is signed.
bool HostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}
// Looks at single bytes: 0x20 and below covers the space, tab and line breaks, and 0x7f is DEL.
// Bytes above that pass, so a path with UTF-8 letters is accepted.
bool HasSpaceOrControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

static_assert(1.0f / MinFps <= Engine::RuntimeSettings{}.MaxFrameDelta,
              "the slowest --fps must not make frames longer than the runtime's clamp");
}  // namespace

// Built on each call because the default folder depends on the environment, and the limits come
// from the same constants the parser and the benchmark use, so the text cannot drift from them.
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
           "  --render-bench N      draw frames back to back in the window, print the mean CPU time and\n"
           "                        frame rate of N frames after a warm-up of " +
           std::to_string(RenderBenchWarmUp) + " frames and " +
           std::to_string(static_cast<int>(RenderBenchWarmUpSeconds)) +
           " s, quit\n"
           "  --msaa N              antialiasing samples, 0, 2 or 4, instead of the quality level's choice\n"
           "  --sdk-log             print the SDK's log lines (tracker requests, settings, progress)\n"
           "  --camera-test         open the camera test's scene in a window instead of the game\n"
           "  --fake-cursor         draw the game's own cursor (K, L: another image; Space: hide or show)\n"
           "  --volume V            set the sound's master volume, 0 to 1 (kept with the player's settings)\n"
           "  --mute, --unmute      switch the sound off or on (kept with the player's settings)\n"
           "  --frame-stats         headless: print the frames' wall-clock times (mean, p50, p99, max) at the end\n"
           "  --ca-bundle FILE      trust the certificate authorities of this PEM file instead of the system's\n"
           "  --soak-report N       with --headless: memory and pool figures at the start and every N levels\n"
           "  --help                this list\n"
           "Exit codes: 0 done and saved, 1 content or start-up error, 2 bad command line, others: see\n"
           "README.md. PARRY_ASSETS=DIR in the environment plays the content of another assets folder.\n";
}

std::string TrackerUrlProblem(std::string_view url) {
    std::string_view rest = url;
    if (rest.starts_with("https://"))
        rest.remove_prefix(8);
    else if (rest.starts_with("http://"))
        rest.remove_prefix(7);
    else
        return "it starts with neither";
    // The game adds each request's path ("/initialize") to the base URL.
    if (rest.find_first_of("?#") != std::string_view::npos) return "a base URL takes no query or fragment";
    const size_t slash = rest.find('/');
    // Without a slash, `slash` is npos and substr takes the whole rest as the authority.
    const std::string_view authority = rest.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    std::string_view host = authority, port;
    bool hasPort = false;
    // The bracket form must be tested before the search for a colon, which would otherwise cut the
    // address at its own first colon. For "[::1]:8080" the bracket closes at index 4, so the host
    // is "::1", `after` is ":8080" and the port is "8080".
    if (authority.starts_with('[')) {
        // An IPv6 address: [::1]:8080.
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return "its IPv6 address has no closing \"]\"";
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) return "only a port may follow its IPv6 address";
        hasPort = !after.empty();
        if (hasPort) port = after.substr(1);
        if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
            }))
            return "its host " + Engine::QuotedExcerpt(host) + " is not an IPv6 address";
    } else if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
        // Splitting at the first colon leaves any later one in the port, so "a:1:2" fails the
        // number check below with the port "1:2". A login such as "user@host" fails the host check
        // on its "@".
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        // Kept apart from the port's text, so that "host:" is refused for its empty port rather
        // than taken as a host without one.
        hasPort = true;
    }
    if (host.empty()) return "it has no host";
    // A space would fail the next check too; testing here first gives the more exact message.
    if (HasSpaceOrControl(host)) return "its host may not hold spaces or control characters";
    if (!authority.starts_with('[') && !std::all_of(host.begin(), host.end(), HostCharacter))
        return "its host " + Engine::QuotedExcerpt(host) + " is not a host name or an address";
    // An int has room for values above 65535, so "70000" parses and is then refused by range; a
    // number too long for an int fails in ParseNumber.
    int number = 0;
    if (hasPort && (!ParseNumber(std::string(port), number) || number < 1 || number > 65535))
        return "its port must be a whole number from 1 to 65535, not " + Engine::QuotedExcerpt(port);
    if (HasSpaceOrControl(path)) return "its path may not hold spaces or control characters";
    return "";
}

// A variable that is set but empty counts as unset; otherwise the result would be a folder at the
// root, such as "/parry". With neither variable the folder is relative to the working directory.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/parry";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/parry";
    return "parry-data";
}

// On an error the Values hold whatever was read up to then, so callers must look at Error before
// using them. A repeated option overwrites the earlier one: "--fps 30 --fps 50" leaves 50. --help
// does not end the parsing, so a bad argument after it is still an error.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    Options& o = result.Values;
    // Set before the loop, so that --data-dir replaces it.
    o.DataDir = DefaultDataDir();
    bool fpsGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Fetches the value after the current option and moves `i` onto it, so the loop does not
        // read it as an option next. It returns a pointer into `args`, or null with Error already
        // set, which is why callers just return then. A single dash passes, so "--seed -1" reaches
        // the seed's own check and gets its message.
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                result.Error = arg + " needs " + what + " after it";
                return nullptr;
            }
            // "--data-dir --headless" lost its value, rather than naming a folder "--headless"
            // (one that really starts with "--" can be given as ./--name).
            if (const std::string& next = args[i + 1]; next.starts_with("--") || next == "-h") {
                result.Error = arg + " needs " + what + " after it, not the option " + Engine::QuotedExcerpt(next);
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
                result.Error = "--accuracy must be a number from 0 to 1, not " + Engine::QuotedExcerpt(*v);
                return result;
            }
            o.Accuracy = p;
        } else if (arg == "--levels") {
            const std::string* v = value("a count of levels");
            if (!v) return result;
            // Levels is an optional, which stays unset unless the option is given, so the number
            // goes through a plain int first.
            int n = 0;
            if (!ParseNumber(*v, n) || n < 1) {
                result.Error = "--levels must be a whole number of at least 1, not " + Engine::QuotedExcerpt(*v);
                return result;
            }
            o.Levels = n;
        } else if (arg == "--seed") {
            const std::string* v = value("a whole number");
            if (!v) return result;
            // Seed is unsigned and std::from_chars takes no minus sign for such a type, so "-1" is
            // refused instead of wrapping to a huge seed.
            if (!ParseNumber(*v, o.Seed)) {
                result.Error = "--seed must be a whole number of 0 or more, not " + Engine::QuotedExcerpt(*v);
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
            if (const std::string why = TrackerUrlProblem(*v); !why.empty()) {
                result.Error =
                    "--tracker must be an http:// or https:// URL with a host, an optional port and path "
                    "(such as http://127.0.0.1:8080 or https://tracker.example.com), not " +
                    Engine::QuotedExcerpt(*v) + ": " + why;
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
            // Refusing 0 keeps it free to mean "not given" in the checks after the loop;
            // --render-bench and --soak-report rely on the same rule.
            if (!ParseNumber(*v, o.Frames) || o.Frames < 1) {
                result.Error = "--frames must be a whole number of at least 1, not " + Engine::QuotedExcerpt(*v);
                return result;
            }
        } else if (arg == "--render-bench") {
            const std::string* v = value("a count of frames");
            if (!v) return result;
            if (!ParseNumber(*v, o.RenderBench) || o.RenderBench < 1) {
                result.Error = "--render-bench must be a whole number of at least 1, not " + Engine::QuotedExcerpt(*v);
                return result;
            }
        } else if (arg == "--msaa") {
            const std::string* v = value("a sample count");
            if (!v) return result;
            // Since -1 is refused here, it can only be the default, and a value of 0 or more means
            // the option was given.
            if (!ParseNumber(*v, o.Msaa) || (o.Msaa != 0 && o.Msaa != 2 && o.Msaa != 4)) {
                result.Error = "--msaa must be 0, 2 or 4 samples, not " + Engine::QuotedExcerpt(*v);
                return result;
            }
        } else if (arg == "--sdk-log") {
            o.SdkLog = true;
        } else if (arg == "--camera-test") {
            o.CameraTest = true;
        } else if (arg == "--fake-cursor") {
            o.FakeCursor = true;
        } else if (arg == "--mute" || arg == "--unmute") {
            // An optional rather than a plain bool: StoreSoundOptions leaves the player's stored
            // switch alone when neither option was given. When both are given, the later one wins.
            o.Muted = arg == "--mute";
        } else if (arg == "--volume") {
            const std::string* v = value("a number from 0 to 1");
            if (!v) return result;
            float volume = 0;
            if (!ParseNumber(*v, volume) || !(volume >= 0.0f && volume <= 1.0f)) {
                result.Error = "--volume must be a number from 0 to 1, not " + Engine::QuotedExcerpt(*v);
                return result;
            }
            o.Volume = volume;
        } else if (arg == "--frame-stats") {
            o.FrameStats = true;
        } else if (arg == "--ca-bundle") {
            const std::string* v = value("a PEM file of certificate authorities");
            if (!v) return result;
            // Opens the file and closes it again at once, so a wrong path ends the run here with a
            // clear message; the contents are not looked at.
            if (!std::ifstream(*v)) {
                result.Error = "--ca-bundle: cannot read the file " + Engine::QuotedExcerpt(*v) +
                               "; give a readable PEM file of certificate authorities";
                return result;
            }
            o.CaBundle = *v;
        } else if (arg == "--fps") {
            const std::string* v = value("a frame rate");
            if (!v) return result;
            if (!ParseNumber(*v, o.Fps) || o.Fps < MinFps || o.Fps > MaxFps) {
                result.Error = "--fps must be a whole number from " + std::to_string(MinFps) + " to " +
                               std::to_string(MaxFps) + ", not " + Engine::QuotedExcerpt(*v);
                return result;
            }
            // Fps starts at 60, so its value cannot tell "--fps 60" from no option at all; the
            // last check below needs to know.
            fpsGiven = true;
        } else if (arg == "--soak-report") {
            const std::string* v = value("a count of levels");
            if (!v) return result;
            if (!ParseNumber(*v, o.SoakReport) || o.SoakReport < 1) {
                result.Error = "--soak-report must be a whole number of at least 1, not " + Engine::QuotedExcerpt(*v);
                return result;
            }
        } else {
            // There are no positional arguments, so a stray word ends up here as well.
            result.Error = "unknown option " + Engine::QuotedExcerpt(arg) + " (see --help)";
            return result;
        }
    }
    // Reached only when each argument was valid by itself. The first matching rule supplies the
    // message, so several conflicts show up one per run: "--frames 10 --headless" is told about
    // the missing --screenshot. Whether an option was given is read from its default: 0, -1, empty
    // or unset means it was not.
    if (o.Frames > 0 && o.ScreenshotFile.empty())
        result.Error = "--frames goes with --screenshot FILE";
    else if (o.FrameStats && !o.Headless)
        result.Error = "--frame-stats measures the frames of a --headless run; add --headless";
    else if (o.Headless && !o.ScreenshotFile.empty())
        result.Error = "--screenshot renders in a window and cannot go with --headless; drop one of them";
    else if (o.CameraTest && (o.Headless || o.Autoplay || o.Levels))
        result.Error =
            "--camera-test shows a scene in a window, with nothing to play; drop --headless, --autoplay "
            "and --levels";
    else if (o.FakeCursor && o.Headless)
        result.Error = "--fake-cursor draws a cursor in the window and cannot go with --headless; drop one of them";
    else if (o.Msaa >= 0 && o.Headless)
        result.Error = "--msaa sets the antialiasing of a window's picture; a --headless run draws none";
    else if (o.RenderBench > 0 && (o.Headless || !o.ScreenshotFile.empty()))
        result.Error = "--render-bench measures a game window; it cannot go with --headless or --screenshot";
    else if (o.SoakReport > 0 && !o.Headless)
        result.Error = "--soak-report goes with --headless";
    else if (fpsGiven && !o.Headless && o.ScreenshotFile.empty())
        result.Error =
            "--fps sets the fixed frame step of --headless runs and --screenshot renders; a game window "
            "runs at the game's own frame rate (60 a second by default)";
    // The default of 60 is filled in only now. Were it the initial value in Options, the first
    // check above would refuse every run without --screenshot.
    if (!o.ScreenshotFile.empty() && o.Frames == 0) o.Frames = 60;
    return result;
}

}  // namespace App
