#include "sdk/routines/CoroutineWorker.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "sdk/routines/CoroutineController.h"

namespace CobaltCoroutine {

namespace {
Engine::Ref<CoroutineWorker>& StoredInstance() {
    static Engine::Ref<CoroutineWorker> instance;
    return instance;
}
}  // namespace

CoroutineWorker& CoroutineWorker::Instance() {
    if (CoroutineWorker* live = StoredInstance().Get()) return *live;
    auto& object = Engine::GameObject::Create("_CoroutineWorker");
    auto& worker = object.AddComponent<CoroutineWorker>();
    StoredInstance() = Engine::Ref<CoroutineWorker>(&worker);
    object.KeepAcrossSceneChanges();
    return worker;
}

void CoroutineWorker::OnCreate() {
    _startedSubscription = CoroutineController::CoroutineStarted().Subscribe(
        [this](const std::shared_ptr<CobCoroutine>& handle) { ActiveCoroutines.push_back(handle->Key); });
    _finishedSubscription = CoroutineController::CoroutineFinished().Subscribe(
        [this](const std::shared_ptr<CobCoroutine>& handle, bool) {
            auto it = std::find(ActiveCoroutines.begin(), ActiveCoroutines.end(), handle->Key);
            if (it != ActiveCoroutines.end()) ActiveCoroutines.erase(it);
        });
}

void CoroutineWorker::OnDestroy() {
    _startedSubscription.Reset();
    _finishedSubscription.Reset();
}

}  // namespace CobaltCoroutine
