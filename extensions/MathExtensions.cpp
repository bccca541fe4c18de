/*
 * Finds where two lines cross and blends two matrices, keeping no state between calls.
 */
#include "extensions/MathExtensions.h"

#include <algorithm>
#include <cmath>

namespace Game::Scripts::Extensions {

using Engine::Vector3;

bool MathExtensions::TryGetIntersectionPoint(const Vector3& origin1, const Vector3& direction1, const Vector3& origin2,
                                             const Vector3& direction2, Vector3& intersectionPoint) {
    const Vector3 w = origin2 - origin1;
    const Vector3 c = glm::cross(direction1, direction2);
    const float squared = glm::dot(c, c);
    if (std::abs(glm::dot(w, c)) < 0.0001f && squared > 0.0001f) {
        // The cross product with direction2 removes the second line's parameter. Origins (0,0,0)
        // and (2,-1,0) with directions (1,0,0) and (0,1,0) give c = (0,0,1), cross(w, direction2)
        // = (0,0,2) and s = 2, so the point is (2,0,0).
        const float s = glm::dot(glm::cross(w, direction2), c) / squared;
        intersectionPoint = origin1 + direction1 * s;
        return true;
    }
    intersectionPoint = Vector3(0.0f);
    return false;
}

Engine::Matrix4x4 MathExtensions::MatrixLerp(const Engine::Matrix4x4& from, const Engine::Matrix4x4& to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    Engine::Matrix4x4 result(0.0f);
    // Elements blend independently, so a mix of two rotations is generally not a pure rotation.
    for (int column = 0; column < 4; ++column) result[column] = from[column] + (to[column] - from[column]) * t;
    return result;
}

}  // namespace Game::Scripts::Extensions
