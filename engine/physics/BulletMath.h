#pragma once
// Conversions between the engine's glm types and Bullet's. Internal to engine/physics.

#include "engine/core/MathTypes.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace Engine::Physics::Detail {

inline btVector3 ToBt(Vector3 v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 ToGlm(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }

// Callers hand in rotations built by interpolation or from animation; a slightly denormalized one
// would scale the collider, so it is renormalized here (a zero quaternion reads as identity).
inline btQuaternion ToBt(const Quaternion& q) {
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (std::abs(lengthSquared - 1.0f) < 1e-6f) return btQuaternion(q.x, q.y, q.z, q.w);
    if (lengthSquared < 1e-12f) return btQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return btQuaternion(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}
inline Quaternion ToGlm(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }

inline btTransform ToBt(Vector3 position, const Quaternion& rotation) {
    return btTransform(ToBt(rotation), ToBt(position));
}

}  // namespace Engine::Physics::Detail
