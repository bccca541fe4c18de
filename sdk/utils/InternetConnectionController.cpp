#include "sdk/utils/InternetConnectionController.h"

#include <utility>

#include "sdk/routines/CoroutineController.h"
#include "sdk/utils/DoAfterReady.h"

namespace CobaltUtils {

using Engine::NetworkReachability;

const CobaltLog::CobLog& InternetConnectionController::Log() {
    static const CobaltLog::CobLog log("InternetConnectionController", CobaltLog::DebugLevels::Info);
    return log;
}

void InternetConnectionController::SetInternetReachability(NetworkReachability reachability) {
    if (reachability == _internetReachability) return;
    _internetReachability = reachability;
    if (ConnectionSourceChanged) ConnectionSourceChanged(_hasConnection);
    SetHasConnection(reachability != NetworkReachability::NotReachable);
}

void InternetConnectionController::SetHasConnection(bool value) {
    if (value == _hasConnection) return;
    _hasConnection = value;
    StatusChanged.Raise(value);
}

void InternetConnectionController::Initialize() {
    if (_isInitialized) return;
    _isInitialized = true;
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
    DoAfterReady(StatusChanged, _hasConnection, std::move(action), [](bool hasConnection) {
        return hasConnection;
    }).Release();
}

void InternetConnectionController::Reset() {
    // The polling routine goes too, so that a new Initialize starts it again under its key.
    if (_isInitialized && CobaltCoroutine::CoroutineController::IsCoroutineRunning(CheckInternetConnectionRoutine()))
        CobaltCoroutine::CoroutineController::StopCoroutine(CheckInternetConnectionRoutine());
    StatusChanged.Clear();
    ConnectionSourceChanged = {};
    _hasConnection = false;
    _internetReachability = NetworkReachability::NotReachable;
    _isInitialized = false;
}

}  // namespace CobaltUtils
