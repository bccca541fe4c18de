// The template component types of the animation service (declared in AnimationSystem.h); each
// class binds its own fields.

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/AnimatorComponent.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/clock/TimelineComponent.h"

namespace Engine {

void RegisterAnimationComponents() {
    ComponentRegistry& registry = ComponentRegistry::Current();
    registry.Register<AnimatorComponent>();
    registry.Register<Clock::TimelineComponent>();
}

}  // namespace Engine
