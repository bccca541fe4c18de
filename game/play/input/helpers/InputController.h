#pragma once
// Drag and joystick input from the user interface's pointer callbacks: a full-screen invisible
// image catches presses, and this component turns them into class-level events for one of three
// styles of drag (a joystick anchored where the finger went down, one anchored at the screen
// centre, or the position scaled to the screen). It can be switched off and on: while off it
// hides the catcher and raises only Pressed and ScaledDragging, but keeps track of the press, so
// a drag in progress resumes (with a fresh DragBegin) when it is switched on again.
//
// Positions are screen pixels, x to the right, y upwards. A drag "counts" once the pointer is
// farther than dots per inch x 0.005 from the press (any movement on a 0 dpi screen).

#include <optional>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Object.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/events/Event.h"
#include "engine/core/Routine.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/PointerEventData.h"
#include "sdk/utils/SingletonBehaviour.h"

namespace Engine {
class Camera;
}  // namespace Engine

namespace Game::Scripts::Helpers {

enum class InputType : int32_t {
    LocalJoystick = 0,  // direction = pointer - press position
    ScreenSpace = 1,  // direction = pointer - screen centre
    ScaledScreenSpace = 2,  // pointer / screen size
};

using Engine::UI::PointerEventData;

// Whether the drag input holds a press, per runtime.
struct DragInputPress {
    bool IsPressed = false;
};

// The drag input's class-level events, per runtime.
struct DragInputEvents {
    Engine::Event<bool> Pressed;
    Engine::Event<Engine::Vector2> PointerDown;
    Engine::Event<> PointerUp;
    Engine::Event<Engine::Vector3> DragBegin;
    Engine::Event<Engine::Vector2, Engine::Vector2> Dragging;
    Engine::Event<Engine::Vector3, Engine::Vector3> DragInProgress;
    Engine::Event<Engine::Vector3> ScaledDragging;
    Engine::Event<PointerEventData> DragEnd;
};

class InputController : public CobaltUtils::SingletonBehaviour<InputController>,
                        public Engine::UI::IPointerDownHandler,
                        public Engine::UI::IPointerUpHandler,
                        public Engine::UI::IBeginDragHandler,
                        public Engine::UI::IDragHandler,
                        public Engine::UI::IEndDragHandler {
public:
    // Template fields: "inputType" ("LocalJoystick", "ScreenSpace", "ScaledScreenSpace"),
    // "raycastCatcher" (path of the full-screen image).
    static void Bind(Engine::FieldBinder<InputController>& binder);

    // True between a pointer-down and the next pointer-up or Reset.
    static constexpr Engine::RuntimeValue<&DragInputPress::IsPressed> IsPressed{};

    static constexpr Engine::RuntimeEvent<&DragInputEvents::Pressed> Pressed{};
    static constexpr Engine::RuntimeEvent<&DragInputEvents::PointerDown> PointerDown{};  // press position
    static constexpr Engine::RuntimeEvent<&DragInputEvents::PointerUp> PointerUp{};
    static constexpr Engine::RuntimeEvent<&DragInputEvents::DragBegin> DragBegin{};  // (press x, press y, 0)
    static constexpr Engine::RuntimeEvent<&DragInputEvents::Dragging> Dragging{};  // position, delta
    static constexpr Engine::RuntimeEvent<&DragInputEvents::DragInProgress> DragInProgress{};  // world, raw (x, y, 0)
    // (x / width, y / height, 0)
    static constexpr Engine::RuntimeEvent<&DragInputEvents::ScaledDragging> ScaledDragging{};
    static constexpr Engine::RuntimeEvent<&DragInputEvents::DragEnd> DragEnd{};

    static constexpr const char* WaitForJoystickKey = "WaitForJoystick";

    InputType inputType = InputType::LocalJoystick;

    // The user interface's pointer callbacks, for presses that reach the raycast catcher.
    void OnPointerDown(const PointerEventData& eventData) override;
    void OnPointerUp(const PointerEventData& eventData) override;
    void OnBeginDrag(const PointerEventData& eventData) override;
    void OnDrag(const PointerEventData& eventData) override;
    void OnEndDrag(const PointerEventData& eventData) override;

    void Toggle(bool on);
    // Forgets the press and switches off.
    void Reset();

    [[nodiscard]] bool Idle() const { return _idle; }
    [[nodiscard]] bool Active() const { return _active; }
    [[nodiscard]] static float InitialInputTreshold() { return 0.005f; }
    [[nodiscard]] Engine::Camera* MainCamera();
    void SetRaycastCatcher(Engine::GameObject* catcher) { _raycastCatcher = catcher; }

protected:
    void OnStart() override;

private:
    static Engine::Routine WaitForJoystickEnabled(Engine::Ref<InputController> self);
    void OnJoystickWaitFinished(bool isStopped);
    [[nodiscard]] bool ThresholdExceeded(const PointerEventData& eventData) const;

    Engine::Ref<Engine::GameObject> _raycastCatcher;
    Engine::Ref<Engine::Camera> _mainCamera;
    bool _active = true;
    Engine::Vector2 _dragStart{0.0f};
    Engine::Vector2 _halfScreen{0.0f};
    bool _joystickEnabled = false;
    bool _idle = false;
    std::optional<PointerEventData> _cachedEvent;
    std::optional<PointerEventData> _lastBeginEvent;
    PointerEventData _pendingBegin;  // the begin-drag that the wait routine completes
};

}  // namespace Game::Scripts::Helpers
