#pragma once
// A pacing clock whose time moves only when told to, or by a sleep, which wakes `oversleep` late
// as a real one may.

#include <chrono>
#include <vector>

#include "engine/render/FramePacer.h"

namespace Engine::RenderTesting {

class FakePacingClock final : public PacingClock {
public:
    TimePoint Now() override { return _now; }
    void SleepUntil(TimePoint deadline) override {
        ++Sleeps;
        if (deadline > _now) _now = deadline + Oversleep;
    }
    void Advance(double seconds) {
        _now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    }
    [[nodiscard]] double Seconds() const { return std::chrono::duration<double>(_now.time_since_epoch()).count(); }

    std::chrono::steady_clock::duration Oversleep{0};
    int Sleeps = 0;

private:
    TimePoint _now{std::chrono::hours(1)};
};

}  // namespace Engine::RenderTesting
