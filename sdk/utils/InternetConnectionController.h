#pragma once
// Process-wide watch on network reachability: once started it reads the device's reachability
// every second of real time, keeps one has-connection flag and raises StatusChanged when the
// flag flips. Reachability only means the device has a route (carrier data or a local
// network); whether the tracker answers is another matter.
//
//   InternetConnectionController::Initialize();
//   InternetConnectionController::DoAfterConnectionAvailable([] { SendFirstRequest(); });
//
// Main thread only; events are raised from Initialize or from the polling routine.

#include <functional>

#include "engine/device/Application.h"
#include "engine/events/Event.h"
#include "engine/core/Routine.h"
#include "sdk/log/CobLog.h"

namespace CobaltUtils {

class InternetConnectionController {
public:
    // The new value of HasConnection, whenever it changes.
    static inline Engine::Event<bool> StatusChanged;
    // Called whenever the kind of reachability changes, with HasConnection as it was before.
    static inline std::function<void(bool)> ConnectionSourceChanged;

    [[nodiscard]] static bool HasConnection() { return _hasConnection; }
    [[nodiscard]] static Engine::NetworkReachability LastReachability() { return _internetReachability; }
    // Applies a reading: raises ConnectionSourceChanged when the kind changed, then updates
    // HasConnection (and so raises StatusChanged when it flips).
    static void SetInternetReachability(Engine::NetworkReachability reachability);

    // Takes the first reading and starts polling once a second; later calls do nothing.
    static void Initialize();

    // Runs `action` now when connected, otherwise once, at the first moment the flag turns true.
    static void DoAfterConnectionAvailable(std::function<void()> action);

    static const CobaltLog::CobLog& Log();

    // Back to the start: not initialized, no connection, no handlers (test isolation). The
    // polling routine lives on the routine worker; resetting that stops it.
    static void Reset();

private:
    static void SetHasConnection(bool value);
    static Engine::Routine CheckInternetConnectionRoutine();

    static inline bool _hasConnection = false;
    static inline Engine::NetworkReachability _internetReachability = Engine::NetworkReachability::NotReachable;
    static inline bool _isInitialized = false;
};

}  // namespace CobaltUtils
