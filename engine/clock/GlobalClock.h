#pragma once
// Named global clocks. Every clock has a local time scale; its effective scale is that times its
// parent's effective scale, so slowing "Root" slows every clock and timeline below it.
// The registry owns the clocks; "Root" always exists and is never destroyed, other clocks live
// until ResetGlobalClocks(). Timelines look clocks up by name (see Timeline.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace Engine::Clock {

inline constexpr std::string_view RootClockName = "Root";

class GlobalClock {
public:
    GlobalClock(std::string name, GlobalClock* parent) : _name(std::move(name)), _parent(parent) {}
    GlobalClock(const GlobalClock&) = delete;
    GlobalClock& operator=(const GlobalClock&) = delete;

    [[nodiscard]] const std::string& Name() const { return _name; }
    // The clock this one runs under; none for "Root".
    [[nodiscard]] GlobalClock* Parent() const { return _parent; }

    // 1 is normal speed, 0.1 a strong slow motion, 0 frozen. Negative or non-finite values are
    // refused with a warning (the clocks never run backwards).
    [[nodiscard]] float LocalTimeScale() const { return _localTimeScale; }
    void SetLocalTimeScale(float scale);

    // Local scale times the parent chain's scales.
    [[nodiscard]] float TimeScale() const;

private:
    std::string _name;
    GlobalClock* _parent;
    float _localTimeScale = 1.0f;
};

// The clock every other clock and timeline runs under by default.
GlobalClock& RootClock();
// None when no clock has that name.
GlobalClock* FindGlobalClock(std::string_view name);
// Adds a clock under `parentName` (which must exist; otherwise it goes under "Root" with a
// warning). Adding a name that exists returns the existing clock unchanged.
GlobalClock& AddGlobalClock(std::string_view name, std::string_view parentName = RootClockName);
// Destroys every clock but "Root" and sets "Root" back to scale 1 (tests and level reloads).
void ResetGlobalClocks();
// Grows on every reset; timelines use it to drop their cached clock.
std::uint32_t GlobalClocksGeneration();

}  // namespace Engine::Clock
