/*
 * Checks approximate comparison, spherical interpolation and normalization of 3D vectors.
 * Comparisons judge each component separately and count a difference equal to the limit as a
 * match. Interpolation and normalization must stay finite for opposite and zero vectors.
 */
#include "extensions/Vector3Extensions.h"

#include <gtest/gtest.h>

using Engine::Vector3;
using Game::Scripts::Extensions::Vector3Extensions;

TEST(Vector3Extensions, ApproximateComparisons) {
    // x is within 0.2 but z is not, and one failing component is enough.
    EXPECT_FALSE(Vector3Extensions::ApproximatelyWithDifference({0, 0, 0}, {0.1f, 0, 0.5f}, 0.2f));
    EXPECT_TRUE(Vector3Extensions::ApproximatelyWithDifference({0, 0, 0}, {0.1f, 0, 0.5f}, 0.5f));
    EXPECT_FALSE(Vector3Extensions::ApproximatelyWithDifference({0, 0, 0}, {0, -0.6f, 0}, 0.5f));

    // The allowance is a tenth of the first vector's component: 1, 2 and 4, each exactly used up
    // here.
    EXPECT_TRUE(Vector3Extensions::ApproximatelyWithPercentage({10, 20, 40}, {11, 18, 44}, 0.1f));
    EXPECT_FALSE(Vector3Extensions::ApproximatelyWithPercentage({10, 20, 40}, {11, 18, 44.5f}, 0.1f));
    // A negative component of the first vector gives a negative allowance: even equal values fail.
    EXPECT_FALSE(Vector3Extensions::ApproximatelyWithPercentage({-10, 20, 40}, {-10, 20, 40}, 0.1f));
}

TEST(Vector3Extensions, SlerpTurnsDirectionAndBlendsLength) {
    const auto near = [](const Vector3& a, const Vector3& b) { return glm::length(a - b) < 1e-5f; };
    // Halfway through a right angle is 45 degrees, and the length is (1 + 3) / 2 = 2.
    EXPECT_TRUE(near(Vector3Extensions::Slerp({1, 0, 0}, {0, 0, 3}, 0.5f),
                     Vector3(std::sqrt(0.5f), 0, std::sqrt(0.5f)) * 2.0f));
    EXPECT_TRUE(near(Vector3Extensions::Slerp({1, 0, 0}, {0, 0, 3}, 2.0f), Vector3(0, 0, 3)));  // t clamped
    EXPECT_TRUE(near(Vector3Extensions::Slerp({1, 0, 0}, {0, 0, 3}, -1.0f), Vector3(1, 0, 0)));
    // Halfway between opposite vectors: same length, at right angles, never NaN.
    for (const Vector3& v : {Vector3(0, 2, 0), Vector3(0, -1, 0), Vector3(3, 0, 0), Vector3(1, 2, 3)}) {
        // Opposite vectors define no single turning plane, so a perpendicular must be chosen; the
        // different directions guard against a fixed axis that is parallel to the input.
        const Vector3 h = Vector3Extensions::Slerp(v, -v, 0.5f);
        EXPECT_NEAR(glm::length(h), glm::length(v), 1e-5f);
        EXPECT_NEAR(glm::dot(h, v), 0.0f, 1e-5f);
    }
    // Dividing by a zero length would give NaN.
    EXPECT_EQ(Vector3Extensions::Normalized(Vector3(0.0f)), Vector3(0.0f));
    EXPECT_EQ(Vector3Extensions::Normalized(Vector3(0, 0, 4)), Vector3(0, 0, 1));
}
