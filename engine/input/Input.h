#pragma once
// Pointer and keyboard input, kept per runtime and read anywhere on the main thread. The primary
// button is mouse button 0 or the first touch; positions are screen pixels, x to the right, y upwards.
//
// Devices (the window's event pump) and scripts (tests, the autoplay player) queue events;
// the input system applies them at the start of each frame, so "went down this frame" and
// "went up this frame" hold for exactly one frame. A press and a release may both land in one
// frame.

#include <functional>
#include <vector>

#include "engine/core/MathTypes.h"
#include "engine/core/Runtime.h"

namespace Engine {

enum class KeyCode {
    None,
    Space,
    Escape,
    Return,
    Backspace,
    Tab,
    Left,
    Right,
    Up,
    Down,
    A,
    D,
    F,
    P,
    R,
    S,
    T,
    W,
    F1,
    F2,
    F3,
    K,
    L
};

// One runtime's pointer and key state and its event queue, kept in the runtime's service slots
// (see Input::Of).
class InputState {
public:
    [[nodiscard]] bool GetMouseButtonDown(int button = 0) const { return button == 0 && _down; }
    [[nodiscard]] bool GetMouseButton(int button = 0) const { return button == 0 && _held; }
    [[nodiscard]] bool GetMouseButtonUp(int button = 0) const { return button == 0 && _up; }
    [[nodiscard]] Vector2 MousePosition() const { return _position; }
    [[nodiscard]] bool GetKeyDown(KeyCode key) const;

    [[nodiscard]] bool MultiTouchEnabled() const { return _multiTouch; }
    void SetMultiTouchEnabled(bool enabled) { _multiTouch = enabled; }
    [[nodiscard]] bool CursorVisible() const { return _cursorVisible; }
    void SetCursorVisible(bool visible) { _cursorVisible = visible; }

    // The user interface installs a hit test; until it does, nothing is over the interface.
    void SetUiRaycast(std::function<bool(Vector2)> hitTest) { _uiRaycast = std::move(hitTest); }
    [[nodiscard]] bool IsOverUi(Vector2 screenPoint) const { return _uiRaycast && _uiRaycast(screenPoint); }

    // Event queue, applied at the next frame's start.
    void QueuePointerDown(Vector2 position);
    void QueuePointerMove(Vector2 position);
    void QueuePointerUp(Vector2 position);
    void QueueKeyDown(KeyCode key);

    // Applies queued events as this frame's state (the input system calls it first in a frame).
    void BeginFrame();

private:
    enum class PointerEvent { Down, Move, Up };
    struct Queued {
        PointerEvent Kind;
        Vector2 Position;
    };
    std::vector<Queued> _queue;
    std::vector<KeyCode> _keyQueue;
    std::vector<KeyCode> _keysDown;
    std::function<bool(Vector2)> _uiRaycast;
    Vector2 _position{0.0f};
    bool _down = false, _held = false, _up = false;
    bool _multiTouch = true;
    bool _cursorVisible = true;
};

// The current runtime's input (see Runtime::Current), read anywhere on the main thread.
class Input {
public:
    [[nodiscard]] static bool GetMouseButtonDown(int button = 0) { return Current().GetMouseButtonDown(button); }
    [[nodiscard]] static bool GetMouseButton(int button = 0) { return Current().GetMouseButton(button); }
    [[nodiscard]] static bool GetMouseButtonUp(int button = 0) { return Current().GetMouseButtonUp(button); }
    [[nodiscard]] static Vector2 MousePosition() { return Current().MousePosition(); }
    [[nodiscard]] static bool GetKeyDown(KeyCode key) { return Current().GetKeyDown(key); }

    [[nodiscard]] static bool MultiTouchEnabled() { return Current().MultiTouchEnabled(); }
    static void SetMultiTouchEnabled(bool enabled) { Current().SetMultiTouchEnabled(enabled); }
    [[nodiscard]] static bool CursorVisible() { return Current().CursorVisible(); }
    static void SetCursorVisible(bool visible) { Current().SetCursorVisible(visible); }

    static void SetUiRaycast(std::function<bool(Vector2)> hitTest) { Current().SetUiRaycast(std::move(hitTest)); }
    [[nodiscard]] static bool IsOverUi(Vector2 screenPoint) { return Current().IsOverUi(screenPoint); }

    static void QueuePointerDown(Vector2 position) { Current().QueuePointerDown(position); }
    static void QueuePointerMove(Vector2 position) { Current().QueuePointerMove(position); }
    static void QueuePointerUp(Vector2 position) { Current().QueuePointerUp(position); }
    static void QueueKeyDown(KeyCode key) { Current().QueueKeyDown(key); }

    // The current runtime's input state (a runtime must exist: with none, the process ends with
    // a message saying so).
    [[nodiscard]] static InputState& Current();
    // The input state of this runtime (a system or component that knows its runtime).
    [[nodiscard]] static InputState& Of(Runtime& runtime);
};

// Takes part in the frame: applies the queued input before anything else runs.
class InputSystem : public FrameSystem {
public:
    void PollInput() override { Input::Current().BeginFrame(); }
};

// Plays a list of pointer actions frame by frame, for tests and the autoplay player.
//   script.Press({100, 200}).Hold(3).MoveTo({300, 200}, 5).Release();
class ScriptedPointer {
public:
    ScriptedPointer& Press(Vector2 at);
    ScriptedPointer& Hold(int frames);  // stays pressed for this many frames
    ScriptedPointer& MoveTo(Vector2 to, int frames);
    ScriptedPointer& Release();
    ScriptedPointer& Wait(int frames);
    // Queues this frame's events; call once per frame before the frame runs. False when done.
    bool QueueNextFrame();
    [[nodiscard]] bool Done() const { return _cursor >= _steps.size(); }
    // Forgets every step, keeping the memory for the next script.
    void Reset();

private:
    struct Step {
        int Frames;
        Vector2 From, To;
        int Kind;  // 0 press, 1 hold/move, 2 release, 3 wait
    };
    std::vector<Step> _steps;
    size_t _cursor = 0;
    int _frameInStep = 0;
    Vector2 _last{0.0f};
};

}  // namespace Engine
