// The game's executable: command line, then a headless run or a window.

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Headless.h"
#include "game/loop/GameSession.h"
#include "sdk/log/CobLog.h"

int main(int argc, char** argv) {
    // A write to a closed socket (a display that went away, a tracker that hung up) must come
    // back as an error the code handles, not end the process silently before it saves.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const App::ParseResult parsed = App::ParseCommandLine(args);
    if (!parsed.Error.empty()) {
        std::fprintf(stderr, "parry: %s\n", parsed.Error.c_str());
        return 2;
    }
    const App::Options& options = parsed.Values;
    if (options.Help) {
        std::fputs(App::HelpText().c_str(), stdout);
        return 0;
    }
    CobaltLog::CobLog::IsDebugModeOn = options.SdkLog;
    if (options.CameraTest) return App::RunCameraTest(options);
    if (options.Headless) return App::RunHeadless(options);
    return App::RunWindow(options);
}
