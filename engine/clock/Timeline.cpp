/*
 * Gives an object its own time scale on top of a named global clock. The clock is looked up on
 * first use and cached with its registry's id, and TimeScale goes through that lookup each time.
 */
#include "engine/clock/Timeline.h"

#include <cmath>

#include "engine/core/Log.h"

namespace Engine::Clock {

void Timeline::SetLocalTimeScale(float scale) {
    if (!std::isfinite(scale) || scale < 0.0f) {
        Log::Warning("Timeline: time scale " + std::to_string(scale) +
                     " refused; use a finite value of 0 or more (1 is normal speed).");
        return;
    }
    _localTimeScale = scale;
}

void Timeline::SetGlobalClockName(std::string_view name) {
    _globalClockName = name;
    // Forces a lookup under the new name, and a missing clock is warned about afresh.
    _resolved = false;
    _warnedMissing = false;
}

GlobalClock* Timeline::ParentClock() const {
    ClockRegistry& clocks = CurrentClocks();
    // The id is compared before the cached pointer is used, because that pointer may belong to a
    // registry that no longer exists.
    if (!_resolved || _resolvedRegistry != clocks.Id()) {
        _clock = clocks.Find(_globalClockName);
        _resolvedRegistry = clocks.Id();
        // A missing clock may be added later, so keep looking it up until it exists.
        _resolved = _clock != nullptr;
        if (_clock == nullptr && !_warnedMissing) {
            _warnedMissing = true;
            Log::Warning("Timeline: global clock '" + _globalClockName +
                         "' does not exist; the timeline runs on its local time scale only. Add the clock "
                         "with AddGlobalClock or use \"Root\".");
        }
    }
    return _clock;
}

float Timeline::TimeScale() const {
    const GlobalClock* clock = ParentClock();
    return clock != nullptr ? _localTimeScale * clock->TimeScale() : _localTimeScale;
}

}  // namespace Engine::Clock
