#pragma once
// The SDK's root: introduces this install to the tracker ("initialize") and holds what the
// tracker answered (player id, A/B test, merged game settings, server clock).
//
//   CobGm gm(gameSettings);                                        // once, by the SDK controller
//   CobGm::Initialize(std::make_shared<CobGmConfig>(gameId, secretKey));
//   CobGm::DoAfterInitialized([] { ... });
//
// Initialization waits for a network (InternetConnectionController), then posts the form; a
// failed attempt (no answer, timeout, non-200 status, rejected envelope) is retried every
// 10 s of real time, forever: the first attempt gives the tracker 5 s, every later one 10 s.
// Requests go through Engine::HttpClient::Default(), which the frame loop must poll.
//
// All state is process-wide; main thread only. Handlers of Initialized and StatusChanged run
// inside the call or routine step that caused them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/events/Event.h"
#include "engine/net/HttpForm.h"
#include "engine/core/Routine.h"
#include "sdk/gm/CobGmConfig.h"
#include "sdk/gm/GameSettings.h"
#include "sdk/gm/InitializationStatus.h"
#include "sdk/log/CobLog.h"
#include "sdk/utils/Json.h"

namespace CobaltGM {

class CobGmPlayerProgress;
class CobGmReporting;
class CobGmLiveTune;
class CobRemoteSettingsProvider;
class CobGmRemoteSettings;

class CobGm {
public:
    static constexpr double ClientApiVersion = 1.0;
    static constexpr float RetryIntervalInSeconds = 10.0f;
    static constexpr double FirstAttemptTimeoutSeconds = 5.0;
    static constexpr double RetryTimeoutSeconds = 10.0;
    static constexpr std::string_view GameSettingsKey = "gameSettings";
    static constexpr std::string_view ServerTimeKey = "serverTime";

    // Raised on a successful initialization with the response envelope and the merged
    // settings, before Status turns Initialized.
    static inline Engine::Event<CobaltUtils::JsonObject, CobGmGameSettings> Initialized;
    static inline Engine::Event<InitializationStatus> StatusChanged;

    // The services, made by the constructor; they live for the whole run.
    static inline std::shared_ptr<CobGmReporting> Reporting;
    static inline std::shared_ptr<CobGmPlayerProgress> PlayerProgress;

    // Base URL of the tracker (https, path /tracker); endpoints follow after a slash. Set per
    // game before Initialize.
    static inline std::string CobGmTrackerUrl = "https://tracker.parry.invalid/tracker";
    // Store pages that OpenStorePage opens, followed by the merged settings' appStoreId.
    static inline std::string AndroidStorePageUrl = "market://details?id=";
    static inline std::string IosStorePageUrl = "itms-apps://itunes.apple.com/app/id";

    // Keeps the game's settings as the start of the merged ones and makes the services.
    explicit CobGm(const CobaltGM::GameSettings& gameSettings);

    // The remote settings store, made (and listening to this class) on first access.
    [[nodiscard]] static CobRemoteSettingsProvider& RemoteSettings();

    [[nodiscard]] static bool IsInitialized() { return State().PlayerId != 0; }
    [[nodiscard]] static int64_t PlayerId() { return State().PlayerId; }
    [[nodiscard]] static InitializationStatus Status() { return State().Status; }
    [[nodiscard]] static const CobGmGameSettings& GameSettings() { return State().Settings; }
    [[nodiscard]] static const std::shared_ptr<CobGmConfig>& Config() { return State().Config; }
    // Quality tuning; none before the constructor ran.
    [[nodiscard]] static const std::shared_ptr<CobGmLiveTune>& LiveTune() { return State().LiveTune; }
    // The server time as received, and the current time on the server's clock (ticks, UTC);
    // before initialization ServerTimeNow is the local time.
    [[nodiscard]] static int64_t ServerTime() { return State().ServerTime; }
    [[nodiscard]] static int64_t ServerTimeNow();

    // Starts initialization (see above). An id of 0 or a second call after success is refused
    // with an Error log.
    static void Initialize(std::shared_ptr<CobGmConfig> config);

    // A new form with the fields every tracker request starts with.
    [[nodiscard]] static Engine::HttpForm CreateRequest();

    // Runs `action` now when initialized, otherwise once, at the next raise of Initialized.
    static void DoAfterInitialized(std::function<void()> action);
    static void DoAfterInitialized(
        std::function<void(const CobaltUtils::JsonObject&, const CobGmGameSettings&)> action);

    static void OpenStorePage();

    static const CobaltLog::CobLog& Log();

    // Back to the start (test isolation): a retry still scheduled does nothing; the remote
    // settings store is dropped, the next access makes a fresh one.
    static void Reset();

private:
    struct StateData {
        int64_t PlayerId = 0;
        InitializationStatus Status = InitializationStatus::NotStarted;
        bool FailedOnce = false;
        CobaltUtils::JsonValue Parameters;  // the last envelope read; an object or none
        CobGmGameSettings Settings;
        int64_t ServerClientTimeDiff = 0;
        int64_t ServerTime = 0;
        std::shared_ptr<CobGmConfig> Config;
        std::shared_ptr<CobGmLiveTune> LiveTune;
        std::shared_ptr<CobGmRemoteSettings> RemoteSettings;
        uint64_t Generation = 0;  // bumped by Reset
    };
    static StateData& State();
    static void SetStatus(InitializationStatus status);
    static void SetServerTime(int64_t ticks);
    static const CobaltUtils::JsonObject& ParametersObject();
    static Engine::Routine InitializeRoutine();
    // Reads an accepted envelope; false when it lacks what a success needs.
    static bool ReadResponse(bool sentAdvertisingId);
    static void OnInitializationFailed();
};

}  // namespace CobaltGM
