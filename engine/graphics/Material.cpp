#include "engine/graphics/Material.h"

#include <cmath>

namespace Engine {

Color SkyMaterial::Sample(Vector3 direction) const {
    const float length = glm::length(direction);
    const float y = length > 0.0f ? direction.y / length : 0.0f;
    // The square root widens the bands near the horizon, as a real sky's haze does.
    const float t = std::sqrt(std::abs(y));
    const Color& far = y >= 0.0f ? Top : Bottom;
    return {Horizon.r + (far.r - Horizon.r) * t, Horizon.g + (far.g - Horizon.g) * t,
            Horizon.b + (far.b - Horizon.b) * t, Horizon.a + (far.a - Horizon.a) * t};
}

}  // namespace Engine
