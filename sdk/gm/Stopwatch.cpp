#include "sdk/gm/Stopwatch.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace CobaltGM {

double Stopwatch::Now() { return Engine::Runtime::HasCurrent() ? Engine::Time::RealTime() : 0.0; }

double Stopwatch::Elapsed() const {
    // A runtime made after the start counts from 0 again: never less than what was banked.
    return _running ? _banked + std::max(0.0, Now() - _startedAt) : _banked;
}

void Stopwatch::Start() {
    if (_running) return;
    _startedAt = Now();
    _running = true;
}

void Stopwatch::Stop() {
    if (!_running) return;
    _banked = Elapsed();
    _running = false;
}

void Stopwatch::Reset() {
    _banked = 0.0;
    _running = false;
}

void Stopwatch::Restart() {
    Reset();
    Start();
}

}  // namespace CobaltGM
