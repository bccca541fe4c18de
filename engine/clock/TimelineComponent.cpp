/*
 * Connects the template fields "clock" and "scale" to the timeline's setters, so values from JSON
 * take the same path as calls from code.
 */
#include "engine/clock/TimelineComponent.h"

#include "engine/assets/FieldBinder.h"

namespace Engine::Clock {

void TimelineComponent::Bind(FieldBinder<TimelineComponent>& b) {
    b.Type("Timeline");
    b.Field<std::string>("clock", [](TimelineComponent& timeline, const std::string& clock) {
        timeline.GetTimeline().SetGlobalClockName(clock);
    });
    b.Field("scale", &TimelineComponent::SetLocalTimeScale).AtLeast(0).Hint("1 is normal speed");
}

}  // namespace Engine::Clock
