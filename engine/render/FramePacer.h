#pragma once
// The window loop's frame pacing. A frame begins no sooner than 1 / rate seconds after the one
// before, whether or not vertical sync works (without it, under Xvfb or with some drivers, the
// loop would draw as fast as the machine allows). Frames keep to a steady cadence: a frame that
// began late shortens the next wait, so the average rate holds; one later than a whole frame
// starts the cadence afresh instead of rushing to catch up. While the application is paused
// (minimised, hidden) the loop runs no frames, and the first frame after it does not carry the
// paused time.
//
//   FramePacer pacer;                                  // the steady clock
//   while (running) {
//       if (paused) { wait for window events; continue; }
//       runtime.Frame(static_cast<float>(pacer.WaitForNextFrame(60)));
//   }

#include <chrono>

namespace Engine {

// The time the pacer reads and the way it waits; tests give a fake one.
class PacingClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~PacingClock() = default;
    [[nodiscard]] virtual TimePoint Now() = 0;
    // Returns at `deadline` or very shortly after it.
    virtual void SleepUntil(TimePoint deadline) = 0;

    // The steady clock, sleeping with SDL_Delay for the bulk of a wait and a short precise
    // sleep for the rest (no spinning).
    static PacingClock& Steady();
};

class FramePacer {
public:
    explicit FramePacer(PacingClock& clock = PacingClock::Steady());

    // Pausing stops the frames (the loop asks for none while paused); resuming counts the next
    // frame's time from the resume.
    void SetPaused(bool paused);
    [[nodiscard]] bool Paused() const { return _paused; }
    // The next frame's time counts from now, and the cadence with it.
    void Restart();

    // Waits until the next frame is due at `framesPerSecond` (no wait for 0 or less) and returns
    // the seconds since the previous frame began, paused time left out. 0 while paused.
    double WaitForNextFrame(int framesPerSecond);

private:
    PacingClock& _clock;
    PacingClock::TimePoint _previous;  // when the previous frame began
    PacingClock::TimePoint _due;  // when the previous frame was due on the cadence
    bool _paused = false;
};

}  // namespace Engine
