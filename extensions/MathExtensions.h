#pragma once
// Line intersection, matrix blending and length-unit conversion.

#include "engine/core/MathTypes.h"

namespace Game::Scripts::Extensions {

class MathExtensions {
public:
    // Crossing point of two lines (origin + direction * s). False with the zero point when the
    // lines are not coplanar (|w . (d1 x d2)| >= 0.0001) or nearly parallel (|d1 x d2|^2 <= 0.0001).
    static bool TryGetIntersectionPoint(const Engine::Vector3& origin1, const Engine::Vector3& direction1,
                                        const Engine::Vector3& origin2, const Engine::Vector3& direction2,
                                        Engine::Vector3& intersectionPoint);
    // Column-by-column linear blend, t clamped to 0..1.
    static Engine::Matrix4x4 MatrixLerp(const Engine::Matrix4x4& from, const Engine::Matrix4x4& to, float t);
    static float InchesToCM(float value) { return value * 2.54f; }
    static float CMToInches(float value) { return value / 2.54f; }
};

}  // namespace Game::Scripts::Extensions
