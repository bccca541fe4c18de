/*
 * Builds rotations from directions or Euler angles, converts them back to angles, and grows and
 * tests axis-aligned boxes. The glm matrices used here are column-major, so m[2] is the rotated
 * forward axis and m[2][1] its y component.
 */
#include "engine/core/MathTypes.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace Engine {

Quaternion LookRotation(Vector3 forward, Vector3 up) {
    const float length = glm::length(forward);
    if (length < 1e-6f) return IdentityRotation();
    const Vector3 f = forward / length;
    Vector3 r = glm::cross(up, f);
    // When up is parallel to forward the cross product vanishes and another axis stands in.
    // Looking along (0, 1, 0) picks Forward, giving right (-1, 0, 0) and up (0, 0, 1).
    if (glm::length(r) < 1e-6f) r = glm::cross(std::abs(f.y) < 0.99f ? Axis::Up : Axis::Forward, f);
    r = glm::normalize(r);
    const Vector3 u = glm::cross(f, r);
    glm::mat3 basis(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(basis));
}

Quaternion EulerDegrees(Vector3 degrees) {
    const Vector3 rad = glm::radians(degrees);
    const Quaternion qx = glm::angleAxis(rad.x, Axis::Right);
    const Quaternion qy = glm::angleAxis(rad.y, Axis::Up);
    const Quaternion qz = glm::angleAxis(rad.z, Axis::Forward);
    return qy * qx * qz;
}

Vector3 ToEulerDegrees(const Quaternion& q) {
    // Inverse of EulerDegrees (y, then x, then z order).
    const glm::mat3 m = glm::mat3_cast(q);
    const float sx = -m[2][1];
    // Rounding can push the sine just past 1, where asin would return NaN.
    float x = std::asin(std::clamp(sx, -1.0f, 1.0f));
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Near x = ±90 degrees, y and z turn about the same line, so z is fixed at 0 and y carries
        // the whole turn.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return glm::degrees(Vector3(x, y, z));
}

// A default box is the point at the origin, so adding (2, 0, 0) gives centre (1, 0, 0) and extents
// (1, 0, 0).
void Bounds::Encapsulate(Vector3 point) { *this = FromMinMax(glm::min(Min(), point), glm::max(Max(), point)); }
void Bounds::Encapsulate(const Bounds& other) {
    *this = FromMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
}
bool Bounds::Contains(Vector3 point) const {
    return glm::all(glm::greaterThanEqual(point, Min())) && glm::all(glm::lessThanEqual(point, Max()));
}

}  // namespace Engine
