#include "engine/clock/GlobalClock.h"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Log.h"

namespace Engine::Clock {
namespace {
struct Registry {
    GlobalClock Root{std::string(RootClockName), nullptr};
    std::vector<std::unique_ptr<GlobalClock>> Others;
    std::uint32_t Generation = 0;
};
Registry& Clocks() {
    static Registry registry;
    return registry;
}
}  // namespace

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
    for (const GlobalClock* clock = _parent; clock != nullptr; clock = clock->_parent) scale *= clock->_localTimeScale;
    return scale;
}

GlobalClock& RootClock() { return Clocks().Root; }

GlobalClock* FindGlobalClock(std::string_view name) {
    Registry& registry = Clocks();
    if (name == RootClockName) return &registry.Root;
    for (const auto& clock : registry.Others)
        if (clock->Name() == name) return clock.get();
    return nullptr;
}

GlobalClock& AddGlobalClock(std::string_view name, std::string_view parentName) {
    if (GlobalClock* existing = FindGlobalClock(name)) return *existing;
    GlobalClock* parent = FindGlobalClock(parentName);
    if (parent == nullptr) {
        Log::Warning("Global clock '" + std::string(name) + "': parent clock '" + std::string(parentName) +
                     "' does not exist; it runs under \"Root\". Add the parent clock first.");
        parent = &RootClock();
    }
    // Parents must exist before their children, so the clock tree can never form a cycle.
    Registry& registry = Clocks();
    registry.Others.push_back(std::make_unique<GlobalClock>(std::string(name), parent));
    return *registry.Others.back();
}

void ResetGlobalClocks() {
    Registry& registry = Clocks();
    registry.Others.clear();
    registry.Root.SetLocalTimeScale(1.0f);
    ++registry.Generation;
}

std::uint32_t GlobalClocksGeneration() { return Clocks().Generation; }

}  // namespace Engine::Clock
