/*
 * Carries the SDK through its opening exchange with the tracker and holds what comes back.
 * Initialize stores the config, waits for a connection and starts InitializeRoutine, which posts
 * the form, keeps the envelope and lets ReadResponse turn it into state. Success raises
 * Initialized and then changes the status; failure schedules another Initialize with the stored
 * config. A nonzero PlayerId is the sole mark of being initialized, so it is written only after
 * the envelope has passed its checks. The constructor has to run before Initialize, because it
 * supplies the settings that the server's answer is merged into.
 */
#include "sdk/gm/CobGm.h"

#include <fmt/format.h>

#include <charconv>
#include <utility>

#include "engine/core/EngineContext.h"
#include "engine/core/Excerpt.h"
#include "engine/core/Format.h"
#include "engine/device/Application.h"
#include "sdk/gm/CobGmPlayerProgress.h"
#include "sdk/gm/CobGmReporting.h"
#include "sdk/gm/CobGmLiveTune.h"
#include "sdk/gm/CobGmRemoteSettings.h"
#include "sdk/gm/TrackerRequest.h"
#include "sdk/routines/CoroutineController.h"
#include "sdk/utils/DateTimeExtensions.h"
#include "sdk/utils/DoAfterReady.h"
#include "sdk/utils/InternetConnectionController.h"

