#pragma once
// The SDK against the local tracker over loopback TLS, for the progress and reporting tests: a
// fresh preference store, the tracker, the connection monitor, and frames of 1/16 s of real time
// (exact in binary, so real time reads exactly what the test ran: 95.5 s is 95.5 s).

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"
#include "engine/net/HttpClient.h"
#include "engine/prefs/Preferences.h"
#include "sdk/gm/CobGm.h"
#include "sdk/gm/CobGmConfig.h"
#include "sdk/gm/CobGmControllerBase.h"
#include "sdk/utils/InternetConnectionController.h"
#include "tests/sdk/gm/GmFixture.h"
#include "tests/tools/tracker/TrackerProcess.h"

namespace TestHelpers {

inline constexpr const char* GmSecretKey = "s3cr3t-KEY-9f2";

class GmTrackerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { authority = std::make_unique<TestAuthority>(); }
    static void TearDownTestSuite() { authority.reset(); }

    static void ResetSdk() { CobaltLog::CobLog::IsDebugModeOn = false; }
    // A new frame loop with the HTTP client in it, pointed at the running tracker, on the same
    // device: the SDK's state starts afresh, the old runtime's goes with it.
    void NewRuntime() {
        runtime.reset();
        runtime = std::make_unique<Engine::Runtime>();
        runtime->AddSystem(Engine::HttpClient::Default());
        Engine::SystemInfo::SetDeviceUniqueIdentifier("device-1");
        if (tracker) CobaltGM::CobGm::CobGmTrackerUrl = tracker->BaseUrl();
    }

    void SetUp() override {
        ResetSdk();
        ASSERT_TRUE(authority->Ok()) << authority->Error();
        folder = MakeTempFolder("parry-progress");
        OpenStore();
        CobaltLog::CobLog::IsDebugModeOn = true;
        Engine::HttpClient::Default().SetCaBundleFile(authority->CaFile());
        NewRuntime();
    }
    void TearDown() override {
        runtime->RemoveSystem(Engine::HttpClient::Default());
        Engine::HttpClient::Default().SetCaBundleFile({});
        runtime.reset();
        ResetSdk();
        Engine::Preferences::Close();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    void OpenStore() { Engine::Preferences::Open(folder / "prefs.db"); }
    static Engine::Preferences& Prefs() { return Engine::Preferences::Instance(); }

    // Starts a tracker (replacing one that runs) and points the SDK at it.
    void StartTracker(std::vector<std::string> arguments = {}, const CertificateFiles* certificate = nullptr) {
        tracker.reset();
        tracker = std::make_unique<TrackerProcess>(TrackerOptions{
            .Tls = certificate ? certificate : &authority->Localhost(), .Arguments = std::move(arguments)});
        ASSERT_TRUE(tracker->Started()) << tracker->StartError();
        CobaltGM::CobGm::CobGmTrackerUrl = tracker->BaseUrl();
    }
    // The connection monitor and the SDK's initialization; with a network, waits until it is done.
    void Initialize(
        Engine::NetworkReachability reachability = Engine::NetworkReachability::ReachableViaLocalAreaNetwork) {
        Engine::Application::SetReachability(reachability);
        CobaltUtils::InternetConnectionController::Initialize();
        config = std::make_shared<CobaltGM::CobGmConfig>(42, GmSecretKey);
        CobaltGM::CobGm::Initialize(config);
        if (reachability != Engine::NetworkReachability::NotReachable) {
            ASSERT_TRUE(RunUntil([] { return CobaltGM::CobGm::IsInitialized(); }));
        }
    }

    static constexpr float FrameSeconds = 0.0625f;

    // Frames of FrameSeconds while the HTTP client waits up to 10 ms for the tracker, until `done`
    // holds or `wallSeconds` pass (RunFramesUntil: the wall clock skips ahead while nothing is sent).
    template <class Predicate>
    bool RunUntil(Predicate done, double wallSeconds = 30.0) {
        return RunFramesUntil(*runtime, done, FrameSeconds, wallSeconds);
    }
    // `seconds` of simulated time, the wall clock skipping along while nothing is sent.
    void RunFor(double seconds) {
        const int frames = static_cast<int>(std::lround(seconds / FrameSeconds));
        int ran = 0;
        RunFramesUntil(
            *runtime, [&] { return ran++ == frames; }, FrameSeconds, 60.0);
    }

    // What the tracker stored for one endpoint, oldest first.
    [[nodiscard]] std::vector<StoredRequest> Requests(const std::string& endpoint) const {
        std::vector<StoredRequest> found;
        for (StoredRequest& request : tracker->Requests())
            if (request.Path == endpoint || request.Path == "/tracker/" + endpoint) found.push_back(std::move(request));
        return found;
    }
    // The common fields, then the player id, then `rest`.
    [[nodiscard]] static std::vector<std::pair<std::string, std::string>> Form(
        std::vector<std::pair<std::string, std::string>> rest) {
        std::vector<std::pair<std::string, std::string>> fields = {
            {"clientApiVersion", "1"}, {"secretKey", GmSecretKey}, {"gameId", "42"}, {"playerId", "1"}};
        fields.insert(fields.end(), rest.begin(), rest.end());
        return fields;
    }
    void ExpectSecretKeyNeverLogged() const {
        for (const Engine::LogEntry& entry : log.Entries())
            EXPECT_EQ(entry.Text.find(GmSecretKey), std::string::npos) << entry.Text;
    }

    static inline std::unique_ptr<TestAuthority> authority;
    std::filesystem::path folder;
    Engine::LogCapture log;
    SkippingWallClock wallClock;
    std::unique_ptr<Engine::Runtime> runtime;
    std::unique_ptr<TrackerProcess> tracker;
    std::shared_ptr<CobaltGM::CobGmConfig> config;
};

}  // namespace TestHelpers
