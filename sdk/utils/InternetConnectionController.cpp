#include "sdk/utils/InternetConnectionController.h"

#include <utility>

#include "sdk/routines/CoroutineController.h"
#include "sdk/utils/DoAfterReady.h"

namespace CobaltUtils {

using Engine::NetworkReachability;

namespace {
// One runtime's watch. The polling routine runs on that runtime's routine worker and ends with it.
struct ConnectionState {
    Engine::Event<bool> StatusChanged;
    std::function<void(bool)> ConnectionSourceChanged;
    bool HasConnection = false;
    NetworkReachability Reachability = NetworkReachability::NotReachable;
    bool IsInitialized = false;
};

ConnectionState& State() { return CobaltUtils::CurrentRuntimeState<ConnectionState>(); }
ConnectionState* FindState() { return CobaltUtils::FindRuntimeState<ConnectionState>(); }
}  // namespace

Engine::Event<bool>& InternetConnectionController::StatusChangedAccess::Current() { return State().StatusChanged; }
Engine::Event<bool>* InternetConnectionController::StatusChangedAccess::Find() {
    ConnectionState* state = FindState();
    return state ? &state->StatusChanged : nullptr;
}
std::function<void(bool)>& InternetConnectionController::SourceChangedAccess::Current() {
    return State().ConnectionSourceChanged;
}
std::function<void(bool)>* InternetConnectionController::SourceChangedAccess::Find() {
    ConnectionState* state = FindState();
    return state ? &state->ConnectionSourceChanged : nullptr;
}

bool InternetConnectionController::HasConnection() {
    const ConnectionState* state = FindState();
    return state && state->HasConnection;
}

NetworkReachability InternetConnectionController::LastReachability() {
    const ConnectionState* state = FindState();
    return state ? state->Reachability : NetworkReachability::NotReachable;
}

const CobaltLog::CobLog& InternetConnectionController::Log() {
    static const CobaltLog::CobLog log("InternetConnectionController", CobaltLog::DebugLevels::Info);
    return log;
}

void InternetConnectionController::SetInternetReachability(NetworkReachability reachability) {
    ConnectionState& state = State();
    if (reachability == state.Reachability) return;
    state.Reachability = reachability;
    if (state.ConnectionSourceChanged) state.ConnectionSourceChanged(state.HasConnection);
    SetHasConnection(reachability != NetworkReachability::NotReachable);
}

void InternetConnectionController::SetHasConnection(bool value) {
    ConnectionState& state = State();
    if (value == state.HasConnection) return;
    state.HasConnection = value;
    state.StatusChanged.Raise(value);
}

void InternetConnectionController::Initialize() {
    ConnectionState& state = State();
    if (state.IsInitialized) return;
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
    ConnectionState& state = State();
    DoAfterReady(state.StatusChanged, state.HasConnection, std::move(action), [](bool hasConnection) {
        return hasConnection;
    }).Release();
}

}  // namespace CobaltUtils
