#pragma once
// Pointer and keyboard input, read anywhere on the main thread. The primary button is mouse
// button 0 or the first touch; positions are screen pixels, x to the right, y upwards.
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

enum class KeyCode { None, Space, Escape, Return, Backspace, Tab, Left, Right, Up, Down, A, D, F, P, R, S, T, W, F1, F2 };

class Input {
public:
    [[nodiscard]] static bool GetMouseButtonDown(int button = 0) { return button == 0 && s_down; }
    [[nodiscard]] static bool GetMouseButton(int button = 0) { return button == 0 && s_held; }
    [[nodiscard]] static bool GetMouseButtonUp(int button = 0) { return button == 0 && s_up; }
    [[nodiscard]] static Vector2 MousePosition() { return s_position; }
    [[nodiscard]] static bool GetKeyDown(KeyCode key);

    [[nodiscard]] static bool MultiTouchEnabled() { return s_multiTouch; }
    static void SetMultiTouchEnabled(bool enabled) { s_multiTouch = enabled; }
    [[nodiscard]] static bool CursorVisible() { return s_cursorVisible; }
    static void SetCursorVisible(bool visible) { s_cursorVisible = visible; }

    // The user interface installs a hit test; until it does, nothing is over the interface.
    static void SetUiRaycast(std::function<bool(Vector2)> hitTest) { s_uiRaycast = std::move(hitTest); }
    [[nodiscard]] static bool IsOverUi(Vector2 screenPoint) { return s_uiRaycast && s_uiRaycast(screenPoint); }

    // Event queue, applied at the next frame's start.
    static void QueuePointerDown(Vector2 position);
    static void QueuePointerMove(Vector2 position);
    static void QueuePointerUp(Vector2 position);
    static void QueueKeyDown(KeyCode key);

    // Applies queued events as this frame's state (the input system calls it first in a frame).
    static void BeginFrame();
    // Clears all state and the queue (new runtime, tests).
    static void Reset();

private:
    enum class PointerEvent { Down, Move, Up };
    struct Queued {
        PointerEvent Kind;
        Vector2 Position;
    };
    static inline std::vector<Queued> s_queue;
    static inline std::vector<KeyCode> s_keyQueue;
    static inline std::vector<KeyCode> s_keysDown;
    static inline std::function<bool(Vector2)> s_uiRaycast;
    static inline Vector2 s_position{0.0f};
    static inline bool s_down = false, s_held = false, s_up = false;
    static inline bool s_multiTouch = true;
    static inline bool s_cursorVisible = true;
};

// Takes part in the frame: applies the queued input before anything else runs.
class InputSystem : public FrameSystem {
public:
    void PollInput() override { Input::BeginFrame(); }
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
