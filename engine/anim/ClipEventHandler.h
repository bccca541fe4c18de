#pragma once
// A component that acts on the clip events of the animator on its object declares their names,
// so that content is checked against them: an "Animator" template component whose controller
// has a clip raising an event that no component of its object handles is a problem naming the
// clip's file and the event (a renamed event would otherwise be raised to nobody, and whatever
// waits for it would wait forever).
//
//   class Knight : public Engine::Component, public Engine::ClipEventHandler {
//       std::span<const std::string_view> HandledClipEvents() const override { return Names; }
//   };

#include <span>
#include <string_view>

namespace Engine {

class ClipEventHandler {
public:
    virtual ~ClipEventHandler() = default;
    // The event names this component acts on when the animator raises them.
    [[nodiscard]] virtual std::span<const std::string_view> HandledClipEvents() const = 0;
};

}  // namespace Engine
