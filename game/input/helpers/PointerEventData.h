#pragma once
// What a pointer callback of the user interface tells: where the pointer is, where it went down
// and how far it moved since the last callback (screen pixels, y upwards).

#include "engine/core/MathTypes.h"

namespace Game::Scripts::Helpers {

struct PointerEventData {
    Engine::Vector2 position{0.0f};
    Engine::Vector2 pressPosition{0.0f};
    Engine::Vector2 delta{0.0f};
};

}  // namespace Game::Scripts::Helpers