namespace CobaltGM {

// The header repeats the interval as its own constant; the build stops if the two drift apart.
static_assert(CobGm::RetryIntervalInSeconds == TrackerRequest::RetrySeconds);

using CobaltUtils::JsonObject;
using CobaltUtils::JsonValue;
using Engine::DateTime;

CobGm::RuntimeState& CobGm::RuntimeState::Current() { return Engine::CurrentState<RuntimeState>(); }

const CobaltLog::CobLog& CobGm::Log() {
    static const CobaltLog::CobLog log("CobGm", CobaltLog::DebugLevels::Debug);
    return log;
}

CobRemoteSettingsProvider& CobGm::RemoteSettings() {
    if (!State().RemoteSettings) State().RemoteSettings = CobGmRemoteSettings::Create();
    return *State().RemoteSettings;
}

// Everything goes into the runtime state and nothing into the object, so a CobGm may be a
// short-lived local. Constructing another one replaces the settings and the services.
CobGm::CobGm(const CobaltGM::GameSettings& gameSettings) {
    State().Settings = CobGmGameSettings(gameSettings.AppStoreId, gameSettings.LegacyMarketingEnabled,
                                         gameSettings.SubscriptionEnabled, gameSettings.PersistentProgressEnabled);
    State().Reporting = std::make_shared<CobGmReporting>();
    State().LiveTune = std::make_shared<CobGmLiveTune>();
    State().PlayerProgress = std::make_shared<CobGmPlayerProgress>(gameSettings.PersistentProgressEnabled);
}

// Repeating the current status raises nothing. The new value is stored before the raise, so a
// handler that reads Status() already sees it.
void CobGm::SetStatus(InitializationStatus status) {
    if (status == State().Status) return;
    State().Status = status;
    StatusChanged.Raise(status);
}

// The difference is local minus server, so subtracting it gives the server's clock. With local
// 12:00:10 and server 12:00:00 it is 10 s, and at local 12:05:10 the result is 12:05:00.
int64_t CobGm::ServerTimeNow() {
    return IsInitialized() ? DateTime::Now() - State().ServerClientTimeDiff : DateTime::Now();
}

// The log line goes through ServerTimeNow, which applies the difference only once PlayerId is set;
// ReadResponse therefore sets the id first.
void CobGm::SetServerTime(int64_t ticks) {
    State().ServerTime = ticks;
    State().ServerClientTimeDiff = DateTime::Now() - ticks;
    const double seconds = static_cast<double>(State().ServerClientTimeDiff) / DateTime::TicksPerSecond;
    Log().Info("Server Time is set to " + Engine::Format::GeneralDateTime(ServerTimeNow()) + " Time Difference is " +
               Engine::Format::General(seconds));
}

// The reference points into State().Parameters, so the next stored envelope changes what it shows.
// Without an envelope it is a shared empty object, which spares callers a null check.
const JsonObject& CobGm::ParametersObject() {
    static const JsonObject empty;
    const JsonObject* object = State().Parameters.TryGetObject();
    return object ? *object : empty;
}

Engine::HttpForm CobGm::CreateRequest() {
    Engine::HttpForm form;
    const CobGmConfig* config = State().Config.get();
    form.AddField("clientApiVersion", Engine::Format::General(ClientApiVersion));
    form.AddField("secretKey", config ? std::string_view(config->SecretKey) : std::string_view());
    form.AddField("gameId", config ? int64_t{config->GameId} : 0);
    return form;
}

void CobGm::Initialize(std::shared_ptr<CobGmConfig> config) {
    if (IsInitialized()) {
        Log().Error("Already initialized!", "Initialize");
        return;
    }
    // Stored before the check, as the routine, CreateRequest and the retry all read it from the
    // state.
    State().Config = std::move(config);
    if (!State().Config || State().Config->GameId == 0) {
        Log().Error("Please change default gameId to a valid value!");
        return;
    }
    using CobaltUtils::InternetConnectionController;
    if (!InternetConnectionController::HasConnection()) SetStatus(InitializationStatus::WaitingToConnectInternet);
    // The callback may fire after this runtime has ended, when touching State() would stop the
    // process; the weak reference lets it leave first.
    InternetConnectionController::DoAfterConnectionAvailable([alive = std::weak_ptr<bool>(State().Alive)] {
        if (alive.expired()) return;  // that runtime is gone
        Log().Debug("Initialization is started");
        SetStatus(InitializationStatus::Initializing);
        CobaltCoroutine::CoroutineController::StartCoroutine(InitializeRoutine());
    });
}

Engine::Routine CobGm::InitializeRoutine() {
    // Several Initialize calls can wait for the same connection, and each starts a routine. One
    // that begins after another has succeeded ends here.
    if (IsInitialized()) {
        Log().Error("Already initialized!", "InitializeRoutine");
        co_return;
    }
    const std::shared_ptr<CobGmConfig> config = State().Config;
    Log().Debug(
        fmt::format("Initialize: \nGameId: {}\nPlatform: {}\nDeviceId: {}\nAdvertisingId: {}\nUserAge: {}\n"
                    "Lang: {}\nDeviceModel: {}\nDeviceOs: {}",
                    config->GameId, config->PlatformId(), config->DeviceId, config->AdvertisingId, config->UserAge(),
                    config->Language, config->DeviceModel, config->DeviceOs));

    Engine::HttpForm form = CreateRequest();
    form.AddField("platform", config->PlatformId())
        .AddField("environment", config->Environment())
        .AddField("deviceId", config->DeviceId)
        .AddField("userAge", config->UserAge())
        .AddField("lang", config->Language)
        .AddField("deviceModel", config->DeviceModel)
        .AddField("deviceOs", config->DeviceOs)
        .AddField("clientVersion", Engine::Format::General(config->ClientVersion()));
    // Noted before the wait, because an advertising id can arrive while the request is under way.
    // Only an id that was in this form may be marked as delivered.
    const bool sendsAdvertisingId = !config->AdvertisingId.empty();
    if (sendsAdvertisingId) form.AddField("advertiserId", config->AdvertisingId);
    form.AddField("refSource", CobGmConfig::GetNonEmptyRefSource())
        .AddField("adjustId", CobGmConfig::GetNonEmptyRefSource());

    Log().Debug("Sending INITIALIZATION request");
    double timeout = FirstAttemptTimeoutSeconds;
    // FailedOnce is never cleared, so after one failure each further attempt in this runtime gets
    // the longer timeout and shows the retrying status.
    if (State().FailedOnce) {
        SetStatus(InitializationStatus::RetryingToSolveConnectionProblems);
        timeout = RetryTimeoutSeconds;
    }
    // Lives in the coroutine's frame, so the reference given to the exchange stays valid while the
    // routine is suspended.
    TrackerAnswer answer;
    co_yield TrackerRequest::Exchange(
        {.Path = "initialize", .TimeoutSeconds = timeout, .Envelope = EnvelopeCheck::WhenOk}, form, answer);

    Log().Debug("Received initialization response.");
    const Engine::HttpResponse& response = answer.Response();
    // ReadResponse takes its input from State().Parameters, so the envelope must be moved there
    // first. Any other status code leaves the earlier envelope in place.
    if (response.StatusCode == 200) State().Parameters = std::move(answer.Envelope);
    const bool accepted = answer.Accepted() && ReadResponse(sendsAdvertisingId);
    if (accepted) {
        // Handlers run with IsInitialized() already true but Status() not yet Initialized.
        Initialized.Raise(ParametersObject(), State().Settings);
        SetStatus(InitializationStatus::Initialized);
        Log().Debug("Initialization completed! PlayerId: " + std::to_string(State().PlayerId), "InitializeRoutine");
        co_return;
    }
    // A 200 answer whose envelope was refused ends here too, so the logged code can be 200.
    Log().Error(fmt::format("Initialization FAILED!\nresponseCode: {}\nerror: {}\ntext: {}", response.StatusCode,
                            Engine::Excerpt(response.Error), Engine::Excerpt(response.Body)));
    OnInitializationFailed();
}

namespace {
// An integer member, or a string holding one; none otherwise.
std::optional<int64_t> IntegerOf(const JsonObject& object, std::string_view key) {
    const JsonValue* value = object.Find(key);
    if (!value) return std::nullopt;
    if (const auto number = value->TryGetInt()) return number;
    if (const auto text = value->TryGetString()) {
        int64_t parsed = 0;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), parsed);
        // from_chars stops at the first character that doesn't fit, hence the check that the whole
        // text was used: "42" gives 42, while "42x", " 42" and a number too large for 64 bits give
        // none.
        if (error == std::errc() && end == text->data() + text->size()) return parsed;
    }
    return std::nullopt;
}
}  // namespace

