/*
 * Finds or creates the component that runs routines for the current runtime, and mirrors the keys
 * of its live keyed routines in a list. The list is fed by the controller's started and finished
 * events, subscribed to on creation and released on destruction, when the controller also forgets
 * this worker's routines.
 */
#include "sdk/routines/CoroutineWorker.h"

#include <algorithm>

#include "engine/core/EngineContext.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "sdk/routines/CoroutineController.h"

namespace CobaltCoroutine {

namespace {
// The worker found or made for one runtime.
struct WorkerSlot {
    Engine::Ref<CoroutineWorker> Worker;
};
}  // namespace

CoroutineWorker& CoroutineWorker::Instance() {
    // The worker of the current runtime: routines started for one runtime run in its frames.
    Engine::Runtime& runtime = Engine::Runtime::Current();
    Engine::Ref<CoroutineWorker>& stored = runtime.Context().Services.Get<WorkerSlot>().Worker;
    // The stored reference gives null once its worker is gone, which leads to a new search and, if
    // that fails, a new worker.
    if (CoroutineWorker* live = stored.Get()) return *live;
    CoroutineWorker* worker = runtime.GetScene().FindFirst<CoroutineWorker>();
    if (!worker) {
        auto& object = runtime.GetScene().CreateObject("_CoroutineWorker");
        worker = &object.AddComponent<CoroutineWorker>();
        object.KeepAcrossSceneChanges();
    }
    stored = Engine::Ref<CoroutineWorker>(worker);
    return *worker;
}

void CoroutineWorker::OnCreate() {
    _startedSubscription =
        CoroutineController::CoroutineStarted().Subscribe([this](const std::shared_ptr<CobCoroutine>& handle) {
            // The key is listed only if the routine was started on this very worker.
            if (handle->Host() == this) ActiveCoroutines.push_back(handle->Key);
        });
    _finishedSubscription =
        CoroutineController::CoroutineFinished().Subscribe([this](const std::shared_ptr<CobCoroutine>& handle, bool) {
            auto it = std::find(ActiveCoroutines.begin(), ActiveCoroutines.end(), handle->Key);
            if (it != ActiveCoroutines.end()) ActiveCoroutines.erase(it);
        });
}

void CoroutineWorker::OnDestroy() {
    // The handlers capture this, so they must be gone before the component is.
    _startedSubscription.Reset();
    _finishedSubscription.Reset();
    CoroutineController::ForgetRoutinesOf(*this);
}

}  // namespace CobaltCoroutine
