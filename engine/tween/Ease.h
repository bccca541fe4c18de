#pragma once
// Easing curves: map the normalised time of a tween (0 at its start, 1 at its end) to the share
// of the way from the start value to the end value. Every curve gives exactly 0 at 0 and exactly
// 1 at 1; the Back curves overshoot in between (InBack dips below 0, OutBack rises above 1, by
// about 10 %).
//
// The default of a tween is OutQuad: it starts at full speed and slows to rest, which reads as a
// natural stop for user-interface motion without the overshoot of OutBack.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Engine {

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
};

inline constexpr Ease DefaultEase = Ease::OutQuad;
inline constexpr size_t EaseCount = static_cast<size_t>(Ease::InOutBack) + 1;

// The share of the way at normalised time `t` (0..1).
inline float EaseValue(Ease ease, float t) {
    constexpr float HalfPi = 1.57079632679f;
    constexpr float Back = 1.70158f;  // the usual overshoot constant: about 10 % past the end
    constexpr float BackInOut = Back * 1.525f;
    // The ends are exact for every curve, whatever the rounding of the formulas below.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * HalfPi);
        case Ease::OutSine:
            return std::sin(t * HalfPi);
        case Ease::InOutSine:
            return 0.5f * (1.0f - std::cos(t * 2.0f * HalfPi));
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2.0f - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            const float u = 1.0f - t;
            return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * u * u * u;
        }
        case Ease::InExpo:
            return std::exp2(10.0f * t - 10.0f);
        case Ease::OutExpo:
            return 1.0f - std::exp2(-10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? 0.5f * std::exp2(20.0f * t - 10.0f) : 1.0f - 0.5f * std::exp2(10.0f - 20.0f * t);
        case Ease::InBack:
            return t * t * ((Back + 1.0f) * t - Back);
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return 1.0f + u * u * ((Back + 1.0f) * u + Back);
        }
        case Ease::InOutBack: {
            if (t < 0.5f) {
                const float s = 2.0f * t;
                return 0.5f * s * s * ((BackInOut + 1.0f) * s - BackInOut);
            }
            const float s = 2.0f * t - 2.0f;
            return 0.5f * (s * s * ((BackInOut + 1.0f) * s + BackInOut) + 2.0f);
        }
    }
    return t;
}

// The ease named `name` exactly as written in content and code ("OutBack", "InSine", "Linear").
// An unknown name is logged with the list of known names and gives none.
[[nodiscard]] std::optional<Ease> ParseEase(std::string_view name);
[[nodiscard]] std::string_view EaseName(Ease ease);

}  // namespace Engine
