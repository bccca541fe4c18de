/*
 * Fixes the rotation conventions the engine relies on: which way forward, right and up turn, the
 * order in which Euler angles apply, and how a rotation converts back to angles. Results are
 * mostly compared by rotating vectors, because different angles, or a quaternion and its negation,
 * can stand for the same rotation.
 */
#include "engine/core/MathTypes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;

namespace {
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
}  // namespace

TEST(MathTypes, LookRotationTurnsForwardOntoTheDirection) {
    // Several of these are not unit length, and straight up and down are parallel to the default
    // up, where a cross product of the two is zero and gives no sideways axis.
    const Vector3 directions[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0},      {-3, 0, 0},    {1, 2, 3},
                                  {0, 1, 0}, {0, -5, 0}, {0.001f, 1, 0}, {-2, -1, 0.5f}};
    for (const Vector3& d : directions) {
        SCOPED_TRACE(testing::Message() << d.x << "," << d.y << "," << d.z);
        const Quaternion q = LookRotation(d);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        ExpectNear(q * Axis::Forward, glm::normalize(d));
        // Up stays at right angles to forward and, unless looking straight up or down, on the upper side.
        const Vector3 up = q * Axis::Up;
        EXPECT_NEAR(glm::dot(up, q * Axis::Forward), 0.0f, 1e-5f);
        // A height of 0.99 is about 8 degrees from vertical. {0.001f, 1, 0} falls beyond it, so
        // only the length, forward and right-angle checks apply there.
        if (std::abs(glm::normalize(d).y) < 0.99f) {
            EXPECT_GT(up.y, 0.0f);
            EXPECT_NEAR((q * Axis::Right).y, 0.0f, 1e-5f);  // no roll
        }
    }
    // With a custom up.
    const Quaternion q = LookRotation(Axis::Right, -Axis::Up);
    ExpectNear(q * Axis::Forward, Axis::Right);
    ExpectNear(q * Axis::Up, -Axis::Up);
    // A zero forward gives no rotation.
    EXPECT_EQ(LookRotation(Vector3(0.0f)), IdentityRotation());
}

TEST(MathTypes, EulerDegreesAppliesZThenXThenY) {
    ExpectNear(EulerDegrees({0, 90, 0}) * Axis::Forward, Axis::Right);
    ExpectNear(EulerDegrees({90, 0, 0}) * Axis::Forward, -Axis::Up);
    ExpectNear(EulerDegrees({0, 0, 90}) * Axis::Right, Axis::Up);
    const Vector3 angles{30, 40, 50};
    // The rightmost quaternion acts on the vector first, so this product turns about z, then x,
    // then y.
    const Quaternion composed =
        EulerDegrees({0, angles.y, 0}) * EulerDegrees({angles.x, 0, 0}) * EulerDegrees({0, 0, angles.z});
    ExpectNear(EulerDegrees(angles) * Vector3(1, 2, 3), composed * Vector3(1, 2, 3));
}

TEST(MathTypes, ToEulerDegreesInvertsEulerDegreesAwayFromGimbalLock) {
    // Here x stays within 80 degrees of level: at 90, y and z turn about the same axis and cannot
    // be told apart.
    const Vector3 table[] = {{0, 0, 0},     {10, 20, 30},  {-45, 170, -120}, {80, -90, 45},
                             {-80, 5, 179}, {33, -179, 0}, {0, 90, 0},       {60, 0, -90}};
    for (const Vector3& angles : table) {
        SCOPED_TRACE(testing::Message() << angles.x << "," << angles.y << "," << angles.z);
        const Vector3 back = ToEulerDegrees(EulerDegrees(angles));
        // These are degrees of up to 179 rather than short vectors, so the float error is larger
        // and the tolerance wider.
        ExpectNear(back, angles, 2e-3f);
    }
    // Out-of-range angles come back as an equivalent rotation.
    const Quaternion q = EulerDegrees({20, 400, -370});
    const Quaternion again = EulerDegrees(ToEulerDegrees(q));
    ExpectNear(again * Vector3(1, 2, 3), q * Vector3(1, 2, 3));
    // At the lock the angles differ but the rotation is the same.
    const Quaternion locked = EulerDegrees({90, 30, 10});
    ExpectNear(EulerDegrees(ToEulerDegrees(locked)) * Vector3(1, 2, 3), locked * Vector3(1, 2, 3), 1e-3f);
}
