#pragma once
// Brings up the outside analytics SDK once per process, tells it whether advertiser tracking is
// allowed, activates the app with it and forwards named app events to it. Every event waits
// until activation: events reported before it are sent, in order, when it happens.
//
//   CobFacebookController::Initialize();                    // once, at start-up
//   CobFacebookController::ReportFirstLevelCompleted();     // sent now or at activation
//
// Its own events: "FB_FirstOpen" on the first launch of the install (marked by the preference
// "gmFbIsFirstTime", whose presence alone counts), and "FB_FirstLevelCompleted" whenever
// ReportFirstLevelCompleted is called (the game calls it once, guarded by its own persisted
// "FirstLevelCompleted").
//
// Where tracking authorization applies (CobGmIDFAController), activation waits for the user's
// answer and tracking follows it; elsewhere tracking is enabled and activation follows the
// SDK's start-up at once. A failed start-up is not retried: the app stays unactivated and
// reports stay queued. While the SDK's own interface covers the game, the time scale is 0.
//
// Its state (activation, first session, the queued reports, the wait for the tracking answer)
// belongs to the current runtime and goes with it: a new runtime starts not activated with nothing
// queued, as a new process does. With no runtime alive, IsActivated and IsFirstSession read false;
// every other call needs a runtime (engine/core/RuntimeFacade.h stops the process with a message
// naming the fix). Main thread only (the SDK's callbacks arrive in its per-frame poll).

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/RuntimeFacade.h"
#include "engine/device/AnalyticsSdk.h"
#include "engine/events/Event.h"
#include "sdk/gm/CobGmIDFAController.h"
#include "sdk/log/CobLog.h"

namespace CobaltFacebook {

class CobFacebookController {
    // One runtime's wrapper state.
    struct RuntimeState {
        Engine::Event<> Activated;  // holds the reports queued until activation
        bool IsActivated = false;
        bool IsFirstSession = false;
        // The waits for the tracking answer (the handler removes itself by identity when it comes):
        // a runtime that goes before the answer takes its wait along.
        std::vector<Engine::Subscription> AuthorizationWaits;
    };

public:
    static constexpr std::string_view IsFirstSessionKey = "gmFbIsFirstTime";
    static constexpr std::string_view FirstOpenEvent = "FB_FirstOpen";
    static constexpr std::string_view FirstLevelCompletedEvent = "FB_FirstLevelCompleted";

    // Raised once, when the app has been activated with the SDK.
    static constexpr Engine::RuntimeEvent<&RuntimeState::Activated> Activated{};

    static void Initialize();
    // Logs the app event once the app is activated. Empty parameters: none.
    static void Report(std::string_view eventName, std::optional<float> valueToSum = std::nullopt,
                       const Engine::AnalyticsParameters& parameters = {});
    static void ReportFirstLevelCompleted();
    // Runs `action` now when activated, otherwise at activation, in the order queued.
    static void DoAfterActivated(std::function<void()> action);

    [[nodiscard]] static bool IsActivated();
    // True when this launch is the first of the install (known after Initialize).
    [[nodiscard]] static bool IsFirstSession();

    // Given to the SDK: start-up finished (well or not); its interface hides (false) or shows
    // (true) the game.
    static void InitCallback();
    static void OnHideGame(bool isGameShown);

    static const CobaltLog::CobLog& Log();

private:
    static void OnInitialize();
    static void ActivateApp();
    static void OnAuthorizationStatusChanged(CobaltGM::IDFAAuthorizationStatus idfaAuthorizationStatus);
};

}  // namespace CobaltFacebook
