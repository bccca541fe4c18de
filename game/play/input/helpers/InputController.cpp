/*
 * Turns pointer callbacks into drag events, holding back the start of a drag until the pointer has
 * moved far enough. OnBeginDrag stores the event and starts a wait routine; OnDrag sets
 * _joystickEnabled past the threshold, which lets the routine end and OnJoystickWaitFinished raise
 * DragBegin or, while switched off, note in _cachedEvent that it is still owed. In the two
 * unscaled styles OnDrag settles that debt once active. Pointer-up and Toggle stop a wait that is
 * still running.
 */
#include "game/play/input/helpers/InputController.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/ScreenInfo.h"
#include "engine/ui/EventSystem.h"
#include "sdk/routines/CoroutineController.h"

namespace Game::Scripts::Helpers {

using CobaltCoroutine::CoroutineController;
using Engine::Vector2;
using Engine::Vector3;

void InputController::OnStart() {
    _idle = false;
    _halfScreen = Vector2(static_cast<float>(Engine::ScreenInfo::Width()) * 0.5f,
                          static_cast<float>(Engine::ScreenInfo::Height()) * 0.5f);
}

Engine::Camera* InputController::MainCamera() {
    if (!_mainCamera) _mainCamera = Engine::Camera::Main();
    return _mainCamera.Get();
}

// At 400 dpi the limit is about 2 pixels: a pointer 3 pixels from the press passes, one 1 pixel
// away does not.
bool InputController::ThresholdExceeded(const PointerEventData& eventData) const {
    return glm::distance(eventData.Position, eventData.PressPosition) >
           Engine::ScreenInfo::Dpi() * InitialInputTreshold();
}

void InputController::OnPointerDown(const PointerEventData& eventData) {
    if (_active) PointerDown.Raise(eventData.PressPosition);
    // Set while switched off too, because Toggle reads it to decide whether a held press should
    // resume; set before the event so that listeners already see the new value.
    IsPressed = true;
    Pressed.Raise(true);
}

void InputController::OnBeginDrag(const PointerEventData& eventData) {
    _dragStart = eventData.Position;
    _pendingBegin = eventData;
    CoroutineController::StartCoroutine(WaitForJoystickEnabled(Engine::Ref<InputController>(this)), WaitForJoystickKey,
                                        true, [self = Engine::Ref<InputController>(this)](bool isStopped) {
                                            if (InputController* live = self.Get())
                                                live->OnJoystickWaitFinished(isStopped);
                                        });
}

// Static, and holding only a Ref, so that a component destroyed during the wait ends the routine
// instead of being read.
Engine::Routine InputController::WaitForJoystickEnabled(Engine::Ref<InputController> self) {
    while (self && !self->_joystickEnabled) co_yield Engine::Wait::NextFrame();
}

void InputController::OnJoystickWaitFinished(bool isStopped) {
    if (isStopped) return;
    _idle = false;
    if (_active) {
        DragBegin.Raise(Vector3(_pendingBegin.PressPosition, 0.0f));
        _lastBeginEvent = _pendingBegin;
    } else {
        _cachedEvent = _pendingBegin;
    }
}

void InputController::OnDrag(const PointerEventData& eventData) {
    // Comes before the style checks, so the wait routine is released in all three styles.
    if (!_joystickEnabled && ThresholdExceeded(eventData)) _joystickEnabled = true;
    if (inputType == InputType::ScaledScreenSpace) {
        ScaledDragging.Raise(Vector3(eventData.Position.x / static_cast<float>(Engine::ScreenInfo::Width()),
                                     eventData.Position.y / static_cast<float>(Engine::ScreenInfo::Height()), 0.0f));
        return;
    }
    if (inputType == InputType::LocalJoystick && !_joystickEnabled) return;

    const Vector2 direction = inputType == InputType::LocalJoystick ? eventData.Position - eventData.PressPosition
                                                                    : eventData.Position - _halfScreen;
    // On the ground plane, turned by the camera's yaw: a drag up the screen points away from the
    // camera along the ground.
    const Vector3 ground(direction.x, 0.0f, direction.y);
    float yaw = 0.0f;
    // Without a main camera the yaw stays 0 and the world axes are used as they are. With a yaw of
    // 90 degrees, a drag of (0, 10) becomes ground (0, 0, 10) and then world (10, 0, 0).
    if (Engine::Camera* camera = MainCamera()) yaw = Engine::ToEulerDegrees(camera->GetTransform().Rotation()).y;
    const Vector3 world = glm::angleAxis(glm::radians(yaw), Vector3(0.0f, 1.0f, 0.0f)) * ground;

    if (!_active) return;
    // Only the presence of _cachedEvent matters; the position announced comes from the current
    // event.
    if (_cachedEvent) {
        DragBegin.Raise(Vector3(eventData.PressPosition, 0.0f));
        _cachedEvent.reset();
    }
    Dragging.Raise(eventData.Position, eventData.Delta);
    DragInProgress.Raise(world, Vector3(direction, 0.0f));
}

void InputController::OnEndDrag(const PointerEventData& eventData) {
    _joystickEnabled = false;
    _idle = true;
    if (_active)
        DragEnd.Raise(eventData);
    else
        _cachedEvent.reset();
}

void InputController::OnPointerUp(const PointerEventData& /*eventData*/) {
    if (_active) PointerUp.Raise();
    if (CoroutineController::IsCoroutineRunning(WaitForJoystickKey))
        CoroutineController::StopCoroutine(WaitForJoystickKey);
    IsPressed = false;
    Pressed.Raise(false);
    _cachedEvent.reset();
}

void InputController::Toggle(bool on) {
    _joystickEnabled = false;
    _active = on;
    if (Engine::GameObject* catcher = _raycastCatcher.Get()) catcher->SetActive(on);
    if (on && IsPressed) {
        // _active is already true here, so replaying the last announced begin can raise drag
        // events at once. The fresh _cachedEvent is set afterwards, because the replay could use
        // it up and leave the next real OnDrag without a DragBegin.
        if (_lastBeginEvent) {
            const PointerEventData last = *_lastBeginEvent;
            OnDrag(last);
        }
        _cachedEvent = PointerEventData(Engine::UI::EventSystem::Current());
    }
    // The resumed drag takes its DragBegin from _cachedEvent, so a wait left running could
    // announce it a second time.
    if (CoroutineController::IsCoroutineRunning(WaitForJoystickKey))
        CoroutineController::StopCoroutine(WaitForJoystickKey);
}

void InputController::Reset() {
    IsPressed = false;
    Pressed.Raise(false);
    Toggle(false);
}

void InputController::Bind(Engine::FieldBinder<InputController>& b) {
    b.Type("DragInputController");
    b.Field("inputType", &InputController::inputType)
        .Names<InputType>({{"LocalJoystick", InputType::LocalJoystick},
                           {"ScreenSpace", InputType::ScreenSpace},
                           {"ScaledScreenSpace", InputType::ScaledScreenSpace}});
    b.Field("raycastCatcher", &InputController::_raycastCatcher).Hint("the full-screen invisible image");
}

}  // namespace Game::Scripts::Helpers
