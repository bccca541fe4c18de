/*
 * Checks the engine's random source: fixed output per seed, the bounds of float and integer draws,
 * and how evenly integer draws spread. Each test seeds its own generator, so the draws and the
 * verdict repeat from run to run. Only the seeding test uses the shared default source, and it
 * reseeds that source before it compares draws.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <set>

using Engine::Random;

TEST(Random, MatchesReferenceSequenceForSeed) {
    // xoshiro256** seeded through splitmix64, computed by an independent implementation.
    struct Case {
        uint64_t Seed;
        std::array<uint64_t, 3> Outputs;
    };
    const Case cases[] = {
        {0, {0x99ec5f36cb75f2b4ull, 0xbf6e1f784956452aull, 0x1a5f849d4933e6e0ull}},
        {42, {0x15780b2e0c2ec716ull, 0x6104d9866d113a7eull, 0xae17533239e499a1ull}},
    };
    for (const Case& c : cases) {
        Random random(c.Seed);
        for (uint64_t expected : c.Outputs) EXPECT_EQ(random.NextUInt64(), expected) << "seed " << c.Seed;
    }
}

TEST(Random, SeedRestartsTheDefaultSourceAndInstancesAreIndependent) {
    Random::Seed(7);
    const float first = Random::Default().Value();
    const int second = Random::Default().Range(0, 1000);
    Random other(7);
    EXPECT_EQ(other.Value(), first);  // same seed, same draws
    Random::Seed(7);
    // Draws repeat only when asked for in the same order, here Value and then Range, because both
    // take from one sequence.
    EXPECT_EQ(Random::Default().Value(), first);
    EXPECT_EQ(Random::Default().Range(0, 1000), second);
    EXPECT_NE(Random(1).NextUInt64(), Random(2).NextUInt64());
}

TEST(Random, FloatRangesIncludeBothEndsAndAcceptReversedBounds) {
    Random random(3);
    EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);
    for (int i = 0; i < 20000; ++i) {
        const float v = random.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        const float reversed = random.Range(5.0f, -5.0f);
        ASSERT_GE(reversed, -5.0f);
        ASSERT_LE(reversed, 5.0f);
        // 3.0e38 - (-3.0e38) is 6.0e38, above the float maximum of about 3.4e38.
        const float wide = random.Range(-3.0e38f, 3.0e38f);  // b - a overflows a float
        ASSERT_TRUE(std::isfinite(wide));
    }
}

TEST(Random, IntegerRangesAreHalfOpenAndUniform) {
    Random random(11);
    EXPECT_EQ(random.Range(5, 5), 5);
    // An empty or reversed half-open range yields its first bound.
    EXPECT_EQ(random.Range(5, 2), 5);
    EXPECT_EQ(random.RangeInclusive(4, 4), 4);
    EXPECT_EQ(random.RangeInclusive(4, 1), 4);

    std::array<int, 10> counts{};
    constexpr int Draws = 100000;
    for (int i = 0; i < Draws; ++i) {
        const int v = random.Range(0, 10);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
        ++counts[static_cast<size_t>(v)];
    }
    // Each bucket expects 100000 / 10 = 10000 hits, give or take 1000. The standard deviation is
    // about 95, so an even generator stays well inside.
    for (int c : counts) EXPECT_NEAR(c, Draws / 10.0, Draws / 100.0) << "bucket far from a tenth";

    std::set<int> inclusive;
    for (int i = 0; i < 1000; ++i) inclusive.insert(random.RangeInclusive(-1, 1));
    EXPECT_EQ(inclusive, (std::set<int>{-1, 0, 1}));

    // The full int range must not overflow on the way (UBSan watches).
    for (int i = 0; i < 1000; ++i) {
        // The width, INT_MAX - INT_MIN, is 2^32 - 1 and does not fit an int.
        const int v = random.Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        (void)random.RangeInclusive(INT_MIN, INT_MAX);
    }
}