bool CobGm::ReadResponse(bool sentAdvertisingId) {
    const JsonObject& envelope = ParametersObject();
    // A success without the player id or readable settings would leave the SDK half set up;
    // it counts as a failed attempt, so the retry asks again.
    const std::optional<int64_t> playerId = IntegerOf(envelope, "playerId");
    if (!playerId) {
        Log().Error("The initialization response has no integer \"playerId\".", "InitializeRoutine");
        return false;
    }
    const auto settingsText = envelope.TryGetString(GameSettingsKey);
    JsonValue settings;
    try {
        // The settings come as JSON text inside a JSON string and need a second parse. Missing
        // text, a parse error and a non-object such as "[1]" all end in the single check below.
        if (settingsText) settings = CobaltUtils::Json::Deserialize(*settingsText);
    } catch (...) {}
    if (!settings.IsObject()) {
        Log().Error("The initialization response has no \"gameSettings\" text holding a JSON object.",
                    "InitializeRoutine");
        return false;
    }

    // All refusals lie above this point, so a refused envelope leaves the id, config and settings
    // untouched.
    State().PlayerId = *playerId;
    CobGmConfig& config = *State().Config;
    // Id and group change together: an id of 7 without a group stores 7 and 0, and without an id
    // both keep their values.
    if (const auto abTestId = IntegerOf(envelope, "abTestId")) {
        config.AbTestId = static_cast<int32_t>(*abTestId);
        config.AbTestGroup = static_cast<int32_t>(IntegerOf(envelope, "abTestGroup").value_or(0));
    }
    if (sentAdvertisingId) config.SetIsAdvertisingIdUpdated(true);
    State().Settings.CopyFrom(CobGmGameSettings::FromJson(settings.AsObject()));
    // Optional: without it the difference stays 0 and ServerTimeNow keeps giving the local time.
    if (const auto serverTime = IntegerOf(envelope, ServerTimeKey)) {
        SetServerTime(CobaltUtils::DateTimeExtensions::FromUnixTimestamp(*serverTime));
    }
    return true;
}

// The retry goes through Initialize again, so it also waits for a connection, and it reads the
// config when it fires. It is scheduled before the status handlers run.
void CobGm::OnInitializationFailed() {
    State().FailedOnce = true;
    TrackerRequest::RetryLater([] { Initialize(State().Config); });
    SetStatus(InitializationStatus::Failed);
}

void CobGm::DoAfterInitialized(std::function<void()> action) {
    CobaltUtils::DoAfterReady(Initialized.Get(), IsInitialized(), std::move(action)).Release();
}

void CobGm::DoAfterInitialized(std::function<void(const JsonObject&, const CobGmGameSettings&)> action) {
    // The lambda below is never empty, even around an empty action, so an empty one has to be
    // turned away here or calling it would throw.
    if (!action) return;
    CobaltUtils::DoAfterReady(Initialized.Get(), IsInitialized(), [action = std::move(action)] {
        // Read when the action runs, so a deferred action gets the envelope and settings of the
        // attempt that succeeded.
        action(ParametersObject(), State().Settings);
    }).Release();
}

// The id is simply appended to the base URL. On Android, CobGmControllerBase has set it to the
// application identifier; every other platform takes the iOS address.
void CobGm::OpenStorePage() {
    const std::string appStoreId = State().Settings.AppStoreId.value_or("");
    if (Engine::Application::Platform() == Engine::RuntimePlatform::Android) {
        Engine::Application::OpenURL(AndroidStorePageUrl.Get() + appStoreId);
    } else {
        Engine::Application::OpenURL(IosStorePageUrl.Get() + appStoreId);
    }
}

}  // namespace CobaltGM
