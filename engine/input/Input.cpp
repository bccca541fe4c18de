#include "engine/input/Input.h"

#include <algorithm>

namespace Engine {

bool Input::GetKeyDown(KeyCode key) {
    return std::find(s_keysDown.begin(), s_keysDown.end(), key) != s_keysDown.end();
}

void Input::QueuePointerDown(Vector2 position) { s_queue.push_back({PointerEvent::Down, position}); }
void Input::QueuePointerMove(Vector2 position) { s_queue.push_back({PointerEvent::Move, position}); }
void Input::QueuePointerUp(Vector2 position) { s_queue.push_back({PointerEvent::Up, position}); }
void Input::QueueKeyDown(KeyCode key) { s_keyQueue.push_back(key); }

void Input::BeginFrame() {
    s_down = false;
    s_up = false;
    for (const Queued& event : s_queue) {
        s_position = event.Position;
        switch (event.Kind) {
            case PointerEvent::Down:
                if (!s_held) s_down = true;
                s_held = true;
                break;
            case PointerEvent::Move: break;
            case PointerEvent::Up:
                if (s_held) s_up = true;
                s_held = false;
                break;
        }
    }
    s_queue.clear();
    s_keysDown.swap(s_keyQueue);
    s_keyQueue.clear();
}

void Input::Reset() {
    s_queue.clear();
    s_keyQueue.clear();
    s_keysDown.clear();
    s_uiRaycast = nullptr;
    s_position = Vector2(0.0f);
    s_down = s_held = s_up = false;
    s_multiTouch = true;
    s_cursorVisible = true;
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
    ++_frameInStep;
    const float t = static_cast<float>(_frameInStep) / static_cast<float>(step.Frames);
    const Vector2 at = step.From + (step.To - step.From) * t;
    switch (step.Kind) {
        case 0: Input::QueuePointerDown(at); break;
        case 1: Input::QueuePointerMove(at); break;
        case 2: Input::QueuePointerUp(at); break;
        default: break;
    }
    if (_frameInStep >= step.Frames) {
        ++_cursor;
        _frameInStep = 0;
    }
    return true;
}

}  // namespace Engine
