#pragma once
// The wall clock: what everything that faces the outside world is timed by, in every mode
// (request deadlines, the SDK's retry intervals, the connection monitor's poll). Frames simulate
// game and real time, and a headless run simulates them far faster than they pass; the wall
// clock is never simulated, so a tracker sees the same rhythm of requests from a headless run as
// from a phone.
//
// Tests put a clock of their own in place for a scope (WallClock::Override), which makes the
// rules about waits and deadlines fast and deterministic to check.

#include <functional>

namespace Engine {

class WallClock {
public:
    // Seconds on a steady clock since an arbitrary start (the process's, unless overridden).
    [[nodiscard]] static double Now();

    // Replaces the clock while it lives; overrides nest, the innermost is read.
    class Override {
    public:
        explicit Override(std::function<double()> now);
        ~Override();
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;

    private:
        friend class WallClock;
        std::function<double()> _now;
        Override* _outer;
    };

private:
    static inline Override* s_override = nullptr;
};

// A clock that moves only when told: for tests.
class ManualWallClock {
public:
    explicit ManualWallClock(double start = 1000.0) : _now(start), _override([this] { return _now; }) {}
    void Advance(double seconds) { _now += seconds; }
    [[nodiscard]] double Now() const { return _now; }

private:
    double _now;
    WallClock::Override _override;
};

}  // namespace Engine
