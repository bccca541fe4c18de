#pragma once
// Clamping between edges given in either order, and a weighted coin toss.

#include <algorithm>
#include <type_traits>

namespace Game::Scripts::Extensions {

class NumberExtensions {
public:
    // value clamped between the smaller and the larger edge.
    template <typename T>
    requires std::is_arithmetic_v<T>
    static T Clamp(T value, T edge1, T edge2) {
        return std::clamp(value, std::min(edge1, edge2), std::max(edge1, edge2));
    }
};

class FloatExtensions {
public:
    // True with a chance of about `value`: value >= a random float in [0, 1] of the default source.
    static bool Dice(float value);
};

}  // namespace Game::Scripts::Extensions
