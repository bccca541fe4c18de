#pragma once
// What the SDK's suites share: the process-wide state put back around each test (the SDK's own
// state belongs to the engine runtime, so each test, or each launch inside one, makes a fresh
// runtime), a preference file in a fresh temp folder, a capture of the log, and, for suites that talk to the local
// tracker over loopback TLS, one test authority per suite that the HTTP client trusts.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/WallClock.h"
#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"
#include "engine/net/HttpClient.h"
#include "engine/prefs/Preferences.h"
#include "sdk/gm/CobGm.h"
#include "sdk/log/CobLog.h"
#include "sdk/utils/InternetConnectionController.h"
#include "tests/tools/tracker/TrackerProcess.h"

namespace TestHelpers {

// What lives outside the engine runtime back to the start.
inline void ResetSdkProcess() { CobaltLog::CobLog::IsDebugModeOn = false; }

// The wall clock of the SDK's suites: real time while a request is in flight (the tracker's
// delays and the request deadlines are real), skipped ahead by a frame's length on frames when
// none is, so that waits of 10 s of wall time between attempts come round at once.
class SkippingWallClock {
public:
    SkippingWallClock() : _outer(s_active) { s_active = this; }
    ~SkippingWallClock() { s_active = _outer; }
    SkippingWallClock(const SkippingWallClock&) = delete;
    SkippingWallClock& operator=(const SkippingWallClock&) = delete;

    void Skip(double seconds) { _skipped += seconds; }
    [[nodiscard]] static SkippingWallClock* Active() { return s_active; }

private:
    static double Real() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    static inline SkippingWallClock* s_active = nullptr;
    double _skipped = 0.0;
    SkippingWallClock* _outer;
    Engine::WallClock::Override _override{[this] { return Real() + _skipped; }};
};

// Frames of `frameSeconds` while the HTTP client waits up to 10 ms for the tracker, until `done`
// holds (true) or `wallSeconds` of real time pass (false). With a SkippingWallClock in place, a
// frame with no request in flight moves the wall clock on by the frame's length.
template <class Predicate>
bool RunFramesUntil(Engine::Runtime& runtime, Predicate done, float frameSeconds, double wallSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Engine::HttpClient& http = Engine::HttpClient::Default();
        if (http.HasRunningTransfers())
            http.WaitForActivity(10);
        else if (SkippingWallClock* clock = SkippingWallClock::Active())
            clock->Skip(frameSeconds);
        runtime.Frame(frameSeconds);
    }
    return true;
}

// No captured line holds `secret`.
inline void ExpectNeverLogged(const Engine::LogCapture& log, std::string_view secret) {
    for (const Engine::LogEntry& entry : log.Entries())
        EXPECT_EQ(entry.Text.find(secret), std::string::npos) << entry.Text;
}

class GmFixture : public ::testing::Test {
protected:
    void OpenPreferences(const char* folderPrefix) {
        folder = MakeTempFolder(folderPrefix);
        Engine::Preferences::Open(folder / "prefs.db");
    }
    void ClosePreferences() {
        Engine::Preferences::Close();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::filesystem::path folder;
    Engine::LogCapture log;
    SkippingWallClock wallClock;
};

class GmTrackerFixture : public GmFixture {
protected:
    static void SetUpTestSuite() { authority = std::make_unique<TestAuthority>(); }
    static void TearDownTestSuite() { authority.reset(); }

    // The HTTP client trusts the suite's authority; a fatal failure when it could not be made.
    static void TrustAuthority() {
        ASSERT_TRUE(authority->Ok()) << authority->Error();
        Engine::HttpClient::Default().SetCaBundleFile(authority->CaFile());
    }
    static void ForgetAuthority() { Engine::HttpClient::Default().SetCaBundleFile({}); }
    // A tracker on loopback TLS, run with `arguments`.
    void StartTracker(std::vector<std::string> arguments = {}) {
        tracker = std::make_unique<TrackerProcess>(
            TrackerOptions{.Tls = &authority->Localhost(), .Arguments = std::move(arguments)});
        ASSERT_TRUE(tracker->Started()) << tracker->StartError();
    }

    static inline std::unique_ptr<TestAuthority> authority;
    std::unique_ptr<TrackerProcess> tracker;
};

}  // namespace TestHelpers
