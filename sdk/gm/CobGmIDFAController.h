#pragma once
// The SDK's one answer to "may this install's advertising identifier be tracked?": whether the
// user must be asked at all, the current authorization status, and its changes.
//
// Only iOS asks the user. Everywhere else (the Android target included) authorization is not
// needed: the status stays NotNecessary, every TryToInitiateAuthorization completes at once and
// AuthorizationStatusChanged is never raised. On iOS the status starts NotDetermined (the
// system has not been asked) and the platform's answer arrives through
// SetAuthorizationStatus, which raises AuthorizationStatusChanged and completes the pending
// TryToInitiateAuthorization.
//
// The flow's switches come from remote settings (created by Initialize): whether to ask at all
// ("idfaAuthorizationEnabled", default on) and whether the game shows its own screen first
// ("idfaAuthorizationWithCustomUi", default off); "idfaAuthorizationInterval" (3) and
// "idfaAuthorizationInitialThreshold" (1) are carried for the iOS prompt schedule. What has
// been asked is remembered in the preference store, as 1 or 0 (read as true only for 1).
//
// The status, the pending callback, the remote switches and the events belong to the current
// engine runtime, like CobGm's state (engine/core/RuntimeFacade.h); main thread only.

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/core/RuntimeFacade.h"
#include "engine/events/Event.h"
#include "sdk/log/CobLog.h"

namespace CobaltGM {

enum class IDFAAuthorizationStatus : int {
    NotNecessary = -1,
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    Authorized = 3,
};

[[nodiscard]] const char* ToString(IDFAAuthorizationStatus status) noexcept;

class CobGmIDFAController {
    // What one runtime holds; the status, callback and switches live in CobGmIDFAController.cpp.
    struct RuntimeState {
        static constexpr std::string_view StateName = "the SDK's CobGmIDFAController state";
        Engine::Event<CobaltGM::IDFAAuthorizationStatus> AuthorizationStatusChanged;
        Engine::Event<bool, bool> IDFACustomUiAuthorizationInitiated;
        Engine::Event<bool, bool, int> IDFANativeUiAuthorizationInitiated;

        static RuntimeState& Current();
    };

public:
    static constexpr std::string_view IdfaAuthorizationRequestedKey = "idfaAuthorizationRequested";
    static constexpr std::string_view IdfaAuthorizationTotalTryCountKey = "idfaAuthorizationTotalTryCount";
    static constexpr std::string_view IdfaAuthorizationInGameInitialShownKey = "idfaAuthorizationInGameInitialShown";

    // Raised when the status becomes known (never where authorization is not needed).
    static constexpr Engine::RuntimeEvent<&RuntimeState::AuthorizationStatusChanged> AuthorizationStatusChanged{};
    // (atStart, isInitial): raised instead of the request when the game runs its own screen first.
    static constexpr Engine::RuntimeEvent<&RuntimeState::IDFACustomUiAuthorizationInitiated>
        IDFACustomUiAuthorizationInitiated{};
    // (atStart, isInitial, try count): for an iOS prompt flow; nothing here raises it.
    static constexpr Engine::RuntimeEvent<&RuntimeState::IDFANativeUiAuthorizationInitiated>
        IDFANativeUiAuthorizationInitiated{};

    // Creates the four remote variables; they take their values when settings are published.
    static void Initialize();
    [[nodiscard]] static bool IsRemoteInitialized();

    // Starts the flow if it is needed and runs `callback` (may be empty) once it is over: at
    // once where authorization is not needed.
    static void TryToInitiateAuthorization(bool overrideInterval, bool atStart, std::function<void()> callback);
    // Begins a request, through the game's own screen when "idfaAuthorizationWithCustomUi" is on.
    // Needs Initialize.
    static void TriggerRequestAuthorization(bool atStart, bool isInitial);
    // Asks once per install, when "idfaAuthorizationEnabled" is on. Needs Initialize.
    static void RequestAuthorization(bool atStart, bool isInitial);
    [[nodiscard]] static bool IsAuthorizationNeeded();
    // Runs and clears the pending completion action (it runs at most once).
    static void ExecuteCallback();

    // The current status: NotNecessary where authorization is not needed, on iOS NotDetermined
    // until the platform answers.
    [[nodiscard]] static CobaltGM::IDFAAuthorizationStatus IDFAAuthorizationStatus();
    // The platform's answer: stores it, and when it changed raises AuthorizationStatusChanged and
    // completes a pending TryToInitiateAuthorization.
    static void SetAuthorizationStatus(CobaltGM::IDFAAuthorizationStatus status);

    [[nodiscard]] static bool IDFAAuthorizationRequested();
    static void SetIDFAAuthorizationRequested(bool value);
    [[nodiscard]] static bool IDFAAuthorizationInGameInitialShown();
    static void SetIDFAAuthorizationInGameInitialShown(bool value);
    [[nodiscard]] static int32_t IDFAAuthorizationTotalTryCount();
    static void SetIDFAAuthorizationTotalTryCount(int32_t value);

    // The remote switches (defaults before Initialize).
    [[nodiscard]] static int IdfaAuthorizationInterval();
    [[nodiscard]] static int IdfaAuthorizationInitialThreshold();
    [[nodiscard]] static bool IdfaAuthorizationEnabled();
    [[nodiscard]] static bool IdfaAuthorizationWithCustomUi();

    static const CobaltLog::CobLog& Log();
};

}  // namespace CobaltGM
