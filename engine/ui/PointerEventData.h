#pragma once
// What a pointer callback is told: where the pointer is and was pressed, how far it moved since
// the last callback, and which elements the press, the drag and the pointer are on.

#include "engine/core/GameObject.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Object.h"

namespace Engine::UI {

class EventSystem;

struct PointerEventData {
    PointerEventData() = default;
    // A fresh record for `system` (its pointer's current position), as handlers that replay a
    // drag make one.
    explicit PointerEventData(EventSystem* system);

    EventSystem* System = nullptr;
    Vector2 Position{0.0f};  // screen pixels, y upwards
    Vector2 PressPosition{0.0f};  // where the current press went down
    Vector2 Delta{0.0f};  // movement since the previous frame's position
    Ref<GameObject> PointerEnter;  // the element under the pointer at the last raycast
    Ref<GameObject> PointerPress;  // the element that took the press (pointer-down or click handler)
    Ref<GameObject> RawPointerPress;  // the element hit when the press went down
    Ref<GameObject> PointerDrag;  // the element that takes the drag
    bool Dragging = false;  // the drag has begun (moved past the system's drag threshold)
    bool EligibleForClick = false;  // a release on PointerPress clicks it
    bool IsPressed = false;

    [[nodiscard]] bool IsPointerMoving() const { return Delta.x != 0.0f || Delta.y != 0.0f; }
};

}  // namespace Engine::UI
