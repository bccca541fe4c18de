/*
 * Turns queued pointer and key events into per-frame state, and plays scripted pointer steps
 * through the same queue. Events collect until BeginFrame applies them in order and empties the
 * queues, so a script's step must be queued before the frame begins.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/core/EngineContext.h"

namespace Engine {

InputState& Input::Current() { return Of(Runtime::Current()); }
InputState& Input::Of(Runtime& runtime) { return runtime.Context().Services.Get<InputState>(); }

bool InputState::GetKeyDown(KeyCode key) const {
    return std::find(_keysDown.begin(), _keysDown.end(), key) != _keysDown.end();
}

void InputState::QueuePointerDown(Vector2 position) { _queue.push_back({PointerEvent::Down, position}); }
void InputState::QueuePointerMove(Vector2 position) { _queue.push_back({PointerEvent::Move, position}); }
void InputState::QueuePointerUp(Vector2 position) { _queue.push_back({PointerEvent::Up, position}); }
void InputState::QueueKeyDown(KeyCode key) { _keyQueue.push_back(key); }

void InputState::BeginFrame() {
    // The two edges are cleared for each frame, while _held and _position carry over when no event
    // arrives.
    _down = false;
    _up = false;
    for (const Queued& event : _queue) {
        _position = event.Position;
        switch (event.Kind) {
            case PointerEvent::Down:
                // A second press while held makes no new edge. Press and release in one batch
                // leave _down and _up both true and _held false.
                if (!_held) _down = true;
                _held = true;
                break;
            case PointerEvent::Move:
                break;
            case PointerEvent::Up:
                if (_held) _up = true;
                _held = false;
                break;
        }
    }
    _queue.clear();
    // The swap publishes the queued keys; the clear then drops the previous frame's, and both
    // vectors keep their memory.
    _keysDown.swap(_keyQueue);
    _keyQueue.clear();
}

void ScriptedPointer::Reset() {
    _steps.clear();
    _cursor = 0;
    _frameInStep = 0;
    _last = Vector2(0.0f);
}

ScriptedPointer& ScriptedPointer::Press(Vector2 at) {
    _steps.push_back({1, at, at, 0});
    _last = at;
    return *this;
}
ScriptedPointer& ScriptedPointer::Hold(int frames) {
    // At least one frame, because QueueNextFrame divides by this count.
    _steps.push_back({std::max(frames, 1), _last, _last, 1});
    return *this;
}
ScriptedPointer& ScriptedPointer::MoveTo(Vector2 to, int frames) {
    _steps.push_back({std::max(frames, 1), _last, to, 1});
    _last = to;
    return *this;
}
ScriptedPointer& ScriptedPointer::Release() {
    _steps.push_back({1, _last, _last, 2});
    return *this;
}
ScriptedPointer& ScriptedPointer::Wait(int frames) {
    _steps.push_back({std::max(frames, 1), _last, _last, 3});
    return *this;
}

bool ScriptedPointer::QueueNextFrame() {
    if (Done()) return false;
    const Step& step = _steps[_cursor];
    // Counting up first makes the last frame land on the target: x from 100 to 300 in 5 frames
    // gives 140, 180, 220, 260, 300.
    ++_frameInStep;
    const float t = static_cast<float>(_frameInStep) / static_cast<float>(step.Frames);
    const Vector2 at = step.From + (step.To - step.From) * t;
    switch (step.Kind) {
        case 0:
            Input::QueuePointerDown(at);
            break;
        case 1:
            Input::QueuePointerMove(at);
            break;
        case 2:
            Input::QueuePointerUp(at);
            break;
        default:
            break;
    }
    if (_frameInStep >= step.Frames) {
        ++_cursor;
        _frameInStep = 0;
    }
    return true;
}

}  // namespace Engine
