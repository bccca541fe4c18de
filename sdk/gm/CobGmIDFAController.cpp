/*
 * Holds the current tracking authorization and runs one waiting action when the flow ends.
 * TryToInitiateAuthorization stores that action; it runs at once where no answer is awaited,
 * otherwise when SetAuthorizationStatus brings a different status. TriggerRequestAuthorization and
 * RequestAuthorization are the asking side, steered by the remote switches and by a flag in the
 * preference store. State sits in two per-runtime objects: the events in RuntimeState, the rest in
 * the file-local State. Until Initialize has run, the switches answer with their built-in
 * defaults.
 */
#include "sdk/gm/CobGmIDFAController.h"

#include <memory>
#include <optional>
#include <utility>

#include "engine/core/EngineContext.h"
#include "engine/core/Runtime.h"
#include "engine/device/Application.h"
#include "engine/prefs/Preferences.h"
#include "sdk/gm/RemoteVariable.h"

namespace CobaltGM {

namespace {

using Status = IDFAAuthorizationStatus;

// These defaults serve twice, as the fallback of the remote variables and as the getters' answer
// before Initialize, so the two must stay the same values.
constexpr int32_t DefaultInterval = 3;
constexpr int32_t DefaultInitialThreshold = 1;
constexpr bool DefaultEnabled = true;
constexpr bool DefaultWithCustomUi = false;

struct RemoteSwitches {
    RemoteInt Interval{"idfaAuthorizationInterval", DefaultInterval};
    RemoteInt InitialThreshold{"idfaAuthorizationInitialThreshold", DefaultInitialThreshold};
    RemoteBool Enabled{"idfaAuthorizationEnabled", DefaultEnabled};
    RemoteBool WithCustomUi{"idfaAuthorizationWithCustomUi", DefaultWithCustomUi};
};

struct State {
    static constexpr std::string_view StateName = "the SDK's CobGmIDFAController state";
    std::optional<Status> Current;  // none: not read yet, decided by the platform on first use
    std::function<void()> Callback;
    std::unique_ptr<RemoteSwitches> Remote;  // made by Initialize
};

// An unqualified Current() in the members of CobGmIDFAController means this function and its
// file-local State, not RuntimeState::Current, which holds the events.
State& Current() { return Engine::CurrentState<State>(); }

bool IsIos() { return Engine::Application::Platform() == Engine::RuntimePlatform::IPhone; }

bool ReadFlag(std::string_view key) { return Engine::Preferences::Instance().GetInt(key, 0) == 1; }

void WriteInt(std::string_view key, int32_t value) {
    Engine::Preferences& prefs = Engine::Preferences::Instance();
    prefs.SetInt(key, value);
    prefs.Save();  // asked once per install: a crash must not forget it
}

}  // namespace

CobGmIDFAController::RuntimeState& CobGmIDFAController::RuntimeState::Current() {
    return Engine::CurrentState<RuntimeState>();
}

const char* ToString(IDFAAuthorizationStatus status) noexcept {
    switch (status) {
        case Status::NotNecessary:
            return "NotNecessary";
        case Status::NotDetermined:
            return "NotDetermined";
        case Status::Restricted:
            return "Restricted";
        case Status::Denied:
            return "Denied";
        case Status::Authorized:
            return "Authorized";
    }
    // Reached only by a number cast to the enum that matches none of its values.
    return "Unknown";
}

const CobaltLog::CobLog& CobGmIDFAController::Log() {
    static const CobaltLog::CobLog log("CobGmIDFAController", CobaltLog::DebugLevels::Debug);
    return log;
}

// A second call replaces all four variables with new ones.
void CobGmIDFAController::Initialize() { Current().Remote = std::make_unique<RemoteSwitches>(); }

bool CobGmIDFAController::IsRemoteInitialized() { return Current().Remote != nullptr; }

// The status is fixed by the platform on first use and cached. The return type is qualified
// because, inside the class, the method's name hides the enum's; the Status alias serves the same
// end.
CobaltGM::IDFAAuthorizationStatus CobGmIDFAController::IDFAAuthorizationStatus() {
    State& state = Current();
    if (!state.Current) state.Current = IsIos() ? Status::NotDetermined : Status::NotNecessary;
    return *state.Current;
}

// Repeating the current status does nothing, so a pending callback keeps waiting: on iOS,
// NotDetermined while still NotDetermined is ignored, while Denied is stored, raised and completes
// the flow. The status is stored before the event so that listeners reading it see the new value,
// and the callback runs after the listeners.
void CobGmIDFAController::SetAuthorizationStatus(CobaltGM::IDFAAuthorizationStatus status) {
    if (status == IDFAAuthorizationStatus()) return;
    Current().Current = status;
    Log().Debug(std::string("Authorization status: ") + ToString(status));
    AuthorizationStatusChanged.Raise(status);
    ExecuteCallback();
}

bool CobGmIDFAController::IsAuthorizationNeeded() {
    if (!IsIos()) {
        Log().Debug("Request Authorization is ONLY avaliable in iOS");
        return false;
    }
    return true;
}

// Only one action is held: a second call made while the first still waits replaces its callback,
// which then never runs.
void CobGmIDFAController::TryToInitiateAuthorization(bool /*overrideInterval*/, bool /*atStart*/,
                                                     std::function<void()> callback) {
    Current().Callback = std::move(callback);
    // While the user has not answered, the platform's answer (SetAuthorizationStatus) completes
    // the flow; an answer given in an earlier launch completes it at once.
    if (!IsAuthorizationNeeded() || IDFAAuthorizationStatus() != Status::NotDetermined) ExecuteCallback();
}

void CobGmIDFAController::ExecuteCallback() {
    // Taken out first: the action may start the flow again.
    std::function<void()> callback = std::exchange(Current().Callback, nullptr);
    if (callback) callback();
}

// With the custom screen on, only the event is raised: RequestAuthorization is not called and the
// stored flag stays as it was.
void CobGmIDFAController::TriggerRequestAuthorization(bool atStart, bool isInitial) {
    if (!IdfaAuthorizationWithCustomUi()) {
        RequestAuthorization(false, false);
        return;
    }
    IDFACustomUiAuthorizationInitiated.Raise(atStart, isInitial);
}

void CobGmIDFAController::RequestAuthorization(bool /*atStart*/, bool /*isInitial*/) {
    // Being switched off returns before the flag is written, so a later call with the switch on
    // still gets past this check.
    if (!IdfaAuthorizationEnabled() || IDFAAuthorizationRequested()) return;
    SetIDFAAuthorizationRequested(true);
    (void)IsAuthorizationNeeded();
}

bool CobGmIDFAController::IDFAAuthorizationRequested() { return ReadFlag(IdfaAuthorizationRequestedKey); }
void CobGmIDFAController::SetIDFAAuthorizationRequested(bool value) {
    WriteInt(IdfaAuthorizationRequestedKey, value ? 1 : 0);
}
bool CobGmIDFAController::IDFAAuthorizationInGameInitialShown() {
    return ReadFlag(IdfaAuthorizationInGameInitialShownKey);
}
void CobGmIDFAController::SetIDFAAuthorizationInGameInitialShown(bool value) {
    WriteInt(IdfaAuthorizationInGameInitialShownKey, value ? 1 : 0);
}
int32_t CobGmIDFAController::IDFAAuthorizationTotalTryCount() {
    return Engine::Preferences::Instance().GetInt(IdfaAuthorizationTotalTryCountKey, 0);
}
void CobGmIDFAController::SetIDFAAuthorizationTotalTryCount(int32_t value) {
    WriteInt(IdfaAuthorizationTotalTryCountKey, value);
}

int CobGmIDFAController::IdfaAuthorizationInterval() {
    const RemoteSwitches* remote = Current().Remote.get();
    return remote ? remote->Interval.Value() : DefaultInterval;
}
int CobGmIDFAController::IdfaAuthorizationInitialThreshold() {
    const RemoteSwitches* remote = Current().Remote.get();
    return remote ? remote->InitialThreshold.Value() : DefaultInitialThreshold;
}
bool CobGmIDFAController::IdfaAuthorizationEnabled() {
    const RemoteSwitches* remote = Current().Remote.get();
    return remote ? remote->Enabled.Value() : DefaultEnabled;
}
bool CobGmIDFAController::IdfaAuthorizationWithCustomUi() {
    const RemoteSwitches* remote = Current().Remote.get();
    return remote ? remote->WithCustomUi.Value() : DefaultWithCustomUi;
}

}  // namespace CobaltGM
