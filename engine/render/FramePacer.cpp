#include "engine/render/FramePacer.h"

#include <SDL.h>

#include <thread>

namespace Engine {

namespace {

using std::chrono::steady_clock;

class SteadyClock final : public PacingClock {
public:
    TimePoint Now() override { return steady_clock::now(); }
    void SleepUntil(TimePoint deadline) override {
        using namespace std::chrono_literals;
        for (TimePoint now = steady_clock::now(); now < deadline; now = steady_clock::now()) {
            const auto left = deadline - now;
            // SDL_Delay sleeps whole milliseconds and may wake a little late: it takes the bulk
            // and leaves at least a millisecond, which a short sleep of its own then times.
            if (left > 2ms)
                SDL_Delay(
                    static_cast<Uint32>(std::chrono::duration_cast<std::chrono::milliseconds>(left - 1ms).count()));
            else
                std::this_thread::sleep_for(left);
        }
    }
};

}  // namespace

PacingClock& PacingClock::Steady() {
    static SteadyClock clock;
    return clock;
}

FramePacer::FramePacer(PacingClock& clock) : _clock(clock), _previous(clock.Now()), _due(_previous) {}

void FramePacer::SetPaused(bool paused) {
    if (paused == _paused) return;
    _paused = paused;
    if (!paused) Restart();
}

void FramePacer::Restart() { _previous = _due = _clock.Now(); }

double FramePacer::WaitForNextFrame(int framesPerSecond) {
    if (_paused) return 0.0;
    PacingClock::TimePoint now = _clock.Now();
    if (framesPerSecond > 0) {
        const auto period =
            std::chrono::duration_cast<steady_clock::duration>(std::chrono::duration<double>(1.0 / framesPerSecond));
        _due += period;
        if (now - _due >= period) _due = now;  // a whole frame late: the cadence starts afresh
        if (now < _due) {
            _clock.SleepUntil(_due);
            now = _clock.Now();
        }
    } else {
        _due = now;
    }
    const double delta = std::chrono::duration<double>(now - _previous).count();
    _previous = now;
    return delta;
}

}  // namespace Engine
