#pragma once
// Turns the primary pointer into five class-level events: press, press continuing, movement,
// release and tap. Presses that begin over the user interface are not reported as presses;
// their releases still are. Positions are screen pixels (x right, y up, z = 0).

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/events/Event.h"

namespace Game::Scripts::Controllers {

// The swipe input's class-level events, per runtime.
struct SwipeInputEvents {
    Engine::Event<Engine::Vector3> PressOccured;
    Engine::Event<Engine::Vector3> PressContinues;
    Engine::Event<Engine::Vector3> MoveOccured;
    Engine::Event<Engine::Vector3> PressCancelled;
    Engine::Event<Engine::Vector3> Tapped;
};

class InputController : public Engine::Component {
public:
    // Template component without fields.
    static void Bind(Engine::FieldBinder<InputController>& binder);

    // a press began outside the interface
    static constexpr Engine::RuntimeEvent<&SwipeInputEvents::PressOccured> PressOccured{};
    // every frame while that press is held
    static constexpr Engine::RuntimeEvent<&SwipeInputEvents::PressContinues> PressContinues{};
    // movement since the last recorded position
    static constexpr Engine::RuntimeEvent<&SwipeInputEvents::MoveOccured> MoveOccured{};
    // the pointer was released
    static constexpr Engine::RuntimeEvent<&SwipeInputEvents::PressCancelled> PressCancelled{};
    static constexpr Engine::RuntimeEvent<&SwipeInputEvents::Tapped> Tapped{};  // the release counted as a tap

    // True while a press that began outside the interface is held.
    bool inputExists = false;

    // Tap tolerance in pixels.
    static constexpr float SwipeThreshold = 5.0f;

protected:
    void OnUpdate() override;

private:
    [[nodiscard]] bool IsPointerOverUI() const;
    void isTap();

    Engine::Vector3 _firstClickPosition{0.0f};
    Engine::Vector3 _cancelPosition{0.0f};
};

}  // namespace Game::Scripts::Controllers
