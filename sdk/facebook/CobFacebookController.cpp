/*
 * Starts the Facebook SDK, settles the advertiser tracking flag, activates the app and lets the
 * waiting events go. Initialize reaches OnInitialize directly or through InitCallback; from there
 * ActivateApp follows at once, or after OnAuthorizationStatusChanged when the user has yet to
 * answer. On each of these paths the tracking flag is set before activation. Report goes through
 * DoAfterActivated, so callers need not know how far start-up has come.
 */
#include "sdk/facebook/CobFacebookController.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/core/StartupHooks.h"
#include "engine/core/Time.h"
#include "engine/prefs/Preferences.h"
#include "sdk/utils/DoAfterReady.h"

namespace CobaltFacebook {

using CobaltGM::CobGmIDFAController;
using CobaltGM::IDFAAuthorizationStatus;

namespace {
const char* TrueOrFalse(bool value) { return value ? "True" : "False"; }
}  // namespace

bool CobFacebookController::IsActivated() {
    // FindState gives null when there is no state to read, which counts as false; CurrentState,
    // used by the start-up steps, needs a living runtime.
    const RuntimeState* state = Engine::FindState<RuntimeState>();
    return state && state->IsActivated;
}

bool CobFacebookController::IsFirstSession() {
    const RuntimeState* state = Engine::FindState<RuntimeState>();
    return state && state->IsFirstSession;
}

const CobaltLog::CobLog& CobFacebookController::Log() {
    static const CobaltLog::CobLog log("CobFacebookController", CobaltLog::DebugLevels::Debug);
    return log;
}

// Nothing in the game starts the wrapper: the engine does, once the first scene has loaded.
ENGINE_RUN_AFTER_FIRST_SCENE_LOAD(CobFacebookController::Initialize);

void CobFacebookController::Initialize() {
    Engine::Preferences& prefs = Engine::Preferences::Instance();
    RuntimeState& state = Engine::CurrentState<RuntimeState>();
    // Must be read before the key is written below, as the write makes HasKey true from then on.
    state.IsFirstSession = !prefs.HasKey(IsFirstSessionKey);
    if (state.IsFirstSession) {
        prefs.SetInt(IsFirstSessionKey, 0);
        prefs.Save();  // once per install, also when the process dies before the next save
        // The SDK has not been started from here yet, so this event waits in Activated until
        // ActivateApp raises it.
        Report(FirstOpenEvent);
    }
    // With the SDK already up, Init is skipped and no InitCallback will follow, so the next step
    // is called directly.
    if (Engine::AnalyticsSdk::IsInitialized()) {
        OnInitialize();
        Log().Debug("Facebook SDK is already INITIALIZED!", "Initialize");
    } else {
        Engine::AnalyticsSdk::Init(&CobFacebookController::InitCallback, &CobFacebookController::OnHideGame);
        Log().Debug("Initializing Facebook SDK", "Initialize");
    }
}

void CobFacebookController::InitCallback() {
    // The callback also comes after a failed start, so the result has to be asked for.
    const bool initialized = Engine::AnalyticsSdk::IsInitialized();
    Log().Debug(std::string("Facebook initialize result: ") + TrueOrFalse(initialized));
    if (initialized)
        OnInitialize();
    else
        Log().Error("Failed to Initialize the Facebook SDK");
}

void CobFacebookController::OnHideGame(bool isGameShown) { Engine::Time::SetTimeScale(isGameShown ? 1.0f : 0.0f); }

void CobFacebookController::OnInitialize() {
    if (CobGmIDFAController::IsAuthorizationNeeded()) {
        const IDFAAuthorizationStatus status = CobGmIDFAController::IDFAAuthorizationStatus();
        if (status == IDFAAuthorizationStatus::NotDetermined) {
            Log().Debug("Wait for authorization!");
            Engine::CurrentState<RuntimeState>().AuthorizationWaits.push_back(
                CobGmIDFAController::AuthorizationStatusChanged.Subscribe(
                    &CobFacebookController::OnAuthorizationStatusChanged));
            // Neither the tracking flag nor activation has been touched yet;
            // OnAuthorizationStatusChanged does both when the answer comes.
            return;
        }
        // Any settled answer other than Authorized turns tracking off, yet the app is still
        // activated below.
        const bool enabled = status == IDFAAuthorizationStatus::Authorized;
        Log().Debug(std::string("AdvertiserTrackingEnabled: ") + TrueOrFalse(enabled));
        Engine::AnalyticsSdk::SetAdvertiserTrackingEnabled(enabled);
    } else {
        Engine::AnalyticsSdk::SetAdvertiserTrackingEnabled(true);
    }
    ActivateApp();
}

void CobFacebookController::OnAuthorizationStatusChanged(IDFAAuthorizationStatus idfaAuthorizationStatus) {
    // Removed first, so a later status change cannot activate the app a second time through this
    // handler.
    CobGmIDFAController::AuthorizationStatusChanged.Unsubscribe(&CobFacebookController::OnAuthorizationStatusChanged);
    const bool enabled = idfaAuthorizationStatus == IDFAAuthorizationStatus::Authorized;
    Log().Debug(std::string("FacebookAdvertiserTrackingEnabled: ") + TrueOrFalse(enabled));
    Engine::AnalyticsSdk::SetAdvertiserTrackingEnabled(enabled);
    ActivateApp();
}

void CobFacebookController::ActivateApp() {
    Engine::AnalyticsSdk::ActivateApp();
    Log().Info("Facebook activated");
    RuntimeState& state = Engine::CurrentState<RuntimeState>();
    // Set before the event is raised: a queued action that reports something itself then finds the
    // app activated and runs at once, instead of joining a queue that is already being emptied.
    state.IsActivated = true;
    state.Activated.Raise();
}

void CobFacebookController::DoAfterActivated(std::function<void()> action) {
    // Runs even if the caller is gone by then, as the operation promises.
    RuntimeState& state = Engine::CurrentState<RuntimeState>();
    CobaltUtils::DoAfterReady(state.Activated, state.IsActivated, std::move(action)).Release();
}

void CobFacebookController::Report(std::string_view eventName, std::optional<float> valueToSum,
                                   const Engine::AnalyticsParameters& parameters) {
    // The action may run long after this call, so it owns copies: the name becomes a string
    // because the view's text may be gone by then, and the value and parameters are captured by
    // value.
    DoAfterActivated([name = std::string(eventName), valueToSum, parameters] {
        Log().Debug(name + " logged", "Report");
        Engine::AnalyticsSdk::LogAppEvent(name, valueToSum, parameters);
    });
}

void CobFacebookController::ReportFirstLevelCompleted() { Report(FirstLevelCompletedEvent); }

}  // namespace CobaltFacebook
