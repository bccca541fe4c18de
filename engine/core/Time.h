#pragma once
// Frame time, read anywhere on the main thread. The frame loop (Runtime) writes it.
// Game time and DeltaTime follow the global time scale; real time does not.

#include <cstdint>

namespace Engine {

class Time {
public:
    // Seconds of game time since start-up (scaled).
    [[nodiscard]] static double GameTime() { return s_gameTime; }
    // Seconds of real time since start-up (unscaled).
    [[nodiscard]] static double RealTime() { return s_realTime; }
    // Game-time length of this frame (scaled); inside a fixed step, the fixed step length.
    [[nodiscard]] static float DeltaTime() { return s_inFixedStep ? s_fixedDeltaTime : s_deltaTime; }
    // Real-time length of this frame.
    [[nodiscard]] static float UnscaledDeltaTime() { return s_unscaledDeltaTime; }
    // Length of one physics step in game seconds (usually 1/50 to 1/60).
    [[nodiscard]] static float FixedDeltaTime() { return s_fixedDeltaTime; }
    static void SetFixedDeltaTime(float seconds) { s_fixedDeltaTime = seconds > 0.0f ? seconds : s_fixedDeltaTime; }
    [[nodiscard]] static float TimeScale() { return s_timeScale; }
    // 0 pauses game time; negative values are taken as 0.
    static void SetTimeScale(float scale) { s_timeScale = scale < 0.0f ? 0.0f : scale; }
    [[nodiscard]] static uint64_t FrameCount() { return s_frameCount; }
    [[nodiscard]] static bool InFixedStep() { return s_inFixedStep; }

private:
    friend class Runtime;
    static void Reset();

    static inline double s_gameTime = 0.0;
    static inline double s_realTime = 0.0;
    static inline float s_deltaTime = 0.0f;
    static inline float s_unscaledDeltaTime = 0.0f;
    static inline float s_fixedDeltaTime = 1.0f / 60.0f;
    static inline float s_timeScale = 1.0f;
    static inline uint64_t s_frameCount = 0;
    static inline bool s_inFixedStep = false;
};

inline void Time::Reset() {
    s_gameTime = 0.0;
    s_realTime = 0.0;
    s_deltaTime = 0.0f;
    s_unscaledDeltaTime = 0.0f;
    s_fixedDeltaTime = 1.0f / 60.0f;
    s_timeScale = 1.0f;
    s_frameCount = 0;
    s_inFixedStep = false;
}

}  // namespace Engine
