#include "engine/anim/AnimationSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace Engine {

void AnimationSystem::PrepareFixedStep(float fixedDeltaTime) {
    if (_running) {
        Log::Warning(
            "AnimationSystem: PrepareFixedStep called again from inside a clip event handler; the call is "
            "ignored.");
        return;
    }
    Runtime* runtime = OwningRuntime();
    if (!runtime) return;
    _running = true;
    // A snapshot of weak references: handlers in step 2 may enable, disable or destroy animators.
    _batch.clear();
    for (AnimatorComponent* animator : AnimatorComponent::LiveIn(*runtime)) _batch.emplace_back(animator);
    for (const Ref<AnimatorComponent>& ref : _batch)
        if (AnimatorComponent* animator = ref.Get(); animator && animator->IsActiveAndEnabled())
            animator->Step(fixedDeltaTime);
    for (const Ref<AnimatorComponent>& ref : _batch)
        if (AnimatorComponent* animator = ref.Get()) animator->RaisePendingEvents();
    _batch.clear();  // releases the references, keeps the capacity
    _running = false;
}

}  // namespace Engine
