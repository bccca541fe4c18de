#pragma once
// An elapsed-time timer on the engine's real (unscaled) time: it runs only while frames run, so
// a backgrounded or stalled app counts no time, and tests drive it with frames.
//
// Main thread only; reading a running timer needs a live runtime.

namespace CobaltGM {

class Stopwatch {
public:
    [[nodiscard]] bool IsRunning() const { return _running; }
    // Seconds measured so far, the running interval included.
    [[nodiscard]] double Elapsed() const;
    void Start();
    void Stop();
    // Zero, stopped.
    void Reset();
    // Zero, running.
    void Restart();

private:
    static double Now();
    double _banked = 0.0;
    double _startedAt = 0.0;
    bool _running = false;
};

}  // namespace CobaltGM
