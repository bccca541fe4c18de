#pragma once
// A watch on network reachability: once started it reads the device's reachability every
// second of real time, keeps one has-connection flag and raises StatusChanged when the flag
// flips. Reachability only means the device has a route (carrier data or a local network);
// whether the tracker answers is another matter.
//
//   InternetConnectionController::Initialize();
//   InternetConnectionController::DoAfterConnectionAvailable([] { SendFirstRequest(); });
//
// Its state (the flag, the last reading, the handlers, whether it started) belongs to the current
// runtime and goes with it; a new runtime starts unstarted, without connection or handlers. With
// no runtime alive, HasConnection reads false and LastReachability NotReachable; every other call
// needs a runtime (engine/core/RuntimeFacade.h: it stops the process with a message naming the fix).
//
// Main thread only; events are raised from Initialize or from the polling routine.

#include <functional>

#include "engine/core/Routine.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/device/Application.h"
#include "engine/events/Event.h"
#include "sdk/log/CobLog.h"

namespace CobaltUtils {

class InternetConnectionController {
    // One runtime's watch. The polling routine runs on that runtime's routine worker and ends with it.
    struct RuntimeState {
        Engine::Event<bool> StatusChanged;
        std::function<void(bool)> ConnectionSourceChanged;
        bool HasConnection = false;
        Engine::NetworkReachability Reachability = Engine::NetworkReachability::NotReachable;
        bool IsInitialized = false;
    };

public:
    // The new value of HasConnection, whenever it changes.
    static constexpr Engine::RuntimeEvent<&RuntimeState::StatusChanged> StatusChanged{};
    // Called whenever the kind of reachability changes, with HasConnection as it was before.
    static constexpr Engine::RuntimeCallback<&RuntimeState::ConnectionSourceChanged> ConnectionSourceChanged{};

    [[nodiscard]] static bool HasConnection();
    [[nodiscard]] static Engine::NetworkReachability LastReachability();
    // Applies a reading: raises ConnectionSourceChanged when the kind changed, then updates
    // HasConnection (and so raises StatusChanged when it flips).
    static void SetInternetReachability(Engine::NetworkReachability reachability);

    // Takes the first reading and starts polling once a second; later calls do nothing.
    static void Initialize();

    // Runs `action` now when connected, otherwise once, at the first moment the flag turns true.
    static void DoAfterConnectionAvailable(std::function<void()> action);

    static const CobaltLog::CobLog& Log();

private:
    static void SetHasConnection(bool value);
    static Engine::Routine CheckInternetConnectionRoutine();
};

}  // namespace CobaltUtils
