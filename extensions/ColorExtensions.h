#pragma once
// Colour channel conversions and hexadecimal colour texts ("#RRGGBB", "#RRGGBBAA").
// (The gradient colour tween is not here yet: it needs the tweening library.)

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/MathTypes.h"

namespace Game::Scripts::Extensions {

class ColorExtensions {
public:
    static Engine::Color Alpha(Engine::Color color, float alpha);
    // f clamped to 0..1, times 255, truncated; NaN gives 0.
    static uint8_t ToByte(float f);
    static float ToFloat(uint8_t b) { return static_cast<float>(b) / 255.0f; }
    // "#RRGGBB" in upper-case hexadecimal.
    static std::string ToRGBHex(const Engine::Color& color);
    // "#RRGGBBAA".
    static std::string ToRGBAHex(const Engine::Color& color);
    // Drops every "0x" and "#", then reads red, green and blue from the pairs at offsets 0, 2
    // and 4, and alpha from offset 6 when exactly 8 characters remain (opaque otherwise).
    // A pair that is missing or not hexadecimal reads as 0.
    static Engine::Color HexToColor(std::string_view hex);
};

}  // namespace Game::Scripts::Extensions
