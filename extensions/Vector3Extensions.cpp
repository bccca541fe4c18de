/*
 * Compares points and interpolates directions, with fallbacks for vectors too short to have a
 * direction. Slerp uses Normalized for nearly parallel inputs and builds a perpendicular axis for
 * the others.
 */
#include "extensions/Vector3Extensions.h"

#include <algorithm>
#include <cmath>

namespace Game::Scripts::Extensions {

using Engine::Vector3;

bool Vector3Extensions::ApproximatelyWithDifference(const Vector3& me, const Vector3& other, float allowedDifference) {
    // Written as "not within" so that a NaN component fails the test.
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(me[i] - other[i]) <= allowedDifference)) return false;
    return true;
}

bool Vector3Extensions::ApproximatelyWithPercentage(const Vector3& me, const Vector3& other, float percentage) {
    // The allowance comes from `me` alone, so swapping the points can change the answer: 10 with
    // 0.1 allows 1, while 0 demands equality.
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(me[i] - other[i]) <= me[i] * percentage)) return false;
    return true;
}

Vector3 Vector3Extensions::Normalized(const Vector3& v) {
    const float length = glm::length(v);
    return length > 1e-5f ? v / length : Vector3(0.0f);
}

bool Vector3Extensions::Approximately(const Vector3& a, const Vector3& b) {
    const Vector3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}

Vector3 Vector3Extensions::Slerp(const Vector3& a, const Vector3& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float lengthA = glm::length(a);
    const float lengthB = glm::length(b);
    if (lengthA < 1e-6f || lengthB < 1e-6f) return a + (b - a) * t;
    const Vector3 ua = a / lengthA;
    const Vector3 ub = b / lengthB;
    const float cosine = glm::dot(ua, ub);
    const float length = lengthA + (lengthB - lengthA) * t;
    // Nearly parallel directions leave a tiny, imprecise perpendicular part, so a straight blend
    // is normalised instead.
    if (cosine > 0.9995f) return Normalized(ua + (ub - ua) * t) * length;
    // atan2 keeps the angle exact near 180 degrees, where acos of a rounded cosine is not.
    const float angle = std::atan2(glm::length(glm::cross(ua, ub)), cosine) * t;
    Vector3 towards = ub - ua * cosine;  // the part of b at right angles to a
    if (glm::length(towards) < 1e-4f) {
        towards = glm::cross(ua, Engine::Axis::Up);
        if (glm::length(towards) < 1e-4f) towards = glm::cross(ua, Engine::Axis::Right);
    }
    towards = glm::normalize(towards - ua * glm::dot(towards, ua));
    // From (1,0,0) to (0,2,0) at t = 0.5 the angle is 45 degrees and the length 1.5, giving about
    // (1.06, 1.06, 0).
    return (ua * std::cos(angle) + towards * std::sin(angle)) * length;
}

}  // namespace Game::Scripts::Extensions
