// Template component types of the animation service (declared in AnimationSystem.h).

#include <cmath>
#include <string>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/AnimatorComponent.h"
#include "engine/anim/Rig.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/clock/GlobalClock.h"
#include "engine/clock/TimelineComponent.h"

namespace Engine {

void RegisterAnimationComponents() {
    ComponentRegistry& registry = ComponentRegistry::Instance();

    registry.Register<AnimatorComponent>(
        "Animator", [](AnimatorComponent& animator, const nlohmann::json& fields, TemplateContext& context) {
            // The game names both: the engine has no controller or rig of its own.
            const std::string controller = context.String(fields, "controller", "");
            const std::string rig = context.String(fields, "rig", "");
            if (controller.empty() || rig.empty()) {
                context.Error("the Animator of " + animator.Name() +
                              " needs a \"controller\" (a *.controller.json asset) and a \"rig\" (a *.rig.json asset)");
                return;
            }
            // Asset and Load have logged the details; this names the template it came from.
            std::shared_ptr<const Anim::Rig> skeleton = Anim::Rig::Asset(rig);
            if (!skeleton) context.Error("the Animator of " + animator.Name() + " has no rig (\"" + rig + "\")");
            else if (!animator.Load(controller, std::move(skeleton)))
                context.Error("the Animator of " + animator.Name() + " has no controller (\"" + controller + "\")");
        });

    registry.Register<Clock::TimelineComponent>(
        "Timeline", [](Clock::TimelineComponent& timeline, const nlohmann::json& fields, TemplateContext& context) {
            timeline.GetTimeline().SetGlobalClockName(
                context.String(fields, "clock", std::string(Clock::RootClockName)));
            const float scale = context.Float(fields, "scale", 1.0f);
            if (std::isfinite(scale) && scale >= 0.0f) timeline.SetLocalTimeScale(scale);
            else
                context.Error("field scale of the Timeline of " + timeline.Name() +
                              " must be 0 or more (1 is normal speed)");
        });
}

}  // namespace Engine
