#pragma once
// An object's own clock as a component: a timeline under a global clock ("Root" by default).
// Animators on the same object run at frame time x this timeline's scale.

#include "engine/assets/FieldBinderFwd.h"
#include "engine/clock/Timeline.h"
#include "engine/core/Component.h"

namespace Engine::Clock {

class TimelineComponent : public Component {
public:
    // Template component "Timeline": "clock" (the global clock above it, "Root" by default)
    // and "scale" (its own time scale, 1 by default).
    static void Bind(FieldBinder<TimelineComponent>& binder);

    [[nodiscard]] Timeline& GetTimeline() { return _timeline; }
    [[nodiscard]] const Timeline& GetTimeline() const { return _timeline; }
    [[nodiscard]] float TimeScale() const { return _timeline.TimeScale(); }
    [[nodiscard]] float LocalTimeScale() const { return _timeline.LocalTimeScale(); }
    void SetLocalTimeScale(float scale) { _timeline.SetLocalTimeScale(scale); }

private:
    Timeline _timeline;
};

}  // namespace Engine::Clock
