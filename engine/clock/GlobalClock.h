#pragma once
// Named global clocks. Every clock has a local time scale; its effective scale is that times its
// parent's effective scale, so slowing "Root" slows every clock and timeline below it.
// Each runtime owns a ClockRegistry: "Root" always exists, other clocks live as long as their
// runtime. The free functions below use the current runtime's registry. Timelines look clocks
// up by name (see Timeline.h).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The clocks of one runtime.
class ClockRegistry {
public:
    ClockRegistry();
    ClockRegistry(const ClockRegistry&) = delete;
    ClockRegistry& operator=(const ClockRegistry&) = delete;

    // The clock every other clock and timeline runs under by default.
    [[nodiscard]] GlobalClock& Root() { return _root; }
    // None when no clock has that name.
    [[nodiscard]] GlobalClock* Find(std::string_view name);
    // Adds a clock under `parentName` (which must exist; otherwise it goes under "Root" with a
    // warning). Adding a name that exists returns the existing clock unchanged.
    GlobalClock& Add(std::string_view name, std::string_view parentName = RootClockName);
    // Unique among the registries of the process (never reused), so a timeline that cached a
    // clock can tell that it belongs to another runtime.
    [[nodiscard]] std::uint64_t Id() const { return _id; }

private:
    GlobalClock _root{std::string(RootClockName), nullptr};
    std::vector<std::unique_ptr<GlobalClock>> _others;
    std::uint64_t _id;
};

// The current runtime's clocks (a runtime must exist).
ClockRegistry& CurrentClocks();
GlobalClock& RootClock();
GlobalClock* FindGlobalClock(std::string_view name);
GlobalClock& AddGlobalClock(std::string_view name, std::string_view parentName = RootClockName);

}  // namespace Engine::Clock
