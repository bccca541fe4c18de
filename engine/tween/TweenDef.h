#pragma once
// What a tween is told: end value, duration, ease, loops, delay, clock, speed and callbacks, as a
// definition struct with defaults. Write only what differs:
//
//   tweens.LocalScale(label, {.To = Vector3(1.0f), .Duration = 0.5f, .Ease = Ease::OutBack,
//                             .OnComplete = [this] { ScaleDown(); }});
//
// A definition rather than chained setters: the whole tween is given in one call, so it is never
// seen half set up (no setting can arrive after it started), every default is visible here, and
// the settings are checked in one place. Designated initializers must follow the order below.

#include <cstdint>
#include <optional>

#include "engine/tween/Ease.h"
#include "engine/tween/InplaceFunction.h"

namespace Engine {

// Identifies a tween or a sequence in its TweenSystem. Slots are reused; a handle whose tween
// has ended (completed or killed) reads as inert everywhere, even after its slot is reused.
struct TweenHandle {
    uint32_t Index = UINT32_MAX;
    uint32_t Generation = 0;
    [[nodiscard]] bool IsNone() const { return Index == UINT32_MAX; }
    friend bool operator==(const TweenHandle&, const TweenHandle&) = default;
};

enum class LoopType : uint8_t {
    Restart,  // every loop plays from the start value to the end value
    Yoyo,  // odd loops play back from the end value to the start value
};

// Start, update and complete callbacks. 48 bytes of captures: `this` and a std::function fit.
using TweenCallback = InplaceFunction<void(), 48>;

template <class T>
struct TweenDef {
    T To{};
    // Start value, applied at once when the tween is made. None: the value the target has when
    // the tween starts (after its delay).
    std::optional<T> From{};
    float Duration = 1.0f;  // seconds of one loop; 0 ends in the frame the tween starts
    Engine::Ease Ease = DefaultEase;
    int Loops = 1;  // plays of the tween; -1 (any negative) loops until killed; 0 counts as 1
    Engine::LoopType LoopType = Engine::LoopType::Restart;
    float Delay = 0.0f;  // seconds before the first loop, on the tween's own clock
    bool RealTime = false;  // unscaled time: runs on while the game's time scale is 0 or slowed
    float Speed = 1.0f;  // the tween's own time scale: 2 plays twice as fast, 0 holds it
    bool Snap = false;  // rounds every component to whole units (pixel positions, counters)
    TweenCallback OnStart{};  // once, when the first loop begins (after the delay)
    TweenCallback OnUpdate{};  // after every frame's new value is set
    TweenCallback OnComplete{};  // once, after the end value is set (also when killed with completion)
};

// A sequence: tweens, intervals and callbacks on one timeline (TweenSystem::Append and friends).
// The tweens inside follow the sequence's clock and speed; their own RealTime and Speed are
// not used, and their delays become part of their place on the timeline.
struct SequenceDef {
    int Loops = 1;
    Engine::LoopType LoopType = Engine::LoopType::Restart;
    float Delay = 0.0f;
    bool RealTime = false;
    float Speed = 1.0f;
    TweenCallback OnStart{};
    TweenCallback OnUpdate{};
    TweenCallback OnComplete{};
};

}  // namespace Engine
