#pragma once
// Per-component closeness tests on points, and the two vector operations the rest of the
// toolbox builds on (a normalisation that is safe on zero, and spherical interpolation).

#include "engine/core/MathTypes.h"

namespace Game::Scripts::Extensions {

class Vector3Extensions {
public:
    // True when x, y and z each differ by at most allowedDifference.
    static bool ApproximatelyWithDifference(const Engine::Vector3& me, const Engine::Vector3& other,
                                            float allowedDifference);
    // True when each |difference| is at most that component of `me` times percentage; a
    // negative component of `me` gives a negative allowance, so that test fails.
    static bool ApproximatelyWithPercentage(const Engine::Vector3& me, const Engine::Vector3& other, float percentage);

    // Unit vector along v, or zero when v is shorter than 1e-5 (never NaN).
    static Engine::Vector3 Normalized(const Engine::Vector3& v);
    // Same point within 1e-5 metres.
    static bool Approximately(const Engine::Vector3& a, const Engine::Vector3& b);
    // Spherical interpolation: turns a's direction towards b's by t (clamped to 0..1) of the angle
    // between them while the length goes linearly from |a| to |b|. Opposite directions turn
    // about a fixed perpendicular (a x up, or a x right when a is vertical), so halfway between
    // v and -v is always a vector of the same length at right angles to v.
    static Engine::Vector3 Slerp(const Engine::Vector3& a, const Engine::Vector3& b, float t);
};

}  // namespace Game::Scripts::Extensions
