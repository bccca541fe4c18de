#include "game/play/input/InputController.h"

#include <cmath>

#include "engine/assets/FieldBinder.h"
#include "engine/input/Input.h"

namespace Game::Scripts::Controllers {

using Engine::Input;
using Engine::Vector3;

bool InputController::IsPointerOverUI() const { return Input::IsOverUi(Input::MousePosition()); }

void InputController::OnUpdate() {
    const Vector3 position(Input::MousePosition(), 0.0f);
    if (Input::GetMouseButtonDown(0) && !IsPointerOverUI()) {
        inputExists = true;
        _firstClickPosition = position;
        PressOccured.Raise(position);
    }
    if (Input::GetMouseButton(0) && inputExists) {
        PressContinues.Raise(position);
        if (position != _firstClickPosition) {
            MoveOccured.Raise(position - _firstClickPosition);
            _firstClickPosition = position;
        }
    }
    if (Input::GetMouseButtonUp(0)) {
        inputExists = false;
        _cancelPosition = position;
        PressCancelled.Raise(position);
        isTap();
    }
}

void InputController::isTap() {
    // _firstClickPosition has followed the pointer while it was held, so this is only the
    // movement of the last moving frame: a release is a tap unless that reaches 5 px on both axes.
    const Vector3 delta = _cancelPosition - _firstClickPosition;
    if (std::abs(delta.x) < SwipeThreshold || std::abs(delta.y) < SwipeThreshold) Tapped.Raise(_firstClickPosition);
}

void InputController::Bind(Engine::FieldBinder<InputController>& b) { b.Type("InputController"); }

}  // namespace Game::Scripts::Controllers
