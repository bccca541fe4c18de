#pragma once
// Frame time. Each Runtime keeps its own FrameTime and writes it in its frame loop; `Time` reads
// and sets the current runtime's (see Runtime::Current). Game time and DeltaTime follow the
// time scale; real time does not.

#include <cstdint>

namespace Engine {

class FrameTime {
public:
    // Seconds of game time since the runtime started (scaled).
    [[nodiscard]] double GameTime() const { return _gameTime; }
    // Seconds of real time since the runtime started (unscaled).
    [[nodiscard]] double RealTime() const { return _realTime; }
    // Game-time length of this frame (scaled); inside a fixed step, the fixed step length.
    [[nodiscard]] float DeltaTime() const { return _inFixedStep ? _fixedDeltaTime : _deltaTime; }
    // Real-time length of this frame.
    [[nodiscard]] float UnscaledDeltaTime() const { return _unscaledDeltaTime; }
    // Length of one physics step in game seconds (usually 1/50 to 1/60).
    [[nodiscard]] float FixedDeltaTime() const { return _fixedDeltaTime; }
    void SetFixedDeltaTime(float seconds) { _fixedDeltaTime = seconds > 0.0f ? seconds : _fixedDeltaTime; }
    [[nodiscard]] float TimeScale() const { return _timeScale; }
    // 0 pauses game time; negative values are taken as 0.
    void SetTimeScale(float scale) { _timeScale = scale < 0.0f ? 0.0f : scale; }
    [[nodiscard]] uint64_t FrameCount() const { return _frameCount; }
    [[nodiscard]] bool InFixedStep() const { return _inFixedStep; }

    // A hit-stop: for the next `realSeconds` of real time, game time runs at `scale` (0 to 1, near
    // 0 for a stop) times the time scale, which it leaves alone, so it composes with a time scale
    // and with slowed clocks. Asked for inside a fixed step, it begins at the end of that step:
    // the part of the frame not stepped yet is slowed too, so a stop costs the same game time,
    // and the fixed steps after it fall at the same real times, at any frame rate. Asked for
    // elsewhere, it begins with the next frame. A stop asked for during another lasts until the
    // later end, at the lower scale.
    void HitStop(float realSeconds, float scale);
    // Real seconds left of the hit-stop, 0 when none runs.
    [[nodiscard]] double HitStopLeft() const { return _hitStopLeft; }

private:
    friend class Runtime;

    double _gameTime = 0.0;
    double _realTime = 0.0;
    float _deltaTime = 0.0f;
    float _unscaledDeltaTime = 0.0f;
    float _fixedDeltaTime = 1.0f / 60.0f;
    float _timeScale = 1.0f;
    uint64_t _frameCount = 0;
    bool _inFixedStep = false;
    double _hitStopLeft = 0.0;
    float _hitStopScale = 1.0f;
    bool _hitStopBegun = false;  // in the current fixed step: the runtime slows the rest of the frame
};

inline void FrameTime::HitStop(float realSeconds, float scale) {
    if (!(realSeconds > 0.0f) || !(scale >= 0.0f && scale < 1.0f)) return;  // NaN too
    _hitStopScale = _hitStopLeft > 0.0 ? (scale < _hitStopScale ? scale : _hitStopScale) : scale;
    if (realSeconds > _hitStopLeft) _hitStopLeft = realSeconds;
    if (_inFixedStep) _hitStopBegun = true;
}

// The current runtime's frame time, read anywhere on the main thread.
class Time {
public:
    [[nodiscard]] static double GameTime() { return Current().GameTime(); }
    [[nodiscard]] static double RealTime() { return Current().RealTime(); }
    [[nodiscard]] static float DeltaTime() { return Current().DeltaTime(); }
    [[nodiscard]] static float UnscaledDeltaTime() { return Current().UnscaledDeltaTime(); }
    [[nodiscard]] static float FixedDeltaTime() { return Current().FixedDeltaTime(); }
    static void SetFixedDeltaTime(float seconds) { Current().SetFixedDeltaTime(seconds); }
    [[nodiscard]] static float TimeScale() { return Current().TimeScale(); }
    static void SetTimeScale(float scale) { Current().SetTimeScale(scale); }
    [[nodiscard]] static uint64_t FrameCount() { return Current().FrameCount(); }
    [[nodiscard]] static bool InFixedStep() { return Current().InFixedStep(); }
    static void HitStop(float realSeconds, float scale) { Current().HitStop(realSeconds, scale); }
    [[nodiscard]] static double HitStopLeft() { return Current().HitStopLeft(); }

    // The current runtime's frame time (a runtime must exist).
    [[nodiscard]] static FrameTime& Current();
};

}  // namespace Engine
