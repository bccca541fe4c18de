#include "engine/core/Random.h"

#include <algorithm>

namespace Engine {
namespace {
uint64_t SplitMix64(uint64_t& x) noexcept {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
constexpr uint64_t Rotl(uint64_t x, int k) noexcept { return (x << k) | (x >> (64 - k)); }

// 2^24 - 1: Value() maps a 24-bit integer n to n / (2^24 - 1). Every such quotient is the
// correctly rounded float of the exact fraction, so 0 and 1 are both reachable and the
// result is the same everywhere.
constexpr uint32_t ValueSteps = (1u << 24) - 1u;
}  // namespace

void Random::SetSeed(uint64_t seed) noexcept {
    uint64_t x = seed;
    for (uint64_t& word : _state) word = SplitMix64(x);
}

uint64_t Random::NextUInt64() noexcept {
    const uint64_t result = Rotl(_state[1] * 5, 7) * 9;
    const uint64_t t = _state[1] << 17;
    _state[2] ^= _state[0];
    _state[3] ^= _state[1];
    _state[1] ^= _state[2];
    _state[0] ^= _state[3];
    _state[2] ^= t;
    _state[3] = Rotl(_state[3], 45);
    return result;
}

uint64_t Random::Below(uint64_t span) noexcept {
    // Rejection on the top of the 64-bit range keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    uint64_t x;
    do {
        x = NextUInt64();
    } while (x >= limit);
    return x % span;
}

float Random::Value() noexcept {
    // Draw 0..2^24-1 inclusive of the top value: 2^24 equally likely integers.
    const uint32_t n = static_cast<uint32_t>(Below(uint64_t{ValueSteps} + 1u));
    return static_cast<float>(n) / static_cast<float>(ValueSteps);
}

float Random::Range(float a, float b) noexcept {
    if (a == b) return a;
    // Written out rather than std::lerp so every standard library gives the same bits; the
    // weighted form is exact at both ends (t = 0 gives a, t = 1 gives b) and the clamp keeps
    // rounding from stepping outside the range.
    const float t = Value();
    const float value = a * (1.0f - t) + b * t;
    return std::clamp(value, std::min(a, b), std::max(a, b));
}

int Random::Range(int a, int b) noexcept {
    if (b <= a) return a;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(Below(span)));
}

int Random::RangeInclusive(int a, int b) noexcept {
    if (b <= a) return a;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a)) + 1u;
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(Below(span)));
}

Random& Random::Default() noexcept {
    static Random source;
    return source;
}

}  // namespace Engine
