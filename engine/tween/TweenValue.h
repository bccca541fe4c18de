#pragma once
// How each kind of tweened value is stored (up to four float components) and interpolated.
// Tweens of float, int, Vector2, Vector3, Vector4 and Color are supported; a getter of any
// other type is refused at compile time.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/MathTypes.h"
#include "engine/core/Compat.h"

namespace Engine::TweenDetail {

// a at 0, b at 1, exactly at both ends (a + (b - a) * e is not exact at 1).
inline float Mix(float a, float b, float e) { return a * (1.0f - e) + b * e; }

// Start and end value of a tween: the first component is kept with the tween's per-frame state,
// the others (vectors, colours) beside it.
struct Components {
    float From0, To0;
    const float* FromRest;  // components 1..3
    const float* ToRest;
    [[nodiscard]] float From(int i) const { return i == 0 ? From0 : FromRest[i - 1]; }
    [[nodiscard]] float To(int i) const { return i == 0 ? To0 : ToRest[i - 1]; }
    [[nodiscard]] float Mixed(int i, float e) const { return Mix(From(i), To(i), e); }
};

template <class T>
struct Value {
    static constexpr bool Supported = false;
};

template <>
struct Value<float> {
    static constexpr bool Supported = true;
    static void Store(float v, float& first, float* /*rest*/) { first = v; }
    static float Lerp(const Components& c, float e, bool snap) {
        const float v = Mix(c.From0, c.To0, e);
        return snap ? std::round(v) : v;
    }
};

// Integers keep their exact bits (a float would lose whole units above 2^24) and are mixed in
// double, rounded to the nearest whole number.
template <>
struct Value<int> {
    static constexpr bool Supported = true;
    static void Store(int v, float& first, float* /*rest*/) { first = Engine::BitCast<float>(v); }
    static int Lerp(const Components& c, float e, bool /*snap*/) {
        const double from = Engine::BitCast<int>(c.From0);
        const double to = Engine::BitCast<int>(c.To0);
        const double v = std::round(from + (to - from) * static_cast<double>(e));
        constexpr double Lowest = std::numeric_limits<int>::lowest();
        constexpr double Highest = std::numeric_limits<int>::max();
        return static_cast<int>(v < Lowest ? Lowest : (v > Highest ? Highest : v));  // overshooting eases
    }
};

template <int N, class V>
struct VectorValue {
    static constexpr bool Supported = true;
    static void Store(const V& v, float& first, float* rest) {
        first = v[0];
        for (int i = 1; i < N; ++i) rest[i - 1] = v[i];
    }
    static V Lerp(const Components& c, float e, bool snap) {
        V v;
        for (int i = 0; i < N; ++i) v[i] = snap ? std::round(c.Mixed(i, e)) : c.Mixed(i, e);
        return v;
    }
};
template <>
struct Value<Vector2> : VectorValue<2, Vector2> {};
template <>
struct Value<Vector3> : VectorValue<3, Vector3> {};
template <>
struct Value<Vector4> : VectorValue<4, Vector4> {};

// Channels are mixed one by one; Snap does not apply to colours.
template <>
struct Value<Color> {
    static constexpr bool Supported = true;
    static void Store(const Color& c, float& first, float* rest) {
        first = c.r;
        rest[0] = c.g;
        rest[1] = c.b;
        rest[2] = c.a;
    }
    static Color Lerp(const Components& c, float e, bool /*snap*/) {
        return {c.Mixed(0, e), c.Mixed(1, e), c.Mixed(2, e), c.Mixed(3, e)};
    }
};

}  // namespace Engine::TweenDetail
