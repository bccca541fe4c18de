/*
 * Turns the runtime's mouse state into pointer callbacks on UI objects, working from one pointer
 * record kept for the life of the system. PollInput drives it, running Press, Move and Release in
 * that order; each updates the record's position before it calls handlers. Press picks the objects
 * that take the press and the drag, and the later steps go by those stored references, except that
 * Release raycasts again to decide the click. Raycasts walk the canvases from the top down and
 * refill one shared list each time.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/EngineContext.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"

namespace Engine::UI {
namespace {

// The last-drawn live raycast target under `point` in the tree at `at` (a nested canvas is
// tested in its own turn), or none.
Graphic* TopmostIn(Transform& at, bool isCanvasRoot, Vector2 point) {
    GameObject& object = at.Owner();
    if (!object.ActiveInHierarchy()) return nullptr;
    // The flag keeps the canvas being tested from skipping itself. A nested canvas that is
    // disabled does not stop the walk: its elements are then tested as part of the outer canvas.
    if (!isCanvasRoot)
        if (const Canvas* nested = object.GetComponent<Canvas>(); nested && nested->IsActiveAndEnabled())
            return nullptr;
    // Children draw over their parent, later siblings over earlier ones: test from the last.
    for (size_t i = at.ChildCount(); i-- > 0;)
        if (Graphic* hit = TopmostIn(*at.GetChild(i), false, point)) return hit;
    const auto& components = object.Components();
    for (size_t i = components.size(); i-- > 0;)
        if (auto* graphic = dynamic_cast<Graphic*>(components[i].get());
            graphic && graphic->RaycastTarget() && graphic->IsActiveAndEnabled() && graphic->HitTest(point))
            return graphic;
    return nullptr;
}

bool IsLive(const GameObject& object, const Component& component) {
    return object.ActiveInHierarchy() && component.IsActiveAndEnabled();
}

// Whether `object` has a live component implementing H.
template <class H>
bool Handles(const GameObject& object) {
    for (const auto& c : object.Components())
        if (dynamic_cast<H*>(c.get()) && IsLive(object, *c)) return true;
    return false;
}

// The nearest object from `start` up through its parents that handles H.
template <class H>
GameObject* HandlerUp(GameObject* start) {
    for (Transform* t = start ? &start->GetTransform() : nullptr; t; t = t->Parent())
        if (Handles<H>(t->Owner())) return &t->Owner();
    return nullptr;
}

// Calls `call` on every live H of `object`; components added meanwhile are not called.
template <class H, class Call>
void Execute(GameObject* object, const Call& call) {
    if (!object) return;
    const Ref<GameObject> alive(object);
    // The count is fixed before the first call, and the component list is read afresh at each step
    // because a handler may add to it and move its storage. The reference is checked each time in
    // case a handler destroyed the object.
    const size_t count = object->Components().size();
    for (size_t i = 0; i < count && alive; ++i) {
        Component* c = object->Components()[i].get();
        if (auto* handler = dynamic_cast<H*>(c); handler && IsLive(*object, *c)) call(*handler);
    }
}

}  // namespace

// Copies only the position, press position and pressed flag; the delta stays zero and the element
// references stay empty.
PointerEventData::PointerEventData(EventSystem* system) : System(system) {
    if (system) {
        Position = system->Pointer().Position;
        PressPosition = system->Pointer().PressPosition;
        IsPressed = system->Pointer().IsPressed;
    }
}

EventSystem::EventSystem(Runtime& runtime) {
    _pointer.System = this;
    runtime.AddSystem(*this);
    Input::Of(runtime).SetUiRaycast([this](Vector2 point) { return RaycastGraphic(point) != nullptr; });
}

EventSystem::~EventSystem() {
    // The hook names this system: take it out unless the runtime has gone already.
    if (Runtime* runtime = OwningRuntime()) Input::Of(*runtime).SetUiRaycast({});
}

EventSystem* EventSystem::Current() {
    return Runtime::HasCurrent() ? Runtime::Current().FindSystem<EventSystem>() : nullptr;
}

Graphic* EventSystem::RaycastGraphic(Vector2 screenPoint) {
    Runtime* runtime = OwningRuntime();
    if (!runtime) return nullptr;
    Canvas::Ordered(*runtime, _canvases);
    for (size_t i = _canvases.size(); i-- > 0;)
        if (Graphic* hit = TopmostIn(_canvases[i]->GetTransform(), true, screenPoint)) return hit;
    return nullptr;
}

GameObject* EventSystem::Raycast(Vector2 screenPoint) {
    Graphic* hit = RaycastGraphic(screenPoint);
    return hit ? &hit->GetGameObject() : nullptr;
}

bool EventSystem::IsPointerOverGameObject() { return RaycastGraphic(_pointer.Position) != nullptr; }

void EventSystem::PollInput() {
    Runtime* runtime = OwningRuntime();
    if (!runtime) return;
    const InputState& input = Input::Of(*runtime);
    const Vector2 position = input.MousePosition();
    // A press and a release may land in one frame: the press is handled first.
    if (input.GetMouseButtonDown() && !_pointer.IsPressed) Press(position);
    // Also runs in the frame of the press, where the delta is zero and so no drag can start.
    if (_pointer.IsPressed) Move(position);
    // A button that is no longer held counts as a release even without an up event, so a press
    // cannot stay stuck.
    if ((input.GetMouseButtonUp() || !input.GetMouseButton()) && _pointer.IsPressed) Release(position);
    if (!_pointer.IsPressed) {
        _pointer.Delta = position - _pointer.Position;
        _pointer.Position = position;
    }
}

void EventSystem::Press(Vector2 position) {
    PointerEventData& p = _pointer;
    p.Delta = Vector2(0.0f);
    p.Position = position;
    p.PressPosition = position;
    p.IsPressed = true;
    p.Dragging = false;
    p.EligibleForClick = true;
    GameObject* hit = Raycast(position);
    p.PointerEnter = hit;
    p.RawPointerPress = hit;
    // The drag's object is looked up separately from the press's, so pressing a button inside a
    // draggable list can press the button and drag the list.
    p.PointerDrag = HandlerUp<IDragHandler>(hit);
    GameObject* pressed = HandlerUp<IPointerDownHandler>(hit);
    if (!pressed) pressed = HandlerUp<IPointerClickHandler>(hit);
    p.PointerPress = pressed;
    Execute<IPointerDownHandler>(HandlerUp<IPointerDownHandler>(hit),
                                 [&p](IPointerDownHandler& h) { h.OnPointerDown(p); });
}

void EventSystem::Move(Vector2 position) {
    PointerEventData& p = _pointer;
    p.Delta = position - p.Position;
    p.Position = position;
    GameObject* drag = p.PointerDrag.Get();
    if (!drag) return;
    // With a threshold of 10, a press at (100, 100) and a pointer at (106, 108) are exactly 10
    // apart, which is enough. The movement check keeps a resting pointer from starting a drag when
    // the threshold is 0.
    if (!p.Dragging && glm::length(position - p.PressPosition) >= _dragThreshold && p.IsPointerMoving()) {
        // Begin-drag handlers still see Dragging as false; it is set after them, and the first
        // drag call follows in the same frame.
        Execute<IBeginDragHandler>(drag, [&p](IBeginDragHandler& h) { h.OnBeginDrag(p); });
        p.Dragging = true;
        // An object that took both the press and the drag keeps its press, so it can still be
        // clicked after dragging.
        if (p.PointerPress.Get() != drag) {
            // Another element took the press: the drag ends it without a click.
            GameObject* pressed = p.PointerPress.Get();
            p.EligibleForClick = false;
            p.PointerPress = nullptr;
            Execute<IPointerUpHandler>(pressed, [&p](IPointerUpHandler& h) { h.OnPointerUp(p); });
        }
    }
    if (p.Dragging && p.IsPointerMoving())
        Execute<IDragHandler>(p.PointerDrag.Get(), [&p](IDragHandler& h) { h.OnDrag(p); });
}

void EventSystem::Release(Vector2 position) {
    PointerEventData& p = _pointer;
    p.Delta = position - p.Position;
    p.Position = position;
    // Pointer-up handlers already see IsPressed as false, but the drag state and the references
    // are cleared only after the last callback, which still needs them.
    p.IsPressed = false;
    GameObject* pressed = p.PointerPress.Get();
    Execute<IPointerUpHandler>(pressed, [&p](IPointerUpHandler& h) { h.OnPointerUp(p); });
    GameObject* hit = Raycast(position);
    p.PointerEnter = hit;
    // The press's object must itself be the nearest click handler under the release. If a child's
    // pointer-down handler took the press and only the parent handles clicks, no click is sent.
    if (pressed && p.EligibleForClick && pressed == HandlerUp<IPointerClickHandler>(hit))
        Execute<IPointerClickHandler>(pressed, [&p](IPointerClickHandler& h) { h.OnPointerClick(p); });
    if (p.Dragging) Execute<IEndDragHandler>(p.PointerDrag.Get(), [&p](IEndDragHandler& h) { h.OnEndDrag(p); });
    p.Dragging = false;
    p.EligibleForClick = false;
    p.PointerPress = nullptr;
    p.RawPointerPress = nullptr;
    p.PointerDrag = nullptr;
}

}  // namespace Engine::UI
