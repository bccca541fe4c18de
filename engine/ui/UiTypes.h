#pragma once
// Small value types shared by the user-interface toolkit: screen rectangles, text anchoring,
// image kinds and fill methods.

#include <array>

#include "engine/core/MathTypes.h"

namespace Engine::UI {

// An axis-aligned rectangle: Min is the lower-left corner (y upwards, like every screen point).
struct Rect {
    Vector2 Min{0.0f};
    Vector2 Max{0.0f};
    [[nodiscard]] Vector2 Size() const { return Max - Min; }
    [[nodiscard]] float Width() const { return Max.x - Min.x; }
    [[nodiscard]] float Height() const { return Max.y - Min.y; }
    [[nodiscard]] Vector2 Center() const { return (Min + Max) * 0.5f; }
    [[nodiscard]] bool Contains(Vector2 p) const {
        return p.x >= Min.x && p.x <= Max.x && p.y >= Min.y && p.y <= Max.y;
    }
};

// The four corners of an element on the screen, in pixels: lower-left, upper-left, upper-right,
// lower-right (a rotated element's corners need not be axis-aligned).
using Corners = std::array<Vector2, 4>;

// Where a text label puts its lines inside its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

enum class ImageType {
    Simple,  // the sprite stretched over the rectangle
    Filled,  // only the part FillAmount says, cut by FillMethod
};

enum class FillMethod {
    Horizontal,  // from the left edge (FillOrigin 0) or the right edge (1)
    Vertical,  // from the bottom (0) or the top (1)
    Radial360,  // a pie swept from the bottom (origin 0), right (1), top (2) or left (3)
};

}  // namespace Engine::UI
