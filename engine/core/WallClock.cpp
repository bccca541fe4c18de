/*
 * Reads a steady clock, or the innermost override, which links itself in on construction and out
 * on destruction.
 */
#include "engine/core/WallClock.h"

#include <chrono>
#include <utility>

namespace Engine {

double WallClock::Now() {
    if (s_override) return s_override->_now();
    // Set by the first call without an override, which returns about 0.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

WallClock::Override::Override(std::function<double()> now) : _now(std::move(now)), _outer(s_override) {
    s_override = this;
}

WallClock::Override::~Override() { s_override = _outer; }

}  // namespace Engine
