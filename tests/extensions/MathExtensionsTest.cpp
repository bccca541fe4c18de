/*
 * Checks line intersection, matrix interpolation, unit conversion, clamping and weighted chance
 * against values worked out by hand. Only the chance test is statistical; it seeds the generator
 * and allows a tolerance, while the others compare fixed inputs with expected results.
 */
#include "extensions/MathExtensions.h"

#include <gtest/gtest.h>

#include "extensions/NumberExtensions.h"
#include "engine/core/Random.h"

using namespace Game::Scripts::Extensions;
using Engine::Vector3;

TEST(MathExtensions, IntersectionOfTwoLines) {
    struct Case {
        Vector3 Origin1, Direction1, Origin2, Direction2;
        bool Hit;
        Vector3 Point;
    };
    // Directions need not have unit length. In the second row the lines are (1, 1, 1 + 2s) and (1,
    // 5 - t, 3 + t); s = 3 and t = 4 both give (1, 1, 7).
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {3, -2, 0}, {0, 1, 0}, true, {3, 0, 0}},
        {{1, 1, 1}, {0, 0, 2}, {1, 5, 3}, {0, -1, 1}, true, {1, 1, 7}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, false, {0, 0, 0}},  // parallel
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, false, {0, 0, 0}},  // skew
    };
    for (const Case& c : cases) {
        // A non-zero start shows that a miss resets the output to zero.
        Vector3 point{9, 9, 9};
        EXPECT_EQ(MathExtensions::TryGetIntersectionPoint(c.Origin1, c.Direction1, c.Origin2, c.Direction2, point),
                  c.Hit);
        EXPECT_NEAR(glm::length(point - c.Point), 0.0f, 1e-5f);
    }
}

TEST(MathExtensions, MatrixLerpAndUnits) {
    const Engine::Matrix4x4 from(1.0f);
    Engine::Matrix4x4 to(3.0f);
    to[3] = Engine::Vector4(4, 8, 12, 1);
    const Engine::Matrix4x4 half = MathExtensions::MatrixLerp(from, to, 0.5f);
    // Each entry is blended on its own: the diagonal gives (1 + 3) / 2 = 2, and the last column is
    // halfway from (0, 0, 0, 1) to (4, 8, 12, 1).
    EXPECT_EQ(half[0], Engine::Vector4(2, 0, 0, 0));
    EXPECT_EQ(half[3], Engine::Vector4(2, 4, 6, 1));
    // The factor is clamped to 0..1, so 7 gives the end matrix exactly.
    EXPECT_EQ(MathExtensions::MatrixLerp(from, to, 7.0f), to);
    EXPECT_EQ(MathExtensions::MatrixLerp(from, to, -1.0f), from);
    EXPECT_FLOAT_EQ(MathExtensions::InchesToCM(10.0f), 25.4f);
    EXPECT_FLOAT_EQ(MathExtensions::CMToInches(5.08f), 2.0f);
}

TEST(NumberExtensions, ClampTakesEdgesInEitherOrder) {
    EXPECT_EQ(NumberExtensions::Clamp(5, 10, 0), 5);
    EXPECT_EQ(NumberExtensions::Clamp(-1, 10, 0), 0);
    EXPECT_EQ(NumberExtensions::Clamp(11, 0, 10), 10);
    EXPECT_FLOAT_EQ(NumberExtensions::Clamp(2.5f, 1.0f, -1.0f), 1.0f);
}

TEST(FloatExtensions, DiceComesUpAboutAsOftenAsItsValue) {
    Engine::Random::Seed(21);
    int hits = 0;
    constexpr int Throws = 20000;
    for (int i = 0; i < Throws; ++i) {
        hits += FloatExtensions::Dice(0.3f) ? 1 : 0;
        ASSERT_TRUE(FloatExtensions::Dice(1.0f));
        ASSERT_FALSE(FloatExtensions::Dice(-0.01f));
    }
    // About 6000 hits are expected and 400 either way allowed; the standard deviation is about 65,
    // so the margin is some six deviations.
    EXPECT_NEAR(hits, Throws * 0.3, Throws * 0.02);
}
