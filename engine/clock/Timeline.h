#pragma once
// A per-object clock: its own local time scale under a named global clock ("Root" by default).
// A fighter's animations run on its timeline, so slowing the fighter's timeline or its global
// clock slows them. The global clock is looked up by name among the current runtime's clocks and
// looked up again when another runtime's clocks are current, so a timeline never holds a clock
// of a runtime that is gone.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/clock/GlobalClock.h"

namespace Engine::Clock {

class Timeline {
public:
    explicit Timeline(std::string_view globalClockName = RootClockName) : _globalClockName(globalClockName) {}

    // 1 is normal speed; negative or non-finite values are refused with a warning.
    [[nodiscard]] float LocalTimeScale() const { return _localTimeScale; }
    void SetLocalTimeScale(float scale);

    [[nodiscard]] const std::string& GlobalClockName() const { return _globalClockName; }
    void SetGlobalClockName(std::string_view name);
    // The parent global clock; none (with a one-time warning) when no clock has that name, in
    // which case the timeline runs on its local scale alone.
    [[nodiscard]] GlobalClock* ParentClock() const;

    // Local scale times the parent clock's effective scale.
    [[nodiscard]] float TimeScale() const;
    // The frame delta in this timeline's time: frameDelta x TimeScale().
    [[nodiscard]] float DeltaTime(float frameDelta) const { return frameDelta * TimeScale(); }

private:
    std::string _globalClockName;
    float _localTimeScale = 1.0f;
    mutable GlobalClock* _clock = nullptr;
    mutable std::uint64_t _resolvedRegistry = 0;  // ClockRegistry::Id of _clock
    mutable bool _resolved = false;
    mutable bool _warnedMissing = false;
};

}  // namespace Engine::Clock
