#pragma once
// A colour gradient as colour keys over a normalised time 0..1 (keys in ascending time), as the
// gradient colour tween walks it.

#include <vector>

#include "engine/core/MathTypes.h"

namespace Engine {

struct GradientColorKey {
    Color color = Color::White();
    float time = 0.0f;  // 0..1
};

struct Gradient {
    std::vector<GradientColorKey> colorKeys;
};

}  // namespace Engine
