/*
 * Builds one runtime's tree of named clocks and computes their effective time scales. The free
 * functions fetch the current runtime's registry from its service slots and forward to it. Clocks
 * link only upwards, to their parent, so a scale change is stored in one clock and takes effect
 * when a descendant's scale is next computed.
 */
#include "engine/clock/GlobalClock.h"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace Engine::Clock {

ClockRegistry& CurrentClocks() { return Runtime::Current().Context().Services.Get<ClockRegistry>(); }
void GlobalClock::SetLocalTimeScale(float scale) {
    if (!std::isfinite(scale) || scale < 0.0f) {
        Log::Warning("Global clock '" + _name + "': time scale " + std::to_string(scale) +
                     " refused; use a finite value of 0 or more (1 is normal speed).");
        return;
    }
    _localTimeScale = scale;
}

float GlobalClock::TimeScale() const {
    float scale = _localTimeScale;
    // Computed on each call, not cached: 0.5 under a root at 0.5 gives 0.25, and a 0 anywhere in
    // the chain freezes the clock.
    for (const GlobalClock* clock = _parent; clock != nullptr; clock = clock->_parent) scale *= clock->_localTimeScale;
    return scale;
}

ClockRegistry::ClockRegistry() {
    static std::uint64_t nextId = 0;
    // Ids start at 1, so a timeline's initial _resolvedRegistry of 0 matches no registry.
    _id = ++nextId;
}

GlobalClock* ClockRegistry::Find(std::string_view name) {
    if (name == RootClockName) return &_root;
    for (const auto& clock : _others)
        if (clock->Name() == name) return clock.get();
    return nullptr;
}

GlobalClock& ClockRegistry::Add(std::string_view name, std::string_view parentName) {
    if (GlobalClock* existing = Find(name)) return *existing;
    GlobalClock* parent = Find(parentName);
    if (parent == nullptr) {
        Log::Warning("Global clock '" + std::string(name) + "': parent clock '" + std::string(parentName) +
                     "' does not exist; it runs under \"Root\". Add the parent clock first.");
        parent = &_root;
    }
    // Parents must exist before their children, so the clock tree can never form a cycle.
    _others.push_back(std::make_unique<GlobalClock>(std::string(name), parent));
    // Each clock has its own allocation, so this reference and the children's parent pointers
    // survive growth of _others.
    return *_others.back();
}

GlobalClock& RootClock() { return CurrentClocks().Root(); }
GlobalClock* FindGlobalClock(std::string_view name) { return CurrentClocks().Find(name); }
GlobalClock& AddGlobalClock(std::string_view name, std::string_view parentName) {
    return CurrentClocks().Add(name, parentName);
}

}  // namespace Engine::Clock
