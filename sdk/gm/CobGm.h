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
// All state, the events and the services included, belongs to the current engine runtime
// (engine/core/RuntimeFacade.h): made on first use, gone with the runtime, fresh in the next one.
// With no runtime alive the events have no handlers and the static values read their defaults;
// every other call stops the process with a message saying so. Main thread only.
// Handlers of Initialized and StatusChanged run inside the call or routine step that caused them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/RuntimeFacade.h"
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
    // What one runtime's SDK holds; made on first use (CobGm.cpp).
    struct RuntimeState {
        static constexpr std::string_view StateName = "the SDK's CobGm state";
        Engine::Event<CobaltUtils::JsonObject, CobGmGameSettings> Initialized;
        Engine::Event<InitializationStatus> StatusChanged;
        std::string CobGmTrackerUrl = "https://tracker.parry.invalid/tracker";
        std::string AndroidStorePageUrl = "market://details?id=";
        std::string IosStorePageUrl = "itms-apps://itunes.apple.com/app/id";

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
        // Callbacks that may outlive this runtime (the connection monitor's) hold it weakly.
        std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
        // Last, so they go first, as the services they hold may use the rest while they leave.
        std::shared_ptr<CobGmReporting> Reporting;
        std::shared_ptr<CobGmPlayerProgress> PlayerProgress;

        static RuntimeState& Current();
    };

public:
    static constexpr double ClientApiVersion = 1.0;
    static constexpr float RetryIntervalInSeconds = 10.0f;  // TrackerRequest::RetrySeconds (checked)
    static constexpr double FirstAttemptTimeoutSeconds = 5.0;
    static constexpr double RetryTimeoutSeconds = 10.0;
    static constexpr std::string_view GameSettingsKey = "gameSettings";
    static constexpr std::string_view ServerTimeKey = "serverTime";

    // Raised on a successful initialization with the response envelope and the merged
    // settings, before Status turns Initialized.
    static constexpr Engine::RuntimeEvent<&RuntimeState::Initialized> Initialized{};
    static constexpr Engine::RuntimeEvent<&RuntimeState::StatusChanged> StatusChanged{};

    // The services, made by the constructor; they live as long as the runtime.
    static constexpr Engine::RuntimeValue<&RuntimeState::Reporting> Reporting{};
    static constexpr Engine::RuntimeValue<&RuntimeState::PlayerProgress> PlayerProgress{};

    // Base URL of the tracker (https, path /tracker); endpoints follow after a slash
    // (TrackerRequest::UrlOf). Set per game before Initialize.
    static constexpr Engine::RuntimeValue<&RuntimeState::CobGmTrackerUrl> CobGmTrackerUrl{};
    // Store pages that OpenStorePage opens, followed by the merged settings' appStoreId.
    static constexpr Engine::RuntimeValue<&RuntimeState::AndroidStorePageUrl> AndroidStorePageUrl{};
    static constexpr Engine::RuntimeValue<&RuntimeState::IosStorePageUrl> IosStorePageUrl{};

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

private:
    static RuntimeState& State() { return RuntimeState::Current(); }
    static void SetStatus(InitializationStatus status);
    static void SetServerTime(int64_t ticks);
    static const CobaltUtils::JsonObject& ParametersObject();
    static Engine::Routine InitializeRoutine();
    // Reads an accepted envelope; false when it lacks what a success needs.
    static bool ReadResponse(bool sentAdvertisingId);
    static void OnInitializationFailed();
};

}  // namespace CobaltGM
