// Child process of the progress tests: a launch that plays the first level while the tracker
// holds its uploads, to be killed mid-upload.
//
//   progress_uploader STORE_PATH TRACKER_URL CA_FILE
//
// Initializes the SDK against the tracker, starts level 1 (which finishes the start step and
// uploads it), waits until that upload is in flight, wins the level, prints "in flight" and then
// keeps running frames until it is killed. Exits 1 when the SDK does not initialize within 20 s.

#include <chrono>
#include <cstdio>
#include <memory>

#include "engine/core/Runtime.h"
#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"
#include "engine/net/HttpClient.h"
#include "engine/prefs/Preferences.h"
#include "sdk/gm/CobGm.h"
#include "sdk/gm/CobGmConfig.h"
#include "sdk/gm/CobGmPlayerProgress.h"
#include "sdk/routines/CoroutineController.h"
#include "sdk/utils/InternetConnectionController.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: progress_uploader STORE_PATH TRACKER_URL CA_FILE\n");
        return 2;
    }
    using namespace CobaltGM;
    Engine::Runtime runtime;
    Engine::HttpClient& http = Engine::HttpClient::Default();
    http.SetCaBundleFile(argv[3]);
    runtime.AddSystem(http);
    Engine::Preferences::Open(argv[1]);
    Engine::SystemInfo::SetDeviceUniqueIdentifier("device-1");
    Engine::Application::SetReachability(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    CobaltUtils::InternetConnectionController::Initialize();
    CobGm gm(GameSettings{});
    CobGm::CobGmTrackerUrl = argv[2];
    CobGm::Initialize(std::make_shared<CobGmConfig>(42, "helper-key"));

    const auto frame = [&] {
        http.WaitForActivity(10);
        runtime.Frame(0.0625f);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!CobGm::IsInitialized()) {
        if (std::chrono::steady_clock::now() > deadline) return 1;
        frame();
    }
    CobGm::PlayerProgress->StartProgress();
    while (http.InFlightCount() == 0) frame();  // the start step's upload is posted
    for (int i = 0; i < 16; ++i) frame();
    CobGm::PlayerProgress->StopProgress(1);
    std::printf(CobaltCoroutine::CoroutineController::IsCoroutineRunning("gmSendProgress") ? "in flight\n"
                                                                                           : "not in flight\n");
    std::fflush(stdout);
    for (;;) frame();
}
