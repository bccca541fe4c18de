/*
 * Turns reachability readings into one has-connection flag, with a callback for a change of kind
 * and an event for a flip of the flag. The first reading and the polling routine both enter
 * through SetInternetReachability, which drops repeats, reports the kind and hands the flag on to
 * SetHasConnection. The state sits in the current runtime's RuntimeState, so the two plain getters
 * handle a missing runtime themselves.
 */
#include "sdk/utils/InternetConnectionController.h"

#include <utility>

#include "sdk/routines/CoroutineController.h"
#include "sdk/utils/DoAfterReady.h"

namespace CobaltUtils {

using Engine::NetworkReachability;

bool InternetConnectionController::HasConnection() {
    const RuntimeState* state = Engine::FindState<RuntimeState>();
    return state && state->HasConnection;
}

NetworkReachability InternetConnectionController::LastReachability() {
    const RuntimeState* state = Engine::FindState<RuntimeState>();
    return state ? state->Reachability : NetworkReachability::NotReachable;
}

const CobaltLog::CobLog& InternetConnectionController::Log() {
    static const CobaltLog::CobLog log("InternetConnectionController", CobaltLog::DebugLevels::Info);
    return log;
}

void InternetConnectionController::SetInternetReachability(NetworkReachability reachability) {
    RuntimeState& state = Engine::CurrentState<RuntimeState>();
    if (reachability == state.Reachability) return;
    state.Reachability = reachability;
    // Going from NotReachable to a network passes false here, and StatusChanged then raises true.
    if (state.ConnectionSourceChanged) state.ConnectionSourceChanged(state.HasConnection);
    SetHasConnection(reachability != NetworkReachability::NotReachable);
}

void InternetConnectionController::SetHasConnection(bool value) {
    RuntimeState& state = Engine::CurrentState<RuntimeState>();
    // A switch between two connected kinds ends here, since the flag stays true.
    if (value == state.HasConnection) return;
    state.HasConnection = value;
    state.StatusChanged.Raise(value);
}

void InternetConnectionController::Initialize() {
    RuntimeState& state = Engine::CurrentState<RuntimeState>();
    if (state.IsInitialized) return;
    // Set before the first reading raises events, so a handler that calls Initialize again cannot
    // start a second routine.
    state.IsInitialized = true;
    SetInternetReachability(Engine::Application::InternetReachability());
    CobaltCoroutine::CoroutineController::StartCoroutine(CheckInternetConnectionRoutine());
}

Engine::Routine InternetConnectionController::CheckInternetConnectionRoutine() {
    for (;;) {
        SetInternetReachability(Engine::Application::InternetReachability());
        co_yield Engine::Wait::WallSeconds(1.0f);
    }
}

void InternetConnectionController::DoAfterConnectionAvailable(std::function<void()> action) {
    // The promise is to run the action whoever asked, so the handler waits on its own.
    RuntimeState& state = Engine::CurrentState<RuntimeState>();
    DoAfterReady(state.StatusChanged, state.HasConnection, std::move(action), [](bool hasConnection) {
        return hasConnection;
    }).Release();
}

}  // namespace CobaltUtils
