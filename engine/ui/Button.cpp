/*
 * Keeps a button's graphic tinted to match its state and turns a pointer click into events.
 * Handlers update the interactable and held flags, then call ApplyTint, which derives the tint
 * from both.
 */
#include "engine/ui/Button.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"

namespace Engine::UI {

void Button::Bind(FieldBinder<Button>& b) {
    b.Type("Button");
    b.Field("interactable", &Button::_interactable);
    b.Field("targetGraphic", &Button::SetTargetGraphic).Hint("the graphic that shows the button's state");
}

void Button::OnCreate() {
    if (!_targetGraphic) _targetGraphic = GetComponent<Graphic>();
    ApplyTint();
}

void Button::OnDisable() {
    _held = false;
    ApplyTint();
}

void Button::SetInteractable(bool interactable) {
    _interactable = interactable;
    if (!interactable) _held = false;
    ApplyTint();
}

void Button::SetTargetGraphic(Graphic* graphic) {
    // The replaced graphic goes back to white, or it would keep its pressed or disabled tint:
    // ApplyTint reaches only the current target.
    if (Graphic* old = _targetGraphic.Get(); old && old != graphic) old->SetStateTint(Color::White());
    _targetGraphic = graphic;
    ApplyTint();
}

void Button::ApplyTint() {
    if (Graphic* graphic = _targetGraphic.Get())
        graphic->SetStateTint(!_interactable ? DisabledTint : (_held ? PressedTint : Color::White()));
}

void Button::Press() {
    if (!_interactable || !IsActiveAndEnabled()) return;
    AnyClicked.Raise(this);
    Clicked.Raise();
}

void Button::OnPointerDown(const PointerEventData&) {
    // A press while not interactable is not held, so enabling the button mid-press does not show
    // it pressed.
    _held = _interactable;
    ApplyTint();
}

void Button::OnPointerUp(const PointerEventData&) {
    _held = false;
    ApplyTint();
}

void Button::OnPointerClick(const PointerEventData&) { Press(); }

}  // namespace Engine::UI
