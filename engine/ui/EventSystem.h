#pragma once
// Delivers the engine's pointer to the user interface. Each frame, in the input phase right
// after the InputSystem has applied the queued pointer events (construct it after the input
// system, so that it is added after it), it:
//   - on a press: raycasts the press position and sends pointer-down to the element hit (the
//     nearest object up from the hit with a pointer-down handler; if none, the nearest with a
//     click handler takes the press) and marks the nearest drag handler as the drag's element;
//   - while pressed: once the pointer is DragThreshold pixels from the press position, sends
//     begin-drag (a press taken by another element than the drag's gets its pointer-up and
//     loses its click), then drag on every frame the pointer moves;
//   - on a release: pointer-up to the press's element, click when the release raycasts to that
//     same element and no other element took the drag, then end-drag when a drag had begun.
// Input from devices and from scripts (tests, the autoplay player) reaches it the same way, so a
// scripted press on a button clicks it as a finger would.
//
// The raycast: canvases from the topmost (highest SortingOrder, then later in the hierarchy),
// and in each the last-drawn graphic under the point that is a raycast target, live (enabled
// on an active object) and under no inactive ancestor. It installs Input::SetUiRaycast for its
// runtime, so "is the pointer over the interface" (the swipe input) asks it.

#include <vector>

#include "engine/core/MathTypes.h"
#include "engine/core/Runtime.h"
#include "engine/ui/PointerEventData.h"

namespace Engine::UI {

class Canvas;
class Graphic;

class EventSystem : public FrameSystem {
public:
    static constexpr float DefaultDragThreshold = 10.0f;  // pixels, like common touch toolkits

    // Joins `runtime`'s frame and becomes its UI raycast. Declare it after the runtime and its
    // InputSystem.
    explicit EventSystem(Runtime& runtime);
    ~EventSystem() override;

    // The current runtime's event system, or none.
    [[nodiscard]] static EventSystem* Current();

    // The topmost raycast-target graphic at a screen point, or none.
    [[nodiscard]] Graphic* RaycastGraphic(Vector2 screenPoint);
    // Its object, or none.
    [[nodiscard]] GameObject* Raycast(Vector2 screenPoint);
    // Whether the pointer's current position is over a raycast target.
    [[nodiscard]] bool IsPointerOverGameObject();

    // The pointer's record as the handlers see it.
    [[nodiscard]] const PointerEventData& Pointer() const { return _pointer; }
    [[nodiscard]] float DragThreshold() const { return _dragThreshold; }
    void SetDragThreshold(float pixels) { _dragThreshold = pixels < 0.0f ? 0.0f : pixels; }

    void PollInput() override;

private:
    void Press(Vector2 position);
    void Move(Vector2 position);
    void Release(Vector2 position);

    PointerEventData _pointer;
    std::vector<Canvas*> _canvases;  // reused by every raycast
    float _dragThreshold = DefaultDragThreshold;
};

}  // namespace Engine::UI
