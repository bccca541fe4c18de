// The game's command line: the input is split on NUL bytes into arguments. Every line must give
// either values or an error, and the values of an accepted line must keep the limits the game
// relies on (frame rate, accuracy, tracker URL), with a refused line always saying why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (size > 0) args.push_back(current);

    const App::ParseResult result = App::ParseCommandLine(args);
    if (!result.Error.empty()) return 0;
    const App::Options& options = result.Values;
    if (options.Fps < App::MinFps || options.Fps > App::MaxFps) __builtin_trap();
    if (!(options.Accuracy >= 0.0f && options.Accuracy <= 1.0f)) __builtin_trap();
    if (options.Levels && *options.Levels < 0) __builtin_trap();
    if (options.Frames < 0) __builtin_trap();
    if (!options.TrackerUrl.empty() && !App::TrackerUrlProblem(options.TrackerUrl).empty()) __builtin_trap();
    return 0;
}
