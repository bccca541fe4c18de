#pragma once
// The engine's random source: xoshiro256** seeded through splitmix64. For a given seed the
// sequence is the same on every run, compiler and platform (only integer arithmetic is used
// to draw, and the float mapping is exact), so headless games replay from `--seed`.
//
// Ranges follow the game's conventions: a float range includes both ends, an integer range
// includes its start and excludes its end.

#include <cstdint>

namespace Engine {

class Random {
public:
    // Seed used by the process-wide source until someone calls Seed().
    static constexpr uint64_t DefaultSeed = 0x5EEDu;

    explicit Random(uint64_t seed = DefaultSeed) noexcept { SetSeed(seed); }

    // Restarts the sequence of this source.
    void SetSeed(uint64_t seed) noexcept;

    // Raw 64 and 32 bits of the generator.
    uint64_t NextUInt64() noexcept;
    uint32_t NextUInt32() noexcept { return static_cast<uint32_t>(NextUInt64() >> 32); }

    // Uniform in [0, 1], both ends included: one of 2^24 evenly spaced values.
    float Value() noexcept;
    // Uniform between a and b, both ends included; a when a == b; a > b is allowed.
    float Range(float a, float b) noexcept;
    // Uniform integer in [a, b); a when b <= a.
    int Range(int a, int b) noexcept;
    // Uniform integer in [a, b], both ends included; a when b <= a.
    int RangeInclusive(int a, int b) noexcept;

    // The process-wide source that game code draws from.
    static Random& Default() noexcept;
    // Reseeds the process-wide source.
    static void Seed(uint64_t seed) noexcept { Default().SetSeed(seed); }

private:
    // Uniform in [0, span) for span >= 1, without modulo bias.
    uint64_t Below(uint64_t span) noexcept;

    uint64_t _state[4]{};
};

}  // namespace Engine
